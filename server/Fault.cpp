/*
 * Maps each kind of fault to a short fixed label; the views returned point at string literals, so
 * they stay valid for the whole run.
 */
#include "server/Fault.h"

namespace server {

std::string_view Fault::name(Kind kind) {
    switch (kind) {
    case CloseConnection:
        return "close connection";
    case Stall:
        return "stall";
    case NotModified:
        return "304";
    case ServerError:
        return "500";
    case NonUtf8Body:
        return "non-UTF-8 body";
    case UnparsableBody:
        return "unparsable body";
    case TruncatedBody:
        return "truncated body";
    case ErrorCode:
        return "error_code";
    case EmptyBody:
        return "empty body";
    case Body:
        return "body";
    }
    // Reached only when an integer outside the enumerators was cast to Kind.
    return "?";
}

} // namespace server
