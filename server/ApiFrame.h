#pragma once
// The frame of every API call on one listener: a form post (or multipart upload) to "/api/<method>", logged,
// checked (api_key, session_key, sig), hit by whatever fault a test switched on, answered by the method's
// handler as JSON, gzip-compressed when the call asks for it.
//
// Compression: a call that carries gz=compression gets the gzip bytes as the body itself, with no
// Content-Encoding (the client inflates replies on its own); otherwise an Accept-Encoding that names gzip
// gets ordinary HTTP content coding. ServerState::setCompressReplies(false) turns both off.

#include "server/ApiRouter.h"
#include "server/Endpoint.h"

#include <httplib.h>

#include <optional>
#include <string>

namespace server {

class ServerState;

class ApiFrame {
public:
    ApiFrame(Endpoint endpoint, ServerState& state, ApiRouter router);

    // Routes every POST and GET of the listener to this frame: "/api/<method>" is a call, any other path is
    // logged and answered 404 (the fault switches that name no method reach it too).
    void install(httplib::Server& server);

    struct Checked {
        int errorCode = 0; // 0: the call may run
        std::string errorMessage;
        SignatureCheck signature = SignatureCheck::NotChecked;
        bool signedWithAppSecret = false;
        std::optional<Session> session;
        const ApiRouter::Route* route = nullptr;
    };
    // The checks of one call, in the order a server makes them: api_key (101), a dead session_key (102), sig
    // (104), the method (3), a session the method needs (102).
    Checked check(std::string_view method, const FormParams& params) const;

private:
    void handle(const httplib::Request& request, httplib::Response& response);
    base::Value run(const Checked& checked, const std::string& method, const FormParams& params,
                    std::vector<InnerCall>& innerCalls);
    void send(const httplib::Request& request, httplib::Response& response, int status, const std::string& body,
              bool asksGz, bool truncate) const;

    const Endpoint endpoint_;
    ServerState& state_;
    const ApiRouter router_;
};

} // namespace server
