/*
 * Builds error replies, reads the code out of a reply, and echoes a failed call's parameters back
 * into its answer.
 */
#include "server/ApiError.h"

#include <charconv>

namespace server {

// The cast picks the int overload; without it this function would call itself endlessly.
base::Value errorReply(ApiError code, std::string_view message) {
    return errorReply(static_cast<int>(code), message);
}

base::Value errorReply(int code, std::string_view message) {
    base::Value reply;
    reply.set("error_code", code);
    reply.set("error_msg", message);
    return reply;
}

int errorCodeOf(const base::Value& reply) {
    const base::Value& code = reply["error_code"];
    if (auto number = code.asInt64())
        return static_cast<int>(*number);
    // A code sent as text counts too: "10002" gives 10002, while text that starts with no number
    // leaves 0.
    if (auto text = code.asString()) {
        int value = 0;
        std::from_chars(text->data(), text->data() + text->size(), value);
        return value;
    }
    return 0;
}

base::Value withRequestArgs(base::Value reply, std::string_view method, const FormParams& params) {
    if (!reply.contains("error_code") || reply.contains("request_args"))
        return reply;
    // The method goes first, then the parameters in their own order, without sig.
    base::Array args;
    args.push_back(base::Dictionary{{"key", "method"}, {"value", method}});
    for (const auto& [key, value] : params.entries())
        if (key != "sig")
            args.push_back(base::Dictionary{{"key", key}, {"value", value}});
    reply.set("request_args", std::move(args));
    return reply;
}

} // namespace server
