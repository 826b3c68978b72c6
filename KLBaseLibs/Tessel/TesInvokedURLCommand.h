#pragma once
// One command that a page's script queued for a plug-in: the plug-in's service name, the command, positional
// arguments (the first is by convention the callback id) and named options.

#include "platform/base/Value.h"

#include <optional>
#include <string>

struct TesInvokedURLCommand {
    std::optional<std::string> className;
    std::optional<std::string> methodName;
    base::Array arguments;
    base::Dictionary options;

    // The four keys of a queued command object; missing or mistyped keys leave their field empty.
    static TesInvokedURLCommand commandFromObject(const base::Value& object);
    // The first argument as text, when it is one.
    std::optional<std::string> callbackId() const;
};
