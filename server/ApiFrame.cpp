/*
 * Answers the GET and POST requests of one endpoint, from parsing to the finished log entry.
 * handle() reads the parameters, asks for a fault, checks key, session and signature, and logs the
 * request before anything acts on it. The fault may then supply the answer; otherwise run() calls
 * the route's handler, by way of the post store for a publishing call. State is persisted before
 * the response is filled, and the log entry is completed last. ApiCall::part() depends on this
 * order, as it reads uploads back from the log while the handler runs.
 */
#include "server/ApiFrame.h"

#include "server/ApiError.h"
#include "server/ApiSignature.h"
#include "server/Gzip.h"
#include "server/HttpListener.h"
#include "server/ServerState.h"

#include "platform/base/Json.h"

#include <memory>

namespace server {

namespace {

// Not "application/json" exactly: httplib would compress that type on its own.
constexpr const char* kJsonType = "application/json; charset=utf-8";

// A reply written by a server that speaks GBK: {"user_name":"王小明","error_msg":"服务器繁忙"}.
constexpr const char kGbkBody[] = "{\"user_name\":\"\xCD\xF5\xD0\xA1\xC3\xF7\","
                                  "\"error_msg\":\"\xB7\xFE\xCE\xF1\xC6\xF7\xB7\xB1\xC3\xA6\"}";
// Sent with status 200, so the client meets it where it parses the reply and not as an HTTP error.
constexpr const char kBadGatewayPage[] =
    "<html><head><title>502 Bad Gateway</title></head><body><h1>502 Bad Gateway</h1></body></html>";
constexpr const char kServerErrorPage[] =
    "<html><head><title>500 Internal Server Error</title></head><body><h1>500 Internal Server Error</h1>"
    "</body></html>";

// Parts with a file name become files, the others parameters. A plain POST is read from its body
// alone, so a query in its address is ignored. For a GET, "/api/x?a=1&b=2" parses "a=1&b=2", and
// an address without "?" gives no parameters.
FormParams paramsOf(const httplib::Request& request, std::vector<UploadedFile>& files) {
    if (request.is_multipart_form_data()) {
        FormParams params;
        for (const auto& [name, part] : request.files) {
            if (part.filename.empty())
                params.add(name, part.content);
            else
                files.push_back(UploadedFile{name, part.filename, part.content_type, part.content});
        }
        return params;
    }
    if (request.method == "POST")
        return FormParams::parse(request.body);
    size_t query = request.target.find('?');
    return query == std::string::npos ? FormParams() : FormParams::parse(request.target.substr(query + 1));
}

} // namespace

ApiFrame::ApiFrame(Endpoint endpoint, ServerState& state, ApiRouter router)
    : endpoint_(endpoint), state_(state), router_(std::move(router)) {}

void ApiFrame::install(httplib::Server& server) {
    // The handler keeps a bare pointer to this frame, so the frame must live as long as the server
    // can call it.
    auto handler = [this](const httplib::Request& request, httplib::Response& response) { handle(request, response); };
    // Every path: "/api/<method>" is a call; any other is logged, so that tests see whatever the client asks
    // for, and answered 404.
    server.Post(".*", handler);
    server.Get(".*", handler);
}

// The first failing test decides the code: app key, session, signature, method, then the need for
// a session. An unknown method with a bad signature is thus refused as IncorrectSignature, and as
// UnknownMethod only when it is signed well.
ApiFrame::Checked ApiFrame::check(std::string_view method, const FormParams& params) const {
    Checked checked;
    // Returns what was found so far along with the error, so the log can still show a refused
    // call's session and signature result.
    auto refuse = [&](ApiError code, std::string_view message) {
        checked.errorCode = static_cast<int>(code);
        checked.errorMessage = message;
        return checked;
    };
    checked.route = router_.find(method);
    auto access = checked.route ? checked.route->access : ApiRouter::Access::Open;

    const WorldApp* app = state_.world().appByKey(params.value("api_key"));
    if (!app)
        return refuse(ApiError::InvalidApiKey, "api_key 无效");

    std::string sessionKey = params.value("session_key");
    // A session_key sent to an AppSecret method is not looked up: the call stays without a
    // session, and only the app's secret can sign it.
    if (!sessionKey.empty() && access != ApiRouter::Access::AppSecret) {
        checked.session = state_.sessions().find(sessionKey);
        if (!checked.session)
            return refuse(ApiError::SessionInvalid, "登录已失效，请重新登录");
    }

    if (!params.has("sig")) {
        checked.signature = SignatureCheck::Missing;
        return refuse(ApiError::IncorrectSignature, "缺少签名");
    }
    bool valid = false;
    // Once a session is found, its secret alone is accepted; the app's secret is not tried.
    if (checked.session) {
        valid = ApiSignature::verify(params, checked.session->secretKey);
    } else if (ApiSignature::verify(params, app->secretKey)) {
        valid = true;
        checked.signedWithAppSecret = true;
    } else if (access == ApiRouter::Access::Open) {
        // A signed-in client signs every call with its user secret, with or without a session_key.
        for (const auto& secret : state_.sessions().secrets())
            if ((valid = ApiSignature::verify(params, secret)))
                break;
    }
    checked.signature = valid ? SignatureCheck::Valid : SignatureCheck::Invalid;
    if (!valid)
        return refuse(ApiError::IncorrectSignature, "签名错误");

    if (!checked.route)
        return refuse(ApiError::UnknownMethod, "未知的方法");
    // A call without a session gets this far only when signed with the app's secret, as user
    // secrets are tried for Open methods alone.
    if (access == ApiRouter::Access::Session && !checked.session)
        return refuse(ApiError::SessionInvalid, "请先登录");
    return checked;
}

base::Value ApiFrame::run(const Checked& checked, const std::string& method, const FormParams& params,
                          std::vector<InnerCall>& innerCalls) {
    // Must come first: a refused call may have no route, and the handler is reached through it.
    if (checked.errorCode != 0)
        return errorReply(checked.errorCode, checked.errorMessage);
    ApiCall call{state_, router_, FaultSwitch::normalisedMethod(method), params, checked.session, {}};
    base::Value reply = checked.route->handler(call);
    innerCalls = std::move(call.innerCalls);
    return reply;
}

void ApiFrame::handle(const httplib::Request& request, httplib::Response& response) {
    static constexpr std::string_view kApiPrefix = "/api/";
    const bool isApi = request.path.starts_with(kApiPrefix) && request.path.size() > kApiPrefix.size();
    ReceivedRequest entry;
    entry.endpoint = endpoint_;
    entry.httpMethod = request.method;
    entry.target = request.target;
    entry.path = request.path;
    entry.method = isApi ? request.path.substr(kApiPrefix.size()) : std::string();
    for (const auto& [key, value] : request.headers)
        entry.headers.emplace_back(key, value);
    entry.body = request.body;
    entry.params = paramsOf(request, entry.files);

    // Copies, because entry is moved into the log below while these are still needed.
    const std::string method = entry.method;
    const FormParams params = entry.params;
    std::vector<std::string> fileNames;
    for (const auto& file : entry.files)
        fileNames.push_back(file.name);
    // Asked for before the check and for every request; a path that is no call asks with an empty
    // method.
    std::optional<Fault> fault = state_.faults().take(method);
    Checked checked = isApi ? check(method, params) : Checked{};
    entry.signature = checked.signature;
    entry.signedWithAppSecret = checked.signedWithAppSecret;
    entry.uid = checked.session ? checked.session->uid : 0;
    entry.fault = fault;
    // In the log from here on, so a stalled request can be seen while it waits and ApiCall::part()
    // can find its files.
    uint64_t sequence = state_.log().append(std::move(entry));

    struct Answer {
        int status = 0; // 0: the connection is dropped without one
        std::string body;
        int errorCode = 0;
        std::vector<InnerCall> innerCalls;
    };
    // The error code is read back from the finished reply, so the log gets the code the client is
    // sent, whether a handler or a fault produced it.
    auto jsonAnswer = [&](base::Value reply, std::vector<InnerCall> innerCalls) {
        reply = state_.expandHosts(withRequestArgs(std::move(reply), method, params));
        return Answer{200, base::Json::write(reply), errorCodeOf(reply), std::move(innerCalls)};
    };

    std::optional<Answer> answer;
    if (fault) {
        // A case that leaves answer empty lets the call go on as usual. One that fills it replaces
        // the reply, and the handler is then skipped unless the call publishes.
        switch (fault->kind) {
        case Fault::CloseConnection:
            answer = Answer{};
            break;
        case Fault::Stall:
            if (state_.faults().stall() == FaultSwitch::StallEnd::Stopped)
                answer = Answer{};
            break; // released: answered as usual
        case Fault::NotModified:
            answer = Answer{304, {}, 0, {}};
            break;
        case Fault::ServerError:
            answer = Answer{500, kServerErrorPage, 0, {}};
            break;
        case Fault::NonUtf8Body:
            answer = Answer{200, kGbkBody, 0, {}};
            break;
        case Fault::UnparsableBody:
            answer = Answer{200, kBadGatewayPage, 0, {}};
            break;
        case Fault::ErrorCode:
            answer = jsonAnswer(errorReply(fault->errorCode, fault->errorMessage.empty()
                                                                 ? "stand-in error"
                                                                 : std::string_view(fault->errorMessage)),
                                {});
            break;
        case Fault::TruncatedBody:
            break; // the usual answer, cut when sent
        case Fault::EmptyBody:
            answer = Answer{200, {}, 0, {}};
            break;
        case Fault::Body:
            answer = Answer{200, fault->bodyText, 0, {}};
            break;
        }
    }
    // errorCode is tested before route is read, since a refused call may have none.
    const bool publishing = isApi && checked.errorCode == 0 && checked.route->publishes;
    bool replayed = false;
    // A publishing call whose reply alone is spoilt took effect: the reply was lost on its way back.
    if (isApi && (!answer || (publishing && Fault::spoilsReplyOnly(fault->kind)))) {
        std::vector<InnerCall> innerCalls;
        base::Value reply;
        if (publishing) {
            // The uid needs a session, which check() ensures only for Session access, so a
            // publishing route has to be registered with that access.
            PublishedPost post{checked.session->uid, FaultSwitch::normalisedMethod(method), params, fileNames};
            std::string key;
            // The route's identity of the parameters makes the key where there is one; otherwise
            // session_key, call_id and sig do, which a resent copy of the request repeats.
            if (checked.route->identity)
                key = PostStore::madeKey(post.uid, post.method, checked.route->identity(params));
            if (key.empty())
                key = PostStore::requestKey(params.value("session_key"), params.value("call_id"), params.value("sig"));
            // The store decides whether the callback runs; when it does not, innerCalls stays
            // empty.
            auto outcome = state_.posts().publish(post, key, [&] { return run(checked, method, params, innerCalls); });
            reply = std::move(outcome.reply);
            replayed = outcome.replayed;
        } else {
            reply = run(checked, method, params, innerCalls);
        }
        // What the client is told has happened is kept before it hears of it.
        state_.persist();
        // A fault's answer stands even though the call has run, and the real reply is dropped.
        if (!answer)
            answer = jsonAnswer(std::move(reply), std::move(innerCalls));
    }
    // Only a path that is no call can still lack an answer here.
    if (!answer)
        answer = Answer{404, kNotFoundPage, 0, {}};

    if (answer->status == 0)
        HttpListener::dropConnection(request);
    else if (answer->status == 304)
        response.status = 304;
    else
        send(request, response, answer->status, answer->body, params.value("gz") == "compression",
             fault && fault->kind == Fault::TruncatedBody);
    // Logs the body as it was before compression and cutting. httplib writes the response after
    // this handler returns, so the entry is complete before the client reads it.
    state_.log().update(sequence, [&](ReceivedRequest& logged) {
        logged.status = answer->status;
        logged.errorCode = answer->errorCode;
        logged.reply = answer->body;
        logged.innerCalls = std::move(answer->innerCalls);
        logged.replayed = replayed;
    });
}

void ApiFrame::send(const httplib::Request& request, httplib::Response& response, int status, const std::string& body,
                    bool asksGz, bool truncate) const {
    // Every body leaves as kJsonType, the HTML error pages included.
    response.status = status;
    std::string payload = body;
    if (state_.compressReplies() && !body.empty()) { // an empty reply stays empty, gzip would give it a header
        // The gz parameter wins over Accept-Encoding and sets no Content-Encoding, so an HTTP
        // library will not unpack the body and the client has to do it itself.
        if (asksGz) {
            payload = Gzip::compress(body);
        } else if (request.get_header_value("Accept-Encoding").find("gzip") != std::string::npos) {
            payload = Gzip::compress(body);
            response.set_header("Content-Encoding", "gzip");
        }
    }
    if (!truncate) {
        response.set_content(payload, kJsonType);
        return;
    }
    // Content-Length of the whole reply, half of it written; the provider's false closes the connection.
    auto shared = std::make_shared<std::string>(std::move(payload));
    // Measured after compression: a payload of 1001 bytes is announced as 1001 and ends after 500.
    size_t length = shared->size();
    // httplib calls the provider after send() has returned, so the payload is held by a shared
    // pointer and not by reference.
    response.set_content_provider(length, kJsonType, [shared](size_t offset, size_t, httplib::DataSink& sink) {
        size_t half = shared->size() / 2;
        if (offset < half)
            sink.write(shared->data() + offset, half - offset);
        return false;
    });
}

// Defined with the frame, which knows the server state the router does not.
std::optional<base::Bytes> ApiCall::part(std::string_view name) const {
    // The call's own entry of the log holds what httplib parsed out of the body (the fields alone reach the
    // handler). Fields carry call_id and sig, so they name one request.
    const auto entries = state.log().forMethod(method);
    // Newest first, so a request repeated with the same parameters finds its latest entry.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        if (entry->params != params)
            continue;
        for (const auto& file : entry->files)
            if (file.name == name && !file.content.empty())
                return base::Bytes(file.content.begin(), file.content.end());
        // The request was found but has no such file, or an empty one; older requests are not
        // searched for it.
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace server
