#pragma once
// One misbehaviour of the stand-in that a test asks for: what the client must survive from a real network.

#include <string>
#include <string_view>

namespace server {

struct Fault {
    // Scoped by the struct, so a test writes Fault::Stall.
    enum Kind {
        CloseConnection, // close the connection without answering (a client may retry on a new connection)
        Stall,           // answer nothing until released (then answer normally) or until the server stops
        NotModified,     // HTTP 304 without a body
        ServerError,     // HTTP 500
        NonUtf8Body,     // a JSON reply whose text is GBK, not UTF-8
        UnparsableBody,  // an HTML error page where JSON belongs
        TruncatedBody,   // Content-Length of the whole reply, half of it sent, then the connection closed
        ErrorCode,       // a JSON reply with error_code and error_msg
        EmptyBody,       // HTTP 200 with nothing in the body (not even when gzip is asked for)
        Body,            // HTTP 200 with the test's own text in place of the reply (values of the wrong type)
    };

    Fault(Kind kind) : kind(kind) {} // implicit: failNext("user/getInfo", Fault::Stall)
    static Fault error(int code, std::string message = {}) {
        Fault fault(ErrorCode);
        fault.errorCode = code;
        fault.errorMessage = std::move(message);
        return fault;
    }

    static Fault body(std::string text) {
        Fault fault(Body);
        fault.bodyText = std::move(text);
        return fault;
    }

    static std::string_view name(Kind kind);
    // Faults that spoil only the reply (304, a GBK or HTML body, an empty or cut one): a publishing call that
    // meets one has taken effect at the server, as when a proxy or the network mangles its reply.
    static bool spoilsReplyOnly(Kind kind) {
        return kind == NotModified || kind == NonUtf8Body || kind == UnparsableBody || kind == TruncatedBody ||
               kind == EmptyBody || kind == Body;
    }

    Kind kind;
    int errorCode = 0;
    std::string errorMessage;
    std::string bodyText;

    bool operator==(const Fault&) const = default;
};

} // namespace server
