/*
 * Turns a queued script object into a command whose fields stay empty where the object has no
 * usable value, so callers test the fields instead of handling a parse error.
 */
#include "KLBaseLibs/Tessel/TesInvokedURLCommand.h"

namespace {

std::optional<std::string> commandText(const base::Value& value) {
    if (const auto text = value.asString(); text && value.isString()) {
        return std::string(*text);
    }
    return std::nullopt;
}

} // namespace

TesInvokedURLCommand TesInvokedURLCommand::commandFromObject(const base::Value& object) {
    TesInvokedURLCommand command;
    command.className = commandText(object["className"]);
    command.methodName = commandText(object["methodName"]);
    if (object["arguments"].isArray()) {
        command.arguments = object["arguments"].asArray().toArray();
    }
    if (object["options"].isDictionary()) {
        command.options = object["options"].asDictionary();
    }
    return command;
}

// An empty argument list is answered before front() is reached; a first argument that is not a
// string also gives nothing.
std::optional<std::string> TesInvokedURLCommand::callbackId() const {
    return arguments.empty() ? std::nullopt : commandText(arguments.front());
}
