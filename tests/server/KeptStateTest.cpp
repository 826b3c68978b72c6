// A stand-in started again on its state folder carries on where the last one stopped: sessions, members'
// changes, posts with their first replies, messages and their keys; a clean start forgets them.
#include "tests/server/ChatWire.h"
#include "tests/server/StandInFixture.h"

#include "tests/support/TempDir.h"

#include "server/ApiSignature.h"
#include "server/ServerState.h"

#include "platform/base/AtomicFile.h"

namespace servertest {
namespace {

// Not built on StandInFixture: these tests start and end several servers themselves, one after
// another on the same folder.
class KeptStateTest : public ::testing::Test {
protected:
    // Each call names the same folder, which is what lets a later server find the state of an
    // earlier one.
    server::StandInOptions options(bool startClean = false) const {
        server::StandInOptions options;
        options.stateDir = folder;
        options.startClean = startClean;
        return options;
    }
    // Adds the common parameters before signing, so the signature covers them. The secret is the
    // application's before a login and the session's own after it.
    HttpReply call(server::StandInServer& server, const std::string& method, server::FormParams params,
                   const std::string& secret) {
        return http.post(server.apiUrl() + "/" + method, signedBody(withCommon(std::move(params)), secret));
    }
    // Sets the session's key among the parameters and signs with the secret that belongs to it;
    // the two must come from the same session.
    base::Value callAs(server::StandInServer& server, const server::Session& session, const std::string& method,
                       server::FormParams params = {}) {
        params.set("session_key", session.sessionKey);
        return jsonOf(call(server, method, std::move(params), session.secretKey).body);
    }
    // Sends the MD5 of the password, never the password itself. Empty when the reply has no
    // session key, as after a wrong password.
    std::optional<server::Session> logIn(server::StandInServer& server, const std::string& user,
                                         const std::string& password) {
        base::Value reply =
            jsonOf(call(server, "client/login", {{"user", user}, {"password", server::ApiSignature::md5Hex(password)}},
                        kAppSecret)
                       .body);
        if (!reply["session_key"].asString())
            return std::nullopt;
        // Looked up in the server's own store, so that the caller gets the whole session, with the
        // secret that later calls are signed with.
        auto session = server.sessions().find(*reply["session_key"].asString());
        return session;
    }

    testsupport::TempDir dir;
    // Must stay below dir: members are initialised in the order of their declaration, and this
    // path is made from it.
    const std::filesystem::path folder = dir / "stand-in";
    HttpClient http;
};

TEST_F(KeptStateTest, ServerStartedAgainOnItsFolderCarriesOn) {
    // Declared outside the block so that they outlive the first server and can be held against the
    // second.
    server::Session xiaoming;
    base::Value published;
    std::string newMember;
    std::string firstKey;
    {
        // Lives only to the end of the block, so it is gone before the second server opens the
        // folder.
        server::StandInServer server(options());
        ASSERT_TRUE(server.start());
        auto session = logIn(server, "xiaoming@kelvor.test", "xiaoming123");
        ASSERT_TRUE(session);
        xiaoming = *session;
        // The fixed call_id lets the very same request be repeated after the restart.
        published = callAs(server, xiaoming, "status/set", {{"status", "重启以后还在"}, {"call_id", "7.000001"}});
        ASSERT_TRUE(published["id"].asInt64());
        // A member registered by phone, and a changed password.
        ASSERT_EQ(
            jsonOf(call(server, "register/getVerifyCode", {{"phone_num", "13900000009"}}, kAppSecret).body)["result"]
                .asInt64(),
            1);
        base::Value made = jsonOf(
            call(server, "register/noPassword", {{"phone_num", "13900000009"}, {"verify_code", "20130"}}, kAppSecret)
                .body);
        // The member chose no password; the one in the reply is the only way to log in as them
        // later.
        newMember = std::string(made["password"].asString().value_or(""));
        ASSERT_FALSE(newMember.empty());
        ASSERT_EQ(callAs(server, xiaoming, "user/changePassword",
                         {{"old_password", "xiaoming123"}, {"new_password", "xiaoming456"}})["result"]
                      .asInt64(),
                  1);
        ChatWire chat(server.port(server::Endpoint::Chat));
        ASSERT_TRUE(chat.logIn(xiaoming));
        firstKey = chat.message("在吗", "1").value_or("");
        ASSERT_FALSE(firstKey.empty());
    }
    EXPECT_TRUE(std::filesystem::exists(folder / server::ServerState::kStateFileName));

    server::StandInServer server(options());
    ASSERT_TRUE(server.start());
    // The old session still signs calls, and the chat login with its secret.
    EXPECT_EQ(callAs(server, xiaoming, "user/getInfo")["user_name"].asString(), "王小明");
    const auto posts = server.posts().posts("status/set");
    // The chat message and the registration are not listed here, only the one status.
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].fields.value("status"), "重启以后还在");
    // The archived request sent again after the restart is still the same post.
    EXPECT_EQ(callAs(server, xiaoming, "status/set", {{"status", "重启以后还在"}, {"call_id", "7.000001"}}), published);
    EXPECT_EQ(server.posts().posts().size(), 1u);
    // A new post gets a new id.
    EXPECT_GT(callAs(server, xiaoming, "status/set", {{"status", "新的"}})["id"].asInt64(), published["id"].asInt64());

    EXPECT_TRUE(logIn(server, "13900000009", newMember));
    EXPECT_TRUE(logIn(server, "xiaoming@kelvor.test", "xiaoming456"));
    // The old password has to stay refused, which shows that the change itself was kept and not
    // just the account.
    EXPECT_FALSE(logIn(server, "xiaoming@kelvor.test", "xiaoming123"));

    ASSERT_EQ(server.chatHost().messages().size(), 1u);
    EXPECT_NE(server.chatHost().messages()[0].text.find("在吗"), std::string::npos);
    ChatWire chat(server.port(server::Endpoint::Chat));
    ASSERT_TRUE(chat.logIn(xiaoming));
    // Compared as numbers, since as text "10" sorts before "9". A message without a key falls back
    // to 0, which can't be greater, so the check fails instead of throwing.
    EXPECT_GT(std::stoull(chat.message("还在", "2").value_or("0")), std::stoull(firstKey));
}

TEST_F(KeptStateTest, CleanStartForgetsAndADamagedFileStartsEmpty) {
    server::Session session;
    {
        server::StandInServer server(options());
        ASSERT_TRUE(server.start());
        session = server.signIn(kXiaoming);
        callAs(server, session, "status/set", {{"status", "会被忘掉"}});
    }
    {
        server::StandInServer server(options(true));
        ASSERT_TRUE(server.start());
        // The session was good on the previous server; after a clean start its key is unknown and
        // the call is answered with error 102.
        EXPECT_EQ(callAs(server, session, "user/getInfo")["error_code"].asInt64(), 102);
        EXPECT_TRUE(server.posts().posts().empty());
    }
    // JSON cut off in the middle of a key, written once the server before has ended and before the
    // next one reads the folder.
    ASSERT_TRUE(base::AtomicFile::write(folder / server::ServerState::kStateFileName, std::string_view("{\"sessi")));
    server::StandInServer server(options());
    ASSERT_TRUE(server.start());
    EXPECT_TRUE(server.sessions().secrets().empty());
    // The next change writes a whole state again.
    session = server.signIn(kLina);
    // Built while the other server still runs, and never started: the state must already be on
    // disk right after the sign-in, and it is read on construction.
    server::StandInServer after(options());
    EXPECT_TRUE(after.sessions().find(session.sessionKey));
}

} // namespace
} // namespace servertest
