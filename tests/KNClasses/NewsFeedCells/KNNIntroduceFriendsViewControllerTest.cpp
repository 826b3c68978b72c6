// The recommended friends screen against the stand-in: one row a card record, the add button that turns to
// "已发送" at once and sends one request through the send queue, and rows that open the person's home.

#include "KNClasses/NewsFeedCells/Kinds/KNNIntroduceFriendsViewController.h"

#include "KNClasses/Floors/NewsFeedModel/KNNSocialGraphicFeedItem.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"

#include "KCCommon/KCMainUser.h"
#include "platform/base/Json.h"
#include "tests/KNClasses/NewsFeed/FeedScreenFixture.h"

#include <gtest/gtest.h>

namespace {

// Stands in for the screens a row can open. It keeps the parameters it was opened with, so a test
// can check the navigation without building a real home screen.
class IntroduceFriendsOpened : public KNBaseViewController, public KNNavigationViewControllerDelegate {
public:
    void initWithParams(const base::Value& params) override { opened = params; }
    base::Value opened;
};

class KNNIntroduceFriendsViewControllerTest : public feedtest::FeedScreenTest {
protected:
    void SetUp() override {
        FeedScreenTest::SetUp();
        // Both routes lead to the same recorder class, so the class alone can't tell a person from
        // a page. The tests tell them apart by the parameter key, "fid" or "pageId".
        for (const std::string route : {"userhome", "publishPageHome"}) {
            KNControllerFactory::registerControllerWithURL(
                route, KNControllerClass::of<IntroduceFriendsOpened>("IntroduceFriendsOpened"));
        }
        KCMainUser::sharedInstance()->setSample(1);
        // Each record sets up one case, in row order: a person who can be added, one with no name
        // who was already asked, the member's own entry, and a public page.
        auto parsed = base::Json::read(R"([
          {"user_id": 200000002, "user_name": "李娜", "tiny_url": "", "explain": "北京大学", "already_add": false},
          {"user_id": 200000003, "explain": "", "already_add": true},
          {"user_id": 200000001, "user_name": "王小明", "explain": "你自己"},
          {"user_id": 600000123, "user_name": "凯沃公益", "explain": "公共主页"}
        ])");
        ASSERT_TRUE(parsed);
        auto card = std::make_shared<KNNSocialGraphicFeedItem>(1209);
        card->setNewsfeedrecords(parsed->asArray().toArray());
        screen = KNNIntroduceFriendsViewController::withCardItem(card);
        root = KNNavigationController::create(screen);
        window->setRootViewController(root);
        window->layoutIfNeeded();
        runUntilIdle();
    }

    // Gives null when the table has no cell there or the cell is of another type, so callers
    // assert the result before using it.
    std::shared_ptr<KNFriendsIntroduceTableViewCell> row(int index) {
        return std::dynamic_pointer_cast<KNFriendsIntroduceTableViewCell>(
            screen->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(index, 0)));
    }
    // Returns the parameters of the screen just opened, or an empty value if the top screen is not
    // the recorder. It also pops that screen, so the list is on top again for the next step and a
    // second call doesn't read the same opening twice.
    base::Value pushed() {
        advanceBy(1);
        const auto opened = std::dynamic_pointer_cast<IntroduceFriendsOpened>(root->topViewController());
        if (!opened) {
            return base::Value();
        }
        base::Value params = opened->opened;
        root->popViewControllerAnimated(false);
        advanceBy(1);
        return params;
    }

    std::shared_ptr<KNNIntroduceFriendsViewController> screen;
    std::shared_ptr<KNNavigationController> root;
};

TEST_F(KNNIntroduceFriendsViewControllerTest, RowsShowEachPersonWithTheirButton) {
    EXPECT_EQ(screen->title(), "我们猜你可能认识这些人");
    ASSERT_EQ(screen->rows().size(), 4u);
    const auto first = row(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->frame().height(), 59);
    EXPECT_EQ(first->nameLabel()->text(), "李娜");
    EXPECT_EQ(first->detailLabel()->text(), "北京大学");
    // The button is centred in the 59 point row: 14.5 above, 30 for the button and 14.5 below.
    EXPECT_EQ(first->addFriendButton()->frame(), (gfx::Rect{250, 14.5, 65, 30}));
    EXPECT_EQ(first->addFriendButton()->titleForState(ui::ControlStateNormal), "加为好友");
    EXPECT_TRUE(first->addFriendButton()->isEnabled());

    const auto unnamed = row(1);
    ASSERT_TRUE(unnamed);
    // This record has no "user_name" key, so the placeholder name is shown, while its empty
    // "explain" stays empty.
    EXPECT_EQ(unnamed->nameLabel()->text(), "未知用户");
    EXPECT_EQ(unnamed->detailLabel()->text(), "");
    EXPECT_EQ(unnamed->addFriendButton()->titleForState(ui::ControlStateNormal), "已发送");
    EXPECT_FALSE(unnamed->addFriendButton()->isEnabled()) << "a person already asked";
    writePicture(*window, "introduce_friends");

    // Without a card, or with another kind of item, the screen is empty and untitled.
    const auto empty = KNNIntroduceFriendsViewController::withCardItem(std::make_shared<KNNNewsFeedItemBase>(701));
    EXPECT_TRUE(empty->rows().empty());
    EXPECT_EQ(empty->title(), "");
}

TEST_F(KNNIntroduceFriendsViewControllerTest, AddingSendsOneRequestAndShowsItSentAtOnce) {
    const auto first = row(0);
    ASSERT_TRUE(first);
    // Later counts are compared with this one, so requests made earlier don't matter.
    const size_t before = callsOf("friends/request");
    first->addFriendButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // Checked before waiting for the call, which proves that the button changes without waiting
    // for a reply.
    EXPECT_EQ(first->addFriendButton()->titleForState(ui::ControlStateNormal), "已发送");
    EXPECT_FALSE(first->addFriendButton()->isEnabled());
    EXPECT_TRUE(screen->rows()[0]->alreadyAdd) << "a reused row shows it too";
    // Calls the action directly, past the disabled button, so the action itself must refuse a
    // second request.
    first->addFriendAction();
    waitForCall("friends/request", before);
    // Settling after the first call gives a wrong second request time to show up before the exact
    // count.
    settle();
    EXPECT_EQ(callsOf("friends/request"), before + 1);
    EXPECT_EQ(sent("friends/request", "uid"), "200000002");
    size_t added = 0;
    for (const auto& record : KNStatistician::sharedStatistican()->bufferedRecords()) {
        if (record.find("identifier").asString() == std::optional<std::string_view>("addFriend")) {
            ++added;
            EXPECT_EQ(record.find("extra1").asString(), "3");
            EXPECT_EQ(record.find("expand").asString(), "200000002");
        }
    }
    // Exactly one record shows that the repeated action logged nothing. It also fails on zero,
    // when the checks inside the loop would never have run.
    EXPECT_EQ(added, 1u);

    // The member's own row shows the button and sends nothing.
    const auto own = row(2);
    ASSERT_TRUE(own);
    own->addFriendButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(own->addFriendButton()->titleForState(ui::ControlStateNormal), "加为好友");
    // Lets time pass so that a stray request would be counted. The total stays at the one sent for
    // the first row.
    advanceBy(1);
    EXPECT_EQ(callsOf("friends/request"), before + 1);
}

TEST_F(KNNIntroduceFriendsViewControllerTest, ARowOrItsHeadOpensThePersonOrThePage) {
    screen->didSelectRowAtIndexPath(*screen->tableView(), ui::IndexPath::forRow(0, 0));
    EXPECT_EQ(pushed()["fid"].asInt64(), 200000002);
    ASSERT_TRUE(row(3));
    // Goes through the head's action instead of row selection. Record 600000123 must arrive under
    // "pageId", where the person above came under "fid".
    row(3)->profileButtonAction();
    EXPECT_EQ(pushed()["pageId"].asInt64(), 600000123);
}

} // namespace
