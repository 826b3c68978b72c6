// A new member's first minutes with the notices, as a person tries them from a fresh device: 王小明 signs in, the
// main menu counts the notices, the message centre opens from it, a reply notice opens what it is about, a friend
// request is accepted, a birthday opens that friend's home, a chat push opens that chat, and the menu's "系统设置"
// opens the settings.

#include "KNClasses/Home/UserHome/KNNUserHomeViewController.h"
#include "KNClasses/Notifications/KNMessageNotifyController.h"
#include "KNClasses/Notifications/KNMessageNotifyTableItemCell.h"
#include "KNClasses/Notifications/KNMessageTabBar.h"
#include "KNClasses/Floors/Settings/Screens/KNSettingViewController.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Main/KNCatalogDataSource.h"
#include "KNClasses/Floors/Main/KNCatalogNavViewController.h"
#include "KNClasses/Floors/Main/KNMainCatalogViewController.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "tests/KNClasses/Launch/SignedInLaunch.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"

#include "platform/ui/Application.h"
#include "platform/ui/Control.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/TableView.h"

#include <gtest/gtest.h>

namespace {

using Centre = KNMessageNotifyController;
using Store = KCDataPersistenceAssistant;

// The feed bar's message button.
constexpr int kFeedMessageButton = 1004;

class NoticesWalkLaunchTest : public launchtest::SignedInLaunchTest {
protected:
    std::shared_ptr<KNMessageNotifyTableItemCell> row(Centre& centre, int section, int index) {
        centre.tableView()->scrollToRowAtIndexPath(ui::IndexPath::forRow(index, section),
                                                   ui::TableViewScrollPosition::Middle, false);
        advanceBy(0.5);
        return std::dynamic_pointer_cast<KNMessageNotifyTableItemCell>(
            centre.tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(index, section)));
    }
};

TEST_F(NoticesWalkLaunchTest, SignInReadTheNoticesAcceptAFriendOpenAChatPushAndTheSettings) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    answerAlerts();

    // The menu button of the feed counts the unread replies and requests that came at start-up; the menu keeps
    // the message centre's count (it has no row of its own).
    KNNavigation::showMainController();
    advanceBy(1);
    const auto feed = std::dynamic_pointer_cast<KNNavigationViewController>(content()->topViewController());
    ASSERT_TRUE(feed && feed->navBar());
    const auto store = Store::sharedInstance();
    const int64_t unseen = static_cast<int64_t>(store->getMessageRedDotNum() + store->getFriendRequestRedDotNum());
    ASSERT_GT(unseen, 0);
    ASSERT_TRUE(within(5, [&] {
        const auto& badge = feed->navBar()->messageTipLabel();
        return badge->alpha() > 0 && badge->text() == std::to_string(unseen);
    })) << feed->navBar()->messageTipLabel()->text();
    look("walk_menu_count");
    const auto kept = KNSettingManager::tipNumWithIndexPath(0, KNCatalogDataSource::kNotifyRow);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->find("tipNumInfoKeyNum").asInt64(), Store::getUnreadReplyAndFriendRequestNumber());

    // The message centre from the bar's message button, on its notices.
    const auto messages = std::dynamic_pointer_cast<ui::Control>(feed->navBar()->viewWithTag(kFeedMessageButton));
    ASSERT_TRUE(messages);
    messages->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    std::shared_ptr<Centre> centre;
    ASSERT_TRUE(within(5, [&] {
        centre = std::dynamic_pointer_cast<Centre>(content() ? content()->topViewController() : nullptr);
        return centre && centre->notifyModel() && !centre->notifyModel()->data().empty();
    }));
    advanceBy(1);
    look("walk_message_centre");
    // A count badge over a tab's top right corner leaves the tab's title readable: no pixel of the title's
    // letters lies under the badge's bubble.
    const auto& bar = *centre->messageTabBar();
    int badges = 0;
    for (size_t tab = 0; tab < bar.badgeCells().size(); ++tab) {
        const auto& badge = bar.badgeCells()[tab];
        // A count or the birthday's picture.
        if (!badge->superview() || (!badge->label()->superview() && !badge->picture())) {
            continue;
        }
        ++badges;
        const auto& title = *bar.cells()[tab]->button()->titleLabel();
        const gfx::ImagePtr letters = ui::Snapshot::view(title, 2);
        const gfx::ImagePtr bubble = ui::Snapshot::view(*badge, 2);
        ASSERT_TRUE(letters && bubble);
        const auto inked = [](const gfx::Bitmap& pixels, int x, int y) {
            return x >= 0 && y >= 0 && x < pixels.width() && y < pixels.height() && (pixels.row(y)[x] >> 24) > 0x40;
        };
        int covered = 0;
        for (int y = 0; y < letters->pixelHeight(); ++y) {
            for (int x = 0; x < letters->pixelWidth(); ++x) {
                if (inked(*letters->bitmap(), x, y)) {
                    const gfx::Point under = title.convertPointTo({x / 2.0, y / 2.0}, badge.get());
                    covered += inked(*bubble->bitmap(), static_cast<int>(under.x * 2), static_cast<int>(under.y * 2));
                }
            }
        }
        EXPECT_EQ(covered, 0) << "tab " << tab;
    }
    EXPECT_GT(badges, 0);

    // A reply to the member's status opens the status with its comments and is read at the server.
    std::optional<int> reply;
    for (int index = 0; index < centre->tableView()->numberOfRowsInSection(1) && !reply; ++index) {
        if (centre->notifyModel()->data()[static_cast<size_t>(index)]["type"] == base::Value(16)) {
            reply = index;
        }
    }
    ASSERT_TRUE(reply);
    const size_t readsBefore = server.log().forMethod("news/readNewsBySourceId").size();
    centre->didSelectRowAtIndexPath(*centre->tableView(), ui::IndexPath::forRow(*reply, 1));
    ASSERT_TRUE(within(5, [&] { return content()->topViewController() != centre; }));
    EXPECT_TRUE(KNControllerFactory::isKindOfClass(content()->topViewController().get(), "KNNCommentListController"));
    EXPECT_TRUE(soon([&] { return server.log().forMethod("news/readNewsBySourceId").size() > readsBefore; }));
    EXPECT_TRUE(soon([&] {
        return textsOf(content()->topViewController()->view()).find("3条评论") != std::string::npos;
    })) << textsOf(content()->topViewController()->view());
    advanceBy(1);
    look("walk_reply_target");
    content()->popToViewController(centre, false);
    advanceBy(1);

    // The first friend request is accepted: the member has a new friend.
    centre->messageTabBar()->messageTabBarSwitch(Centre::kFriends);
    ASSERT_TRUE(within(5, [&] { return centre->notifyModel()->type() == Centre::kFriends; }));
    advanceBy(1);
    // The address book's match offers 加为好友; a request of someone who asked offers 接受.
    std::shared_ptr<KNMessageNotifyTableItemCell> request;
    int requestRow = 0;
    for (; requestRow < centre->tableView()->numberOfRowsInSection(0) && !request; ++requestRow) {
        const auto candidate = row(*centre, 0, requestRow);
        if (candidate && candidate->actionButton() &&
            candidate->actionButton()->titleForState(ui::ControlStateNormal) == "接受") {
            request = candidate;
        }
    }
    ASSERT_TRUE(request);
    const int64_t requester = request->itemData()->uid;
    look("walk_requests");
    request->actionButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_TRUE(soon([&] {
        const auto accepted = server.lastRequest("friends/accept");
        return accepted && accepted->params.value("user_id") == std::to_string(requester);
    }));
    ASSERT_TRUE(within(5, [&] {
        for (int index = 0; index < centre->tableView()->numberOfRowsInSection(0); ++index) {
            const auto answered = row(*centre, 0, index);
            if (answered && answered->itemData()->uid == requester) {
                return answered->stateButton() &&
                       answered->stateButton()->titleForState(ui::ControlStateNormal) == "已接受";
            }
        }
        return false;
    }));
    look("walk_request_accepted");

    // The birthdays tab lists the friends whose birthdays the start-up fetched; one opens that friend's home.
    centre->messageTabBar()->messageTabBarSwitch(Centre::kBirthdays);
    ASSERT_TRUE(within(5, [&] {
        return centre->notifyModel()->type() == Centre::kBirthdays && centre->tableView()->numberOfRowsInSection(0) > 0;
    }));
    advanceBy(1);
    look("walk_birthdays");
    // The chosen tab is drawn unlike the others: its edge, beside the title, has another colour.
    const auto edgeOf = [&](size_t tab) {
        const auto& button = *centre->messageTabBar()->cells()[tab]->button();
        const gfx::ImagePtr shot = ui::Snapshot::view(button, 2);
        return shot ? shot->bitmap()->row(shot->pixelHeight() / 2)[4] : 0U;
    };
    EXPECT_NE(edgeOf(2), edgeOf(0));
    EXPECT_EQ(edgeOf(1), edgeOf(0));
    const std::string birthdays = textsOf(centre->view());
    EXPECT_NE(birthdays.find("过生日，送上祝福吧！"), std::string::npos) << birthdays;
    EXPECT_EQ(birthdays.find("当前无生日提醒"), std::string::npos) << birthdays;
    const auto friendRow = row(*centre, 0, 0);
    ASSERT_TRUE(friendRow);
    const int64_t birthdayFriend = friendRow->itemData()->uid;
    centre->didSelectRowAtIndexPath(*centre->tableView(), ui::IndexPath::forRow(0, 0));
    std::shared_ptr<KNNUserHomeViewController> home;
    ASSERT_TRUE(within(10, [&] {
        home = std::dynamic_pointer_cast<KNNUserHomeViewController>(content()->topViewController());
        return home != nullptr;
    }));
    EXPECT_EQ(home->userId(), birthdayFriend);
    content()->popToViewController(centre, false);
    advanceBy(1);

    // A push of 李娜's chat, opened from the background, brings the chat side forward at its session list.
    auto& application = ui::Application::sharedInstance();
    application.resignActive();

    application.receiveRemoteNotification(base::Value(base::Dictionary{
        {"type", base::Value("006")}, {"fromId", base::Value("200000002")}, {"chatType", base::Value("1")}}));
    application.becomeActive();
    ASSERT_TRUE(within(5, [] {
        const auto main = KNNavigation::mainViewController();
        return main && main->mainViewStatus() == KNMainViewController::kStatusTalkList && main->contentLeft() < 0;
    }));

    advanceBy(1);
    look("walk_chat_push");

    // The menu's settings.
    const auto again = menu();
    advanceBy(1);
    again->enterSet(*again->miniSetView());
    ASSERT_TRUE(within(5, [&] {
        return std::dynamic_pointer_cast<KNSettingViewController>(content()->topViewController()) != nullptr;
    }));
    advanceBy(1);
    look("walk_settings");
}

} // namespace
