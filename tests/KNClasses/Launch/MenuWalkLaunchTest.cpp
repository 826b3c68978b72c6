// A person's first walk through the main menu from a fresh device, on the stand-in as the program runs on it:
// 王小明 signs in, opens each row of the menu (and the first link of its web pages) and the own home from its
// head, then the settings and each of their rows, and the own home's pages, and finds every screen titled, done
// loading and showing what the stand-in serves; a switched setting holds when they sign out and in again. They
// find the people nearby, open a stranger's home from there and take their position back. In the feed they
// scroll, share a post, open it with its comments and publish a status with an emoticon, a voice status that
// mentions a friend and a check-in at a picked place; in a conversation they send a text with an emoticon, a voice
// and a picture, and in a group's chat a text and a picture before its gear opens the group's page.

#include "KNClasses/Accounts/KNLoginController.h"
#include "KNClasses/Accounts/KNLoginGuideViewController.h"
#include "KNClasses/Chat/Dialogue/KNChatMucBottomToolBar.h"
#include "KNClasses/Chat/Dialogue/KSChatMucDialogueViewController.h"
#include "KNClasses/Chat/Home/KNInstantMessageViewController.h"
#include "KNClasses/Chat/Home/KNSessionListViewController.h"
#include "KNClasses/Chat/Home/KSSessionListTableCell.h"
#include "KNClasses/Floors/Audio/AudioManager.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/FriendsShared/KNHeadViewForFind.h"
#include "KNClasses/Floors/GroupsShared/KNLBSGroupItemCell.h"
#include "KNClasses/Floors/Lists/KNPublisherAccessoryBar.h"
#include "KNClasses/Floors/Main/KNCatalogNavViewController.h"
#include "KNClasses/Floors/Main/KNMainCatalogViewController.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNMiniSetView.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedCell.h"
#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedUserOperationView.h"
#include "KNClasses/Floors/Publisher/KNAtFriendViewController.h"
#include "KNClasses/Floors/Publisher/KNPublishBigCommentViewController.h"
#include "KNClasses/Floors/Publisher/KNPublisherViewController.h"
#include "KNClasses/Floors/Settings/Intro/KNFeaturesViewController.h"
#include "KNClasses/Floors/Settings/KCSetUndisturbedRequest.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Settings/Screens/KNSettingPages.h"
#include "KNClasses/Floors/Settings/Screens/KNSettingViewController.h"
#include "KNClasses/Floors/Shell/KCStartup.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Friends/KNFindPeopleSearchViewController.h"
#include "KNClasses/Friends/KNFindPeopleViewController.h"
#include "KNClasses/Friends/KNFriendsOnlineTableViewCell.h"
#include "KNClasses/Friends/KNFriendsViewController.h"
#include "KNClasses/Groups/KNGroupMainProfileViewController.h"
#include "KNClasses/Home/UserHome/KNNPublicPageHomeViewController.h"
#include "KNClasses/Home/UserHome/KNNUserHomeViewController.h"
#include "KNClasses/Home/UserHome/KNNVisitorReview.h"
#include "KNClasses/NewsFeed/KNNCommentListController.h"
#include "KNClasses/NewsFeed/KNNPublishView.h"
#include "KNClasses/NewsFeed/KNNewsFeedNativeViewController.h"
#include "KNClasses/Places/KNNearbyUsersViewController.h"
#include "KNClasses/Places/KNPlacePicker.h"
#include "KNClasses/Publishing/Recorder/KNNRecordViewController.h"
#include "tests/KNClasses/Floors/Audio/AudioSignals.h"
#include "tests/KNClasses/Floors/ImageEditing/PickerDriver.h"
#include "tests/KNClasses/Launch/SignedInLaunch.h"
#include "tests/platform/ui/ViewSearch.h"
#include "tests/support/TempDir.h"

#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "core/KCConfig.h"
#include "core/Skin/KCResManager.h"
#include "server/TlsHosts.h"

#include "platform/base/Json.h"
#include "platform/device/LocationManager.h"
#include "platform/device/UrlOpener.h"
#include "platform/media/AudioSession.h"
#include "platform/media/InputQueue.h"
#include "platform/net/TrustSettings.h"
#include "platform/ui/Application.h"
#include "platform/ui/HUD.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/web/WebView.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class MenuWalkLaunchTest : public launchtest::SignedInLaunchTest {
protected:
    // Every host of the stand-in, the web sign-in over TLS and the phone on the campus, as the program has them.
    void SetUp() override {
        SignedInLaunchTest::SetUp();
        // Each name is kept in set_ so that TearDown can remove the variable again; the
        // environment belongs to the process and would otherwise reach later tests.
        for (const auto& [name, value] : server.clientEnvironment()) {
            setenv(name.c_str(), value.c_str(), 1);
            set_.push_back(name);
        }
        ASSERT_TRUE(server.tls().start());
        const auto authority = dir.path() / "stand-in-ca.pem";
        ASSERT_TRUE(server.tls().authority().writeCaFile(authority));
        ASSERT_TRUE(net::TrustSettings::setExtraCaFile(authority));
        const std::string tls =
            server.tls().baseUrl(server::TlsHosts::Host::Web).substr(std::string_view("https://").size());
        for (const char* name : {"KELVOR_LOGIN_HOST", "KELVOR_OAUTH_HOST"}) {
            setenv(name, tls.c_str(), 1);
            set_.emplace_back(name);
        }
        KCConfig::setGlobalConfig(std::make_shared<KCConfig>());
        TesselSettings& pages = TesselSettings::shareInstance();
        // Both values are copied before addTestingHost changes the shared page settings; copies
        // taken after it would make TearDown restore the testing host.
        savedHosts_ = pages.hostArray();
        savedDefaultHost_ = pages.defaultHost();
        pages.addTestingHost(hostOf(server::Endpoint::Web));
        device::LocationManager::setDevicePosition(device::Location{39.9928, 116.3055, 50, -1, -1, 30, 10, {}});
    }
    void TearDown() override {
        device::UrlOpener::reset();
        device::LocationManager::setDevicePosition(std::nullopt);
        TesselSettings& pages = TesselSettings::shareInstance();
        // The page settings are shared by the process. The hosts return to the copies SetUp took,
        // and the query additions gathered during the walk are dropped, so that a later test's
        // pages are not opened with them.
        pages.setHostArray(savedHosts_);
        pages.setDefaultHost(savedDefaultHost_);
        pages.additionalQuery().clear();
        net::TrustSettings::clearExtraCaFile();
        for (const auto& name : set_) {
            unsetenv(name.c_str());
        }
        SignedInLaunchTest::TearDown();
    }

    // The texts of the screen on top, its web page's among them, as the next frame shows them.
    static std::string shown() {
        // Layout can create or fill views such as table cells, so it comes before the texts are
        // gathered. With no screen on top the result is empty: a search for a text then fails and
        // the poll tries again, but a check that a text is absent passes, so such a check needs a
        // positive one beside it.
        for (const auto& window : ui::Application::sharedInstance().windows()) {
            window->layoutIfNeeded();
        }
        const auto screen = content() ? content()->topViewController() : nullptr;
        if (!screen) {
            return {};
        }
        return textsOf(screen->view()) + pagesOf(screen->view());
    }
    // Searches depth first and returns the first web view in subview order. Null means a native
    // screen, and callers use that to skip the checks that concern a page.
    static std::shared_ptr<web::WebView> pageOf(const ui::ViewPtr& view) {
        if (auto page = std::dynamic_pointer_cast<web::WebView>(view)) {
            return page;
        }
        for (const auto& subview : view->subviews()) {
            if (auto page = pageOf(subview)) {
                return page;
            }
        }
        return nullptr;
    }
    // Unlike pageOf, this gathers the text of every web view below the view, joined without a
    // separator. The search does not go below a web view, whose text is taken as a whole.
    static std::string pagesOf(const ui::ViewPtr& view) {
        if (const auto page = std::dynamic_pointer_cast<web::WebView>(view)) {
            return page->pageText();
        }
        std::string texts;
        for (const auto& subview : view->subviews()) {
            texts += pagesOf(subview);
        }
        return texts;
    }
    // Waits until the screen on top has left its loading state and shows the title and the text, and its page
    // (where it has one) its picture; a failure or a network error on screen is a fault, since the stand-in
    // serves every screen of the walk.
    void expectScreen(const std::string& title, const std::string& text, const std::string& name) {
        // Both conditions must hold in the same look, because the wanted text may already be there
        // while the loading note still is. An empty text is found at position 0 of any string, so
        // a call that passes "" waits only for the loading note to go; the nearby permission
        // screen is checked that way.
        const bool settled = soon([&] {
            const std::string texts = shown();
            return texts.find("努力加载中") == std::string::npos && texts.find(text) != std::string::npos;
        });
        // A page's text can be read before its picture has come from the engine: what the engine told before
        // that answer (the new document among it) is taken in first, then its picture is waited for.
        const auto screen = content() ? content()->topViewController() : nullptr;
        if (const auto page = screen ? pageOf(screen->view()) : nullptr) {
            EXPECT_TRUE(web::WebView::waitUntilIdleForTesting(20, false));
            EXPECT_TRUE(soon([&] { return page->pagePicture() != nullptr; })) << name << " shows no picture";
        }
        advanceBy(1);
        look(name);
        // Read again after the extra second, so the checks below judge the settled screen rather
        // than the moment at which the poll stopped.
        const std::string texts = shown();
        EXPECT_TRUE(settled) << name << ":\n" << texts;
        // The line break demands that the title ends a line: "状态" is not satisfied by a line that
        // goes on after it. It does accept a longer line with that ending, such as "我的状态".
        EXPECT_NE(texts.find(title + "\n"), std::string::npos) << name << " untitled:\n" << texts;
        for (const std::string fault : {"失败", "网络不给力", "请稍后再试"}) {
            EXPECT_EQ(texts.find(fault), std::string::npos) << name << " says " << fault << ":\n" << texts;
        }
    }

    // The screen the application delegate's modal stack shows, out of its navigation controller when it has one.
    static std::shared_ptr<ui::ViewController> modalScreen() {
        // The front of the stack is the screen the modal was opened with, so screens pushed on top
        // of it later do not change the answer. With nothing presented the cast gives null and
        // null is returned, which callers use to see that a modal has closed.
        const auto presented = KSAppDelegate::sharedInstance()->currentModelViewContrller();
        const auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(presented);
        return navigation && !navigation->viewControllers().empty() ? navigation->viewControllers().front() : presented;
    }

private:
    // Names of the environment variables SetUp has set, in the order they were set.
    std::vector<std::string> set_;
    std::vector<std::string> savedHosts_;
    // Optional, so that having had no default host is restored as such and does not turn into an
    // empty name.
    std::optional<std::string> savedDefaultHost_;
};

TEST_F(MenuWalkLaunchTest, EachMenuRowAndTheOwnHomeOpenATitledScreenThatFinishesLoading) {
    // A fatal failure inside signIn ends only signIn. The wrapper notices it and ends the test as
    // well, so the walk does not go on without a member.
    ASSERT_NO_FATAL_FAILURE(signIn());
    answerAlerts();
    KNNavigation::mainViewController()->revealCatalogView();
    menu();
    advanceBy(1);
    look("walk_menu");
    struct Row {
        int row;
        std::string title;
        std::string text;
    };
    for (const Row& c : {Row{0, "新鲜事", "李娜"}, Row{1, "全部好友(3)", "复旦大学"}, Row{2, "找人", "可能认识的人"},
                         Row{3, "附近", "五道口烤鸭店"}, Row{4, "公共主页", "凯沃新闻"},
                         Row{5, "热门分享", "毕业季最美照片合集"}, Row{6, "应用与游戏", "凯沃游戏"}}) {
        // Asked for anew in every round, because the row picked before has left the menu for its
        // own screen.
        const auto catalog = menu();
        advanceBy(1);
        catalog->didSelectRowAtIndexPath(*catalog->tableView(), ui::IndexPath::forRow(c.row, 0));
        advanceBy(1);
        expectScreen(c.title, c.text, "walk_menu_row_" + std::to_string(c.row));
        // The nearby page tells the member's position, not the query it was asked with.
        EXPECT_EQ(shown().find("client_info="), std::string::npos);
        // The cast works as a filter: only the find-people row opens this controller, and for the
        // other rows the block is skipped.
        if (const auto find = std::dynamic_pointer_cast<KNFindPeopleViewController>(content()->topViewController())) {
            // The strip over the proposed people is even beyond its title, with no picture stretched into it.
            ASSERT_TRUE(find->headerView());
            const gfx::ImagePtr strip = ui::Snapshot::view(*find->headerView(), 2);
            ASSERT_TRUE(strip);
            const gfx::Bitmap& pixels = *strip->bitmap();
            const int y = pixels.height() / 2;
            // One line of pixels at half height is compared with its own pixel at 60 percent of
            // the width, up to but not including 95 percent. For a strip 320 points wide, drawn at
            // scale 2, that is 640 pixels: x runs from 384 to 607 and each pixel must equal the
            // one at 384. A picture stretched into the strip would change the colour along the
            // way.
            for (int x = pixels.width() * 6 / 10; x < pixels.width() * 95 / 100; ++x) {
                ASSERT_EQ(pixels.row(y)[x], pixels.row(y)[pixels.width() * 6 / 10]) << "at x " << x;
            }
        }
    }
    const auto catalog = menu();
    advanceBy(1);
    catalog->headViewDidTapAction();
    advanceBy(1);
    expectScreen("状态", "最近来访", "walk_own_home");
    // The visitor strip shows each head unscaled in the middle of its square: a small square head, so that the
    // whole face shows rather than a zoomed cut of a large picture.
    std::vector<std::shared_ptr<KNNVisitorReviewCell>> visitors;
    // A std::function rather than auto, because the body calls itself by name, and a lambda
    // declared with auto cannot do that while its own type is still being worked out.
    std::function<void(const ui::ViewPtr&)> collect = [&](const ui::ViewPtr& view) {
        if (const auto cell = std::dynamic_pointer_cast<KNNVisitorReviewCell>(view)) {
            visitors.push_back(cell);
        }
        for (const auto& subview : view->subviews()) {
            collect(subview);
        }
    };
    collect(content()->topViewController()->view());
    // The count is fixed before the wait, since all_of is true for an empty range: with no visitor
    // cells the wait would succeed at once and the size checks would run over nothing.
    ASSERT_EQ(visitors.size(), 3u);
    ASSERT_TRUE(soon([&] {
        return std::all_of(visitors.begin(), visitors.end(), [](const auto& cell) { return cell->head()->image(); });
    }));
    for (const auto& cell : visitors) {
        const gfx::Size size = cell->head()->image()->size();
        EXPECT_EQ(size.width, size.height) << cell->name()->text();
        EXPECT_LE(size.width, 2 * KNNVisitorReviewCell::kHeadSide) << cell->name()->text();
    }
}

// The menu's recommended applications open their own pages, signed in on the web first.
TEST_F(MenuWalkLaunchTest, EachRecommendedAppOfTheMenuOpensItsPage) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    answerAlerts();
    struct App {
        int row;
        std::string name;
        std::string text;
    };
    // The recommended applications are section 1 of the menu's table, while the rows walked in the
    // test before are section 0; hence the second argument of the index path below.
    for (const App& c : {App{0, "凯沃游戏", "欢乐斗地主"}, App{1, "凯沃音乐", "本周新歌榜"}}) {
        const auto catalog = menu();
        advanceBy(1);
        catalog->didSelectRowAtIndexPath(*catalog->tableView(), ui::IndexPath::forRow(c.row, 1));
        // Lives outside the lambda because each call of texts() refreshes it: the poll fills it,
        // and the dismissal after the checks uses the controller that was found last.
        std::shared_ptr<ui::ViewController> app;
        const auto texts = [&] {
            // An application is presented over the root navigation controller and not pushed onto
            // the content stack. shown() reads the content stack and would see the screen
            // underneath, so the texts are gathered here from the presented view.
            app = KNNavigation::appRootNavController()->presentedViewController();
            if (!app) {
                return std::string();
            }
            app->view()->layoutIfNeeded();
            return textsOf(app->view()) + pagesOf(app->view());
        };
        const bool shownPage = soon([&] { return texts().find(c.text) != std::string::npos; });
        advanceBy(1);
        look("walk_app_" + std::to_string(c.row));
        EXPECT_TRUE(shownPage) << c.name << ":\n" << texts();
        EXPECT_NE(texts().find(c.name + "\n"), std::string::npos) << c.name << " untitled:\n" << texts();
        EXPECT_EQ(texts().find("Not Found"), std::string::npos) << c.name;
        // Fatal only at this point: the checks above cope with an application that never came,
        // since texts() is then empty, but the next line dereferences it.
        ASSERT_TRUE(app);
        // Closed without animation before the next round. Left open, it would be the controller
        // that the next round's poll finds first.
        app->dismissModalViewControllerAnimated(false);
        advanceBy(1);
    }
}

// One settings controller serves nearly the whole test. Each pushed screen is popped back to it,
// so a step relies on the state that the steps before it left; only the last part opens a second
// controller, to compare the two.
TEST_F(MenuWalkLaunchTest, EachSettingsRowOpensItsScreenOrDoesItsWork) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    answerAlerts();
    const auto catalog = menu();
    advanceBy(1);
    catalog->enterSet(*catalog->miniSetView());
    advanceBy(1);
    const auto settings = std::dynamic_pointer_cast<KNSettingViewController>(content()->topViewController());
    ASSERT_TRUE(settings);
    struct Row {
        int section;
        int row;
        std::string title;
        std::string text;
    };
    // The section stands first in Row, while IndexPath::forRow takes the row first: {6, 1} becomes
    // forRow(1, 6). Rows 1 and 3 of section 7 are not in the list because they push no titled
    // screen: one presents the new features, the other opens the browser, and both are walked
    // further down.
    for (const Row& c : {Row{0, 0, "发送队列", "当前无任何发送内容"}, Row{0, 1, "阅读模式", "图片模式"},
                         Row{2, 0, "特别关注新鲜事提醒", "周晓峰"}, Row{6, 0, "修改密码", "确认"},
                         Row{6, 1, "绑定手机号", "请输入你的手机号"}, Row{6, 2, "已屏蔽好友", "取消屏蔽"},
                         Row{6, 3, "黑名单", "移除"}, Row{7, 0, "凯沃新闻", "留言板"},
                         Row{7, 2, "意见反馈", "请写下你对凯沃网的意见和建议"}, Row{7, 4, "关于凯沃", "凯沃 iPhone"}}) {
        const std::string name = "walk_settings_" + std::to_string(c.section) + "_" + std::to_string(c.row);
        settings->didSelectRowAtIndexPath(*settings->settingTableView(), ui::IndexPath::forRow(c.row, c.section));
        // Waits for another screen before judging it. The settings list may itself carry the
        // wanted title as a row, so expectScreen could otherwise be content with the screen that
        // is being left.
        ASSERT_TRUE(within(5, [&] { return content()->topViewController() != settings; })) << name;
        expectScreen(c.title, c.text, name);
        if (const auto about = std::dynamic_pointer_cast<KNAboutKelVorViewController>(content()->topViewController())) {
            // The mark and the owner's line are drawn for their frames, not stretched into them.
            int pictures = 0;
            for (const auto& part : about->view()->subviews()) {
                if (const auto picture = std::dynamic_pointer_cast<ui::ImageView>(part); picture && picture->image()) {
                    ++pictures;
                    EXPECT_EQ(picture->image()->size(), picture->frame().size) << name;
                }
            }
            EXPECT_EQ(pictures, 2);
        }
        content()->popToViewController(settings, false);
        advanceBy(1);
    }

    // The network's own page is followed from its button, is still followed when opened again, and is left from
    // its more sheet.
    const auto openPage = [&] {
        // The result of within is not used: on a timeout page stays null and the caller asserts on
        // it. A lambda that returns a value cannot use ASSERT itself, which is why the check for
        // the message board is an EXPECT.
        settings->didSelectRowAtIndexPath(*settings->settingTableView(), ui::IndexPath::forRow(0, 7));
        std::shared_ptr<KNNPublicPageHomeViewController> page;
        within(10, [&] {
            page = std::dynamic_pointer_cast<KNNPublicPageHomeViewController>(content()->topViewController());
            return page != nullptr;
        });
        EXPECT_TRUE(soon([&] { return shown().find("留言") != std::string::npos; })) << shown();
        advanceBy(1);
        return page;
    };
    auto page = openPage();
    ASSERT_TRUE(page && page->followButton());
    // The walk starts from a member who does not follow the page. Were the flag already set, the
    // wait after the tap would succeed without the tap having done anything.
    ASSERT_FALSE(page->isFan());
    tapOn(*page->followButton());
    ASSERT_TRUE(soon([&] { return page->isFan(); }));
    EXPECT_EQ(server.lastRequest("page/becomeFan")->params.value("page_id"), std::to_string(page->pageId()));
    content()->popToViewController(settings, false);
    advanceBy(1);
    // Opened a second time, so that the flag is seen to survive leaving the page and not just the
    // moment after the tap.
    page = openPage();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->isFan());
    look("walk_settings_page_followed");
    page->morebtnClick();
    advanceBy(1);
    const auto leave = testsupport::buttonOnScreen("取消关注");
    ASSERT_TRUE(leave);
    tapOn(*leave);
    ASSERT_TRUE(soon([&] { return !page->isFan(); }));
    EXPECT_EQ(server.lastRequest("page/quitFans")->params.value("page_id"), std::to_string(page->pageId()));
    // The whole list is compared: after leaving, following is the one entry offered, so an entry
    // added to the sheet fails here until the expectation is extended.
    EXPECT_EQ(page->moreTitles(), std::vector<std::string>{"关注"});
    content()->popToViewController(settings, false);
    advanceBy(1);

    // The new features come up over everything, page by page, and leave the settings where they were.
    settings->didSelectRowAtIndexPath(*settings->settingTableView(), ui::IndexPath::forRow(1, 7));
    std::shared_ptr<KNFeaturesViewController> features;
    ASSERT_TRUE(within(5, [&] {
        features = std::dynamic_pointer_cast<KNFeaturesViewController>(
            KNNavigation::appRootNavController()->presentedViewController());
        return features != nullptr;
    }));
    advanceBy(1);
    look("walk_settings_7_1");
    // With n pages, n - 1 drags reach the last one, so the counter starts at 1: four pages would
    // take three drags. Each drag runs from x 280 to x 40, to the left, which brings the next page
    // in. The counter hides the public page's variable of the same name inside this loop.
    for (int page = 1; page < KNFeaturesViewController::kPageCount; ++page) {
        input.drag({280, 300}, {40, 300}, 0.2);
        advanceBy(1);
    }
    tapOn(*features->startButton());
    ASSERT_TRUE(within(5, [] { return !KNNavigation::appRootNavController()->presentedViewController(); }));
    EXPECT_EQ(content()->topViewController(), settings);
    // Rating opens the store's review page of the client, a web page, in the desktop's browser.
    settings->didSelectRowAtIndexPath(*settings->settingTableView(), ui::IndexPath::forRow(3, 7));
    advanceBy(1);
    // The opener keeps a list of what it was asked to open; the last entry is the one that belongs
    // to this tap.
    const auto opened = device::UrlOpener::opened();
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back(), KCConfig::globalConfig()->storeReviewURL());
    EXPECT_TRUE(device::UrlOpener::isWebLink(opened.back())) << opened.back();

    // A switch or a label lives in its row's cell, which the table may make only when the row
    // comes into view. Scrolling to the middle first gives the lines after it something to assert
    // on and to tap. The parameters are the section and then the row, the reverse of forRow.
    const auto rowOnScreen = [&](int section, int row) {
        settings->settingTableView()->scrollToRowAtIndexPath(ui::IndexPath::forRow(row, section),
                                                             ui::TableViewScrollPosition::Middle, false);
        advanceBy(0.5);
    };
    // Quiet hours switched on show their time row with the stored hours; the hours turned on its picker and
    // confirmed are the ones shown and sent.
    rowOnScreen(4, 0);
    ASSERT_TRUE(settings->antiDisturbSwitch());
    ASSERT_FALSE(settings->antiDisturbSwitch()->isOn());
    // The log keeps the calls of the whole test, so the size before the action is remembered and
    // the wait is for growth. An earlier call of the same method then cannot be taken for the new
    // one; the other tests count in the same way.
    const size_t quietBefore = server.log().forMethod("push/setUndisturbed").size();
    tapOn(*settings->antiDisturbSwitch());
    advanceBy(1);
    ASSERT_EQ(settings->settingList()[4].size(), 2U);
    EXPECT_TRUE(soon([&] { return server.log().forMethod("push/setUndisturbed").size() > quietBefore; }));
    rowOnScreen(4, 1);
    ASSERT_TRUE(settings->valueLabel());
    EXPECT_EQ(settings->valueLabel()->text(), "23:00-09:00");
    settings->didSelectRowAtIndexPath(*settings->settingTableView(), ui::IndexPath::forRow(1, 4));
    advanceBy(1);
    look("walk_settings_quiet_hours");
    const auto& picker = *settings->timeSettingPicker();
    // A point 80 from the picker's left edge and at half its height, converted from the picker's
    // coordinates to the window's, which the simulated finger uses.
    const gfx::Point wheel = picker.convertPointTo({80, picker.bounds().height() / 2}, nullptr);
    input.drag(wheel, {wheel.x, wheel.y + 90}, 0.4);
    advanceBy(2);
    // Where the wheel comes to rest is not laid down: both hours are read back from the settings,
    // and the begin only has to differ from the stored 23:00. The request and the label are then
    // held against these values.
    const std::string begin = settings->antiDisturbBeginHour();
    const std::string end = settings->antiDisturbEndHour();
    EXPECT_NE(begin, "23:00");
    const auto done = testsupport::buttonOnScreen("完成");
    ASSERT_TRUE(done);
    tapOn(*done);
    // Switching quiet hours on has already sent this method once, so the wait looks at the content
    // of the last request instead of the count. serverHour turns the hour shown on screen into the
    // form the request carries, for the begin and the end alike.
    ASSERT_TRUE(soon([&] {
        const auto sent = server.lastRequest("push/setUndisturbed");
        return sent && sent->params.value("start_time") == KCSetUndisturbedRequest::serverHour(begin) &&
               sent->params.value("end_time") == KCSetUndisturbedRequest::serverHour(end);
    })) << begin
        << "-" << end;
    EXPECT_EQ(settings->valueLabel()->text(), begin + "-" + end);

    // Clearing the caches and the chat records, each confirmed, says what went; the conversations are gone.
    const auto sessions = KCUserSession::serviceForTesting<KSChatSessionService>();
    ASSERT_TRUE(sessions);
    // There must be conversations first, otherwise finding none after the clearing would prove
    // nothing.
    ASSERT_TRUE(soon([&] { return !sessions->sessions().empty(); }));
    struct Clearing {
        int row;
        std::string question;
        std::string said;
    };
    for (const Clearing& c : {Clearing{0, "您确定要清除缓存?", "清除本地缓存"},
                              Clearing{1, "您确定要清除所有聊天记录?", "成功清除了所有聊天记录"}}) {
        // Section 8 holds both clearings, the caches in row 0 and the chat records in row 1. Each
        // round scrolls anew, since the table may have moved under the question and its answer.
        rowOnScreen(8, c.row);
        settings->didSelectRowAtIndexPath(*settings->settingTableView(), ui::IndexPath::forRow(c.row, 8));
        advanceBy(1);
        EXPECT_TRUE(testsupport::labelOnScreen(c.question)) << c.question;
        const auto confirm = testsupport::buttonOnScreen(std::string(KVAlertView::kDoneTitle));
        ASSERT_TRUE(confirm) << c.question;
        tapOn(*confirm);
        EXPECT_TRUE(soon([&] { return textsOf(settings->view()).find(c.said) != std::string::npos; }))
            << textsOf(settings->view());
        advanceBy(0.5);
        look("walk_settings_8_" + std::to_string(c.row));
        // Checked after the result has been announced: the alert must be gone by then, or it would
        // still lie over the settings when the next row is picked.
        EXPECT_FALSE(testsupport::labelOnScreen(c.question)) << "the question stays after the answer";
        advanceBy(2);
    }
    EXPECT_TRUE(sessions->sessions().empty());

    // Refusing strangers' messages is kept by the chat server: the switch is on again in the settings opened anew.
    rowOnScreen(3, 0);
    ASSERT_TRUE(settings->forbidStrangerSwitch());
    // Off at the start, so that finding it on in the second settings screen can only come from the
    // tap below.
    ASSERT_FALSE(settings->forbidStrangerSwitch()->isOn());
    tapOn(*settings->forbidStrangerSwitch());
    advanceBy(1);
    // The progress display over the settings goes when the request has ended. The switch is read
    // after that, because a refused change could still turn it back while the request runs.
    EXPECT_TRUE(soon([&] { return !ui::HUD::HUDForView(*settings->view()); }));
    EXPECT_TRUE(settings->forbidStrangerSwitch()->isOn());
    EXPECT_EQ(textsOf(settings->view()).find("网络不给力"), std::string::npos);
    auto again = menu();
    advanceBy(1);
    // Goes to the feed in between, so that the settings are left and opened anew from the menu.
    again->didSelectRowAtIndexPath(*again->tableView(), ui::IndexPath::forRow(0, 0));
    advanceBy(1);
    again = menu();
    advanceBy(1);
    again->enterSet(*again->miniSetView());
    std::shared_ptr<KNSettingViewController> reopened;
    ASSERT_TRUE(within(5, [&] {
        // The old controller is still held by settings, so its address cannot be given to a new
        // object, and being unequal to it reliably means a second settings screen.
        reopened = std::dynamic_pointer_cast<KNSettingViewController>(content()->topViewController());
        return reopened && reopened != settings;
    }));
    reopened->settingTableView()->scrollToRowAtIndexPath(ui::IndexPath::forRow(0, 3),
                                                         ui::TableViewScrollPosition::Middle, false);
    // Polled because the switch is null until its row's cell exists, and because its value is
    // expected from the chat server, whose answer may come later than the row.
    EXPECT_TRUE(soon([&] { return reopened->forbidStrangerSwitch() && reopened->forbidStrangerSwitch()->isOn(); }));
}

// The first link of the web page that the menu's web rows open leads to a titled page that loads.
TEST_F(MenuWalkLaunchTest, TheFirstLinkOfEachMenuWebPageOpensItsEntry) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    answerAlerts();
    struct Row {
        int row;
        std::string title;
        std::string text;
        std::string entryTitle;
        std::string entryText;
    };
    // Each row is checked twice, first as the list the menu opens and then as the entry behind its
    // first link. Row 5, for example, must show a page titled 热门分享 and, after the tap, one titled
    // 日志. The entry's text has to be one the list does not offer as proof of itself.
    for (const Row& c : {Row{3, "附近", "五道口烤鸭店", "五道口烤鸭店", "烤鸭套餐八折"},
                         Row{4, "公共主页", "凯沃新闻", "新鲜事", "【早间新闻】"},
                         Row{5, "热门分享", "毕业季最美照片合集", "日志", "四年一晃而过"},
                         Row{6, "应用与游戏", "凯沃游戏", "凯沃游戏", "欢乐斗地主"}}) {
        const auto catalog = menu();
        advanceBy(1);
        catalog->didSelectRowAtIndexPath(*catalog->tableView(), ui::IndexPath::forRow(c.row, 0));
        advanceBy(1);
        expectScreen(c.title, c.text, "walk_web_" + std::to_string(c.row));
        const auto screen = content()->topViewController();
        const auto page = pageOf(screen->view());
        ASSERT_TRUE(page) << c.title;
        // The first link a person sees, from the top down.
        page->layoutIfNeeded();
        std::optional<gfx::Point> link;
        // Probes the page like a grid, y at 8, 12, 16 and so on, and x at 24, 80 and 160 on each
        // line, and stops at the first point inside a link. closest also finds the link when the
        // point hits an element nested in it, and the test on e covers points where the document
        // has no element. A hit leaves the inner loop by break and the outer one by its condition.
        for (int y = 8; y < page->bounds().height() && !link; y += 4) {
            for (const int x : {24, 80, 160}) {
                const std::string at = std::to_string(x) + ", " + std::to_string(y);
                // The text a person taps lies inside the link, in its bold title.
                if (page->stringByEvaluatingJavaScriptFromString(
                        "(function (e) { return e && e.closest('a') ? 'A' : ''; })(document.elementFromPoint(" + at +
                        "))") == "A") {
                    link = gfx::Point{static_cast<double>(x), static_cast<double>(y)};
                    break;
                }
            }
        }
        ASSERT_TRUE(link) << c.title << ":\n" << page->pageText();
        // Taken before the tap, because a link may be followed inside the same web view, where a
        // changed text is what tells the new page from the old.
        const std::string before = page->pageText();
        // The probe worked in the page's own coordinates, while the finger taps in the window's,
        // hence the conversion.
        input.tap(page->convertPointTo(*link, nullptr));
        ASSERT_TRUE(soon([&] {
            const auto now = content()->topViewController();
            const auto shownPage = now ? pageOf(now->view()) : nullptr;
            // Two outcomes count: the link pushed a new screen, or the same page now shows another
            // text. For the second the loading must have ended too, since the old text can still
            // be read just after the tap.
            return now != screen || (shownPage && !shownPage->isLoading() && shownPage->pageText() != before);
        })) << c.title;
        const std::string name = "walk_web_" + std::to_string(c.row) + "_entry";
        expectScreen(c.entryTitle, c.entryText, name);
        // An entry that is a page shows its text from the top, with no empty band left above it.
        if (const auto entry = pageOf(content()->topViewController()->view())) {
            // The top of scrolled content lies at minus the top inset: with an inset of 44 the
            // offset must be -44, while an offset of 0 would hide the first 44 points under the
            // bar.
            EXPECT_EQ(entry->scrollView()->contentOffset().y, -entry->scrollView()->contentInset().top) << c.title;
        }
        content()->popToRootViewControllerAnimated(false);
        advanceBy(1);
    }
}

TEST_F(MenuWalkLaunchTest, EachPageOfTheOwnHomeShowsTheMembersEntries) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    answerAlerts();
    const auto catalog = menu();
    advanceBy(1);
    catalog->headViewDidTapAction();
    std::shared_ptr<KNNUserHomeViewController> home;
    ASSERT_TRUE(within(20, [&] {
        // The poll assigns as it tests, so home is set once the condition holds. isOwnHome is part
        // of it because the same controller class also shows other people's homes.
        return (home = std::dynamic_pointer_cast<KNNUserHomeViewController>(content()->topViewController())) &&
               home->isOwnHome();
    }));
    advanceBy(1);
    struct Page {
        int32_t id;
        std::string title;
        std::string text;
    };
    using Home = KNNUserHomeViewController;
    for (const Page& c :
         {Page{Home::kVisitorsPage, "最近来访", "最近来访(3)"}, Page{Home::kTimelinePage, "新鲜事", "李娜"},
          Page{Home::kProfilePage, "资料", "基本资料"}, Page{Home::kAlbumsPage, "相册", "毕业旅行"},
          Page{Home::kBlogsPage, "日志", "我的日志"}, Page{Home::kStatusesPage, "状态", "我的状态"},
          Page{Home::kSharesPage, "分享", "1个人觉得赞!"}, Page{Home::kFavouritesPage, "收藏", "2个人觉得赞!"}}) {
        const int32_t index = home->extendItemIndexForID(c.id);
        // A negative index means the home has no such page. It must be ruled out before the cast
        // below, where -1 would turn into 4294967295.
        ASSERT_GE(index, 0) << c.title;
        answerAlerts();
        home->navigationExtendViewControllerDidSelectIndex(*home->extendViewController(), static_cast<uint32_t>(index));
        expectScreen(c.title, c.text, "walk_own_home_" + std::to_string(c.id));
        // "暂无" is the wording of an empty page. A page without entries could still carry its
        // title, so this check is the one that insists on entries.
        EXPECT_EQ(shown().find("暂无"), std::string::npos) << c.title;
    }
}

TEST_F(MenuWalkLaunchTest, TheChatSidesTabsShowTheConversationsFriendsAndGroups) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    answerAlerts();
    const auto main = KNNavigation::mainViewController();
    main->bringTalkListViewToFront();
    advanceBy(1);
    const auto chats = std::dynamic_pointer_cast<KNInstantMessageViewController>(
        main->talkListController()->viewControllers().front());
    ASSERT_TRUE(chats);

    // A conversation shows its partner's head from the image host, not the stand-in picture.
    const auto& sessions = chats->sessionListController()->tableView();
    std::shared_ptr<KSSessionListTableCell> lina;
    // The cell is looked up again in every round, since a reload can hand the cells to other
    // conversations. The wait goes on until the head is neither null nor the skin's placeholder,
    // because the placeholder is a picture as well and would satisfy a plain null check.
    ASSERT_TRUE(soon([&] {
        sessions->layoutIfNeeded();
        for (const auto& visible : sessions->visibleCells()) {
            const auto cell = std::dynamic_pointer_cast<KSSessionListTableCell>(visible);
            if (cell && textsOf(cell).find("李娜") != std::string::npos) {
                lina = cell;
            }
        }
        return lina && lina->userHeadImgView()->image() &&
               lina->userHeadImgView()->image() !=
                   KCResManager::sharedInstance()->imageForKey("chat_main_head_profile");
    }));
    advanceBy(1);
    look("walk_chat_sessions");

    // Holds a pointer to a member function, so that one loop can open either tab. The handler is
    // called directly on the controller, without a tap on its button.
    struct Tab {
        void (KNInstantMessageViewController::*open)();
        std::string text;
        std::string name;
    };
    for (const Tab& tab :
         {Tab{&KNInstantMessageViewController::friendlistButtonClicked, "复旦大学", "walk_chat_friends"},
          Tab{&KNInstantMessageViewController::groupListButtonClicked, "北大校友群", "walk_chat_groups"}}) {
        ((*chats).*tab.open)();
        EXPECT_TRUE(soon([&] {
            chats->view()->layoutIfNeeded();
            return textsOf(chats->view()).find(tab.text) != std::string::npos;
        })) << tab.name;
        advanceBy(1);
        look(tab.name);
    }
}

TEST_F(MenuWalkLaunchTest, ASwitchedSettingHoldsAcrossSigningOutAndInAgain) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    answerAlerts();
    auto catalog = menu();
    advanceBy(1);
    catalog->enterSet(*catalog->miniSetView());
    advanceBy(1);
    auto settings = std::dynamic_pointer_cast<KNSettingViewController>(content()->topViewController());
    ASSERT_TRUE(settings);
    // The value before the switch is kept and later checks ask only for the opposite, so the test
    // holds whether the sound setting starts on or off.
    const bool voice = KNSettingManager::voiceValue();
    ASSERT_TRUE(settings->voiceSwitch());
    tapOn(*settings->voiceSwitch());
    advanceBy(1);
    EXPECT_NE(KNSettingManager::voiceValue(), voice);
    look("walk_settings_switched");

    // Signing out from the menu's settings popup, confirmed, leads back to the login guide.
    ASSERT_NO_FATAL_FAILURE(signOutFromTheMenu());
    const auto guide = std::dynamic_pointer_cast<KNLoginGuideViewController>(top());
    look("walk_signed_out");
    tapOn(*guide->loginBtn());
    std::shared_ptr<KNLoginController> login;
    ASSERT_TRUE(within(30, [&] { return (login = std::dynamic_pointer_cast<KNLoginController>(top())) != nullptr; }));
    advanceBy(1);
    look("walk_login_again");
    // The address is still in the field after signing out, so only the password is typed below;
    // typing the address again would append it to what is there.
    EXPECT_EQ(login->emailField()->text(), "xiaoming@kelvor.test");
    tapOn(*login->passwordField());
    ui::Keyboard::sharedInstance().typeText("xiaoming123");
    runUntilIdle();
    tapOn(*login->loginBtn());
    // The main container on top is not enough here: the login may still be presented over the root
    // controller, and taps would then go to it instead of the menu.
    ASSERT_TRUE(within(30, [] {
        const auto main = KNNavigation::mainViewController();
        return main && top() == main && !KNNavigation::appRootNavController()->presentedViewController();
    }));
    answerAlerts();
    advanceBy(1);
    look("walk_signed_in_again");
    catalog = menu();
    advanceBy(1);
    catalog->enterSet(*catalog->miniSetView());
    advanceBy(1);
    settings = std::dynamic_pointer_cast<KNSettingViewController>(content()->topViewController());
    ASSERT_TRUE(settings && settings->voiceSwitch());
    // Compared with the value from before the first switch: if the sound was on then, the switch
    // must be off now, after a sign-out and a new sign-in.
    EXPECT_NE(settings->voiceSwitch()->isOn(), voice);
    catalog = menu();
    advanceBy(1);
    catalog->didSelectRowAtIndexPath(*catalog->tableView(), ui::IndexPath::forRow(0, 0));
    advanceBy(1);
    expectScreen("新鲜事", "李娜", "walk_feed_again");
}

TEST_F(MenuWalkLaunchTest, EachPageOfAFriendsHomeShowsHerEntries) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    answerAlerts();
    // 李娜 from the friend list of the menu.
    const auto catalog = menu();
    advanceBy(1);
    catalog->didSelectRowAtIndexPath(*catalog->tableView(), ui::IndexPath::forRow(1, 0));
    advanceBy(1);
    expectScreen("全部好友(3)", "李娜", "walk_friends");
    const auto friends = std::dynamic_pointer_cast<KNFriendsViewController>(content()->topViewController());
    ASSERT_TRUE(friends);
    std::shared_ptr<KNNUserHomeViewController> home;
    // A lambda without a result, so it may use ASSERT; a failure ends only the lambda, and callers
    // wrap the call to end the test as well. It sets home, which the lambdas further down read by
    // reference, so after each call they speak of the newly opened screen.
    const auto openLina = [&] {
        // Hides the fixture's function of the same name within this lambda. It checks the member
        // id besides the type, since the same class shows anyone's home, the own one included.
        const auto shown = [&] {
            return (home = std::dynamic_pointer_cast<KNNUserHomeViewController>(content()->topViewController())) &&
                   home->userId() == 200000002;
        };
        // A message that comes while the finger is down (the sign-in's offline ones arrive in real time) reloads
        // the list under it and the tap is lost, as on the phone: she taps her row again.
        for (int attempt = 0; attempt < 3 && !shown(); ++attempt) {
            // Layout and the search for her row are repeated in each attempt, because after a
            // reload the cell found earlier may belong to somebody else.
            friends->view()->window()->layoutIfNeeded();
            std::shared_ptr<ui::TableViewCell> lina;
            for (const auto& cell : friends->tableView()->visibleCells()) {
                if (textsOf(cell).find("李娜") != std::string::npos) {
                    lina = cell;
                }
            }
            ASSERT_TRUE(lina);
            tapOn(*lina);
            (void)within(5, shown);
        }
        ASSERT_TRUE(shown());
    };
    ASSERT_NO_FATAL_FAILURE(openLina());
    // She has no cover of her own: her home shows the network's default picture, not the skin's bare pattern.
    EXPECT_TRUE(soon([&] { return home->userCoverView()->image() != nullptr; }));
    advanceBy(1);
    look("walk_friend_home");
    struct Page {
        int32_t id;
        std::string title;
        std::string text;
    };
    using Home = KNNUserHomeViewController;
    // Several rows expect a text equal to the title, so for them the wait ends as soon as the
    // title is there. What tells that the page has entries is the check for "暂无" below.
    for (const Page& c : {Page{Home::kTimelinePage, "新鲜事", "觉得赞"}, Page{Home::kProfilePage, "资料", "基本资料"},
                          Page{Home::kAlbumsPage, "相册", "相册"}, Page{Home::kBlogsPage, "日志", "日志"},
                          Page{Home::kStatusesPage, "状态", "状态"}, Page{Home::kSharesPage, "分享", "分享"}}) {
        const int32_t index = home->extendItemIndexForID(c.id);
        // A page her home lacks is recorded and skipped, so that the remaining pages are still
        // walked; the walk through the own home stops at such a page instead.
        if (index < 0) {
            ADD_FAILURE() << "her home has no page " << c.title;
            continue;
        }
        answerAlerts();
        home->navigationExtendViewControllerDidSelectIndex(*home->extendViewController(), static_cast<uint32_t>(index));
        expectScreen(c.title, c.text, "walk_friend_home_" + std::to_string(c.id));
        EXPECT_EQ(shown().find("暂无"), std::string::npos) << c.title;
    }

    // Her special focus and her place on the blacklist, set from the more sheet, are what the sheet offers to
    // undo when her home is opened again; taken back, the sheet offers them again.
    const auto menuOffers = [&](const std::vector<std::string>& entries) {
        // True when each wanted title occurs somewhere in the sheet's entries. Order and
        // additional entries do not matter, so the sheet may grow without touching this check.
        return std::all_of(entries.begin(), entries.end(), [&](const std::string& entry) {
            return std::any_of(home->moreList().begin(), home->moreList().end(),
                               [&](const auto& item) { return item.first == entry; });
        });
    };
    const auto moreTexts = [&] {
        std::string texts;
        for (const auto& [title, action] : home->moreList()) {
            texts += title + " ";
        }
        return texts;
    };
    // Opens the sheet, taps the entry by its title and waits until the entry that undoes it is
    // offered. That change is the proof that the action went through, since each action and its
    // undoing take each other's place.
    const auto choose = [&](const std::string& entry, const std::string& undo) {
        home->morebtnClick();
        advanceBy(1);
        const auto button = testsupport::buttonOnScreen(entry);
        ASSERT_TRUE(button) << entry << " not offered: " << moreTexts();
        tapOn(*button);
        ASSERT_TRUE(soon([&] { return menuOffers({undo}); })) << entry << ": " << moreTexts();
        advanceBy(3);
    };
    // Goes back to the friend list and opens her home again, so that what the sheet offers does
    // not rest on the screen that made the change. The sheet is cancelled at the end; left open,
    // it would lie over the next step.
    const auto reopen = [&](const std::vector<std::string>& offered, const std::string& name) {
        content()->popToViewController(friends, false);
        advanceBy(1);
        ASSERT_NO_FATAL_FAILURE(openLina());
        EXPECT_TRUE(soon([&] { return menuOffers(offered); })) << name << ": " << moreTexts();
        home->morebtnClick();
        advanceBy(1);
        look(name);
        const auto cancel = testsupport::buttonOnScreen("取消");
        ASSERT_TRUE(cancel);
        tapOn(*cancel);
        advanceBy(1);
    };
    ASSERT_NO_FATAL_FAILURE(choose("加为特别关注", "取消特别关注"));
    ASSERT_NO_FATAL_FAILURE(choose("加入黑名单", "移出黑名单"));
    EXPECT_EQ(server.lastRequest("friends/addToBlocklist")->params.value("uids"), "200000002");
    ASSERT_NO_FATAL_FAILURE(reopen({"取消特别关注", "移出黑名单"}, "walk_friend_home_blocked"));
    ASSERT_NO_FATAL_FAILURE(choose("取消特别关注", "加为特别关注"));
    ASSERT_NO_FATAL_FAILURE(choose("移出黑名单", "加入黑名单"));
    ASSERT_NO_FATAL_FAILURE(reopen({"加为特别关注", "加入黑名单"}, "walk_friend_home_unblocked"));
}

TEST_F(MenuWalkLaunchTest, FindPeopleSearchesByPinyinAndIdAndNearbyPeopleAreFilteredVisitedAskedAndForgotten) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    answerAlerts();
    auto catalog = menu();
    advanceBy(1);
    catalog->didSelectRowAtIndexPath(*catalog->tableView(), ui::IndexPath::forRow(2, 0));
    advanceBy(1);
    auto find = std::dynamic_pointer_cast<KNFindPeopleViewController>(content()->topViewController());
    ASSERT_TRUE(find);

    // The hub's search finds people by the pinyin of their names, and again in place by id; a found friend opens
    // her home.
    tapOn(*find->searchBar()->searchField());
    // The text lands in the search field because the tap before it gave that field the focus; the
    // return key then starts the search.
    ui::Keyboard::sharedInstance().typeText("wang");
    ui::Keyboard::sharedInstance().pressReturn();
    std::shared_ptr<KNFindPeopleSearchViewController> search;
    ASSERT_TRUE(within(5, [&] {
        return (search = std::dynamic_pointer_cast<KNFindPeopleSearchViewController>(content()->topViewController())) !=
               nullptr;
    }));
    expectScreen("搜索结果", "王芳", "walk_find_people_by_pinyin");
    tapOn(*search->searchBar()->searchField());
    // Emptied before typing, otherwise the digits would follow the first search and it would look
    // for "wang200000002".
    search->searchBar()->setText("");
    ui::Keyboard::sharedInstance().typeText("200000002");
    ui::Keyboard::sharedInstance().pressReturn();
    // The title is the same for both searches, so the first result has to vanish before the second
    // is judged.
    ASSERT_TRUE(soon([&] { return shown().find("王芳") == std::string::npos; })) << shown();
    expectScreen("搜索结果", "李娜", "walk_find_people_by_id");
    const auto found = std::dynamic_pointer_cast<KNFriendsOnlineTableViewCell>(
        search->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->nameLabel()->text(), "李娜");
    tapOn(*found);
    ASSERT_TRUE(within(10, [&] {
        const auto hers = std::dynamic_pointer_cast<KNNUserHomeViewController>(content()->topViewController());
        return hers && hers->userId() == 200000002;
    }));
    content()->popToViewController(find, false);
    advanceBy(1);

    const auto openNearby = [&] {
        // find is captured by reference. It is assigned a new controller near the end of the test,
        // and the second call then works on that one.
        find->didSelectRowAtIndexPath(*find->tableView(),
                                      ui::IndexPath::forRow(KNFindPeopleViewController::kNearbyRow, 0));
        advanceBy(1);
    };

    // The first time asks for the agreement to share the position.
    openNearby();
    const auto permission =
        std::dynamic_pointer_cast<KNNearbyUsersPermissionViewController>(content()->topViewController());
    ASSERT_TRUE(permission);
    expectScreen("附近的人", "", "walk_nearby_permission");
    tapOn(*permission->bottomView()->permissionButton());
    std::shared_ptr<KNNearbyUsersViewController> nearby;
    ASSERT_TRUE(within(5, [&] {
        return (nearby = std::dynamic_pointer_cast<KNNearbyUsersViewController>(content()->topViewController())) !=
               nullptr;
    }));
    expectScreen("附近的人（全部）", "北京大学", "walk_nearby_people");
    ASSERT_GT(nearby->model()->userItems().size(), 1U);

    // Only the women, then one of them opens her home.
    nearby->reloadModelWithGender(KNNearbyUsersModel::kWomen);
    advanceBy(1);
    expectScreen("附近的人（女生）", "清华大学", "walk_nearby_women");
    // An empty list would let the loop below pass without looking at anyone, and front() further
    // down needs at least one person.
    ASSERT_FALSE(nearby->model()->userItems().empty());
    for (const auto& person : nearby->model()->userItems()) {
        EXPECT_EQ(person.gender, 0) << person.userName;
    }
    // A copy and not a reference: the model may replace its items while her home is open, and the
    // id and name are still compared after that.
    const KNNearbyUserItem first = nearby->model()->userItems().front();
    nearby->didSelectRowAtIndexPath(*nearby->tableView(), ui::IndexPath::forRow(0, 0));
    std::shared_ptr<KNNUserHomeViewController> home;
    ASSERT_TRUE(within(10, [&] {
        return (home = std::dynamic_pointer_cast<KNNUserHomeViewController>(content()->topViewController())) != nullptr;
    }));
    EXPECT_EQ(home->userId(), first.userId);
    // A stranger's home from the nearby list: her name, the greeting and her newest photos.
    expectScreen("附近的人", first.userName, "walk_nearby_home");
    EXPECT_NE(shown().find("最近照片"), std::string::npos) << shown();
    // She is asked to be a friend with the button under her name; the request goes out through the send queue.
    const size_t requests = server.log().forMethod("friends/request").size();
    const auto add = testsupport::buttonOnScreen("加为好友");
    ASSERT_TRUE(add) << shown();
    tapOn(*add);
    ASSERT_TRUE(soon([&] { return server.log().forMethod("friends/request").size() > requests; }));
    const auto request = server.lastRequest("friends/request");
    EXPECT_EQ(request->params.value("uid"), std::to_string(first.userId));
    EXPECT_EQ(request->params.value("user_name"), first.userName);
    EXPECT_EQ(request->errorCode, 0) << request->reply;
    advanceBy(1);
    look("walk_nearby_request_sent");
    EXPECT_EQ(content()->topViewController(), home);
    content()->popToViewController(nearby, false);
    advanceBy(1);

    // Forgetting the position leaves the nearby screens, and the next visit asks again.
    const size_t removals = server.log().forMethod("place/removeLocateInfo").size();
    nearby->clickMoreButton();
    advanceBy(1);
    const auto forget = testsupport::buttonOnScreen("清除位置信息并退出");
    ASSERT_TRUE(forget);
    tapOn(*forget);
    ASSERT_TRUE(soon([&] { return server.log().forMethod("place/removeLocateInfo").size() > removals; }));
    // A stack of one means that the nearby list and the hub under it have both been left, with
    // only the root screen remaining.
    ASSERT_TRUE(within(5, [&] { return content()->viewControllers().size() == 1; }));
    EXPECT_FALSE(KNNearbyUsersPermissionViewController::isNearbyDetectionPermissive());
    catalog = menu();
    advanceBy(1);
    catalog->didSelectRowAtIndexPath(*catalog->tableView(), ui::IndexPath::forRow(2, 0));
    advanceBy(1);
    // The hub held so far was popped with the rest of the stack, so it is reached again through
    // the menu and fetched from the top.
    find = std::dynamic_pointer_cast<KNFindPeopleViewController>(content()->topViewController());
    ASSERT_TRUE(find);
    openNearby();
    EXPECT_TRUE(std::dynamic_pointer_cast<KNNearbyUsersPermissionViewController>(content()->topViewController()));
}

TEST_F(MenuWalkLaunchTest, TheFeedScrollsSharesAPostOpensItWithItsCommentsAndPublishesAStatusWithAnEmoticon) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    answerAlerts();
    // The first sign-in ends on the chat list; a drag on the feed's bar brings the feed back.
    input.drag({15, 30}, {300, 30}, 0.3);
    // Zero means that the content lies at the left edge again and covers the screen. Until then
    // the taps and drags meant for the feed could land on the side behind it.
    ASSERT_TRUE(within(5, [&] { return KNNavigation::mainViewController()->contentLeft() == 0; }));
    // Fetched from the controllers the factory keeps, by route, so this is the feed already in use
    // and not a second one made for the test.
    const auto feed = std::dynamic_pointer_cast<KNNewsFeedNativeViewController>(
        KNControllerFactory::keptController(KNNewsFeedNativeViewController::kRoute));
    ASSERT_TRUE(feed);
    ASSERT_TRUE(soon([&] { return feed->tableView()->visibleCells().size() > 2; }));
    for (int drag = 0; drag < 4; ++drag) {
        // Each drag moves the finger up by 300 points, which scrolls further down the feed. The
        // wait after it lets the list come to rest before the picture is taken and the next drag
        // begins; its result is not needed.
        input.drag({160, 450}, {160, 150}, 1.0);
        within(10, [&] { return !feed->tableView()->isDecelerating(); });
        answerAlerts();
        look("walk_feed_scroll_" + std::to_string(drag));
    }
    input.drag({160, 150}, {160, 450}, 0.6);
    within(10, [&] { return !feed->tableView()->isDecelerating(); });
    // One drag back does not undo four, so the list is set to its first row directly. The search
    // for 李娜's status below goes through visible rows only and relies on this.
    feed->tableView()->scrollToRowAtIndexPath(ui::IndexPath::forRow(0, 0), ui::TableViewScrollPosition::Top, false);
    advanceBy(1);
    // Written with its result type spelled out, because it returns a found view in one place and
    // nullptr in another, and as a std::function so that it can call itself. It returns the first
    // operation bar below the given view.
    std::function<std::shared_ptr<KNNNewsFeedUserOperationView>(const ui::ViewPtr&)> bar =
        [&](const ui::ViewPtr& view) -> std::shared_ptr<KNNNewsFeedUserOperationView> {
        if (auto found = std::dynamic_pointer_cast<KNNNewsFeedUserOperationView>(view)) {
            return found;
        }
        for (const auto& subview : view->subviews()) {
            if (auto found = bar(subview)) {
                return found;
            }
        }
        return nullptr;
    };
    // 李娜's status at the top of the feed, its row found by its item: a row's cell serves another item once the
    // table reloads.
    constexpr int64_t kLinasStatus = 7100000000000;
    const auto linasRow = [&]() -> std::optional<ui::IndexPath> {
        for (const auto& path : feed->tableView()->indexPathsForVisibleRows()) {
            const auto cell =
                std::dynamic_pointer_cast<KNNNewsFeedCell>(feed->tableView()->cellForRowAtIndexPath(path));
            if (cell && cell->newsFeedItem() && cell->newsFeedItem()->feedSourceId() == kLinasStatus) {
                return path;
            }
        }
        return std::nullopt;
    };
    const auto first = linasRow();
    ASSERT_TRUE(first);
    const auto row = std::dynamic_pointer_cast<KNNNewsFeedCell>(feed->tableView()->cellForRowAtIndexPath(*first));
    const auto operations = bar(row);
    ASSERT_TRUE(operations && operations->shareButton());
    // Null as long as no publisher is at the front of the delegate's modal navigation, so one
    // helper serves to wait for the share screen to open and, compared with null, to close.
    const auto publisherShown = [] {
        const auto presented = std::dynamic_pointer_cast<ui::NavigationController>(
            KSAppDelegate::sharedInstance()->currentModelViewContrller());
        return presented ? std::dynamic_pointer_cast<KNPublisherViewController>(presented->viewControllers().front())
                         : nullptr;
    };
    tapOn(*operations->shareButton());
    std::shared_ptr<KNPublisherViewController> sharing;
    ASSERT_TRUE(within(10, [&] { return (sharing = publisherShown()) != nullptr; }));
    advanceBy(1);
    ui::Keyboard::sharedInstance().typeText("推荐");
    runUntilIdle();
    look("walk_feed_share");
    const size_t forwards = server.log().forMethod("status/forward").size();
    tapOn(*sharing->accessoryBar()->rightButton());
    ASSERT_TRUE(soon([&] { return server.log().forMethod("status/forward").size() > forwards; }));
    EXPECT_TRUE(within(5, [&] { return publisherShown() == nullptr; })) << "the share screen closes";
    advanceBy(1);
    // The forward names the status and its owner and is taken, so nothing waits in the send queue.
    const auto forward = server.lastRequest("status/forward");
    ASSERT_TRUE(forward);
    EXPECT_EQ(forward->params.value("forward_doing_id"), std::to_string(kLinasStatus));
    EXPECT_EQ(forward->params.value("forward_owner_id"), "200000002");
    EXPECT_EQ(forward->params.value("status"), "推荐");
    EXPECT_EQ(forward->errorCode, 0) << forward->reply;

    const auto index = linasRow();
    ASSERT_TRUE(index);
    feed->didSelectRowAtIndexPath(*feed->tableView(), *index);
    ASSERT_TRUE(within(5, [&] { return content()->topViewController() != feed; }));
    // The post shows the two comments its row counted and the forward's words, which went to its owner too.
    EXPECT_TRUE(soon([&] { return shown().find("3条评论") != std::string::npos; })) << shown();
    advanceBy(1);
    const auto post = std::dynamic_pointer_cast<KNNCommentListController>(content()->topViewController());
    ASSERT_TRUE(post && post->commentModel());
    const auto comments = post->commentModel()->comments();
    // Looks through all the comments rather than at a fixed place, so their order is free; author
    // and words must match on the same comment.
    EXPECT_TRUE(std::any_of(comments.begin(), comments.end(), [](const auto& comment) {
        return comment->user_name() == "王小明" && comment->content()->richText().find("推荐") != std::string::npos;
    })) << comments.size();
    EXPECT_EQ(shown().find("还没有任何评论"), std::string::npos) << shown();
    advanceBy(1);
    look("walk_feed_post");
    content()->popToViewController(feed, false);
    advanceBy(1);

    // The button is found by its tag, so the order of the bar's buttons is free. If none carries
    // the tag nothing is tapped, and the wait for the publisher below fails.
    for (const auto& button : feed->publishView()->buttons()) {
        if (button->tag() == KNNPublishView::kStatusTag) {
            tapOn(*button);
        }
    }
    std::shared_ptr<KNPublisherViewController> publisher;
    ASSERT_TRUE(within(10, [&] {
        const auto presented = std::dynamic_pointer_cast<ui::NavigationController>(
            KSAppDelegate::sharedInstance()->currentModelViewContrller());
        publisher = presented
                        ? std::dynamic_pointer_cast<KNPublisherViewController>(presented->viewControllers().front())
                        : nullptr;
        return publisher != nullptr;
    }));
    advanceBy(1);
    ui::Keyboard::sharedInstance().typeText("在图书馆");
    advanceBy(1);
    const auto bottom = publisher->currentViewControl()->bottombar();
    ASSERT_TRUE(bottom);
    tapOn(*bottom->expressionButton());
    advanceBy(1);
    // A fixed point in window coordinates that falls on an emoticon of the open panel. The two
    // chat tests tap the same point, so a change to the panel's layout concerns all three.
    input.tap({30, 378});
    advanceBy(1);
    look("walk_publish_emoticons");
    const size_t statuses = server.log().forMethod("status/set").size();
    tapOn(*publisher->accessoryBar()->rightButton());
    ASSERT_TRUE(soon([&] { return server.log().forMethod("status/set").size() > statuses; }));
    const auto status = server.lastRequest("status/set");
    ASSERT_TRUE(status);
    // The emoticon goes as its code after the typed words.
    const std::string content = status->params.value("status");
    // rfind with position 0 looks at the start only: 在图书馆(…) passes and (…)在图书馆 does not. Together
    // with the closing bracket below this pins the order of words and emoticon, without depending
    // on which emoticon lies under the tap.
    EXPECT_EQ(content.rfind("在图书馆(", 0), 0u) << content;
    EXPECT_EQ(content.back(), ')') << content;
}

TEST_F(MenuWalkLaunchTest, AStatusCarriesThePlaceFoundOrAnotherPickedFromThePlaceList) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    answerAlerts();
    input.drag({15, 30}, {300, 30}, 0.3);
    ASSERT_TRUE(within(5, [&] { return KNNavigation::mainViewController()->contentLeft() == 0; }));
    const auto feed = std::dynamic_pointer_cast<KNNewsFeedNativeViewController>(
        KNControllerFactory::keptController(KNNewsFeedNativeViewController::kRoute));
    ASSERT_TRUE(feed);
    ASSERT_TRUE(soon([&] { return feed->tableView()->visibleCells().size() > 2; }));
    answerAlerts();
    advanceBy(1);
    for (const auto& button : feed->publishView()->buttons()) {
        if (button->tag() == KNNPublishView::kStatusTag) {
            tapOn(*button);
        }
    }
    std::shared_ptr<KNPublisherViewController> publisher;
    ASSERT_TRUE(within(10, [&] {
        const auto presented = std::dynamic_pointer_cast<ui::NavigationController>(
            KSAppDelegate::sharedInstance()->currentModelViewContrller());
        publisher = presented
                        ? std::dynamic_pointer_cast<KNPublisherViewController>(presented->viewControllers().front())
                        : nullptr;
        return publisher != nullptr;
    }));
    const auto bottom = publisher->currentViewControl()->bottombar();
    ASSERT_TRUE(bottom);
    // A new status switches location on by itself; the place found is the one the row names and the one sent.
    ASSERT_TRUE(soon([&] { return bottom->locationInfo().contains("place_name"); }));
    advanceBy(1);
    const std::string found(bottom->locationInfo().find("place_name").asString().value_or(""));
    EXPECT_EQ(bottom->placeText(), found);
    EXPECT_FALSE(bottom->locationView()->isHidden());
    look("walk_publish_place");

    // The name opens the place list; a place picked there replaces the found one.
    tapOn(*bottom->placeNameButton());
    std::shared_ptr<KNPlaceListViewController> list;
    // Gives the place list if it is what the modal stack shows, whether it is presented bare or
    // inside a navigation controller, and null once it has closed and the publisher is in front
    // again.
    const auto listShown = [] {
        const auto presented = KSAppDelegate::sharedInstance()->currentModelViewContrller();
        const auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(presented);
        return KNPlacePicker::screenOf(
            navigation && !navigation->viewControllers().empty() ? navigation->viewControllers().front() : presented);
    };
    ASSERT_TRUE(within(10, [&] { return (list = listShown()) != nullptr; }));
    // More than one place is needed, because the second one, index 1, is the one picked below.
    ASSERT_TRUE(soon([&] { return list->poiItemsAll().size() > 1; }));
    advanceBy(1);
    look("walk_publish_place_list");
    const std::string picked(list->poiItemsAll()[1].find("poi_name").asString().value_or(""));
    ASSERT_FALSE(picked.empty());
    // The picked place must differ from the one found automatically; with equal names the checks
    // after the choice could not tell whether it was replaced.
    ASSERT_NE(picked, found);
    list->didSelectRowAtIndexPath(*list->tableView(), ui::IndexPath::forRow(1, 0));
    ASSERT_TRUE(within(5, [&] { return listShown() == nullptr; }));
    advanceBy(1);
    EXPECT_EQ(bottom->locationInfo().find("place_name").asString(), picked);
    EXPECT_EQ(bottom->placeText(), picked);
    EXPECT_TRUE(bottom->hasSelectLocationPOI());

    ui::Keyboard::sharedInstance().typeText("这里不错");
    advanceBy(1);
    const size_t statuses = server.log().forMethod("status/set").size();
    tapOn(*publisher->accessoryBar()->rightButton());
    ASSERT_TRUE(soon([&] { return server.log().forMethod("status/set").size() > statuses; }));
    // The place travels as JSON text inside one request parameter, so it is parsed before its name
    // is compared. The parse is asserted, and the raw text is printed if it fails.
    const auto place = base::Json::read(server.lastRequest("status/set")->params.value("place_data"));
    ASSERT_TRUE(place) << server.lastRequest("status/set")->params.value("place_data");
    EXPECT_EQ((*place)["place_name"].asString(), picked);
}

TEST_F(MenuWalkLaunchTest, AConversationTakesTextWithAnEmoticonVoiceAndAPictureAndTheGroupsTabLoads) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    answerAlerts();
    // Permission and a sound source are set before a recorder is opened: the test has no real
    // microphone and nobody to answer the system's question.
    media::AudioSession::sharedInstance().setRecordPermission(true);
    media::Microphone::setSource(media::PcmAudio{8000, 1, audiotest::speechLike(100, 8000)});
    const auto main = KNNavigation::mainViewController();
    main->bringTalkListViewToFront();
    advanceBy(1);
    const auto chats = std::dynamic_pointer_cast<KNInstantMessageViewController>(
        main->talkListController()->viewControllers().front());
    ASSERT_TRUE(chats);
    const auto& sessions = chats->sessionListController()->tableView();
    std::shared_ptr<KSSessionListTableCell> lina;
    ASSERT_TRUE(soon([&] {
        sessions->layoutIfNeeded();
        for (const auto& visible : sessions->visibleCells()) {
            const auto cell = std::dynamic_pointer_cast<KSSessionListTableCell>(visible);
            if (cell && textsOf(cell).find("李娜") != std::string::npos) {
                lina = cell;
            }
        }
        return lina != nullptr;
    }));
    tapOn(*lina);
    std::shared_ptr<KSChatMucDialogueViewController> dialogue;
    // The conversation may be pushed on the content side or on the talk list, so both stacks are
    // searched and a null one is skipped. The view must be loaded too, since the toolbar is used
    // right after.
    const auto opened = [&] {
        for (const auto& navigation : {main->activeContentViewController(), main->talkListController()}) {
            if (const auto shown = std::dynamic_pointer_cast<KSChatMucDialogueViewController>(
                    navigation ? navigation->topViewController() : nullptr)) {
                dialogue = shown;
            }
        }
        return dialogue && dialogue->isViewLoaded();
    };
    ASSERT_TRUE(within(10, opened));
    advanceBy(1);
    look("walk_chat_lina");
    const auto bar = dialogue->bottomToolBar();
    tapOn(*bar->textView());
    ui::Keyboard::sharedInstance().typeText("晚上见");
    advanceBy(1);
    tapOn(*bar->emotionButton());
    advanceBy(1);
    look("walk_chat_emoticons");
    input.tap({30, 378});
    advanceBy(1);
    // The same button pressed again leaves the emoticon panel, so that the return key after it
    // goes to the text view and sends the line.
    tapOn(*bar->emotionButton());
    advanceBy(1);
    ui::Keyboard::sharedInstance().pressReturn();
    // Waits until the last message at the chat host has the bracket of the emoticon's code
    // directly after the typed words, which shows that both went out together in one message.
    ASSERT_TRUE(runUntil([&] {
        const auto sent = server.chatHost().messages();
        return !sent.empty() && sent.back().text.find("晚上见(") != std::string::npos;
    }));
    advanceBy(1);
    look("walk_chat_text_sent");

    tapOn(*bar->inputButton());
    advanceBy(1);
    look("walk_chat_voice_mode");
    const gfx::Point hold = bar->recordButton()->convertPointTo(bar->recordButton()->bounds().center(), nullptr);
    // The finger goes down here and is lifted only at input.up below; between the two the test
    // waits for the recorder and then lets three seconds pass.
    input.down(hold);
    // The recorder starts on a worker: the hold is counted from the moment it runs, or nothing is recorded.
    ASSERT_TRUE(runUntil([] { return AudioManager::sharedInstance()->recordState() == 3; }));
    advanceBy(3);
    look("walk_chat_recording");
    input.up(hold);
    advanceBy(1);
    // The clock moves only once the chat's queues are dry, so a slow encode or upload meets no timeout.
    EXPECT_TRUE(soon([&] {
        const auto sent = server.chatHost().messages();
        return !sent.empty() && sent.back().text.find("<voice") != std::string::npos;
    }));
    advanceBy(1);
    look("walk_chat_voice_sent");

    // The second press of this button returns the bar from voice to text input, which the first
    // press above had left.
    tapOn(*bar->inputButton());
    advanceBy(1);
    tapOn(*bar->extensionButton());
    advanceBy(1);
    look("walk_chat_extension");
    // 图片 opens the client's picker: the photo is chosen there and confirmed in the editor.
    const auto photo = pickertest::putInLibrary(dir.path() / "walk-library",
                                                testsupport::sourcePath("resources") / "introduced_1.png");
    ASSERT_TRUE(photo);
    tapOn(*bar->albumButton());
    advanceBy(1);
    look("walk_chat_picker");
    // The helper stands outside the fixture, so it is given the fixture's ways of waiting and
    // tapping as callbacks and uses the same clock and finger as the rest of the walk.
    EXPECT_TRUE(pickertest::chooseByTaps([&](const std::function<bool()>& done) { return within(10, done); }, *photo,
                                         [&](const ui::View& view) { tapOn(view); }));
    advanceBy(1);
    EXPECT_TRUE(soon([&] {
        const auto sent = server.chatHost().messages();
        return !sent.empty() && sent.back().text.find("<img") != std::string::npos;
    }));
    advanceBy(1);
    look("walk_chat_picture_sent");

    // The conversation may lie on either stack, as in the search above, so both go back to their
    // roots. The content side is popped only when something lies on its root.
    main->talkListController()->popToRootViewControllerAnimated(false);
    if (main->activeContentViewController()->viewControllers().size() > 1) {
        main->activeContentViewController()->popToRootViewControllerAnimated(false);
    }
    main->bringTalkListViewToFront();
    advanceBy(1);
    chats->groupListButtonClicked();
    advanceBy(1);
    look("walk_chat_groups_tab");
    // The tab first shows an introduction, which goes with a tap anywhere in the middle of the
    // screen.
    input.tap({160, 300});
    // The refresh header keeps its last text once the list closes it: the loaded rows tell the load's end.
    EXPECT_TRUE(soon([&] { return textsOf(chats->view()).find("北大校友群") != std::string::npos; }));
    advanceBy(2);
    look("walk_chat_groups_loaded");
}

TEST_F(MenuWalkLaunchTest, AVoiceStatusMentioningAFriendIsPublishedFromTheFeedAndComesBackIntoIt) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    answerAlerts();
    media::AudioSession::sharedInstance().setRecordPermission(true);
    media::Microphone::setSource(media::PcmAudio{8000, 1, audiotest::speechLike(100, 8000)});
    input.drag({15, 30}, {300, 30}, 0.3);
    ASSERT_TRUE(within(5, [&] { return KNNavigation::mainViewController()->contentLeft() == 0; }));
    const auto feed = std::dynamic_pointer_cast<KNNewsFeedNativeViewController>(
        KNControllerFactory::keptController(KNNewsFeedNativeViewController::kRoute));
    ASSERT_TRUE(feed);
    ASSERT_TRUE(soon([&] { return feed->tableView()->visibleCells().size() > 2; }));
    answerAlerts();
    advanceBy(1);
    for (const auto& button : feed->publishView()->buttons()) {
        if (button->tag() == KNNPublishView::kSpeakTag) {
            tapOn(*button);
        }
    }
    std::shared_ptr<KNNRecordViewController> recorder;
    ASSERT_TRUE(within(
        10, [&] { return (recorder = std::dynamic_pointer_cast<KNNRecordViewController>(modalScreen())) != nullptr; }));
    advanceBy(1);
    // The record button's picture is shown at the button's size, not stretched out of shape.
    const auto face = recorder->recordBtn()->currentBackgroundImage();
    ASSERT_TRUE(face);
    EXPECT_EQ(face->size(), recorder->recordBtn()->bounds().size);

    // Four seconds held, counted from the moment the recorder runs.
    const gfx::Point hold = recorder->recordBtn()->convertPointTo(recorder->recordBtn()->bounds().center(), nullptr);
    input.down(hold);
    // Holding is not yet recording: the seconds are counted only after the recorder reports that
    // it runs, so a slow start does not shorten the voice.
    ASSERT_TRUE(soon([] { return AudioManager::sharedInstance()->recordState() == 3; }));
    // Forty steps of 0.1 make up the four seconds. Settling after each step lets the work that has
    // become due run before the time moves on, which a single jump of four seconds would not.
    for (int tick = 0; tick < 40; ++tick) {
        advanceBy(0.1);
        settle();
    }
    look("walk_voice_recording");
    input.up(hold);
    ASSERT_TRUE(soon([&] { return recorder->state() == 3; }));
    // Four seconds were held but three are enough, which leaves room for what the recorder loses
    // at the start and the end. The length sent with the request is held to the same bound.
    EXPECT_GE(recorder->totalTime(), 3.0);
    advanceBy(1);
    look("walk_voice_kept");

    // The @ button offers the member's own friends: the recent mentions' tab among three.
    tapOn(*recorder->atButton());
    std::shared_ptr<KNAtFriendViewController> picker;
    ASSERT_TRUE(within(
        10, [&] { return (picker = std::dynamic_pointer_cast<KNAtFriendViewController>(modalScreen())) != nullptr; }));
    ASSERT_TRUE(soon([&] { return textsOf(picker->view()).find("李娜") != std::string::npos; }))
        << textsOf(picker->view());
    advanceBy(1);
    look("walk_voice_mention");
    EXPECT_NE(textsOf(picker->view()).find("常用"), std::string::npos) << textsOf(picker->view());
    std::optional<ui::IndexPath> lina;
    for (const auto& path : picker->tableView()->indexPathsForVisibleRows()) {
        if (const auto cell = picker->tableView()->cellForRowAtIndexPath(path);
            cell && textsOf(cell).find("李娜") != std::string::npos) {
            lina = path;
        }
    }
    ASSERT_TRUE(lina);
    // Choosing a row only marks the friend; the right button of the bar confirms the choice and
    // closes the picker.
    picker->didSelectRowAtIndexPath(*picker->tableView(), *lina);
    tapOn(*picker->accessoryBar()->rightButton());
    // The recorder in front again shows that the picker has closed, and that it is the same
    // recorder, which still holds the voice recorded before.
    ASSERT_TRUE(within(5, [&] { return modalScreen() == recorder; }));
    advanceBy(1);
    EXPECT_EQ(recorder->atButton()->currentTitle().value_or(""), "@了1人");

    // The bar's send button is there to be tapped; the voice goes out with the mention and the screen closes.
    const size_t voices = server.log().forMethod("status/createVoice").size();
    tapOn(*recorder->accessoryBar()->rightButton());
    ASSERT_TRUE(soon([&] { return server.log().forMethod("status/createVoice").size() > voices; }));
    const auto sent = server.lastRequest("status/createVoice");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->errorCode, 0) << sent->reply;
    // A mention goes out as the name after an @ with the member's id in brackets, so 李娜 with the
    // id 200000002 becomes exactly this text. The button above shows only the count of friends
    // mentioned.
    EXPECT_EQ(sent->params.value("content"), "@李娜(200000002)");
    EXPECT_GE(std::stoi(sent->params.value("voice_length")), 3);
    EXPECT_TRUE(within(5, [] { return modalScreen() == nullptr; }));

    // A pull on the feed brings the voice status back as the member's newest row.
    const int64_t voiceStatus =
        sent->reply.empty() ? 0 : base::Json::read(sent->reply)->find("id").asInt64().value_or(0);
    // An empty reply or one without an id gives 0. It stops the test here, since the search below
    // would otherwise look for a row that cannot exist.
    ASSERT_NE(voiceStatus, 0);
    const auto voiceRow = [&]() -> std::shared_ptr<KNNNewsFeedCell> {
        for (const auto& visible : feed->tableView()->visibleCells()) {
            const auto cell = std::dynamic_pointer_cast<KNNNewsFeedCell>(visible);
            if (cell && cell->newsFeedItem() && cell->newsFeedItem()->feedSourceId() == voiceStatus) {
                return cell;
            }
        }
        return nullptr;
    };
    std::shared_ptr<KNNNewsFeedCell> row;
    // At most three pulls, ending as soon as the row is there. Each round first returns to the
    // top, because the drag refreshes the list only from there and otherwise just scrolls it. The
    // outcome is asserted after the loop, once the picture has been taken.
    for (int pull = 0; pull < 3 && !row; ++pull) {
        feed->tableView()->scrollToRowAtIndexPath(ui::IndexPath::forRow(0, 0), ui::TableViewScrollPosition::Top, false);
        advanceBy(1);
        input.drag({160, 150}, {160, 450}, 0.6);
        soon([&] { return (row = voiceRow()) != nullptr; });
    }
    advanceBy(1);
    look("walk_voice_in_feed");
    ASSERT_TRUE(row);
    EXPECT_NE(textsOf(row).find("王小明"), std::string::npos) << textsOf(row);
    // A voice status: the row that plays it, "说了一段话".
    EXPECT_EQ(row->newsFeedItem()->type(), 580);
    EXPECT_NE(textsOf(row).find("说了一段话"), std::string::npos) << textsOf(row);
    // The rows that took over cells of voice statuses say only what their own items say.
    for (const auto& visible : feed->tableView()->visibleCells()) {
        const auto cell = std::dynamic_pointer_cast<KNNNewsFeedCell>(visible);
        if (cell && cell->newsFeedItem() && cell->newsFeedItem()->type() == 503) {
            EXPECT_EQ(textsOf(cell).find("说了一段话"), std::string::npos) << textsOf(cell);
        }
    }
}

TEST_F(MenuWalkLaunchTest, ACheckInFromTheFeedShowsThePickedPlaceAndChecksInThere) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    answerAlerts();
    input.drag({15, 30}, {300, 30}, 0.3);
    ASSERT_TRUE(within(5, [&] { return KNNavigation::mainViewController()->contentLeft() == 0; }));
    const auto feed = std::dynamic_pointer_cast<KNNewsFeedNativeViewController>(
        KNControllerFactory::keptController(KNNewsFeedNativeViewController::kRoute));
    ASSERT_TRUE(feed);
    ASSERT_TRUE(soon([&] { return feed->tableView()->visibleCells().size() > 2; }));
    answerAlerts();
    advanceBy(1);
    for (const auto& button : feed->publishView()->buttons()) {
        if (button->tag() == KNNPublishView::kCheckInTag) {
            tapOn(*button);
        }
    }
    std::shared_ptr<KNPlaceListViewController> list;
    ASSERT_TRUE(within(10, [&] { return (list = KNPlacePicker::screenOf(modalScreen())) != nullptr; }));
    ASSERT_TRUE(soon([&] { return list->poiItemsAll().size() > 1; }));
    const std::string picked(list->poiItemsAll()[1].find("poi_name").asString().value_or(""));
    const std::string pid(list->poiItemsAll()[1].find("pid").asString().value_or(""));
    // Name and id must not be empty, or comparing them with the request at the end would prove
    // nothing: an absent field has already been turned into "" above.
    ASSERT_FALSE(picked.empty());
    ASSERT_FALSE(pid.empty());
    list->didSelectRowAtIndexPath(*list->tableView(), ui::IndexPath::forRow(1, 0));
    std::shared_ptr<KNPublisherViewController> publisher;
    // Choosing a place leads straight to the editor, which takes the place list's position as the
    // modal screen; the same helper therefore finds first the one and then the other.
    ASSERT_TRUE(within(10, [&] {
        return (publisher = std::dynamic_pointer_cast<KNPublisherViewController>(modalScreen())) != nullptr;
    }));
    advanceBy(1);
    look("walk_checkin_editor");
    // The editor opens with the picked place in its place row, before anything is typed.
    const auto bottom = publisher->currentViewControl()->bottombar();
    ASSERT_TRUE(bottom);
    EXPECT_FALSE(bottom->locationView()->isHidden());
    EXPECT_EQ(bottom->placeText(), picked);
    EXPECT_TRUE(bottom->hasSelectLocationPOI());

    ui::Keyboard::sharedInstance().typeText("打卡");
    advanceBy(1);
    const size_t checkIns = server.log().forMethod("place/checkin").size();
    tapOn(*publisher->accessoryBar()->rightButton());
    ASSERT_TRUE(soon([&] { return server.log().forMethod("place/checkin").size() > checkIns; }));
    const auto checkIn = server.lastRequest("place/checkin");
    ASSERT_TRUE(checkIn);
    EXPECT_EQ(checkIn->errorCode, 0) << checkIn->reply;
    EXPECT_EQ(checkIn->params.value("poi_name"), picked);
    EXPECT_EQ(checkIn->params.value("status"), "打卡");
    // The id is compared as well as the name, since two places can share a name and the id is what
    // tells them apart.
    EXPECT_EQ(checkIn->params.value("pid"), pid);
}

TEST_F(MenuWalkLaunchTest, AGroupsChatTakesTextWithAnEmoticonAndAPictureAndItsGearOpensTheGroupsPage) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    answerAlerts();
    const auto main = KNNavigation::mainViewController();
    main->bringTalkListViewToFront();
    advanceBy(1);
    const auto chats = std::dynamic_pointer_cast<KNInstantMessageViewController>(
        main->talkListController()->viewControllers().front());
    ASSERT_TRUE(chats);
    chats->groupListButtonClicked();
    advanceBy(1);
    // The tab's introduction goes with a tap.
    input.tap({160, 300});
    std::shared_ptr<KNLBSGroupItemCell> row;
    ASSERT_TRUE(soon([&] { return (row = launchtest::groupRowNamed(chats->view(), "北大校友群")) != nullptr; }));
    advanceBy(1);
    tapOn(*row);
    // The group's page, its chat and the page opened from the gear all appear on the talk list's
    // stack, so this one controller is watched to the end of the test.
    const auto& talk = main->talkListController();
    std::shared_ptr<KNGroupMainProfileViewController> page;
    // The page counts as open only when its navigation bar has a button to press; the view alone
    // may be loaded before the buttons are set.
    ASSERT_TRUE(soon([&] {
        page = std::dynamic_pointer_cast<KNGroupMainProfileViewController>(talk->topViewController());
        return page && page->isViewLoaded() && page->navBar() && !page->navBar()->extendButtons().empty();
    }));
    advanceBy(1);
    tapOn(*page->navBar()->extendButtons().front());
    std::shared_ptr<KSChatMucDialogueViewController> dialogue;
    ASSERT_TRUE(soon([&] {
        return (dialogue = std::dynamic_pointer_cast<KSChatMucDialogueViewController>(talk->topViewController())) !=
               nullptr;
    }));
    advanceBy(1);

    const auto bar = dialogue->bottomToolBar();
    tapOn(*bar->textView());
    ui::Keyboard::sharedInstance().typeText("大家好");
    advanceBy(1);
    tapOn(*bar->emotionButton());
    advanceBy(1);
    input.tap({30, 378});
    advanceBy(1);
    tapOn(*bar->emotionButton());
    advanceBy(1);
    ui::Keyboard::sharedInstance().pressReturn();
    // Judges the last message at the chat host by a part of its text and by its receiver. The
    // receiver matters because a message sent to a single person could contain the same words.
    const auto lastSent = [&](std::string_view part) {
        const auto sent = server.chatHost().messages();
        return !sent.empty() && sent.back().text.find(part) != std::string::npos &&
               sent.back().text.find("to='7001@muc.talk.kelvor.com'") != std::string::npos;
    };
    EXPECT_TRUE(soon([&] { return lastSent("大家好("); }));
    tapOn(*bar->extensionButton());
    advanceBy(1);
    const auto photo = pickertest::putInLibrary(dir.path() / "walk-library",
                                                testsupport::sourcePath("resources") / "introduced_1.png");
    ASSERT_TRUE(photo);
    tapOn(*bar->albumButton());
    advanceBy(1);
    EXPECT_TRUE(pickertest::chooseByTaps([&](const std::function<bool()>& done) { return within(10, done); }, *photo,
                                         [&](const ui::View& view) { tapOn(view); }));
    advanceBy(1);
    EXPECT_TRUE(soon([&] { return lastSent("<img"); }));
    advanceBy(1);
    look("walk_group_chat");

    // The chat's gear is live once the host has named the group a location group; it opens the group's page.
    std::shared_ptr<ui::Button> gear;
    // Hidden buttons are passed over. If several are visible the last one is kept, so the gear has
    // to be the last visible button in the bar.
    for (const auto& button : dialogue->navBar()->extendButtons()) {
        if (!button->isHidden()) {
            gear = button;
        }
    }
    ASSERT_TRUE(gear);
    EXPECT_TRUE(soon([&] { return gear->isEnabled(); }));
    tapOn(*gear);
    EXPECT_TRUE(soon([&] {
        // The page opened first still lies further down the stack and is held by page, so a
        // different object on top means that the gear has opened one of its own.
        const auto shown = std::dynamic_pointer_cast<KNGroupMainProfileViewController>(talk->topViewController());
        return shown && shown != page;
    }));
    advanceBy(1);
    look("walk_group_chat_gear");
}

TEST_F(MenuWalkLaunchTest, AMemberOpensAnAppSeesAPageAnsweredByTheClientAndSendsFeedbackInChinese) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    answerAlerts();

    // 应用与游戏 lists the apps with their icons; the first row opens its app.
    auto catalog = menu();
    advanceBy(1);
    catalog->didSelectRowAtIndexPath(*catalog->tableView(), ui::IndexPath::forRow(6, 0));
    advanceBy(1);
    expectScreen("应用与游戏", "凯沃游戏", "web_app_centre");
    auto page = pageOf(content()->topViewController()->view());
    ASSERT_TRUE(page);
    // The icons come through the page cache, answered on the main loop: it runs while they are waited for.
    EXPECT_TRUE(runUntil([&] {
        // complete alone is also true for a picture that failed to load; only a natural width
        // above 0 shows that there is something to draw. The script therefore asks for both before
        // it answers 'drawn'.
        return page->stringByEvaluatingJavaScriptFromString(
                   "Array.prototype.every.call(document.querySelectorAll('.kv-app img'),"
                   " function (i) { return i.complete && i.naturalWidth > 0; }) ? 'drawn' : 'missing'") == "drawn";
    })) << "every app shows its icon:\n"
        << page->stringByEvaluatingJavaScriptFromString(
               "Array.prototype.map.call(document.querySelectorAll('.kv-app img'), function (i) {"
               " return i.src + ' complete ' + i.complete + ' width ' + i.naturalWidth; }).join('\\n')");
    // Taps the page at an element named by a selector, where the walk through the menu's web pages
    // has to search for a link point by point.
    ASSERT_NO_FATAL_FAILURE(tapInPage(*page, "a.kv-app"));
    expectScreen("凯沃游戏", "欢乐斗地主", "web_app_games");

    // The hot shares' script asks the client for the network through the bridge and shows the answer.
    catalog = menu();
    advanceBy(1);
    catalog->didSelectRowAtIndexPath(*catalog->tableView(), ui::IndexPath::forRow(5, 0));
    advanceBy(1);
    expectScreen("热门分享", "当前网络：Wi-Fi", "web_hot_shares");

    // 意见反馈 in the settings: the member types into the form's field and sends it.
    catalog = menu();
    advanceBy(1);
    catalog->enterSet(*catalog->miniSetView());
    advanceBy(1);
    const auto settings = std::dynamic_pointer_cast<KNSettingViewController>(content()->topViewController());
    ASSERT_TRUE(settings);
    settings->didSelectRowAtIndexPath(*settings->settingTableView(), ui::IndexPath::forRow(2, 7));
    expectScreen("意见反馈", "请写下你对凯沃网的意见和建议", "web_feedback_form");
    page = pageOf(content()->topViewController()->view());
    ASSERT_TRUE(page);
    ASSERT_NO_FATAL_FAILURE(tapInPage(*page, "textarea"));
    // Text typed on the keyboard goes to the first responder, so the web view must have taken the
    // focus through the tap before the words are typed.
    ASSERT_TRUE(soon([&] { return page->pageView()->isFirstResponder(); })) << "the field takes the keyboard";
    const std::string words = "希望多一些校园活动，谢谢！";
    ui::Keyboard::sharedInstance().typeText(words);
    // The field's value is read back from the page before sending, so a character lost between the
    // keyboard and the page shows up here and not first at the server.
    ASSERT_TRUE(soon([&] {
        return page->stringByEvaluatingJavaScriptFromString("document.querySelector('textarea').value") == words;
    }));
    advanceBy(1);
    look("web_feedback_typed");
    ASSERT_NO_FATAL_FAILURE(tapInPage(*page, "button"));
    ASSERT_TRUE(soon([&] { return !server.webHost().feedback().empty(); })) << shown();
    // The whole list is compared: one entry, equal to the typed words down to the full-width
    // punctuation. A form sent twice or a text damaged in its encoding would both fail.
    EXPECT_EQ(server.webHost().feedback(), std::vector<std::string>{words});
    expectScreen("意见反馈", "感谢你的反馈", "web_feedback_sent");
}

} // namespace
