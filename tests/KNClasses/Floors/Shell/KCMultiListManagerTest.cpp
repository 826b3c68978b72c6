// The app list cache: what the fetch sends, and that only a successful fetch replaces the member's file.

#include "KNClasses/Floors/Shell/KCMultiListManager.h"

#include "KNClasses/Floors/Shell/KCGetErrorMsgRequest.h"

#include "KCCommon/KCMainUser.h"
#include "tests/KCCommon/ApiFixture.h"

#include "platform/base/FileManager.h"

#include <gtest/gtest.h>

namespace {

struct Listener : KCMultiListManagerDelegate {
    void multiListManagerDidUpdateSuccess(KCMultiListManager&) override { ++successes; }
    void multiListManager(KCMultiListManager&, const KCError& error) override { errors.push_back(error.code()); }
    int successes = 0;
    std::vector<int64_t> errors;
};

// Answers with a fixed reply, as the server would: at load() or later, when the test says so.
class AnsweredRequest : public KCMultiListRequest {
public:
    explicit AnsweredRequest(base::Value reply, bool atOnce = true) : reply_(std::move(reply)), atOnce_(atOnce) {}
    void load() override {
        if (atOnce_) {
            answer();
        }
    }
    // With atOnce_ set this runs inside load(), so the whole fetch is over before update()
    // returns; otherwise the test calls it when it likes.
    void answer() { reportCompletion(reply_); }

private:
    base::Value reply_;
    bool atOnce_;
};

class KCMultiListManagerTest : public apitest::ApiFixture {
protected:
    static base::Value list(std::string name) {
        return base::Value(
            base::Dictionary{{"multi_list", base::Array{base::Dictionary{{"title", std::move(name)}, {"app_id", 5}}}}});
    }

    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
    // Members are built in the order they are declared, so listener must stay above manager: the
    // initializer already passes it on as the delegate.
    std::shared_ptr<KCMultiListManager> manager = [this] {
        auto made = KCMultiListManager::create();
        made->setDelegate(listener);
        return made;
    }();
};

TEST_F(KCMultiListManagerTest, AReplyIsKeptUnchangedInTheMembersFolder) {
    EXPECT_FALSE(KCMultiListManager::readFromDisk());
    EXPECT_EQ(KCMultiListManager::persistPath(), KCMainUser::sharedInstance()->userDocumentPath() / "multilist.data");

    manager->update(std::make_shared<AnsweredRequest>(list("游戏")));
    EXPECT_EQ(listener->successes, 1);
    EXPECT_EQ(KCMultiListManager::readFromDisk(), list("游戏"));

    // Stored even when the manager is gone before the reply.
    auto late = std::make_shared<AnsweredRequest>(list("应用"), false);
    // The test holds its own pointer to the request, so it can still be answered after
    // manager.reset(). The success count then stays at 1: the file is written, but no delegate
    // call follows.
    manager->update(late);
    manager.reset();
    late->answer();
    EXPECT_EQ(KCMultiListManager::readFromDisk(), list("应用"));
    EXPECT_EQ(listener->successes, 1);
}

TEST_F(KCMultiListManagerTest, AFailedFetchKeepsThePreviousFileAndTellsTheDelegate) {
    // A list is stored first so that the checks below can tell a kept file from one that was never
    // there.
    ASSERT_TRUE(KCMultiListManager::saveToDisk(list("旧")));
    server.failNext("uapp/getMultiList", server::Fault::error(20000, "不存在"));
    manager->update();
    ASSERT_TRUE(runUntil([&] { return !listener->errors.empty(); }));
    settle();
    // The fetch fails with the server's error, quietly.
    const auto sent = server.lastRequest("uapp/getMultiList");
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->params.get("session_key"), session.sessionKey);
    EXPECT_EQ(listener->successes, 0);
    EXPECT_TRUE(shown->headsUps().empty());
    EXPECT_EQ(KCMultiListManager::readFromDisk(), list("旧"));

    // A reply that is no dictionary is not written either.
    EXPECT_FALSE(KCMultiListManager::saveToDisk(base::Value("text")));
    EXPECT_EQ(KCMultiListManager::readFromDisk(), list("旧"));
}

TEST_F(KCMultiListManagerTest, NobodySignedInMeansNoFile) {
    // Without a user id there is no folder to write to: the path is empty, saving reports false
    // and reading gives nothing.
    KCMainUser::sharedInstance()->setUserId(std::nullopt);
    EXPECT_TRUE(KCMultiListManager::persistPath().empty());
    EXPECT_FALSE(KCMultiListManager::saveToDisk(list("x")));
    EXPECT_FALSE(KCMultiListManager::readFromDisk());
}

TEST_F(KCMultiListManagerTest, TheErrorTextRequestSendsTheModifyTimeOnlyWhenGiven) {
    // With no time the parameter is left out altogether, not sent empty or as 0; with 1700000000
    // it goes as the text "1700000000".
    for (std::optional<int64_t> since : {std::optional<int64_t>(), std::optional<int64_t>(1700000000)}) {
        auto request = KCGetErrorMsgRequest::create();
        auto calls = record(*request);
        request->loadFromModifyTime(since);
        waitFor(*calls);
        const auto sent = server.lastRequest("phoneclient/getErrorMsg");
        ASSERT_TRUE(sent.has_value());
        EXPECT_EQ(sent->params.get("session_key"), session.sessionKey);
        EXPECT_EQ(sent->params.get("modify_time"),
                  since ? std::optional<std::string>(std::to_string(*since)) : std::nullopt);
        EXPECT_EQ(calls->completions, 1);
    }
    EXPECT_TRUE(shown->headsUps().empty());
}

} // namespace
