// Every kind of notice a member gets opens what it names, tried from a fresh device as a person does: 王小明 opens
// the message centre and each notice in turn. A reply, a comment or a mention opens its status, photo, blog or
// shared blog with the comment the notice reports among its comments; a like opens the album or shared blog; the
// notices' own pages open in the in-app browser under their titles; a request opens the person who asked.

#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/NewsFeedShared/KNCommentListModel.h"
#include "KNClasses/Floors/NewsFeedShared/KNNCommentItem.h"
#include "KNClasses/Floors/RichText/KNNCustomRichText.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "KNClasses/Floors/TesselPage/KNTesWebViewController.h"
#include "KNClasses/Home/UserHome/KNNUserHomeViewController.h"
#include "KNClasses/NewsFeed/KNNCommentListController.h"
#include "KNClasses/Notifications/KNMessageNotifyController.h"
#include "KNClasses/Notifications/KNTipsViewController.h"
#include "tests/KNClasses/Launch/SignedInLaunch.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "core/Skin/KCResManager.h"
#include "server/WebHost.h"

#include "platform/base/Json.h"
#include "platform/ui/Control.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/web/WebView.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace {

using Centre = KNMessageNotifyController;
using Store = KCDataPersistenceAssistant;

int64_t typeOf(const base::Value& record) {
    const base::Value& type = record["type"];
    return type.isString() ? std::stoll(std::string(*type.asString())) : type.asInt64().value_or(0);
}

// The row of a list that shows the stored record.
template <class Records> std::optional<int> rowOf(const Records& data, const base::Value& record) {
    for (size_t i = 0; i < data.size(); ++i) {
        if (data[i]["id"] == record["id"]) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

std::string textOf(const base::Value& value) {
    return value.isString() ? std::string(*value.asString()) : std::to_string(value.asInt64().value_or(0));
}

class NoticeTargetsLaunchTest : public launchtest::SignedInLaunchTest {
protected:
    // The network's notices name pages of the stand-in's web host, which the program is pointed at.
    void SetUp() override {
        SignedInLaunchTest::SetUp();
        useTheStandInsHosts();
    }

    std::shared_ptr<Centre> openCentre() {
        KNNavigation::showNotifyController(
            base::Value(base::Dictionary{{std::string(Centre::kTypeKey), base::Value(Centre::kNotices)}}));
        std::shared_ptr<Centre> centre;
        EXPECT_TRUE(within(5, [&] {
            centre = std::dynamic_pointer_cast<Centre>(content() ? content()->topViewController() : nullptr);
            return centre && centre->notifyModel() && !centre->notifyModel()->data().empty();
        }));
        advanceBy(1);
        return centre;
    }

    // Waits for the comment screen on top to show its item, then checks it and what the notice said of it.
    void expectItemWithComment(const base::Value& record, bool withComment) {
        std::shared_ptr<KNNCommentListController> post;
        ASSERT_TRUE(within(5, [&] {
            post = std::dynamic_pointer_cast<KNNCommentListController>(content()->topViewController());
            return post != nullptr;
        }));
        ASSERT_TRUE(soon([&] { return post->itemBase() && !post->noFeed() && post->commentModel(); }))
            << "no item for " << base::Json::write(record);
        advanceBy(1);
        EXPECT_NE(post->overlayView()->status(), KNOverlayView::kStatusForbidden) << "asks for a password";
        EXPECT_NE(post->overlayView()->status(), KNOverlayView::kStatusError);
        if (withComment) {
            // A mention shows as the name alone.
            const std::string said = std::regex_replace(textOf(record["title"]), std::regex(R"(\(\d+\))"), "");
            ASSERT_TRUE(soon([&] {
                for (const auto& comment : post->commentModel()->comments()) {
                    if (comment->content() &&
                        std::regex_replace(comment->content()->richText(), std::regex(R"(\(\d+\))"), "").find(said) !=
                            std::string::npos) {
                        return true;
                    }
                }
                return false;
            })) << said
                << " is not among the comments of " << base::Json::write(record);
        }
        look("notice_target_" + textOf(record["type"]));
    }
};

TEST_F(NoticeTargetsLaunchTest, EachKindOfNoticeOpensWhatItNames) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    answerAlerts();
    launchtest::closeNoticeBar();
    auto centre = openCentre();
    ASSERT_TRUE(centre);

    // The replies, comments and mentions of the notices tab: each with its comment.
    const std::set<int64_t> commented{16, 17, 18, 170, 100001};
    std::set<int64_t> opened;
    for (const base::Value& stored : Store::getReplyMessageList().asArray()) {
        const int64_t type = typeOf(stored);
        ASSERT_TRUE(commented.contains(type)) << type;
        // Read rows move below the unread ones: the row is found by its record each time.
        const auto row = rowOf(centre->notifyModel()->data(), stored);
        ASSERT_TRUE(row);
        centre->didSelectRowAtIndexPath(*centre->tableView(), ui::IndexPath::forRow(*row, 1));
        ASSERT_NO_FATAL_FAILURE(expectItemWithComment(stored, true));
        opened.insert(type);
        content()->popToViewController(centre, false);
        advanceBy(1);
    }
    EXPECT_EQ(opened, commented);

    // The notices: the likes open the album and the shared blog, the recommended photo its photo, and the
    // network's notices their pages.
    centre->didSelectRowAtIndexPath(*centre->tableView(), ui::IndexPath::forRow(0, 0));
    std::shared_ptr<KNTipsViewController> tips;
    ASSERT_TRUE(within(5, [&] {
        tips = std::dynamic_pointer_cast<KNTipsViewController>(content()->topViewController());
        return tips != nullptr;
    }));
    advanceBy(1);
    const base::Array notices = Store::getTipsList().asArray();
    std::set<int64_t> tipTypes;
    for (const base::Value& notice : notices) {
        const int64_t type = typeOf(notice);
        tipTypes.insert(type);
        const auto row = rowOf(tips->messageNotifyModel()->data(), notice);
        ASSERT_TRUE(row);
        tips->didSelectRowAtIndexPath(*tips->tableView(), ui::IndexPath::forRow(*row, 0));
        if (type == 651 || type == 657) {
            const std::string path = "/tips/" + std::to_string(type);
            const auto root = KNNavigation::appRootNavController();
            std::shared_ptr<KNTesWebViewController> page;
            ASSERT_TRUE(within(5, [&] {
                const auto shown = std::dynamic_pointer_cast<ui::NavigationController>(root->presentedViewController());
                page = shown ? std::dynamic_pointer_cast<KNTesWebViewController>(shown->topViewController()) : nullptr;
                return page && page->navBar() && page->webView();
            }));
            // The page loads in the engine's own time; its title then heads the screen.
            const std::string title = type == 651 ? "新学期活动" : "校园周报";
            ASSERT_TRUE(soon([&] {
                return server.webHost().requestCount(path) > 0 && !page->webView()->isLoading() &&
                       page->navBar()->title() == title;
            })) << path
                << " shows " << page->navBar()->title();
            // Over the program, the page's first button goes back: the arrow, not the menu's icon.
            EXPECT_FALSE(page->navBar()->isCatalog());
            const auto arrow = KCResManager::sharedInstance()->imageForKey("navigationbar_btn_back");
            ASSERT_TRUE(arrow && page->navBar()->backButton()->currentImage());
            EXPECT_EQ(page->navBar()->backButton()->currentImage()->bitmap(), arrow->bitmap());
            const auto stack = std::dynamic_pointer_cast<KNNavigationController>(page->navigationController());
            ASSERT_TRUE(stack);
            EXPECT_EQ(stack->panGestureType(), KNTesWebViewController::kNoSwipeBack);
            advanceBy(1);
            look("notice_target_" + std::to_string(type));
            // The page's back closes it.
            page->navBar()->backButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
            ASSERT_TRUE(within(5, [&] { return !root->presentedViewController(); }));
            advanceBy(1);
            continue;
        }
        ASSERT_NO_FATAL_FAILURE(expectItemWithComment(notice, false));
        content()->popToViewController(tips, false);
        advanceBy(1);
    }
    EXPECT_EQ(tipTypes, (std::set<int64_t>{19, 100001, 543, 651, 657}));
    content()->popToViewController(centre, false);
    advanceBy(1);

    // A friend request opens the person who asked.
    centre->messageTabBar()->messageTabBarSwitch(Centre::kFriends);
    ASSERT_TRUE(within(5, [&] { return centre->notifyModel()->type() == Centre::kFriends; }));
    advanceBy(1);
    for (size_t i = 0; i < centre->notifyModel()->data().size(); ++i) {
        const base::Value request = centre->notifyModel()->data()[i];
        centre->didSelectRowAtIndexPath(*centre->tableView(), ui::IndexPath::forRow(static_cast<int>(i), 0));
        std::shared_ptr<KNNUserHomeViewController> home;
        ASSERT_TRUE(within(10, [&] {
            home = std::dynamic_pointer_cast<KNNUserHomeViewController>(content()->topViewController());
            return home != nullptr;
        }));
        EXPECT_EQ(home->userId(), request["user_id"].asInt64());
        content()->popToViewController(centre, false);
        advanceBy(1);
    }
}

} // namespace
