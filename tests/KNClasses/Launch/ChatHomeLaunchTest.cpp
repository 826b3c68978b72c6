// The chat home in the assembled program, from a fresh device: a person signs in, slides the content to the
// left to uncover the chat home, finds the conversations the stand-in's chat host holds for them, switches to
// the friends (there already: the start-up chain brought them), pulls the list down, searches it, ends the
// search with its cancel button and opens a conversation (once, however quickly they tap twice). On the
// group tab they search groups by keyword and find their own groups among the friends. Back on the feed, a
// live message shows on the notice strip, and a tap on the strip opens its conversation.

#include "KNClasses/Chat/Dialogue/KSChatMucDialogueViewController.h"
#include "KNClasses/Chat/Home/KNChatFriendItemCell.h"
#include "KNClasses/Chat/Home/KNInstantMessageViewController.h"
#include "KNClasses/Chat/Home/KNSessionListViewController.h"
#include "KNClasses/Chat/Home/KVNetWorkTableHeaderView.h"
#include "KNClasses/Chat/Module/ChatModule.h"
#include "KNClasses/Chat/Notice/KNChatNotifyWindow.h"
#include "KNClasses/Floors/Components/Alert/BlockBackground.h"
#include "KNClasses/Floors/Components/Alert/KVActionSheet.h"
#include "KNClasses/Floors/Components/Browser/KNTextView.h"
#include "KNClasses/Floors/GroupsShared/KNGroupListModel.h"
#include "KNClasses/Floors/GroupsShared/KNLBSGroupItemCell.h"
#include "KNClasses/Floors/GroupsShared/KNLBSGroupListViewController.h"
#include "KNClasses/Floors/GroupsShared/KNNLBSEmptyView.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Groups/KNBlockTesWebViewController.h"
#include "KNClasses/Groups/KNGroupCreationGuide0ViewController.h"
#include "KNClasses/Groups/KNGroupCreationViewController.h"
#include "KNClasses/Groups/KNGroupMainProfileViewController.h"
#include "KNClasses/Groups/KNGroupPlaceList.h"
#include "KNClasses/Groups/KNGroupUserGuidViewController.h"
#include "KNClasses/Groups/KNHotLBSGroupViewController.h"

#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"
#include "KCCommon/SocketCenter/Socket/KSAsycSocket.h"
#include "core/KCConfig.h"
#include "server/Fault.h"
#include "server/WebHost.h"
#include "server/chat/ChatHostReplies.h"
#include "tests/KNClasses/Launch/SignedInLaunch.h"

#include "platform/device/LocationManager.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

class ChatHomeLaunchTest : public launchtest::ChatLaunchTest {
protected:
    size_t calls(std::string_view method) const {
        size_t count = 0;
        for (const auto& request : server.requests()) {
            count += request.method == method ? 1 : 0;
        }
        return count;
    }
    // The start-up chain runs to its end; then the content slides aside and uncovers the chat home.
    void openChatHome() {
        ASSERT_NO_FATAL_FAILURE(passStartupChain());
        ASSERT_TRUE(within(10, [&] { return (container = KNNavigation::mainViewController()) != nullptr; }));
        input.drag(gfx::Point(280, 300), gfx::Point(40, 300), 0.4);
        ASSERT_TRUE(within(10, [&] {
            const auto& talk = container->talkListController();
            home = talk ? std::dynamic_pointer_cast<KNInstantMessageViewController>(talk->viewControllers().front())
                        : nullptr;
            return home && home->isViewLoaded();
        }));
    }
    std::shared_ptr<KNMainViewController> container;
    std::shared_ptr<KNInstantMessageViewController> home;
};

TEST_F(ChatHomeLaunchTest, AFreshDeviceFindsItsConversationsSearchesItsFriendsAndOpensOne) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    // The chat logs in and the host's counters bring 李娜's conversation.
    ASSERT_TRUE(withinChat(30, [] {
        const auto sessions = KCUserSession::serviceForTesting<KSChatSessionService>();
        return sessions && sessions->getSessionByTargetUserId("200000002");
    })) << "the chat connects after the start-up chain and brings 李娜's conversation";

    ASSERT_NO_FATAL_FAILURE(openChatHome());
    ASSERT_TRUE(within(10, [&] { return home->sessionListController()->sessionCount() > 0; }));
    const auto& list = home->sessionListController();
    std::vector<std::string> names;
    int liNaRow = -1;
    for (size_t row = 0; row < static_cast<size_t>(list->sessionCount()); ++row) {
        const auto item = list->sessionDataSource()->itemAtIndex(row);
        names.push_back(item->userName());
        if (item->session()->targetUserId == "200000002") {
            liNaRow = static_cast<int>(row);
            EXPECT_EQ(item->messageContent(), "我先进去占座了") << "the last of her three messages";
        }
    }
    ASSERT_GE(liNaRow, 0) << ::testing::PrintToString(names);

    // The friends are there without a pull: the start-up chain's friends step stored them.
    EXPECT_FALSE(calls("friends/getFriends") == 0) << "the start-up chain's friends step";
    tapOn(*home->friendBtn());
    ASSERT_TRUE(within(2, [&] { return home->friendListController() != nullptr; }));
    const auto friends = home->friendListController();
    ASSERT_TRUE(within(
        10, [&] { return friends->friendsModel()->allFriendsList().size() == 3 && friends->allGroups().has_value(); }));
    EXPECT_EQ(friends->tableView()->sectionIndexTitles(), (std::vector<std::string>{"$", "L", "Z", "公"}))
        << "my groups, the friends by letter, then the followed public accounts";

    // A drag down the list pulls it in again from the server.
    ASSERT_TRUE(within(5, [&] { return !friends->friendsModel()->isLoadding(); }));
    const size_t asked = calls("friends/getFriends");
    const auto& friendTable = friends->tableView();
    const gfx::Point top = friendTable->convertPointTo(gfx::Point(160, 40), nullptr);
    // Past the top the list follows the finger at half its speed: a pull of 300 points opens it 65 or more.
    // A drag that lands while a view animation runs is ignored, as on the phone; the person pulls again.
    bool pulled = false;
    for (int attempt = 0; attempt < 3 && !pulled; ++attempt) {
        within(0.5, [] { return false; });
        input.drag(top, gfx::Point(top.x, top.y + 300), 0.6);
        pulled = within(5, [&] { return calls("friends/getFriends") > asked; });
    }
    ASSERT_TRUE(pulled) << "the pull reaches the friend list; the list rests at " << friendTable->contentOffset().y;

    tapOn(*home->findFriendsBar()->searchField());
    ASSERT_TRUE(within(2, [&] { return home->searchView() != nullptr; }));
    ui::Keyboard::sharedInstance().typeText("li");
    ASSERT_TRUE(within(5, [&] {
        return home->searchTable() && !home->searchTable()->isHidden() &&
               home->friendsModel()->searchResult().size() == 1;
    }));
    const auto cell = std::dynamic_pointer_cast<KNChatFriendItemCell>(
        home->searchTable()->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->nameLabel()->text(), "李娜");

    // Back to the sessions: two quick taps on her row open the conversation once.
    // The search key puts the keyboard away, a tap on the cancel button ends the search, and the first tab
    // shows the sessions again.
    ui::Keyboard::sharedInstance().pressReturn();
    ASSERT_TRUE(within(2, [&] { return !ui::Keyboard::sharedInstance().isVisible(); }));
    // The bar relays out in the keyboard's slide, which holds touches off its views while it runs, as any
    // view animation does; a person's tap comes a moment later.
    within(0.5, [] { return false; });
    tapOn(*home->findFriendsBar()->cancelButton());
    ASSERT_TRUE(within(2, [&] { return !home->bottomView()->isHidden(); }));
    tapOn(*home->sessionBtn());
    ASSERT_TRUE(within(2, [&] { return home->isShowSessionList(); }));
    const auto& talk = container->talkListController();
    const size_t depth = talk->viewControllers().size();
    const auto& table = list->tableView();
    const gfx::Rect rowRect = table->rectForRowAtIndexPath(ui::IndexPath::forRow(liNaRow, 0));
    const gfx::Point rowPoint = table->convertPointTo(rowRect.center(), nullptr);
    input.tap(rowPoint);
    input.tap(rowPoint);
    ASSERT_TRUE(within(5, [&] { return talk->viewControllers().size() > depth; }));
    within(1, [] { return false; });
    EXPECT_EQ(talk->viewControllers().size(), depth + 1);
    EXPECT_TRUE(KNControllerFactory::isKindOfClass(talk->topViewController().get(), "KSChatMucDialogueViewController"));
}

TEST_F(ChatHomeLaunchTest, AFreshDeviceFindsGroupsByKeywordOnTheGroupTabAndEntersOnesChat) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(openChatHome());

    // The group tab introduces group creation the first time; a tap takes the introduction away.
    tapOn(*home->lbsGroupBtn());
    ASSERT_TRUE(within(2, [] { return !BlockBackground::sharedInstance()->isHidden(); }));
    input.tap(gfx::Point(160, 300));
    ASSERT_TRUE(within(2, [] { return BlockBackground::sharedInstance()->isHidden(); }));

    // A new device knows no position, and the tab says so rather than that the server is busy; the keyword
    // search needs none.
    EXPECT_TRUE(within(5, [&] {
        return textsOf(home->groupListController()->view()).find("暂时无法确定你的位置") != std::string::npos;
    })) << textsOf(home->groupListController()->view());
    tapOn(*home->findFriendsBar()->searchField());
    ui::Keyboard::sharedInstance().typeText("北大");
    ui::Keyboard::sharedInstance().pressReturn();
    ASSERT_TRUE(within(10, [&] { return home->groupModel() && home->groupModel()->resultAry().size() == 2; }));
    ASSERT_TRUE(within(2, [&] { return !home->searchTable()->isHidden(); }));
    auto& table = *home->searchTable();
    const auto row =
        std::dynamic_pointer_cast<KNLBSGroupItemCell>(table.cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->groupNameLabel()->text(), "北大校友群");
    look("chat_home_launch_group_search");

    // The group's page opens on the talk list; a member enters the group's chat from it.
    const auto& talk = container->talkListController();
    within(0.5, [] { return false; });
    tapOn(*row);
    std::shared_ptr<KNGroupMainProfileViewController> page;
    ASSERT_TRUE(within(10, [&] {
        page = std::dynamic_pointer_cast<KNGroupMainProfileViewController>(talk->topViewController());
        return page && page->isViewLoaded() && page->navBar() && !page->navBar()->extendButtons().empty();
    }));
    EXPECT_EQ(page->headSectionView()->aGroupNameLabel()->text(), "北大校友群");
    EXPECT_EQ(page->groupMemberView()->countLabel()->text(), "41/50");
    // The picture once the page has slid in.
    within(0.5, [] { return false; });
    look("chat_home_launch_group_page");
    tapOn(*page->navBar()->extendButtons().front());
    ASSERT_TRUE(within(5, [&] {
        return KNControllerFactory::isKindOfClass(talk->topViewController().get(), "KSChatMucDialogueViewController");
    }));
}

TEST_F(ChatHomeLaunchTest, AFreshDeviceAtTheDemoPlaceJoinsANearbyGroupFromItsPage) {
    // The device stands where the program's own start puts it.
    device::LocationManager::setDevicePosition(device::Location{39.9928, 116.3055, 50, -1, -1, 30, 10, {}});
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(openChatHome());
    tapOn(*home->lbsGroupBtn());
    ASSERT_TRUE(within(5, [] { return !BlockBackground::sharedInstance()->isHidden(); }));
    input.tap(gfx::Point(160, 300));
    ASSERT_TRUE(within(2, [] { return BlockBackground::sharedInstance()->isHidden(); }));

    // The places around the position, each with its groups; 中关村创业群 is one the member has not joined.
    const auto pane = home->groupListController();
    ASSERT_TRUE(pane);
    ASSERT_TRUE(within(20, [&] { return pane->groupListModel() && pane->groupListModel()->resultAry().size() >= 4; }));
    within(1, [] { return false; });
    auto& table = *pane->tableView();
    std::shared_ptr<KNLBSGroupItemCell> row;
    for (int section = 0; section < table.numberOfSections() && !row; ++section) {
        for (int index = 0; index < table.numberOfRowsInSection(section) && !row; ++index) {
            const auto cell = std::dynamic_pointer_cast<KNLBSGroupItemCell>(
                table.cellForRowAtIndexPath(ui::IndexPath::forRow(index, section)));
            if (cell && cell->groupNameLabel()->text() == "中关村创业群") {
                table.scrollToRowAtIndexPath(ui::IndexPath::forRow(index, section), ui::TableViewScrollPosition::Middle,
                                             false);
                within(0.5, [] { return false; });
                row = std::dynamic_pointer_cast<KNLBSGroupItemCell>(
                    table.cellForRowAtIndexPath(ui::IndexPath::forRow(index, section)));
            }
        }
    }
    ASSERT_TRUE(row) << "the nearby list shows the group";
    look("chat_home_launch_nearby_groups");
    tapOn(*row);
    const auto& talk = container->talkListController();
    std::shared_ptr<KNGroupMainProfileViewController> page;
    ASSERT_TRUE(within(10, [&] {
        page = std::dynamic_pointer_cast<KNGroupMainProfileViewController>(talk->topViewController());
        return page && page->userActionButton();
    }));
    within(0.5, [] { return false; });
    EXPECT_EQ(page->userActionButton()->titleForState(ui::ControlStateNormal),
              std::string(KNGroupMainProfileViewController::kJoinTitle));
    look("chat_home_launch_group_outsider");
    tapOn(*page->userActionButton());
    ASSERT_TRUE(within(10, [&] {
        return page->userActionButton()->titleForState(ui::ControlStateNormal) ==
               std::string(KNGroupMainProfileViewController::kRecommendTitle);
    }));
    EXPECT_EQ(calls("lbsgroup/joinGroupApplication"), 1u);
    look("chat_home_launch_group_joined");
    // A member who is not the owner looks at the group's picture full screen, once the message has gone.
    within(2, [] { return false; });
    tapOn(*page->headSectionView()->headImageView());
    const auto app = KSAppDelegate::sharedInstance();
    ASSERT_TRUE(within(5, [&] {
        const auto shown = std::dynamic_pointer_cast<ui::NavigationController>(app->currentModelViewContrller());
        return shown &&
               KNControllerFactory::isKindOfClass(shown->topViewController().get(), "KNUserHomeHeadViewController");
    }));
    app->dismissModelViewController(0);
    within(1, [] { return false; });

    // The application link of a group opens its page over the root screens.
    ASSERT_TRUE(app->selfHandleOpenURL("kelvor://group?uid=7006"));
    std::shared_ptr<KNGroupMainProfileViewController> linked;
    ASSERT_TRUE(within(10, [&] {
        linked = std::dynamic_pointer_cast<KNGroupMainProfileViewController>(top());
        return linked && linked->groupItem() && linked->userActionButton();
    }));
    EXPECT_EQ(linked->groupItem()->groupId, 7006u);
    device::LocationManager::setDevicePosition(std::nullopt);
}

TEST_F(ChatHomeLaunchTest, ANearbyListWithoutPlacesLeadsToTheRecommendedGroups) {
    device::LocationManager::setDevicePosition(device::Location{39.9928, 116.3055, 50, -1, -1, 30, 10, {}});
    server.faults().failNext("lbsgroup/getPOIsByLocation",
                             server::Fault::body(R"({"poi_group_list":[],"has_more":0})"));
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(openChatHome());
    tapOn(*home->lbsGroupBtn());
    ASSERT_TRUE(within(5, [] { return !BlockBackground::sharedInstance()->isHidden(); }));
    input.tap(gfx::Point(160, 300));
    ASSERT_TRUE(within(2, [] { return BlockBackground::sharedInstance()->isHidden(); }));

    const auto pane = home->groupListController();
    ASSERT_TRUE(pane);
    std::shared_ptr<KNNLBSEmptyView> empty;
    ASSERT_TRUE(
        within(20, [&] { return (empty = std::dynamic_pointer_cast<KNNLBSEmptyView>(pane->emptyView())) != nullptr; }));
    within(0.5, [] { return false; });
    look("chat_home_launch_nearby_empty");
    tapOn(*empty->goToRecommendedGroup());
    const auto& talk = container->talkListController();
    std::shared_ptr<KNHotLBSGroupViewController> hot;
    ASSERT_TRUE(within(10, [&] {
        hot = std::dynamic_pointer_cast<KNHotLBSGroupViewController>(talk->topViewController());
        return hot && hot->tableView() && hot->tableView()->numberOfRowsInSection(0) > 0;
    }));
    EXPECT_EQ(calls("lbsgroup/getRecommendGroups"), 1u);
    within(0.5, [] { return false; });
    look("chat_home_launch_recommended_groups");
    device::LocationManager::setDevicePosition(std::nullopt);
}

TEST_F(ChatHomeLaunchTest, AMemberWithoutABoundPhoneBindsItFromTheGuideAndCreatesAGroup) {
    device::LocationManager::setDevicePosition(device::Location{39.9928, 116.3055, 50, -1, -1, 30, 10, {}});
    setenv("KELVOR_ACCOUNT_SECURITY_HOST", ("127.0.0.1:" + std::to_string(server.port(server::Endpoint::Web))).c_str(),
           1);
    KCConfig::setGlobalConfig(std::make_shared<KCConfig>());
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(openChatHome());
    tapOn(*home->lbsGroupBtn());
    ASSERT_TRUE(within(5, [] { return !BlockBackground::sharedInstance()->isHidden(); }));
    input.tap(gfx::Point(160, 300));
    ASSERT_TRUE(within(2, [] { return BlockBackground::sharedInstance()->isHidden(); }));
    const auto pane = home->groupListController();
    ASSERT_TRUE(within(20, [&] { return pane->groupListModel() && !pane->groupListModel()->resultAry().empty(); }));

    // The first press introduces groups; skipping it leads to the creation guide, whose phone row is not done
    // for 王小明.
    ASSERT_FALSE(home->createGroupBtn()->isHidden());
    tapOn(*home->createGroupBtn());
    const auto& talk = container->talkListController();
    std::shared_ptr<KNGroupUserGuidViewController> introduction;
    ASSERT_TRUE(within(10, [&] {
        introduction = std::dynamic_pointer_cast<KNGroupUserGuidViewController>(talk->topViewController());
        return introduction != nullptr;
    }));
    within(0.5, [] { return false; });
    look("chat_home_launch_group_introduction");
    tapOn(*introduction->navBar()->rightButton());
    std::shared_ptr<KNGroupCreationGuide0ViewController> guide;
    ASSERT_TRUE(within(10, [&] {
        guide = std::dynamic_pointer_cast<KNGroupCreationGuide0ViewController>(talk->topViewController());
        return guide != nullptr;
    }));
    within(0.5, [] { return false; });
    EXPECT_FALSE(guide->groupCreationGuideItem()->hasBandMobile);
    look("chat_home_launch_creation_guide");
    const auto phoneRow = guide->conditionTableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(1, 0));
    ASSERT_TRUE(phoneRow);
    tapOn(*phoneRow);
    std::shared_ptr<KNBlockTesWebViewController> page;
    ASSERT_TRUE(within(10, [&] {
        page = std::dynamic_pointer_cast<KNBlockTesWebViewController>(talk->topViewController());
        return page != nullptr;
    }));
    ASSERT_TRUE(soon([&] {
        return server.webHost().requestCount(server::WebHost::kBindMobilePath) == 1 && !page->webView()->isLoading();
    }));
    within(1, [] { return false; });
    look("chat_home_launch_binding_page");
    // The member types the number into the page's form and sends it.
    ASSERT_NO_FATAL_FAILURE(tapInPage(*page->webView(), "#mobile"));
    ASSERT_TRUE(soon([&] { return page->webView()->pageView()->isFirstResponder(); }));
    ui::Keyboard::sharedInstance().typeText("13800138000");
    ASSERT_TRUE(soon([&] {
        return page->webView()->stringByEvaluatingJavaScriptFromString("document.getElementById('mobile').value") ==
               "13800138000";
    }));
    ASSERT_NO_FATAL_FAILURE(tapInPage(*page->webView(), "button"));
    ASSERT_TRUE(soon([&] {
        return page->webView()->pageText().find("已绑定手机号 13800138000") != std::string::npos &&
               !page->webView()->isLoading();
    })) << page->webView()->pageText();
    tapOn(*page->navBar()->backButton());
    ASSERT_TRUE(within(10, [&] { return talk->topViewController() == guide; }));
    ASSERT_TRUE(soon([&] { return guide->groupCreationGuideItem()->hasBandMobile; }));
    within(0.5, [] { return false; });
    look("chat_home_launch_creation_guide_bound");

    // Both done: a school, its place list, a place and the form; the group goes to review.
    tapOn(*guide->creationButton());
    ASSERT_TRUE(within(5, [&] { return guide->placeSheet() != nullptr; }));
    within(0.5, [] { return false; });
    const auto school = guide->placeSheet()->buttonAtIndex(0);
    ASSERT_TRUE(school);
    tapOn(*school);
    std::shared_ptr<KNPlaceListViewController> places;
    ASSERT_TRUE(within(20, [&] {
        places = std::dynamic_pointer_cast<KNPlaceListViewController>(talk->topViewController());
        return places && KNGroupPlaceList::of(*places) && !places->poiItemsAll().empty();
    }));
    within(0.5, [] { return false; });
    look("chat_home_launch_creation_places");
    places->didSelectRowAtIndexPath(*places->tableView(), ui::IndexPath::forRow(0, 0));
    std::shared_ptr<KNGroupCreationViewController> form;
    ASSERT_TRUE(within(10, [&] {
        form = std::dynamic_pointer_cast<KNGroupCreationViewController>(talk->topViewController());
        return form != nullptr;
    }));
    within(0.5, [] { return false; });
    form->groupNameTextField()->setText("燕园跑步团");
    form->groupIntroductionTextView()->setText("每天傍晚在五四操场一起跑步，欢迎加入");
    form->commitGroupCreationButtonClicked();
    ASSERT_TRUE(within(20, [&] {
        return std::dynamic_pointer_cast<KNGroupCreationFinishViewController>(talk->topViewController()) != nullptr;
    }));
    EXPECT_EQ(calls("lbsgroup/createGroup"), 1u);
    within(0.5, [] { return false; });
    look("chat_home_launch_creation_finished");
    unsetenv("KELVOR_ACCOUNT_SECURITY_HOST");
    device::LocationManager::setDevicePosition(std::nullopt);
}

TEST_F(ChatHomeLaunchTest, ALiveMessageOnTheFeedShowsOnTheStripAndATapOpensItsConversation) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(passStartupChain());
    ASSERT_TRUE(within(10, [&] { return (container = KNNavigation::mainViewController()) != nullptr; }));
    ASSERT_TRUE(withinChat(30, [] {
        const auto sessions = KCUserSession::serviceForTesting<KSChatSessionService>();
        return sessions && sessions->getSessionByTargetUserId("200000002");
    }));
    // The member slides the feed back over the chat side.
    if (container->contentLeft() < 0) {
        input.tap(gfx::Point(15, 300));
        advanceBy(1);
    }
    ASSERT_TRUE(within(5, [&] { return container->contentLeft() >= 0; })) << container->contentLeft();
    const auto strip = ChatModule::noticeStrip();
    ASSERT_TRUE(strip);
    // The offline messages' notice stays in the corner until the conversation opens.
    ASSERT_TRUE(withinChat(10, [&] { return strip->chatNotifyLabel() != nullptr; }));

    // 李娜 writes while the member reads the feed, then again.
    const auto liNaWrites = [&](const char* text) {
        const double now = static_cast<double>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count());
        const auto live = server.chatHost().ledger().seed(200000002, "李娜", 200000001, text, now, false);
        ASSERT_TRUE(server.chatHost().push(200000001, live.stanza));
        // The host tells the new count as it does at login.
        ASSERT_TRUE(server.chatHost().push(200000001,
                                           server::ChatHostReplies::counters(server.chatHost().ledger(), 200000001)));
    };
    const auto count = [&] {
        return strip->chatNotifyLabel() ? strip->chatNotifyLabel()->unReadCountLabel()->text() : std::string();
    };
    ASSERT_NO_FATAL_FAILURE(liNaWrites("<font>晚上一起吃饭？</font>"));
    // The feed alone and fully shown keeps the top of the screen: the strip counts and stays away.
    // The message and the count come over the chat's threads alone: the clock stands still meanwhile.
    ASSERT_TRUE(runUntil([&] { return count() == "(4)"; })) << count();
    EXPECT_TRUE(strip->isHidden());
    // Over another screen the next message slides it in.
    KNNavigation::pushFromNavWithPath("setting", base::Value());
    advanceBy(1);
    ASSERT_NO_FATAL_FAILURE(liNaWrites("<font>七点在门口见</font>"));
    ASSERT_TRUE(runUntil([&] { return count() == "(5)"; })) << count();
    ASSERT_TRUE(withinChat(10, [&] { return !strip->isHidden() && count() == "(5)"; })) << count();
    EXPECT_EQ(strip->targetId(), "200000002");
    EXPECT_EQ(strip->chatNotifyLabel()->messageLabel()->text(), "李娜");
    advanceBy(1);
    look("chat_strip_launch");

    const auto& label = strip->chatNotifyLabel();
    input.tap(label->convertPointTo(label->bounds().center(), nullptr));
    ASSERT_TRUE(within(5, [&] {
        const auto& talk = container->talkListController();
        return talk &&
               KNControllerFactory::isKindOfClass(talk->topViewController().get(), "KSChatMucDialogueViewController");
    }));
    const auto screen = std::dynamic_pointer_cast<KSChatMucDialogueViewController>(
        container->talkListController()->topViewController());
    ASSERT_TRUE(screen && screen->currentSession());
    EXPECT_EQ(screen->currentSession()->targetUserId, "200000002");
    EXPECT_TRUE(strip->isHidden());
}

} // namespace

TEST_F(ChatHomeLaunchTest, TheReceivingStripLeavesWhenTheFirstStanzaAfterTheLoginComes) {
    // The host answers no query, so nothing but its counters and messages follows the login.
    server.chatHost().setAnswerQueries(false);
    server.chatHost().setStalled(true);
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_NO_FATAL_FAILURE(openChatHome());
    const auto& header = home->sessionListController()->headView();
    ASSERT_EQ(header->getState(), KVNetWorkTableHeaderView::kStateReceiving);
    EXPECT_EQ(header->statusLabel()->text(), KVNetWorkTableHeaderView::kReceivingText);

    server.chatHost().setStalled(false);
    ASSERT_TRUE(withinChat(30, [&] { return !server.chatHost().loginTypes().empty(); }));
    EXPECT_TRUE(withinChat(5, [&] { return header->getState() == KVNetWorkTableHeaderView::kStateNormal; }))
        << "the counters came after the login";
}
