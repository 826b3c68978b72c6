// Feed rows that came without a head address: the header asks the server for the member's, once per member,
// however many rows show the member and however often a row comes back into view.

#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedCellTitleControl.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"
#include "KNClasses/Floors/NewsFeedModel/Parts/KNNTimeData.h"
#include "tests/KNClasses/NewsFeed/FeedScreenFixture.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t kLina = 200000002;
constexpr int64_t kChenjing = 200000005;
constexpr gfx::Rect kFrame{0, 0, 320, 60};

class KNNNewsFeedHeadUrlTest : public feedtest::FeedScreenTest {
protected:
    static std::shared_ptr<KNNNewsFeedItemBase> row(int64_t userId) {
        auto made = std::make_shared<KNNNewsFeedItemBase>(502);
        made->setUserId(userId);
        made->setUserName("李娜");
        made->setTime(std::make_shared<KNNTimeData>());
        return made;
    }
};

TEST_F(KNNNewsFeedHeadUrlTest, RowsWithoutAHeadAddressAskOncePerMember) {
    const auto first = row(kLina);
    const auto second = row(kLina);
    const auto other = row(kChenjing);
    const auto header = KNNNewsFeedCellTitleControl::create(kFrame, first, 2);
    const auto beside = KNNNewsFeedCellTitleControl::create(kFrame, second, 2);
    const auto third = KNNNewsFeedCellTitleControl::create(kFrame, other, 2);
    waitForCall("user/getInfo");
    settle();
    EXPECT_EQ(callsOf("user/getInfo"), 2u) << "one question for each member";
    EXPECT_FALSE(first->headUrl().empty());
    EXPECT_EQ(second->headUrl(), first->headUrl()) << "the waiting row gets the same answer";
    EXPECT_FALSE(other->headUrl().empty());
    EXPECT_NE(other->headUrl(), first->headUrl());

    // A row scrolled back into view on a reused header: known at once, nothing asked.
    const auto again = row(kLina);
    header->resetWitnFrame(kFrame, again, 2);
    EXPECT_EQ(again->headUrl(), first->headUrl());
    settle();
    EXPECT_EQ(callsOf("user/getInfo"), 2u);
}

TEST_F(KNNNewsFeedHeadUrlTest, AFailedQuestionIsAskedAgainByTheNextRow) {
    server.failNext("user/getInfo", server::Fault::ServerError);
    const auto failed = row(kLina);
    const auto header = KNNNewsFeedCellTitleControl::create(kFrame, failed, 2);
    waitForCall("user/getInfo");
    settle();
    EXPECT_TRUE(failed->headUrl().empty());

    const auto next = row(kLina);
    header->resetWitnFrame(kFrame, next, 2);
    waitForCall("user/getInfo", 1);
    EXPECT_EQ(callsOf("user/getInfo"), 2u);
    EXPECT_FALSE(next->headUrl().empty());
}

} // namespace
