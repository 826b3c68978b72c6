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
constexpr const char kBadGatewayPage[] =
    "<html><head><title>502 Bad Gateway</title></head><body><h1>502 Bad Gateway</h1></body></html>";
constexpr const char kServerErrorPage[] =
    "<html><head><title>500 Internal Server Error</title></head><body><h1>500 Internal Server Error</h1>"
    "</body></html>";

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
    auto handler = [this](const httplib::Request& request, httplib::Response& response) { handle(request, response); };
    server.Post(R"(/api/(.+))", handler);
    server.Get(R"(/api/(.+))", handler);
}

ApiFrame::Checked ApiFrame::check(std::string_view method, const FormParams& params) const {
    Checked checked;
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
    if (access == ApiRouter::Access::Session && !checked.session)
        return refuse(ApiError::SessionInvalid, "请先登录");
    return checked;
}

base::Value ApiFrame::run(const Checked& checked, const std::string& method, const FormParams& params,
                          std::vector<InnerCall>& innerCalls) {
    if (checked.errorCode != 0)
        return errorReply(checked.errorCode, checked.errorMessage);
    ApiCall call{state_, router_, FaultSwitch::normalisedMethod(method), params, checked.session, {}};
    base::Value reply = checked.route->handler(call);
    innerCalls = std::move(call.innerCalls);
    return reply;
}

void ApiFrame::handle(const httplib::Request& request, httplib::Response& response) {
    ReceivedRequest entry;
    entry.endpoint = endpoint_;
    entry.httpMethod = request.method;
    entry.target = request.target;
    entry.path = request.path;
    entry.method = request.matches.size() > 1 ? request.matches[1].str() : std::string();
    for (const auto& [key, value] : request.headers)
        entry.headers.emplace_back(key, value);
    entry.body = request.body;
    entry.params = paramsOf(request, entry.files);

    const std::string method = entry.method;
    const FormParams params = entry.params;
    std::optional<Fault> fault = state_.faults().take(method);
    Checked checked = check(method, params);
    entry.signature = checked.signature;
    entry.signedWithAppSecret = checked.signedWithAppSecret;
    entry.uid = checked.session ? checked.session->uid : 0;
    entry.fault = fault;
    uint64_t sequence = state_.log().append(std::move(entry));

    auto record = [&](int status, int errorCode, const std::string& reply, std::vector<InnerCall> inner) {
        state_.log().update(sequence, [&](ReceivedRequest& logged) {
            logged.status = status;
            logged.errorCode = errorCode;
            logged.reply = reply;
            logged.innerCalls = std::move(inner);
        });
    };
    auto drop = [&] {
        HttpListener::dropConnection(request);
        record(0, 0, {}, {});
    };
    const bool asksGz = params.value("gz") == "compression";

    base::Value reply;
    if (fault) {
        switch (fault->kind) {
        case Fault::CloseConnection:
            return drop();
        case Fault::Stall:
            if (state_.faults().stall() == FaultSwitch::StallEnd::Stopped)
                return drop();
            break; // released: answered as usual
        case Fault::NotModified:
            response.status = 304;
            return record(304, 0, {}, {});
        case Fault::ServerError:
            send(request, response, 500, kServerErrorPage, asksGz, false);
            return record(500, 0, kServerErrorPage, {});
        case Fault::NonUtf8Body:
            send(request, response, 200, kGbkBody, asksGz, false);
            return record(200, 0, kGbkBody, {});
        case Fault::UnparsableBody:
            send(request, response, 200, kBadGatewayPage, asksGz, false);
            return record(200, 0, kBadGatewayPage, {});
        case Fault::ErrorCode:
            reply = errorReply(fault->errorCode,
                               fault->errorMessage.empty() ? "stand-in error" : std::string_view(fault->errorMessage));
            break;
        case Fault::TruncatedBody:
            break; // the usual reply, cut below
        }
    }

    std::vector<InnerCall> innerCalls;
    if (reply.isNull())
        reply = run(checked, method, params, innerCalls);
    reply = state_.expandHosts(withRequestArgs(std::move(reply), method, params));
    std::string body = base::Json::write(reply);
    send(request, response, 200, body, asksGz, fault && fault->kind == Fault::TruncatedBody);
    record(200, errorCodeOf(reply), body, std::move(innerCalls));
}

void ApiFrame::send(const httplib::Request& request, httplib::Response& response, int status, const std::string& body,
                    bool asksGz, bool truncate) const {
    response.status = status;
    std::string payload = body;
    if (state_.compressReplies()) {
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
    size_t length = shared->size();
    response.set_content_provider(length, kJsonType, [shared](size_t offset, size_t, httplib::DataSink& sink) {
        size_t half = shared->size() / 2;
        if (offset < half)
            sink.write(shared->data() + offset, half - offset);
        return false;
    });
}

} // namespace server
