// The own friends list in the assembled program: a person signs in, opens "好友" from the menu and finds the
// friends that the start-up chain stored in their letter sections, counted in the title; the on-line list
// comes from the server, and a friend's row opens her home.

#include "KNClasses/Friends/KNFindPeopleViewController.h"
#include "KNClasses/Friends/KNFriendsTableItemCell.h"
#include "KNClasses/Friends/KNFriendsViewController.h"
#include "KNClasses/Friends/KNRmdFriendsForFindController.h"
#include "KNClasses/Friends/KNSyncViewController.h"
#include "KNClasses/Groups/KNGroupMainProfileViewController.h"
#include "KNClasses/Home/UserHome/KNNUserHomeViewController.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Main/KNCatalogNavViewController.h"
#include "KNClasses/Floors/Main/KNMainCatalogViewController.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "tests/KNClasses/Launch/SignedInLaunch.h"

#include "server/World.h"

#include "platform/base/AtomicFile.h"
#include "platform/device/AddressBook.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SearchDisplayController.h"
#include "platform/ui/TableView.h"

#include <gtest/gtest.h>

namespace {

// Drives the assembled program by taps and polls its screens for the outcome. Four of the tests go
// through openFriends(), which taps the menu and hands back the friends list once the stored
// friends are in it; the last one enters by the 找人 row instead. Data arrives in stages, so a test
// first waits on a condition, then moves the clock on, and in places forces a layout before it
// reads cells or texts. The address book is static state shared by the last two tests: they set it
// up before the screen that reads it opens and reset it at the end.
class FriendsLaunchTest : public launchtest::SignedInLaunchTest {
protected:
    // Walks from the main controller to the top of the active content navigation. It gives null
    // while either is missing, so polling code can call it during a transition, and a cast of that
    // null simply fails the condition for another round.
    static std::shared_ptr<ui::ViewController> shownContent() {
        const auto main = KNNavigation::mainViewController();
        return main && main->activeContentViewController() ? main->activeContentViewController()->topViewController()
                                                           : nullptr;
    }
    // Alerts are answered first because one still standing would lie over the view the tap is
    // meant for.
    void tapThrough(const ui::View& view) {
        answerAlerts();
        tapOn(view);
    }
    // Only EXPECT is possible here, since gtest's ASSERT macros need a void function. A missing
    // menu row gives null, which the callers' ASSERT_TRUE catches. If the wait runs out, the
    // result is whatever the last poll cast: a list with the wrong number of friends comes back
    // non-null, with the failure already recorded.
    std::shared_ptr<KNFriendsViewController> openFriends() {
        const auto row = menuRow("好友");
        EXPECT_TRUE(row) << "the menu has its 好友 row";
        if (!row) {
            return nullptr;
        }
        tapThrough(*row);
        std::shared_ptr<KNFriendsViewController> friends;
        EXPECT_TRUE(within(20, [&] {
            friends = std::dynamic_pointer_cast<KNFriendsViewController>(shownContent());
            // The order matters: the cast has to succeed and the model has to exist before its
            // count is read. Waiting for 3 rather than for the screen alone keeps the callers from
            // reading a list that has opened but not filled.
            return friends && friends->model() && friends->friendsModel().chatPersonsCount() == 3;
        })) << "the menu's 好友 opens the own list with the stored friends";
        return friends;
    }
};

TEST_F(FriendsLaunchTest, TheMenuOpensTheOwnListInLetterSections) {
    // A fatal failure inside signIn() returns from signIn() alone; the wrapper is what ends the
    // test too.
    ASSERT_NO_FATAL_FAILURE(signIn());
    const auto friends = openFriends();
    ASSERT_TRUE(friends);
    // The member's groups and followed public accounts join the friends around their letter sections.
    ASSERT_TRUE(within(20, [&] { return friends->isShouldDisplayGroups() && friends->isShouldDisplayPbAccounts(); }));
    advanceBy(1);
    friends->view()->layoutIfNeeded();
    const auto& table = friends->tableView();
    // The expected index follows the order of the sections: "$" for groups, "@" for rooms if
    // shown, the friends' letters, then "公" for public accounts. Without rooms it is $, L, Z, 公,
    // the three friends sharing two letters.
    std::vector<std::string> index{"$"};
    if (friends->isShouldDisplayRooms()) {
        index.emplace_back("@");
    }
    index.insert(index.end(), {"L", "Z", "公"});
    EXPECT_EQ(table->sectionIndexTitles(), index);
    // The title counts friends alone: 3, although groups and two public accounts are listed as
    // well.
    EXPECT_EQ(friends->navBar()->title(), "全部好友(3)");
    const std::string texts = textsOf(friends->view());
    for (const char* shown : {"我的群", "五道口美食群"}) {
        EXPECT_NE(texts.find(shown), std::string::npos) << shown << " in " << texts;
    }
    look("friends_own_list");
    // The accounts come last, so their section is counted from the end; a fixed number would shift
    // by one when the rooms section is there.
    const int accounts = table->numberOfSections() - 1;
    EXPECT_EQ(friends->sectionKind(accounts).first, KNFriendsViewController::SectionKind::Accounts);
    EXPECT_EQ(table->numberOfRowsInSection(accounts), 2);
    // A table keeps cells for visible rows, so the second account's name is among the view's texts
    // only after scrolling to it. Without animation the offset is in place at once.
    table->scrollToRowAtIndexPath(ui::IndexPath::forRow(1, accounts), ui::TableViewScrollPosition::Bottom, false);
    advanceBy(1);
    EXPECT_NE(textsOf(friends->view()).find("凯沃校园"), std::string::npos) << textsOf(friends->view());
    look("friends_own_list_accounts");
    // Back to the top, so that the first rows are on screen for the cell lookups that follow.
    table->setContentOffset({0, 0});

    // The on-line friends come from the server: 李娜 alone, with her dot.
    friends->chooseFriendsType(KNFriendsModel::kOnlineFriends);
    // The count falling from 3 to 1 is the sign that the new list has replaced the old one; title
    // and cell are read only after it.
    ASSERT_TRUE(within(20, [&] { return friends->friendsModel().chatPersonsCount() == 1; }));
    EXPECT_EQ(friends->navBar()->title(), "在线好友(1)");
    // Row 0 of section 0 is a friend here because no groups or rooms stand before the letters in
    // this list.
    const auto lina =
        std::dynamic_pointer_cast<KNFriendsTableItemCell>(table->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(lina);
    EXPECT_EQ(lina->nameLabel()->text(), "李娜");
    EXPECT_TRUE(lina->onlineImageView());
    look("friends_online_list");

    // The on-line list shows friends alone.
    EXPECT_FALSE(friends->isShouldDisplayGroups() || friends->isShouldDisplayPbAccounts());
    EXPECT_EQ(table->sectionIndexTitles(), (std::vector<std::string>{"L"}));

    // Back to all friends (from the stored list); her row opens her home.
    friends->chooseFriendsType(KNFriendsModel::kAllFriends);
    ASSERT_TRUE(within(20, [&] { return friends->friendsModel().chatPersonsCount() == 3; }));
    friends->view()->layoutIfNeeded();
    // Groups and perhaps rooms precede the letters, so the first friends section is searched for:
    // with groups at 0 and no rooms the loop stops at 1. It has no other bound and relies on the
    // wait above, which makes sure that friends are listed.
    int letters = 0;
    while (friends->sectionKind(letters).first != KNFriendsViewController::SectionKind::Friends) {
        ++letters;
    }
    const auto first = table->cellForRowAtIndexPath(ui::IndexPath::forRow(0, letters));
    ASSERT_TRUE(first);
    // The same friend had a dot in the on-line list; her row in the full list carries none.
    EXPECT_FALSE(std::dynamic_pointer_cast<KNFriendsTableItemCell>(first)->onlineImageView());
    tapThrough(*first);
    std::shared_ptr<KNNUserHomeViewController> hers;
    // The user id is part of the condition, so a home page of somebody else, the member's own
    // included, does not end the wait.
    ASSERT_TRUE(within(20, [&] {
        hers = std::dynamic_pointer_cast<KNNUserHomeViewController>(shownContent());
        return hers && hers->userId() == 200000002;
    })) << "her row opens her home";
}

TEST_F(FriendsLaunchTest, TheSearchFindsAFriendByPinyinAndOpensHerHome) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    const auto friends = openFriends();
    ASSERT_TRUE(friends);
    advanceBy(1);
    const auto& bar = friends->searchDisplayController()->searchBar();
    ASSERT_TRUE(bar->becomeFirstResponder());
    // Typing starts just past the search bar's opening animation; the extra hundredth puts the
    // clock beyond its end rather than exactly on it.
    advanceBy(ui::SearchDisplayController::kAnimationDuration + 0.01);
    bar->setText("li");
    advanceBy(1);
    const auto& results = friends->searchScreen();
    ASSERT_TRUE(results->tableView());
    results->tableView()->layoutIfNeeded();
    // Result rows come in several kinds, so the kind is checked before the cell is cast to a
    // friend's cell.
    EXPECT_EQ(results->rowKind(0).first, KNFriendsSearchViewController::RowKind::Friend);
    const auto row = std::dynamic_pointer_cast<KNFriendsTableItemCell>(
        results->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->nameLabel()->text(), "李娜");
    look("friends_search");
    tapThrough(*row);
    std::shared_ptr<KNNUserHomeViewController> hers;
    ASSERT_TRUE(within(20, [&] {
        hers = std::dynamic_pointer_cast<KNNUserHomeViewController>(shownContent());
        return hers && hers->userId() == 200000002;
    })) << "the found row opens her home";
}

TEST_F(FriendsLaunchTest, AGroupRowOpensTheGroupsPage) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    const auto friends = openFriends();
    ASSERT_TRUE(friends);
    // openFriends() waits for friends alone. Until the groups have joined, section 0 could be a
    // letter section and the tap would open a person's home.
    ASSERT_TRUE(within(20, [&] { return friends->isShouldDisplayGroups(); }));
    advanceBy(1);
    friends->view()->layoutIfNeeded();
    const auto row = friends->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0));
    ASSERT_TRUE(row);
    tapThrough(*row);
    // Group pages open in the chat column.
    std::shared_ptr<KNGroupMainProfileViewController> page;
    ASSERT_TRUE(within(20, [&] {
        const auto talk = KNNavigation::mainViewController()->talkListController();
        page = std::dynamic_pointer_cast<KNGroupMainProfileViewController>(talk ? talk->topViewController() : nullptr);
        return page != nullptr;
    })) << "the group's row opens its page";
    // Row 0 of the groups section stands for the first entry of lbsGroups(), which ties the opened
    // page to the tapped row.
    EXPECT_EQ(page->aGroupID(), friends->lbsGroups()->front().groupId);
}

TEST_F(FriendsLaunchTest, TheSyncWritesHeadsAndHomeLinksIntoTheAddressBook) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    ASSERT_TRUE(launchtest::bookOfLinaAndAStranger(dir / "people.json"));
    // Never asked yet: the first tap brings the system's question, and a 好 goes on to the sync.
    device::AddressBook::setAuthorizationStatus(device::AddressBookAuthorization::NotDetermined);
    device::AddressBook::setRequestAnswer(true);

    const auto friends = openFriends();
    ASSERT_TRUE(friends);
    const auto& sync = friends->navBar()->rightButton();
    ASSERT_TRUE(sync && !sync->isHidden() && sync->superview());
    EXPECT_EQ(sync->titleForState(ui::ControlStateNormal), "同步通讯录");
    // The content is still sliding back from the menu; a person taps once it rests.
    advanceBy(1);
    tapThrough(*sync);
    // The top screen of the modal stack's top navigation.
    const auto modalTop = []() -> std::shared_ptr<ui::ViewController> {
        const auto app = KSAppDelegate::sharedInstance();
        const auto shown = app ? app->currentModelViewContrller() : nullptr;
        if (const auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(shown)) {
            return navigation->topViewController();
        }
        const auto navigation = shown ? shown->navigationController() : nullptr;
        return navigation ? navigation->topViewController() : shown;
    };
    std::shared_ptr<KNSyncGuideController> intro;
    // The assignment sits inside the condition so that the screen found by the last poll is still
    // held afterwards for the tap on its button.
    ASSERT_TRUE(
        within(5, [&] { return (intro = std::dynamic_pointer_cast<KNSyncGuideController>(modalTop())) != nullptr; }));
    advanceBy(1);
    look("friends_sync_intro");
    tapThrough(*intro->syncBtn());
    std::shared_ptr<KNSyncResultViewController> result;
    ASSERT_TRUE(within(30, [&] {
        return (result = std::dynamic_pointer_cast<KNSyncResultViewController>(modalTop())) != nullptr;
    })) << "the sync runs through to its result";
    advanceBy(1);
    look("friends_sync_result");
    EXPECT_NE(result->resultView()->label()->text().find("1"), std::string::npos) << result->resultView()->label()->text();

    // Read back from the stored book, whose order the checks rely on: 李娜 at 0, the stranger at 1.
    // The sizes are asserted before indexing; she gains a picture and one link, the stranger no
    // link.
    const auto stored = device::AddressBook::storedPeople();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_FALSE(stored[0].image.empty()) << "李娜's head picture";
    ASSERT_EQ(stored[0].urls.size(), 1u);
    EXPECT_EQ(stored[0].urls[0].label, "凯沃主页");
    EXPECT_TRUE(stored[1].urls.empty());
    tapThrough(*result->resultView()->bottomView()->nextBtn());
    // The book's settings are static and would otherwise carry over into the next test of this
    // process.
    device::AddressBook::reset();
}

TEST_F(FriendsLaunchTest, TheHubsAddressBookRowMatchesOnceThePersonAllowsAccess) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    // The world's phone book: 李娜 (a friend already), 陈静 (a member who is not) and people without accounts.
    const auto book = dir / "address-book.json";
    ASSERT_TRUE(base::AtomicFile::write(book, server::World::builtInFiles().at("address_book.json")));
    device::AddressBook::setFile(book);
    // Never asked yet: the system's question comes up and the person answers it with 好.
    device::AddressBook::setAuthorizationStatus(device::AddressBookAuthorization::NotDetermined);
    device::AddressBook::setRequestAnswer(true);

    const auto row = menuRow("找人");
    ASSERT_TRUE(row) << "the menu has its 找人 row";
    tapThrough(*row);
    std::shared_ptr<KNFindPeopleViewController> hub;
    ASSERT_TRUE(within(10, [&] {
        return (hub = std::dynamic_pointer_cast<KNFindPeopleViewController>(shownContent())) != nullptr;
    }));
    advanceBy(1);
    // The selection is called directly with the hub's own row and section constants, so the row
    // need not be on screen.
    hub->didSelectRowAtIndexPath(*hub->tableView(), ui::IndexPath::forRow(KNFindPeopleViewController::kAddressBookRow,
                                                                          KNFindPeopleViewController::kFindersSection));
    std::shared_ptr<KNRmdFriendsForFindController> result;
    // The system's question can come up at any moment after the selection, so alerts are answered
    // on every poll. EXPECT rather than ASSERT lets the test go on to the reset below even when no
    // result appears, which is why the result is checked for null next.
    EXPECT_TRUE(within(30, [&] {
        answerAlerts();
        return (result = std::dynamic_pointer_cast<KNRmdFriendsForFindController>(shownContent())) != nullptr;
    })) << "the match opens and runs through to its people:\n"
        << textsOf(shownContent() ? shownContent()->view() : nullptr);
    if (result) {
        advanceBy(1);
        look("find_people_match_result");
        // 陈静 is the telling name: she has an account but is not yet a friend, so the match has
        // someone to suggest.
        EXPECT_NE(textsOf(result->view()).find("陈静"), std::string::npos) << textsOf(result->view());
    }
    device::AddressBook::reset();
}

} // namespace
