// People search at the stand-in: what "friends/search" is asked with, pages of 10 up to the total, a new search
// starting its rows anew, and ids beyond 32 bits kept whole.

#include "KNClasses/Friends/KNFriendOnlineModel.h"
#include "KNClasses/Floors/Lists/KNModelDelegate.h"

#include "tests/KCCommon/ApiFixture.h"

#include <gtest/gtest.h>

namespace {

// Counts what the model tells its delegate. A failure adds its code instead of raising finished,
// so finished plus codes.size() is the number of answers so far, which is the sum loaded() waits
// on.
class OnlineObserver final : public KNModelDelegate {
public:
    void modelDidStartLoad(KNModel&) override { ++started; }
    void modelDidFinishLoad(KNModel&) override { ++finished; }
    void modelDidFailLoadWithError(KNModel&, const KCError& error) override { codes.push_back(error.code()); }
    int started = 0;
    int finished = 0;
    std::vector<int64_t> codes;
};

class KNFriendOnlineModelTest : public apitest::ApiFixture {
protected:
    void SetUp() override {
        ApiFixture::SetUp();
        model = KNFriendOnlineModel::initWithSearch("王");
        model->addDelegate(observer);
    }
    // Loads and waits for the answer.
    void loaded(bool more) {
        // The observer keeps counting through the whole test, so the sum is taken before the
        // request goes out. A second load then waits for its own answer and isn't satisfied by the
        // first one's.
        const int answers = observer->finished + static_cast<int>(observer->codes.size());
        model->loadForFindPeople(more);
        // Either kind of answer ends the wait, which lets the failing search below use the same
        // helper. ASSERT_TRUE returns without a value, so this helper has to stay void.
        ASSERT_TRUE(runUntil([&] { return observer->finished + static_cast<int>(observer->codes.size()) > answers; }));
        settle();
    }

    std::shared_ptr<OnlineObserver> observer = std::make_shared<OnlineObserver>();
    std::shared_ptr<KNFriendOnlineModel> model;
};

TEST_F(KNFriendOnlineModelTest, ANameWithMoreThanTenHitsComesInPagesOfTen) {
    loaded(false);
    const auto sent = server.lastRequest("friends/search");
    ASSERT_TRUE(sent);
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{{"name", "王"},
                                                                                     {"page", "1"},
                                                                                     {"page_size", "10"},
                                                                                     {"pageSize", "10"},
                                                                                     {"hasNetwork", "1"},
                                                                                     {"hasGender", "1"},
                                                                                     {"hasIsFriend", "1"},
                                                                                     {"hasSharedFriendsCount", "1"},
                                                                                     {"head_url_switch", "31"}}) {
        EXPECT_EQ(sent->params.value(key), value) << key;
    }
    EXPECT_EQ(sent->params.value("session_key"), session.sessionKey);
    // More than ten hits are a precondition: with ten or fewer the first page would already be the
    // whole list and hasMore() would be false.
    ASSERT_GT(model->total(), 10);
    EXPECT_EQ(model->friendData().size(), 10u);
    EXPECT_EQ(model->resultAry().size(), 10u);
    EXPECT_TRUE(model->hasMore());

    loaded(true);
    EXPECT_EQ(server.lastRequest("friends/search")->params.value("page"), "2");
    // Two pages reach the total, so the name must have between 11 and 20 hits at the server. A
    // 21st hit would need a page 3 and break this line.
    EXPECT_EQ(static_cast<int32_t>(model->friendData().size()), model->total());
    EXPECT_FALSE(model->hasMore());
    const size_t calls = server.requests().size();
    model->loadForFindPeople(true);
    settle();
    EXPECT_EQ(server.requests().size(), calls) << "a complete list asks for nothing more";
}

TEST_F(KNFriendOnlineModelTest, ANewSearchStartsAnewAndKeepsLongIds) {
    loaded(false);
    model->setSearchName("赵敏");
    loaded(false);
    ASSERT_EQ(model->friendData().size(), 1u) << "the earlier rows are gone";
    // 4294967397 is 2^32 + 101, so an id squeezed through 32 bits anywhere on the way would arrive
    // as 101.
    EXPECT_EQ(model->friendData()[0]->friendItem().uid, int64_t{4294967397});
    EXPECT_EQ(model->friendData()[0]->friendItem().userName, "赵敏");

    model->setSearchName("没有这个人");
    loaded(false);
    EXPECT_EQ(model->total(), 0);
    EXPECT_TRUE(model->friendData().empty());
    EXPECT_FALSE(model->hasMore());

    // The fault is set up before the load because it applies to the next request of that name.
    server.failNext("friends/search", server::Fault::error(6, "网络不给力"));
    loaded(false);
    // The list covers the whole test, so a size of one also shows that the three earlier searches
    // answered without an error.
    ASSERT_EQ(observer->codes.size(), 1u);
}

} // namespace
