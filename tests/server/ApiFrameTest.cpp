// The API frame of the stand-in over real sockets: signed calls, the checks and their codes, compression, and
// what the log keeps.
#include "tests/server/StandInFixture.h"

#include "server/ApiRouter.h"
#include "server/ApiSignature.h"

#include "platform/base/Json.h"

namespace servertest {
namespace {

using server::FormParams;
using server::SignatureCheck;

using ApiFrameTest = StandInFixture;

// One signed call is followed from both ends: the reply as the client sees it, then the log entry
// the server kept for the same request.
TEST_F(ApiFrameTest, SignedCallIsAnsweredAndLogged) {
    server::Session session = server.signIn(kXiaoming);
    HttpReply reply = callAs(session, "user/getInfo", {{"uid", "200000001"}, {"type", "16777215"}});
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.header("Content-Type"), "application/json; charset=utf-8");
    base::Value info = json(reply);
    // The uid went out as form text and is expected back as a JSON number, hence asInt64 here
    // while the logged parameters are compared as strings.
    EXPECT_EQ(info["uid"].asInt64(), 200000001);
    EXPECT_EQ(info["user_name"].asString(), "王小明");
    EXPECT_EQ(info["head_url"].asString(), server.imageUrl() + "/head/200000001_head.jpg");
    EXPECT_FALSE(info.contains("error_code"));

    auto logged = server.lastRequest("user/getInfo");
    ASSERT_TRUE(logged);
    EXPECT_EQ(logged->httpMethod, "POST");
    EXPECT_EQ(logged->path, "/api/user/getInfo");
    EXPECT_EQ(logged->params.value("type"), "16777215");
    EXPECT_EQ(logged->params.value("client_info"), withCommon({}).value("client_info"));
    EXPECT_EQ(logged->signature, SignatureCheck::Valid);
    EXPECT_FALSE(logged->signedWithAppSecret);
    EXPECT_EQ(logged->uid, kXiaoming);
    EXPECT_EQ(logged->status, 200);
    EXPECT_EQ(logged->errorCode, 0);
    // The log keeps the raw form text beside the parsed params, so both views of one request can
    // be checked.
    EXPECT_NE(logged->body.find("session_key="), std::string::npos);
    // The lower-case name here and "Content-Type" in the multipart test both have to find the
    // header, so lookup in the log must not depend on case.
    EXPECT_EQ(logged->header("content-type"), "application/x-www-form-urlencoded; charset=utf-8");
}

// Each row sends one request and states both the code the client gets and how far the signature
// check went. A refusal still travels as HTTP 200; the error is in the JSON body.
TEST_F(ApiFrameTest, RefusedCallsCarryTheirCode) {
    server::Session session = server.signIn(kXiaoming);
    server::Session dead = server.signIn(kLina);
    // Signing out after signing in leaves a key and secret that were real once, so the row tests
    // an ended session rather than an invented key.
    server.signOut(dead.sessionKey);
    auto body = [&](FormParams params, const std::string& secret) { return signedBody(withCommon(params), secret); };
    FormParams own{{"session_key", session.sessionKey}};

    struct Case {
        const char* name;
        std::string method;
        std::string body;
        int code;
        SignatureCheck signature;
    };
    std::string tampered = body(own, session.secretKey);
    // The signature was computed over v=1.0, so changing the value afterwards makes it stale. The
    // 5 is the length of "v=1.0"; if that text were absent, find would return npos and replace
    // would throw.
    tampered.replace(tampered.find("v=1.0"), 5, "v=1.1");
    std::string unsignedBody = withCommon(own).encode();
    // The rows also fix the order of the checks. A bad api_key or dead session is answered before
    // the signature is looked at (NotChecked), while an unknown method gets code 3 with a
    // signature already found Valid. A call without session_key passes the signature check with
    // the app secret and then fails with 102.
    const Case cases[] = {
        {"wrong secret", "user/getInfo", body(own, "0123456789abcdef0123456789abcdef"), 104, SignatureCheck::Invalid},
        {"tampered value", "user/getInfo", tampered, 104, SignatureCheck::Invalid},
        {"no sig", "user/getInfo", unsignedBody, 104, SignatureCheck::Missing},
        {"app secret on a session call", "user/getInfo", body(own, kAppSecret), 104, SignatureCheck::Invalid},
        {"dead session", "user/getInfo", body({{"session_key", dead.sessionKey}}, dead.secretKey), 102,
         SignatureCheck::NotChecked},
        {"no session", "user/getInfo", body({}, kAppSecret), 102, SignatureCheck::Valid},
        {"unknown api_key", "user/getInfo",
         body({{"api_key", "0000"}, {"session_key", session.sessionKey}}, session.secretKey), 101,
         SignatureCheck::NotChecked},
        {"unknown method", "no/suchMethod", body(own, session.secretKey), 3, SignatureCheck::Valid},
        {"login signed with a user secret", "client/login",
         body({{"user", "lina@kelvor.test"}, {"password", server::ApiSignature::md5Hex("lina2012")}},
              session.secretKey),
         104, SignatureCheck::Invalid},
    };
    for (const auto& c : cases) {
        // Names the row in failure output, since every row runs through the same assertions. A
        // failed ASSERT leaves the whole test, so later rows are then not run.
        SCOPED_TRACE(c.name);
        HttpReply reply = http.post(server.apiUrl() + "/" + c.method, c.body);
        ASSERT_TRUE(reply.ok());
        EXPECT_EQ(reply.status, 200);
        base::Value error = json(reply);
        EXPECT_EQ(error["error_code"].asInt64(), c.code);
        EXPECT_TRUE(error["error_msg"].isString());
        // request_args names the method first, then what was sent
        EXPECT_EQ(error["request_args"][0]["key"].asString(), "method");
        EXPECT_EQ(error["request_args"][0]["value"].asString(), c.method);
        auto logged = server.lastRequest();
        ASSERT_TRUE(logged);
        EXPECT_EQ(logged->errorCode, c.code);
        EXPECT_EQ(logged->signature, c.signature);
    }
}

TEST_F(ApiFrameTest, SessionLessCallsTakeTheAppOrAnyLiveUserSecret) {
    server::Session session = server.signIn(kLina);
    // A signed-in client signs every call with its user secret, even one without session_key.
    for (const std::string& secret : {std::string(kAppSecret), session.secretKey}) {
        HttpReply reply = http.post(server.failoverUrl() + "/mcsurl/get", signedBody(withCommon({}), secret));
        EXPECT_FALSE(json(reply).contains("error_code")) << reply.body;
    }
    // The loop sends the app secret first and the user secret second, so the last request is the
    // user-signed one. Swapping the two would turn the signedWithAppSecret expectation round.
    EXPECT_TRUE(server.lastRequest()->signature == SignatureCheck::Valid);
    EXPECT_FALSE(server.lastRequest()->signedWithAppSecret);
}

TEST_F(ApiFrameTest, GzipWhenTheCallAsks) {
    server::Session session = server.signIn(kXiaoming);
    FormParams params{{"session_key", session.sessionKey}};

    // gz=compression: the body itself is gzip, with no content coding for the HTTP layer to undo.
    params.set("gz", "compression");
    HttpReply gz = call("profile/getInfo", params, session.secretKey);
    // Must stop the test on a short body, because the next lines index bytes 0 and 1.
    ASSERT_GE(gz.body.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(gz.body[0]), 0x1f);
    // The gzip magic is 1f 8b. Without the cast, 0x8b in a signed char is -117 and would not equal
    // 139.
    EXPECT_EQ(static_cast<unsigned char>(gz.body[1]), 0x8b);
    EXPECT_EQ(gz.header("Content-Encoding"), "");
    base::Value inflated = base::Json::read(gunzip(gz.body)).value_or(base::Value());
    // A failed parse yields an empty Value, so this check also proves that inflated is a real
    // reply before it serves as the reference for the comparisons below.
    EXPECT_EQ(inflated["user_name"].asString(), "王小明");

    // Without gz, Accept-Encoding gets ordinary content coding, which curl undoes.
    params.remove("gz");
    HttpClient::Options accept;
    accept.decodeContent = true;
    HttpReply coded = call("profile/getInfo", params, session.secretKey, accept);
    // The header still reports the coding used on the wire, although the body has already been
    // decoded and parses directly as JSON.
    EXPECT_EQ(coded.header("Content-Encoding"), "gzip");
    EXPECT_EQ(base::Json::read(coded.body).value_or(base::Value()), inflated);

    // Neither: plain JSON.
    HttpReply plain = call("profile/getInfo", params, session.secretKey);
    EXPECT_EQ(base::Json::read(plain.body).value_or(base::Value()), inflated);

    // Switched off, gz is ignored.
    server.setCompressReplies(false);
    params.set("gz", "compression");
    // The body is parsed without gunzip, so a reply that was still compressed would fail the
    // comparison.
    HttpReply off = call("profile/getInfo", params, session.secretKey);
    EXPECT_EQ(base::Json::read(off.body).value_or(base::Value()), inflated);
}

TEST_F(ApiFrameTest, MultipartFieldsAreCheckedAndFilesKept) {
    server::Session session = server.signIn(kXiaoming);
    FormParams fields = withCommon({{"session_key", session.sessionKey}, {"caption", "颐和园"}});
    // The signature covers the text fields as they stand before sig is added, so this must come
    // after the last field. The file content is not part of what is signed.
    fields.add("sig", *server::ApiSignature::sign(fields, session.secretKey));
    HttpReply reply = http.postMultipart(server.apiUrl() + "/photos/uploadbin", fields.entries(), "data", "a.jpg",
                                         std::string("\xFF\xD8\xFF\xE0 jpeg", 9));
    // A photo upload of the stand-in: signed, logged with its part, answered with the stored photo.
    EXPECT_FALSE(json(reply).contains("error_code"));
    EXPECT_TRUE(json(reply)["pid"].asInt64());
    auto logged = server.lastRequest("photos/uploadbin");
    ASSERT_TRUE(logged);
    EXPECT_EQ(logged->signature, SignatureCheck::Valid);
    EXPECT_EQ(logged->params.value("caption"), "颐和园");
    ASSERT_EQ(logged->files.size(), 1u);
    EXPECT_EQ(logged->files[0].name, "data");
    EXPECT_EQ(logged->files[0].filename, "a.jpg");
    EXPECT_EQ(logged->files[0].contentType, "image/jpeg");
    // Four marker bytes, a space and the four letters of "jpeg" make 9, so the binary part arrived
    // at full length.
    EXPECT_EQ(logged->files[0].content.size(), 9u);
    // Searched rather than compared whole, because the boundary text that follows is not known to
    // the test.
    EXPECT_NE(logged->header("Content-Type").find("multipart/form-data; boundary="), std::string::npos);
}

TEST_F(ApiFrameTest, GetsAndOtherPathsAreLoggedToo) {
    server::Session session = server.signIn(kXiaoming);
    FormParams query = withCommon({{"session_key", session.sessionKey}, {"uid", "200000002"}});
    query.add("sig", *server::ApiSignature::sign(query, session.secretKey));
    HttpReply viaGet = http.get(server.apiUrl() + "/profile/getInfo?" + query.encode());
    // The session belongs to one user and the uid parameter names another; the reply must follow
    // uid.
    EXPECT_EQ(json(viaGet)["user_name"].asString(), "李娜");
    EXPECT_EQ(server.lastRequest()->httpMethod, "GET");

    // Outside the API path the failure shows in the HTTP status itself, unlike refused API calls,
    // which answer 200.
    HttpReply other = http.get(server.baseUrl(server::Endpoint::Api) + "/static/a.txt?x=1");
    EXPECT_EQ(other.status, 404);
    auto logged = server.lastRequest();
    // The target keeps the query string, and the same query is also parsed into params even though
    // no API method was recognised.
    EXPECT_EQ(logged->target, "/static/a.txt?x=1");
    EXPECT_EQ(logged->method, "");
    EXPECT_EQ(logged->params.value("x"), "1");
    EXPECT_EQ(logged->status, 404);

    // A rule without a method reaches them; one with a method does not.
    server.failNext("user/getInfo", server::Fault::ServerError);
    // The rule queued before this one names a method, so the static path must pass it by and take
    // this one. The first get uses it up with 304, and the second falls back to the ordinary 404.
    server.failNextRequests(server::Fault::NotModified);
    EXPECT_EQ(http.get(server.baseUrl(server::Endpoint::Api) + "/static/a.txt").status, 304);
    EXPECT_EQ(http.get(server.baseUrl(server::Endpoint::Api) + "/static/a.txt").status, 404);
}

TEST_F(ApiFrameTest, LogWaitsForRequestsAndClears) {
    // A zero timeout makes this a plain look at the log, which has to start empty for each test.
    EXPECT_FALSE(server.waitForRequests(1, std::chrono::milliseconds(0)));
    call("user/getInfo", {}, kAppSecret);
    EXPECT_TRUE(server.waitForRequests(1, std::chrono::milliseconds(0)));
    server.log().clear();
    EXPECT_TRUE(server.requests().empty());
    call("user/getInfo", {}, kAppSecret);
    ASSERT_EQ(server.requests().size(), 1u);
    // Numbering restarts with clear: this is the second call of the test, yet its sequence is 1.
    EXPECT_EQ(server.requests()[0].sequence, 1u);
    // Signed with the app secret but without a session_key, the call is refused with 102, and
    // refused calls are logged like others.
    EXPECT_EQ(server.requests()[0].errorCode, 102);
}

} // namespace
} // namespace servertest

TEST(ApiRouterTest, AMethodHasOneOwnerUnlessReplacedOnPurpose) {
    server::ApiRouter router;
    // The inner lambda copies n because it is stored in the router and outlives the call that made
    // it.
    auto answer = [](int n) { return [n](server::ApiCall&) { return base::Value(int64_t{n}); }; };
    router.add("feed/get", server::ApiRouter::Access::Session, answer(1));
    EXPECT_THROW(router.add("feed/get", server::ApiRouter::Access::Session, answer(2)), std::logic_error);
    // The dotted spelling is expected to clash with "feed/get", and a publishing route gets no
    // exemption from the one-owner rule.
    EXPECT_THROW(router.addPublishing("feed.get", server::ApiRouter::Access::Session, answer(2)), std::logic_error);

    router.replace("feed/get", server::ApiRouter::Access::Open, answer(3));
    const auto* route = router.find("feed/get");
    ASSERT_NE(route, nullptr);
    // Access was Session when first added, so Open shows that the replacement took effect and the
    // refused adds left the method replaceable.
    EXPECT_EQ(route->access, server::ApiRouter::Access::Open);
}
