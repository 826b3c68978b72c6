#include "tests/server/StandInFixture.h"

#include "server/ApiSignature.h"

#include "platform/base/Json.h"

namespace servertest {

// Only absent keys are filled in, so a test can pass its own "v" or "call_id" and have it signed
// and sent.
server::FormParams withCommon(server::FormParams params) {
    for (auto [key, value] : {std::pair<const char*, const char*>{"api_key", kApiKey},
                              {"v", "1.0"},
                              {"uniq_id", "5B8E2C1A-7D34-4F0B-9A61-2C9E8F1D3B47"},
                              {"format", "json"},
                              {"client_info", R"({"model":"iPhone5,2","os":"iPhone OS6.1","screen":"1136X640"})"},
                              {"call_id", "1355270400.123456"},
                              {"misc", ",0,1"}})
        if (!params.has(key))
            params.add(key, value);
    return params;
}

std::string signedBody(server::FormParams params, const std::string& secret) {
    params.add("sig", *server::ApiSignature::sign(params, secret));
    return params.encode();
}

base::Value jsonOf(const std::string& body) {
    // The size is checked first, so an empty or one-byte body is never indexed past its end; 1f 8b
    // is how gzip data begins.
    std::string text =
        body.size() >= 2 && static_cast<unsigned char>(body[0]) == 0x1f && static_cast<unsigned char>(body[1]) == 0x8b
            ? gunzip(body)
            : body;
    return base::Json::read(text).value_or(base::Value());
}

HttpReply StandInFixture::call(const std::string& method, server::FormParams params, const std::string& secret,
                               const HttpClient::Options& options) {
    return http.post(server.apiUrl() + "/" + method, signedBody(withCommon(std::move(params)), secret), options);
}

HttpReply StandInFixture::callAs(const server::Session& session, const std::string& method, server::FormParams params) {
    params.set("session_key", session.sessionKey);
    return call(method, std::move(params), session.secretKey);
}

HttpReply StandInFixture::postAs(const server::Session& session, const std::string& method, server::FormParams params,
                                 const std::string& data) {
    params.set("session_key", session.sessionKey);
    server::FormParams fields = withCommon(std::move(params));
    // The signature covers the form fields only; the file's bytes are passed beside them.
    fields.add("sig", *server::ApiSignature::sign(fields, session.secretKey));
    return http.postMultipart(server.apiUrl() + "/" + method, fields.entries(), "data", "a.jpg", data);
}

std::future<HttpReply> StandInFixture::callInBackground(const server::Session& session, const std::string& method,
                                                        server::FormParams params) {
    params.set("session_key", session.sessionKey);
    std::string url = server.apiUrl() + "/" + method;
    // The body is signed here, on the calling thread, and captured by value, so the background
    // thread touches neither the fixture nor its client.
    std::string body = signedBody(withCommon(std::move(params)), session.secretKey);
    return std::async(std::launch::async, [url, body] { return HttpClient().post(url, body); });
}

} // namespace servertest
