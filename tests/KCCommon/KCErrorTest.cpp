// The client's error type: codes, sets, display texts and heads-up messages.

#include "KCCommon/KCError.h"

#include "KLBaseLibs/KLAlertPresenter.h"
#include "KLBaseLibs/KLRecordingAlertPresenter.h"
#include "KLBaseLibs/KLServerKVSource.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Checks how KCError is built from server replies, bare codes and network errors, and what it then
// answers about code sets, titles and heads-up messages. The fixture feeds it through two static
// hooks: a key-value source backed by `table`, and a recording presenter that keeps what would
// have been shown. A test fills `table` before asking for a title, and reads `shown` after asking
// for a message.
class KCErrorTest : public ::testing::Test {
protected:
    KCErrorTest() {
        // The lambda captures `this` and reads `table` at lookup time, so entries added or erased
        // in the middle of a test take effect at once. A missing key gives nullopt, which differs
        // from an entry holding empty text.
        KLServerKVSource::install([this](std::string_view key) -> std::optional<std::string> {
            auto found = table.find(std::string(key));
            return found == table.end() ? std::nullopt : std::optional<std::string>(found->second);
        });
        KLAlertPresenter::install(shown);
    }
    ~KCErrorTest() override {
        // The installed source holds a pointer to this fixture, so it has to go before `table` is
        // destroyed.
        KLServerKVSource::install(nullptr);
        KLAlertPresenter::install(nullptr);
    }

    // Keyed by the error code as text; the values are JSON text holding the messages.
    std::map<std::string, std::string> table;
    std::shared_ptr<KLRecordingAlertPresenter> shown = std::make_shared<KLRecordingAlertPresenter>();
};

TEST_F(KCErrorTest, ServerRepliesKeepTheirReplyAndCode) {
    // The code arrives as text here and as a number in the last check; both forms have to be
    // accepted.
    const base::Value reply(base::Dictionary{
        {"error_code", base::Value("20003")},
        {"error_msg", base::Value("重复")},
        {"click_url", base::Value("http://m.kelvor.test/frozen")},
        {"request_args",
         base::Value(base::Array{
             base::Value(base::Dictionary{{"key", base::Value("uid")}, {"value", base::Value("1")}}),
             base::Value(base::Dictionary{{"key", base::Value("method")}, {"value", base::Value("status/set")}})})}});
    const KCError error = KCError::errorWithRestInfo(reply);
    EXPECT_EQ(error.domain(), "Kelvor");
    EXPECT_EQ(error.code(), 20003);
    EXPECT_EQ(error.userInfo(), reply);
    EXPECT_TRUE(error.isCommonError());
    EXPECT_EQ(error.accountURL(), "http://m.kelvor.test/frozen");
    // The method is found by searching `request_args` for the entry whose `key` is "method", here
    // the second one.
    EXPECT_EQ(error.methodForRestApi(), "status/set");
    EXPECT_FALSE(
        KCError::errorWithRestInfo(base::Value(base::Dictionary{{"error_code", base::Value(7)}})).methodForRestApi());
}

TEST_F(KCErrorTest, CodeSetsDependOnTheDomain) {
    for (int64_t code : {102, 106, 10003, 10004, 10005})
        EXPECT_TRUE(KCError::isNeedLoginAgainError(code)) << code;
    for (int64_t code : {0, 101, 104, 10006})
        EXPECT_FALSE(KCError::isNeedLoginAgainError(code)) << code;

    EXPECT_TRUE(KCError::errorWithCode(4, std::nullopt).isCommonError());
    // The same code 4 counts as common in the client's own domain but not in the URL one.
    EXPECT_FALSE(KCError(std::string(net::kURLErrorDomain), 4).isCommonError());
    EXPECT_FALSE(KCError::errorWithCode(104, std::nullopt).isCommonError());

    for (auto code : {net::URLErrorCode::TimedOut, net::URLErrorCode::NetworkConnectionLost,
                      net::URLErrorCode::NotConnectedToInternet})
        EXPECT_TRUE(KCError::isNeedProcessUrlError(net::Error::urlError(code, "http://a/b", "x")));
    EXPECT_FALSE(KCError::isNeedProcessUrlError(net::Error::urlError(net::URLErrorCode::CannotConnectToHost, "", "")));
    EXPECT_FALSE(KCError::isNeedProcessUrlError(net::Error(std::string(net::kPOSIXErrorDomain), -1001)));
}

TEST_F(KCErrorTest, ClientErrorsHoldTheCodeAsTextAndTheMessageWhenGiven) {
    const KCError bare = KCError::errorWithCode(40010, std::nullopt);
    // Comparing the whole value also proves that no `error_msg` entry is added when no message is
    // given.
    EXPECT_EQ(bare.userInfo(), base::Value(base::Dictionary{{"error_code", base::Value("40010")}}));
    const KCError broken = KCError::brokenReplyError();
    EXPECT_EQ(broken.code(), 1);
    EXPECT_EQ(broken.userInfo()["error_msg"].asString(), "系统服务出错，请稍候重试(-1)");
}

TEST_F(KCErrorTest, TitlesComeFromTheKeyValuesThenTheServerThenTheBusyText) {
    table["20003"] = R"({"msg_cn":"内容重复","msg":"duplicate"})";
    // An empty `msg_cn` is passed over for `msg`, so code 20002 gives "improper" rather than a
    // blank title.
    table["20002"] = R"({"msg_cn":"","msg":"improper"})";
    // An entry with neither message key counts as no entry, and the title falls through to the
    // server's text.
    table["20100"] = R"({"other":1})";
    table["40002"] = R"({"msg_cn":"网络不给力"})";
    const auto server = [](int code, const char* message) {
        base::Dictionary reply{{"error_code", base::Value(code)}};
        if (message)
            reply.set("error_msg", base::Value(message));
        return KCError::errorWithRestInfo(base::Value(reply));
    };
    EXPECT_EQ(server(20003, "x").titleForError(), "内容重复");
    EXPECT_EQ(server(20002, "x").titleForError(), "improper");
    EXPECT_EQ(server(20100, "服务器说的").titleForError(), "服务器说的");
    EXPECT_EQ(server(20100, nullptr).titleForError(), "系统服务繁忙，请稍后再试");
    // An empty server message is treated like a missing one.
    EXPECT_EQ(server(20100, "").titleForError(), "系统服务繁忙，请稍后再试");

    const auto timedOut = KCError::errorWithNSError(
        net::Error::urlError(net::URLErrorCode::TimedOut, "http://a/b", "The request timed out."));
    EXPECT_EQ(timedOut.domain(), net::kURLErrorDomain);
    // The timeout takes its title from entry "40002", not from its own code. Once that entry is
    // erased, the error's own description is used.
    EXPECT_EQ(timedOut.titleForError(), "网络不给力");
    table.erase("40002");
    EXPECT_EQ(timedOut.titleForError(), "The request timed out.");
}

TEST_F(KCErrorTest, HeadsUpMessagesShowTheTitleWherePlaced) {
    table["4"] = R"({"msg_cn":"服务器正忙"})";
    const KCError error = KCError::errorWithCode(4, std::nullopt);
    // The five calls are recorded in order, so index 0 is the default form and indexes 1 to 3 are
    // positions 0, 2 and 7.
    error.showHUD();
    error.showHUD(0);
    error.showHUD(2);
    error.showHUD(7);
    error.showHUDWithFrame(gfx::Rect(10, 20, 200, 40));
    const auto headsUps = shown->headsUps();
    ASSERT_EQ(headsUps.size(), 5u);
    EXPECT_EQ(headsUps[0].text, "服务器正忙");
    EXPECT_EQ(headsUps[0].hideAfter, 1.5);
    EXPECT_EQ(headsUps[0].margin, 10);
    EXPECT_EQ(headsUps[0].containerView, nullptr);
    EXPECT_EQ(headsUps[1].centerOffsetY, -80);
    EXPECT_EQ(headsUps[2].centerOffsetY, 20);
    // Position 7 has no offset of its own and ends up at 0 instead of failing.
    EXPECT_EQ(headsUps[3].centerOffsetY, 0);
    EXPECT_EQ(headsUps[4].frame, gfx::Rect(10, 20, 200, 40));
}

} // namespace
