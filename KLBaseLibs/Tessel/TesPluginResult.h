#pragma once
// One answer of a plug-in to a page's command: a status, a payload, whether the page keeps the callback for
// further answers, and an optional page function the payload passes through first. It writes itself as the
// callback script the page runs.
//
// The callback id goes into the script as a JSON string, so an id from the page cannot break out of it.

#include "platform/base/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class TesPluginResult {
public:
    enum Status : int32_t {
        kNoResult = 0,
        kOK = 1,
        kClassNotFoundException = 2,
        kIllegalAccessException = 3,
        kInstantiationException = 4,
        kMalformedUrlException = 5,
        kIOException = 6,
        kInvalidAction = 7,
        kJSONException = 8,
        kError = 9,
    };

    TesPluginResult() = default;
    TesPluginResult(int32_t status, base::Value message, std::optional<std::string> cast = std::nullopt)
        : status_(status), message_(std::move(message)), cast_(std::move(cast)) {}

    // The status's own text as the message.
    static TesPluginResult resultWithStatus(int32_t status);
    // {"code": code}.
    static TesPluginResult resultWithStatusMessageToErrorObject(int32_t status, int64_t code);
    // The text of a status code; nothing for a code outside the table.
    static std::optional<std::string_view> statusText(int32_t status);

    int32_t status() const { return status_; }
    const base::Value& message() const { return message_; }
    bool keepCallback() const { return keepCallback_; }
    void setKeepCallbackAsBool(bool keep) { keepCallback_ = keep; }
    const std::optional<std::string>& cast() const { return cast_; }

    // {"status", "message" (null without one), "keepCallback"}.
    std::string toJSONString() const;
    std::string toSuccessCallbackString(std::string_view callbackId) const;
    std::string toErrorCallbackString(std::string_view callbackId) const;

private:
    std::string callbackString(std::string_view function, std::string_view callbackId) const;

    int32_t status_ = kNoResult;
    base::Value message_;
    bool keepCallback_ = false;
    std::optional<std::string> cast_;
};
