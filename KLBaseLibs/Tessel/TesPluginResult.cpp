/*
 * Builds a plug-in's answer and writes it as script text: the factories fill status and message,
 * toJSONString() makes the payload, and the two public callback writers differ only in the page
 * function they hand to callbackString().
 */
#include "KLBaseLibs/Tessel/TesPluginResult.h"

#include "platform/base/Json.h"

#include <array>

namespace {

// Indexed by the status number, so the order must follow the Status enum: 6 is kIOException and
// gives "IO error".
constexpr std::array<std::string_view, 10> kStatusTexts = {
    "No result",     "OK",       "Class not found", "Illegal access", "Instantiation error",
    "Malformed url", "IO error", "Invalid action",  "JSON error",     "Error",
};

} // namespace

std::optional<std::string_view> TesPluginResult::statusText(int32_t status) {
    // The sign is tested first, because a negative status cast to size_t would become a huge
    // index.
    if (status < 0 || static_cast<size_t>(status) >= kStatusTexts.size()) {
        return std::nullopt;
    }
    return kStatusTexts[static_cast<size_t>(status)];
}

TesPluginResult TesPluginResult::resultWithStatus(int32_t status) {
    const auto text = statusText(status);
    return TesPluginResult(status, text ? base::Value(*text) : base::Value());
}

TesPluginResult TesPluginResult::resultWithStatusMessageToErrorObject(int32_t status, int64_t code) {
    return TesPluginResult(status, base::Value(base::Dictionary{{"code", base::Value(code)}}));
}

std::string TesPluginResult::toJSONString() const {
    return base::Json::write(base::Value(base::Dictionary{
        {"status", base::Value(status_)}, {"message", message_}, {"keepCallback", base::Value(keepCallback_)}}));
}

std::string TesPluginResult::callbackString(std::string_view function, std::string_view callbackId) const {
    const std::string id = base::Json::write(base::Value(callbackId));
    // With a cast, the payload goes through that page function into temp, and the callback gets
    // temp. The cast is written as script, unquoted, unlike the id.
    if (!cast_) {
        return std::string(function) + "(" + id + "," + toJSONString() + ");";
    }
    return "var temp = " + *cast_ + "(" + toJSONString() + ");\n" + std::string(function) + "(" + id + ",temp);";
}

std::string TesPluginResult::toSuccessCallbackString(std::string_view callbackId) const {
    return callbackString("Tessel.callbackSuccess", callbackId);
}

std::string TesPluginResult::toErrorCallbackString(std::string_view callbackId) const {
    return callbackString("Tessel.callbackError", callbackId);
}
