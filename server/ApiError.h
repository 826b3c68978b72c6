#pragma once
// The error codes the stand-in answers with, and the shape of an error reply:
// {"error_code": n, "error_msg": text, "request_args": [{"key": "method", "value": …}, {"key": k, "value": v}…]}.

#include "server/FormParams.h"

#include "platform/base/Value.h"

#include <string_view>

namespace server {

enum class ApiError : int {
    Unknown = 1,
    UnknownMethod = 3,
    MissingParameter = 100,
    InvalidApiKey = 101,
    SessionInvalid = 102, // the client asks its member to sign in again
    IncorrectSignature = 104,
    UnknownAccount = 10001,
    WrongPassword = 10002,
    AccountFrozen = 10003,    // with click_url, the page that explains it
    VerifyCodeNeeded = 10006, // error_msg carries the URL of the code image
    NotFound = 20000,
};

base::Value errorReply(ApiError code, std::string_view message);
base::Value errorReply(int code, std::string_view message);
// The error_code of a reply as a number, 0 when the reply is no error.
int errorCodeOf(const base::Value& reply);
// The reply with request_args added when it is an error reply without them.
base::Value withRequestArgs(base::Value reply, std::string_view method, const FormParams& params);

} // namespace server
