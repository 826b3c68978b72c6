#pragma once
// A started stand-in server and a plain HTTP client, with helpers that build signed API calls the way the
// phone client sends them (common parameters, "sig").

#include "tests/server/HttpClient.h"

#include "server/StandInServer.h"

#include "platform/base/Value.h"
#include "server/FormParams.h"

#include <gtest/gtest.h>

#include <future>
#include <string>

namespace servertest {

inline constexpr const char* kApiKey = "7c1e94d05ab34f2896e1d0c3b7a5f462";
inline constexpr const char* kAppSecret = "d49b0e2a7f6c4183b5e2096ad1c47f3e";
inline constexpr uint64_t kXiaoming = 200000001; // 王小明
inline constexpr uint64_t kLina = 200000002;     // 李娜
inline constexpr uint64_t kZhaomin = 4294967397; // 赵敏, an id beyond 32 bits
inline constexpr uint64_t kNewsPage = 600100001; // 凯沃新闻, a public page

// The parameters of a call plus the common ones the client adds (api_key, v, format, call_id, …).
server::FormParams withCommon(server::FormParams params);
// The form body: the parameters and their "sig" with the secret.
std::string signedBody(server::FormParams params, const std::string& secret);
// The JSON of a reply body, gunzipped first when it is gzip; null when it is no JSON.
base::Value jsonOf(const std::string& body);

class StandInFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }

    // Posts the method with the common parameters, signed with the secret.
    HttpReply call(const std::string& method, server::FormParams params, const std::string& secret,
                   const HttpClient::Options& options = {});
    // The same, signed in as the session (its session_key added and its secret used).
    HttpReply callAs(const server::Session& session, const std::string& method, server::FormParams params = {});
    // callAs with one file part "data" (a photo upload).
    HttpReply postAs(const server::Session& session, const std::string& method, server::FormParams params,
                     const std::string& data);
    // callAs on a client of its own, on another thread: for calls that stall or run side by side.
    std::future<HttpReply> callInBackground(const server::Session& session, const std::string& method,
                                            server::FormParams params = {});
    // The JSON of a signed call's reply.
    base::Value json(const HttpReply& reply) { return jsonOf(reply.body); }

    server::StandInServer server;
    HttpClient http;
};

} // namespace servertest
