// The paged list model against the stand-in's friends list: paging, observers, cancelling, failures, the
// session key, and the slice of the current page.

#include "KNClasses/Floors/Lists/KNModel.h"

#include "tests/KNClasses/Floors/Lists/ListsFixture.h"
#include "tests/support/ClientReset.h"

#include "KCCommon/KCClientLoginRequest.h"

#include <gtest/gtest.h>

namespace liststest {
namespace {

using Calls = std::vector<std::string>;

// Each test drives one FriendsModel against the server and checks three places: the observer's
// recorded calls, the model's own state, and the requests the server received. Both members are
// made with the fixture, before SetUp runs.
class KNModelTest : public ListsTest {
protected:
    std::shared_ptr<FriendsModel> model = std::make_shared<FriendsModel>();
    std::shared_ptr<RecordingObserver> observer = std::make_shared<RecordingObserver>();

    void SetUp() override {
        ListsTest::SetUp();
        // The model was made before the base's SetUp, so whatever key it took then is out of date;
        // without this its queries would not carry the session's key.
        model->sessionKeyChanged();
        model->addDelegate(observer);
    }
};

// The server has three friends and the model asks for two a page, so page 1 brings two rows, page
// 2 the third, and a further load has nothing left to ask for.
TEST_F(KNModelTest, LoadsPageAfterPageUntilTheReportedTotal) {
    model->load(false);
    EXPECT_TRUE(model->isLoadding());
    waitForCalls(*observer, 2);
    EXPECT_EQ(observer->calls, (Calls{"start", "finish"}));
    EXPECT_FALSE(model->isLoadding());
    EXPECT_EQ(idsOf(model->resultAry()), (std::vector<int64_t>{200000002, 200000003}));
    EXPECT_EQ(model->total(), 3);
    const auto first = lastParams("friends/getFriends");
    EXPECT_EQ(first.value("session_key"), session.sessionKey);
    EXPECT_EQ(first.value("page"), "1");
    EXPECT_EQ(first.value("page_size"), "2");
    EXPECT_EQ(model->result()["count"].asInt64(), 3);

    model->load(true);
    waitForCalls(*observer, 4);
    EXPECT_EQ(lastParams("friends/getFriends").value("page"), "2");
    EXPECT_EQ(idsOf(model->resultAry()), (std::vector<int64_t>{200000002, 200000003, 4294967397}));

    // Every row the server reported is here: nothing more is asked, nobody is told.
    const size_t sent = server.requests().size();
    // An absent request leaves nothing to wait for, so the count is taken before the load and
    // compared after settling.
    model->load(true);
    settle();
    EXPECT_EQ(server.requests().size(), sent);
    EXPECT_EQ(observer->calls.size(), 4u);
    EXPECT_FALSE(model->isLoadding());
}

// The next page is worked out from the rows held, not from the last page asked for: rows / 10 + 1,
// so 25 rows give 2 + 1 = 3, 20 rows also give 3 and none give 1. A refresh always asks for page
// 1. A total of 0 counts as not reported and never stops a load; 25 rows of 25 do.
TEST_F(KNModelTest, TheNextPageFollowsFromTheRowsLoaded) {
    struct Case {
        size_t rows;
        int32_t total;
        bool more;
        std::optional<int> page; // none: nothing sent
    };
    const Case cases[] = {
        {25, 0, true, 3},
        {25, 0, false, 1},
        {20, 0, true, 3},
        {0, 0, true, 1},
        {25, 25, true, std::nullopt},
        {25, 25, false, 1} /* a refresh of a complete list */,
        {25, 30, true, 3},
    };
    for (const Case& c : cases) {
        auto plain = KNModel::create();
        plain->setMethod("friends/getFriends");
        // Only the number of rows matters here, so they are put in directly with the same value.
        plain->resultAry().assign(c.rows, KNModel::Row(int64_t{0}));
        plain->setTotal(c.total);
        // The checks below read what load() has set by the time it returns; no reply is waited
        // for.
        plain->load(c.more);
        SCOPED_TRACE(std::to_string(c.rows) + " rows, total " + std::to_string(c.total) + (c.more ? ", more" : ""));
        if (c.page) {
            EXPECT_TRUE(plain->isLoadding());
            EXPECT_EQ(plain->currentPageIdx(), *c.page);
            EXPECT_EQ(plain->query().find("page").asInt64(), *c.page);
            EXPECT_EQ(plain->query().find("page_size").asInt64(), 10);
        } else {
            // A load that is not needed leaves the query untouched too, so no page is written into
            // it.
            EXPECT_FALSE(plain->isLoadding());
            EXPECT_FALSE(plain->query().contains("page"));
        }
    }
    // The passes above left their requests under way; they get time to end inside this test.
    settle();
}

TEST_F(KNModelTest, WithoutAMethodNothingIsSentAndNobodyIsTold) {
    auto plain = KNModel::create();
    plain->addDelegate(observer);
    plain->load(false);
    settle();
    EXPECT_TRUE(observer->calls.empty());
    EXPECT_FALSE(server.lastRequest("friends/getFriends"));
}

// A second load takes the place of the first without a cancel or a second start: the observers see
// one start and one finish for both.
TEST_F(KNModelTest, ANewLoadReplacesTheOneUnderWay) {
    server.failNext("friends/getFriends", server::Fault::Stall);
    model->load(false);
    // The stall applies to the next request to arrive, so the first must have reached the server
    // before the second is sent, or the wrong one could be held.
    ASSERT_TRUE(server.waitForStalled(1));
    model->load(false);
    waitForCalls(*observer, 2);
    // The stalled call is answered too, but it was cancelled: nothing more reaches the observers.
    server.releaseStalled();
    settle();
    EXPECT_EQ(observer->calls, (Calls{"start", "finish"}));
    EXPECT_EQ(model->resultAry().size(), 2u);
}

TEST_F(KNModelTest, AFailureReachesTheObserversWithoutAMessage) {
    for (const server::Fault& fault :
         {server::Fault::error(20000, "用户不存在"), server::Fault(server::Fault::ServerError)}) {
        // The observer is shared by both passes, so the calls of the one before must go, or the
        // wait for two would end at once.
        observer->calls.clear();
        server.failNext("friends/getFriends", fault);
        model->load(false);
        waitForCalls(*observer, 2);
        ASSERT_EQ(observer->calls.size(), 2u);
        EXPECT_EQ(observer->calls[0], "start");
        // rfind from position 0 finds the text only at the very start, so this asks whether the
        // call begins with "fail ".
        EXPECT_EQ(observer->calls[1].rfind("fail ", 0), 0u) << observer->calls[1];
        EXPECT_FALSE(model->isLoadding());
    }
    EXPECT_EQ(observer->calls[1], "fail 500") << "the transport code of an HTTP failure";
    EXPECT_TRUE(shown->headsUps().empty());
    EXPECT_TRUE(model->resultAry().empty());
}

// The cancel takes effect at once: the model stops loading before the server has answered, and the
// late reply adds no rows.
TEST_F(KNModelTest, CancellingEndsTheLoadAndDropsItsReply) {
    server.failNext("friends/getFriends", server::Fault::Stall);
    model->load(false);
    ASSERT_TRUE(server.waitForStalled(1));
    model->didCancelLoad();
    EXPECT_FALSE(model->isLoadding());
    server.releaseStalled();
    settle();
    EXPECT_EQ(observer->calls, (Calls{"start", "cancel"}));
    EXPECT_TRUE(model->resultAry().empty());
}

TEST_F(KNModelTest, AModelGoneWithItsRequestUnderWayHearsNothingMore) {
    server.failNext("friends/getFriends", server::Fault::Stall);
    model->load(false);
    ASSERT_TRUE(server.waitForStalled(1));
    // The fixture's reference goes while the server still holds the call. The end of the model is
    // not reported as a cancel or a failure.
    model.reset();
    server.releaseStalled();
    settle();
    EXPECT_EQ(observer->calls, (Calls{"start"}));
}

// Removes itself (and the observer after it) while it is told of the finish.
class LeavingObserver : public RecordingObserver {
public:
    void modelDidFinishLoad(KNModel& model) override {
        RecordingObserver::modelDidFinishLoad(model);
        model.removeDelegate(this);
        model.removeDelegate(next);
    }
    // Only an address to remove by; the test keeps the observer itself alive.
    const KNModelDelegate* next = nullptr;
};

TEST_F(KNModelTest, ObserversAreToldInOrderOverACopyOfTheList) {
    auto leaving = std::make_shared<LeavingObserver>();
    auto last = std::make_shared<RecordingObserver>();
    leaving->next = last.get();
    model->addDelegate(leaving);
    model->addDelegate(last);
    model->addDelegate(observer); // already there: not told twice
    {
        // The model does not keep its observers alive: this one ends with the block, and the list
        // checked below no longer has it.
        auto gone = std::make_shared<RecordingObserver>();
        model->addDelegate(gone);
    }
    model->load(false);
    // The last observer is told last, so once it has both calls the others have theirs.
    waitForCalls(*last, 2);
    EXPECT_EQ(observer->calls, (Calls{"start", "finish"}));
    EXPECT_EQ(leaving->calls, (Calls{"start", "finish"}));
    // It was removed by the observer before it during this very round, yet still hears the finish,
    // because the round runs over the copy.
    EXPECT_EQ(last->calls, (Calls{"start", "finish"}));
    EXPECT_EQ(model->delegates(), (std::vector<std::shared_ptr<KNModelDelegate>>{observer}));

    model->load(false);
    waitForCalls(*observer, 4);
    EXPECT_EQ(leaving->calls.size(), 2u);
    EXPECT_EQ(last->calls.size(), 2u);
}

TEST_F(KNModelTest, TheQueryFollowsEverySignIn) {
    auto fresh = KNModel::create();
    EXPECT_EQ(fresh->query().find("session_key").asString(), session.sessionKey);
    // The new key reaches an existing model through the notification posted next.
    KCMainUser::sharedInstance()->setSessionKey("next-session");
    base::NotificationCenter::defaultCenter().post(kNotificationUserLoginSuccess);
    EXPECT_EQ(fresh->query().find("session_key").asString(), "next-session");

    testsupport::restart<KCMainUser>();
    EXPECT_EQ(KNModel::create()->query().find("session_key").asString(), "") << "nobody signed in";
}

// A page starts at row (page - 1) * 2, so page 3 starts at row 4 and, of five rows, holds just
// that one. Page 4 would start at row 6, past three rows, and is empty.
TEST_F(KNModelTest, TheCurrentPageIsASliceOfTheRows) {
    struct Case {
        size_t rows;
        int32_t total;
        int32_t page;
        std::vector<int64_t> slice;
        int32_t totalAfter;
    };
    // Page size 2; the rows are 0, 1, 2, ...
    const Case cases[] = {
        {5, 5, 1, {0, 1}, 5}, {5, 5, 3, {4}, 5},
        {5, 9, 3, {4}, 5},    // fewer rows than the total says: the total follows the rows
        {5, 3, 3, {4}, 5},    // a total below the page's start: the rest of the rows
        {3, 3, 4, {}, 3},     // a page beyond the rows
        {5, 0, 1, {0, 1}, 0}, // no total reported: the page as far as it has arrived
        {5, 0, 3, {4}, 0},
    };
    for (const Case& c : cases) {
        auto plain = KNModel::create();
        plain->setPageSize(2);
        for (size_t i = 0; i < c.rows; ++i) {
            plain->resultAry().emplace_back(static_cast<int64_t>(i));
        }
        plain->setTotal(c.total);
        plain->setCurrentPageIdx(c.page);
        SCOPED_TRACE(std::to_string(c.rows) + " rows, total " + std::to_string(c.total) + ", page " +
                     std::to_string(c.page));
        // The slice has to be taken before the total is checked, since taking it is what corrects
        // the total: 5 rows with a total of 9 leave 5.
        EXPECT_EQ(idsOf(plain->getCurrentPageAry()), c.slice);
        EXPECT_EQ(plain->total(), c.totalAfter);
    }
}

} // namespace
} // namespace liststest
