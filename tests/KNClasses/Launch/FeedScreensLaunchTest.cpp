// The news feed's later actions in the assembled program, from a fresh device: a comment sent from a row's
// comment bar reaches the stand-in and the bar closes; the feed's detail screen sends a comment from its docked
// bar; a position of the device asks the stand-in for the groups there and the new one is pointed out, whose
// button opens the chat home's group list.

#include "KNClasses/Chat/Muc/KNChatMucRecommendFriendsViewController.h"
#include "KNClasses/Chat/Pickers/KNChatMucFriendsViewController.h"
#include "KNClasses/Floors/Components/Alert/BlockBackground.h"
#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedCell.h"
#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedUserOperationView.h"
#include "KNClasses/Floors/NewsFeedShared/KNNCommentItem.h"
#include "KNClasses/Floors/RichText/KNNCustomRichText.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/NewsFeed/KNNCommentListController.h"
#include "KNClasses/NewsFeed/KNNewsFeedNativeViewController.h"

#include "KCCommon/SocketCenter/Socket/KSAsycSocket.h"
#include "core/KCConfig.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "tests/KNClasses/Launch/SignedInLaunch.h"
#include "tests/platform/ui/ViewSearch.h"
#include "tests/support/ClientReset.h"

#include "platform/device/LocationManager.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using testsupport::buttonOnScreen;

// 张伟's status in the stand-in's world.
constexpr int64_t kFeedScreensStatus = 9100000000098;

class FeedScreensLaunchTest : public launchtest::SignedInLaunchTest {
protected:
    std::shared_ptr<KNNNewsFeedCell> rowOf(KNNewsFeedNativeViewController& screen, int64_t feedId) {
        for (const auto& cell : screen.tableView()->visibleCells()) {
            auto row = std::dynamic_pointer_cast<KNNNewsFeedCell>(cell);
            if (row && row->newsFeedItem() && row->newsFeedItem()->feedId() == feedId) {
                return row;
            }
        }
        return nullptr;
    }
    template <class T> static std::shared_ptr<T> find(const ui::ViewPtr& view) {
        if (auto found = std::dynamic_pointer_cast<T>(view)) {
            return found;
        }
        for (const auto& subview : view->subviews()) {
            if (auto found = find<T>(subview)) {
                return found;
            }
        }
        return nullptr;
    }
    // The feed scrolled until the status's buttons are on the screen.
    std::shared_ptr<KNNNewsFeedUserOperationView> operationsOf(KNNewsFeedNativeViewController& screen) {
        std::shared_ptr<KNNNewsFeedUserOperationView> operations;
        const auto onScreen = [&] {
            const auto row = rowOf(screen, kFeedScreensStatus);
            operations = row ? find<KNNNewsFeedUserOperationView>(row) : nullptr;
            if (!operations) {
                return false;
            }
            const gfx::Point at = operations->convertPointTo(operations->bounds().center(), nullptr);
            return at.x > 0 && at.x < 320 && at.y > 120 && at.y < 480;
        };
        for (int drags = 0; drags < 12 && !onScreen(); ++drags) {
            input.drag({160, 450}, {160, 250}, 1.0);
            within(10, [&] { return !screen.tableView()->isDecelerating(); });
        }
        return onScreen() ? operations : nullptr;
    }
    size_t calls(const std::string& method) { return server.log().forMethod(method).size(); }
    void type(const std::shared_ptr<KNMiniPublisherView>& bar, const std::string& text) {
        tapOn(*bar->growingTextView());
        runUntilIdle();
        ui::Keyboard::sharedInstance().typeText(text);
        runUntilIdle();
    }
};

TEST_F(FeedScreensLaunchTest, CommentBarsNearbyGroupsAndTheDetailScreenReachTheStandIn) {
    testsupport::restart<KCMainSendQueue>();
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(passStartupChain());
    // The first sign-in ends on the chat list; a drag on the feed's bar brings the feed back.
    input.drag({15, 30}, {300, 30}, 0.3);
    advanceBy(1);
    const auto screen = std::dynamic_pointer_cast<KNNewsFeedNativeViewController>(
        KNControllerFactory::keptController(KNNewsFeedNativeViewController::kRoute));
    ASSERT_TRUE(screen);
    ASSERT_TRUE(within(60, [&] { return rowOf(*screen, kFeedScreensStatus) != nullptr; }));
    auto operations = operationsOf(*screen);
    ASSERT_TRUE(operations && operations->commentButton());

    // A comment from the row's bar reaches the stand-in, and the bar closes.
    tapOn(*operations->commentButton());
    advanceBy(0.5);
    const auto bar = screen->miniPublisher();
    ASSERT_TRUE(bar);
    type(bar, "明天见");
    const size_t before = calls("status/addComment");
    tapOn(*bar->sendButton());
    ASSERT_TRUE(within(20, [&] { return calls("status/addComment") > before; }));
    EXPECT_EQ(server.log().forMethod("status/addComment").back().params.value("content"), "明天见");
    ASSERT_TRUE(within(5, [&] { return bar->superview() == nullptr; })) << "the comment bar stays open";
    look("feed_comment_sent_bar_closed");

    // The status's own page: a comment from its docked bar reaches the stand-in and shows last.
    operations = operationsOf(*screen);
    ASSERT_TRUE(operations);
    screen->newsFeedTableCellAction(17, rowOf(*screen, kFeedScreensStatus)->newsFeedItem());
    std::shared_ptr<KNNCommentListController> detail;
    // Its comment page is parsed on a worker.
    ASSERT_TRUE(within(20, [&] {
        const auto navigation = screen->navigationController();
        detail =
            navigation ? std::dynamic_pointer_cast<KNNCommentListController>(navigation->topViewController()) : nullptr;
        return detail && detail->miniPublisher() && !detail->commentModel()->isLoadding();
    }));
    advanceBy(1);
    type(detail->miniPublisher(), "我也想去");
    const size_t detailBefore = calls("status/addComment");
    tapOn(*detail->miniPublisher()->sendButton());
    ASSERT_TRUE(within(20, [&] { return calls("status/addComment") > detailBefore; }));
    EXPECT_EQ(server.log().forMethod("status/addComment").back().params.value("content"), "我也想去");
    advanceBy(1);
    const auto shown = detail->commentModel()->comments();
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown.back()->content()->richText().find("我也想去"), std::string::npos) << "the comment shows last";
    look("feed_detail_comment_sent");
    screen->navigationController()->popViewControllerAnimated(false);
    advanceBy(1);

    // A position of the device: the groups there are asked for, and the new one is pointed out.
    const size_t lookups = calls("lbsgroup/getGroupIDsByLocation");
    device::LocationManager::injectLocation({.latitude = 39.98, .longitude = 116.31});
    ASSERT_TRUE(within(20, [&] { return calls("lbsgroup/getGroupIDsByLocation") > lookups; }));
    EXPECT_EQ(server.log().forMethod("lbsgroup/getGroupIDsByLocation").back().params.value("latitude"), "39");
    ASSERT_TRUE(within(10, [&] { return screen->nearbyGroupButton() && screen->nearbyGroupButton()->superview(); }));
    look("feed_nearby_groups");
    tapOn(*screen->nearbyGroupButton());
    advanceBy(1);
    EXPECT_FALSE(screen->nearbyGroupButton()->superview());
    advanceBy(2);
}

// With the chat connected to the stand-in's chat host.
class FeedToChatLaunchTest : public FeedScreensLaunchTest {
protected:
    ~FeedToChatLaunchTest() override {
        testsupport::restart<KSAsycSocket>();
        unsetenv("KELVOR_CHAT_HOST");
        unsetenv("KELVOR_CHAT_PORT");
    }
    void SetUp() override {
        FeedScreensLaunchTest::SetUp();
        setenv("KELVOR_CHAT_HOST", "127.0.0.1", 1);
        setenv("KELVOR_CHAT_PORT", std::to_string(server.port(server::Endpoint::Chat)).c_str(), 1);
        KCConfig::setGlobalConfig(std::make_shared<KCConfig>());
        KSAsycSocket::sharedInstance()->setEventObserver([] { base::RunLoop::main().wakeUp(); });
        server.chatHost().setObserver([] { base::RunLoop::main().wakeUp(); });
    }
};

TEST_F(FeedToChatLaunchTest, AFeedSentToAFriendReachesTheChatHostAfterTheConfirmation) {
    testsupport::restart<KCMainSendQueue>();
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(passStartupChain());
    input.drag({15, 30}, {300, 30}, 0.3);
    advanceBy(1);
    const auto screen = std::dynamic_pointer_cast<KNNewsFeedNativeViewController>(
        KNControllerFactory::keptController(KNNewsFeedNativeViewController::kRoute));
    ASSERT_TRUE(screen);
    ASSERT_TRUE(within(60, [&] { return rowOf(*screen, kFeedScreensStatus) != nullptr; }));
    ASSERT_TRUE(operationsOf(*screen));
    // Back up until the row's header, with its more button, is on the screen.
    std::shared_ptr<KNNNewsFeedCell> row;
    const auto headerShown = [&] {
        row = rowOf(*screen, kFeedScreensStatus);
        if (!row || !row->plusButton()) {
            return false;
        }
        const gfx::Point at = row->plusButton()->convertPointTo(row->plusButton()->bounds().center(), nullptr);
        return at.y > 120 && at.y < 480;
    };
    for (int drags = 0; drags < 8 && !headerShown(); ++drags) {
        input.drag({160, 250}, {160, 400}, 1.0);
        within(10, [&] { return !screen->tableView()->isDecelerating(); });
    }
    ASSERT_TRUE(headerShown());

    // The row's more button, then "发送给好友" on the sheet.
    tapOn(*row->plusButton());
    advanceBy(1);
    look("feed_more_sheet");
    std::shared_ptr<ui::Button> send;
    ASSERT_TRUE(within(5, [&] { return (send = buttonOnScreen("发送给好友")) != nullptr; }));
    tapOn(*send);
    advanceBy(1);

    // 李娜 picked among the friends, or her conversation among the recent ones.
    const auto navigation = screen->navigationController();
    ASSERT_TRUE(navigation);
    const auto picker = navigation->topViewController();
    ASSERT_NE(picker, screen) << "a picker opens";
    look("feed_send_to_friend_picker");
    std::shared_ptr<ui::TableViewCell> friendRow;
    ASSERT_TRUE(within(30, [&] {
        const auto recent = std::dynamic_pointer_cast<KNChatMucRecommendFriendsViewController>(picker);
        const auto friends = std::dynamic_pointer_cast<KNChatMucFriendsViewController>(picker);
        const auto table = recent ? recent->tableView() : friends ? friends->tableView() : nullptr;
        if (!table) {
            return false;
        }
        for (const auto& cell : table->visibleCells()) {
            if (textsOf(cell).find("李娜") != std::string::npos) {
                friendRow = cell;
                return true;
            }
        }
        input.drag({160, 450}, {160, 250}, 0.5);
        return false;
    }));
    tapOn(*friendRow);
    advanceBy(1);
    if (const auto ok = buttonOnScreen("确定(1)")) {
        tapOn(*ok);
    }
    // The feed shows the confirmation card.
    std::shared_ptr<ui::Button> confirm;
    ASSERT_TRUE(within(30, [&] { return screen->alertView() && (confirm = buttonOnScreen("发送")) != nullptr; }));
    EXPECT_EQ(navigation->topViewController(), screen);
    look("feed_send_to_friend_card");
    const size_t before = server.chatHost().messages().size();
    tapOn(*confirm);
    // The card leaves from a worker through the chat's own queues and its socket, on their threads alone: the
    // clock stands still meanwhile.
    ASSERT_TRUE(runUntil([&] {
        const auto kept = server.chatHost().messages();
        return kept.size() > before && kept.back().text.find("feed_to_talk") != std::string::npos;
    })) << "the card reaches the chat host: "
        << [&] {
               std::string texts;
               for (const auto& kept : server.chatHost().messages()) {
                   texts += kept.text + " | ";
               }
               return texts;
           }();
    advanceBy(3);
}

} // namespace
