// A group's member list against the stand-in in its three modes: roles and genders with removal, inviting
// friends (the limit, the search, the sections and the send) and handing the group over; and the page's
// entries to it.

#include "tests/KNClasses/Floors/GroupsShared/GroupsFixture.h"

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "KNClasses/Groups/KNGroupMainProfileViewController.h"
#include "KNClasses/Groups/KNGroupMembersListViewController.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"

#include "platform/base/NotificationCenter.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/HUD.h"

namespace groupstest {
namespace {

// Stands for the member's home page, which the homes register.
class HomeScreen : public KNNavigationViewController, public KNNavigationViewControllerDelegate {
public:
    void initWithParams(const base::Value& params) override { opened = params; }
    // The factory creates the screen, so the test holds no pointer to it; the parameters are left
    // in a static where the test can read them.
    inline static base::Value opened;
};

// Records what the list reports, so that the tests can check the page's side without building the
// page.
class Delegate : public KNGroupMembersListViewControllerDelegate {
public:
    void updateProfilefromMemberList(const std::vector<KNGroupMemberItemPtr>& list) override { members = list; }
    void changeGroupAdministrator(const std::string& name) override { newOwner = name; }
    // The callback is optional for a delegate, and this answer says that it is there; the
    // invitation test counts on it being called.
    bool implementsRecommedDidSuccess() const override { return true; }
    void recommedDidSuccess() override { ++recommended; }
    std::vector<KNGroupMemberItemPtr> members;
    std::string newOwner;
    int recommended = 0;
};

std::vector<std::string> memberNames(const std::vector<KNGroupMemberItemPtr>& members) {
    std::vector<std::string> names;
    for (const auto& member : members) {
        names.push_back(member->userName);
    }
    return names;
}

// Opens the list in one of its modes on a stack of its own and reads rows by name, so the tests
// depend little on positions. A test may call open() several times; the list and the stack are
// then replaced, while the delegate stays the same.
class GroupMemberListTest : public GroupsServerTest {
protected:
    GroupMemberListTest() {
        KNControllerFactory::registerClass(KNControllerClass::of<HomeScreen>("KNNUserHomeViewController"));
        // A tapped row reaches the home page through this address, so both registrations must be
        // in place before a row is selected.
        KNControllerFactory::registerControllerWithURL("userhome", "KNNUserHomeViewController");
        // The static outlives a test, so it is emptied here; a wait for it to be filled would
        // otherwise end at once on an older value.
        HomeScreen::opened = base::Value();
    }
    ~GroupMemberListTest() override { navigation.reset(); }
    // Loads the group through the manager and waits for the reply, so the list gets a real item.
    // The check is an EXPECT because gtest's ASSERT cannot be used in a function that returns a
    // value.
    KNGroupItemPtr group(int64_t id) {
        KNGroupItemPtr loaded;
        KNGroupManager::sharedInstance()->getGroupProfile(
            base::Value(base::Dictionary{{"groupid", id}}), [&](const KNGroupItemPtr& g) { loaded = g; }, nullptr);
        EXPECT_TRUE(settle([&] { return loaded != nullptr; }));
        return loaded;
    }
    std::shared_ptr<KNGroupMembersListViewController> open(int32_t type, const KNGroupItemPtr& item) {
        list = KNBaseViewController::make<KNGroupMembersListViewController>();
        // The mode, the group and the delegate are set before the push.
        list->init(type, item);
        list->setProfileDelegate(delegate);
        root = KNBaseViewController::make<KNNavigationViewController>();
        navigation = KNNavigationController::create(root);
        window->setRootViewController(navigation);
        // An empty root sits below the list, so the stack holds two screens before any row is
        // opened.
        navigation->pushViewController(list, false);
        window->layoutIfNeeded();
        EXPECT_TRUE(settle([&] { return !list->isLoading(); }));
        // Laid out again because the rows arrived after the first layout.
        window->layoutIfNeeded();
        return list;
    }
    // The result is optional, so comparing it with false also fails when the list gives no answer
    // at all.
    std::optional<bool> canRemove(size_t row) {
        return list->canEditRowAtIndexPath(*list->groupMemberListView(),
                                           ui::IndexPath::forRow(static_cast<int>(row), 0));
    }
    // Returns the number of shown rows when the name is missing, so callers check that the result
    // is below the size before they use it as an index.
    size_t rowOf(const std::string& name) {
        const auto names = memberNames(list->shownMembers());
        return static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
    }
    // Looks through all the HUDs on the table, so another one that is still up cannot mask the
    // message being looked for.
    bool messageShown(std::string_view text) {
        for (const auto& hud : ui::HUD::allHUDsForView(*list->groupMemberListView())) {
            if (hud->labelText() == text) {
                return true;
            }
        }
        return false;
    }

    // Shared by all the lists a test opens, so what it recorded stays readable after a list is
    // replaced.
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
    std::shared_ptr<KNGroupMembersListViewController> list;
    std::shared_ptr<KNNavigationViewController> root;
    std::shared_ptr<KNNavigationController> navigation;
};

TEST_F(GroupMemberListTest, TheOwnerSeesRolesInOrderSwitchesGendersAndRemovesKeepingTheTab) {
    open(KNGroupMembersListViewController::kMemberMode, group(7006));
    const auto& shown = list->shownMembers();
    ASSERT_EQ(shown.size(), 60u);
    EXPECT_EQ(memberNames(std::vector<KNGroupMemberItemPtr>(shown.begin(), shown.begin() + 3)),
              (std::vector<std::string>{"王小明", "李娜", "张伟"}))
        << "owner, then the administrators";
    EXPECT_EQ(list->navBar()->title(), KNGroupMembersListViewController::kAllTitle);
    EXPECT_FALSE(list->navBar()->rightButton()->isHidden()) << "编辑 for the owner";
    writePicture(*window, "group_member_list");

    // The owner removes administrators and members, never the owner's row; editing only after 编辑.
    EXPECT_EQ(canRemove(0), false);
    EXPECT_EQ(canRemove(1), true);
    EXPECT_EQ(canRemove(5), true);
    auto& table = *list->groupMemberListView();
    // Being allowed to remove row 5 is not enough: outside editing the table still offers no
    // delete control.
    EXPECT_EQ(list->editingStyleForRowAtIndexPath(table, ui::IndexPath::forRow(5, 0)),
              ui::TableViewCellEditingStyle::None);
    list->editGroupMembers();
    EXPECT_TRUE(table.isEditing());
    EXPECT_EQ(list->navBar()->rightButton()->titleForState(ui::ControlStateNormal).value_or(""),
              KNGroupMembersListViewController::kDoneTitle);

    // Tab 1 is the women (gender 2), tab 2 the men; a choice leaves editing.
    list->navigationExtendViewControllerDidSelectIndex(*list->extendViewController(), 2);
    // Three numberings meet here: menu index 2 gives tab 1, which holds gender 2. Below, menu
    // index 1 gives tab 2, which holds gender 1.
    EXPECT_EQ(list->currentGenderList(), 1);
    EXPECT_EQ(list->navBar()->title(), KNGroupMembersListViewController::kFemaleTitle);
    // The tab was changed while the table was in editing, so this shows that the change ended it.
    EXPECT_FALSE(table.isEditing());
    ASSERT_FALSE(list->shownMembers().empty());
    EXPECT_EQ(list->shownMembers().front()->userName, "李娜") << "an administrator first";
    for (const auto& member : list->shownMembers()) {
        EXPECT_EQ(member->userGender, 2) << member->userName;
    }
    list->navigationExtendViewControllerDidSelectIndex(*list->extendViewController(), 1);
    EXPECT_EQ(list->currentGenderList(), 2);
    const size_t men = list->shownMembers().size();
    // The row is counted within the men's tab and not in the full list of 60, so the removal has
    // to look the member up in the list being shown.
    const size_t row = rowOf("白雪");
    ASSERT_LT(row, men);
    ASSERT_EQ(list->shownMembers()[row]->userGender, 1);

    // Editing is switched on again because choosing a tab ended it.
    list->editGroupMembers();
    list->commitEditingStyle(table, ui::TableViewCellEditingStyle::Delete,
                             ui::IndexPath::forRow(static_cast<int>(row), 0));
    // The row goes after the server's reply, hence the wait for the shown list to shrink by one.
    ASSERT_TRUE(settle([&] { return list->shownMembers().size() == men - 1; }));
    EXPECT_EQ(list->navBar()->title(), KNGroupMembersListViewController::kMaleTitle);
    for (const auto& member : list->shownMembers()) {
        EXPECT_EQ(member->userGender, 1) << "the tab keeps its own list: " << member->userName;
    }
    // The comma stands before the id, even when there is one id.
    EXPECT_EQ(sentFields("lbsgroup/deleteMembers").at("user_ids_to_delete"), ",210000002");
    // The full list shrinks together with the tab's: 60 less the one removed is 59, women
    // included.
    EXPECT_EQ(list->groupAllMembersArray().size(), 59u);

    // Leaving hands the members to the page.
    list->navBarBackBtnAction();
    EXPECT_EQ(delegate->members.size(), 59u);
}

TEST_F(GroupMemberListTest, AnAdministratorRemovesOnlyMembersAndAFailedRemovalKeepsTheRow) {
    // The signed-in user administers this group but does not own it, so both rows are out of
    // reach: the owner's and the user's own.
    open(KNGroupMembersListViewController::kMemberMode, group(7003));
    ASSERT_EQ(memberNames(list->shownMembers()), (std::vector<std::string>{"张伟", "王小明"}));
    EXPECT_EQ(canRemove(0), false) << "the owner";
    EXPECT_EQ(canRemove(1), false) << "an administrator";

    // A member sees no 编辑 and removes nothing.
    signInAs(200000002);
    // Roles belong to a group: this account administers 7006 but is a plain member of 7001.
    open(KNGroupMembersListViewController::kMemberMode, group(7001));
    EXPECT_TRUE(list->navBar()->rightButton()->isHidden());
    EXPECT_EQ(canRemove(0), false);
    EXPECT_EQ(canRemove(1), false);

    // The stand-in refuses a member removing the owner: the row stays, with the message.
    auto& table = *list->groupMemberListView();
    // The commit is called directly, past the check that just refused this row, so that the
    // request goes out and the server's refusal can be seen.
    list->commitEditingStyle(table, ui::TableViewCellEditingStyle::Delete, ui::IndexPath::forRow(0, 0));
    ASSERT_TRUE(settle([&] { return messageShown(KNGroupMembersListViewController::kRemoveFailedText); }));
    EXPECT_EQ(list->shownMembers().size(), 2u);

    // A row opens the member's home on the list's own stack.
    list->didSelectRowAtIndexPath(table, ui::IndexPath::forRow(0, 0));
    runUntilIdle();
    // The home page gets the member's id under "fid"; row 0 is the owner.
    EXPECT_EQ(HomeScreen::opened["fid"].asInt64(), 200000001);
    // The empty root, the list and the home page.
    EXPECT_EQ(navigation->viewControllers().size(), 3u);
}

TEST_F(GroupMemberListTest, InvitingChoosesUpToTenFindsByPinyinAndSends) {
    // Invite mode takes its candidates from the friends saved on the device, so these must be
    // saved before the list opens.
    base::Array friends;
    const std::vector<std::string> names{"张三", "张珊", "赵六", "钱七", "孙八", "周九", "吴十",
                                         "郑一", "冯二", "陈三", "卫四", "9号",  "李娜"};
    for (size_t i = 0; i < names.size(); ++i) {
        // Ids run from 230000001 for the first name to 230000012 for the twelfth. The last name
        // gets 200000002 instead, the id of someone already in the group, so 13 friends leave 12
        // to invite.
        friends.push_back(base::Value(base::Dictionary{
            {"user_id", static_cast<int64_t>(names[i] == "李娜" ? 200000002 : 230000001 + static_cast<int64_t>(i))},
            {"user_name", names[i]}}));
    }
    KCDataPersistenceAssistant::saveFriendList(base::Value(std::move(friends)));
    open(KNGroupMembersListViewController::kInviteMode, group(7006));
    EXPECT_EQ(list->navBar()->title(), KNGroupMembersListViewController::kInviteTitle);
    const auto& sections = list->shownSections();
    ASSERT_FALSE(sections.empty());
    // Counted across the sections, because the invite list is grouped by letter and not flat.
    size_t listed = 0;
    for (const auto& section : sections) {
        listed += section.size();
    }
    EXPECT_EQ(listed, 12u) << "李娜 is a member already";
    auto& table = *list->groupMemberListView();
    const auto index = list->sectionIndexTitlesForTableView(table);
    EXPECT_EQ(index.back(), "#") << "a name starting with a digit";
    EXPECT_EQ(sections.back().front()->userName, "9号");
    // The index holds letters that have a name: C comes first, from "chen", as no name here begins
    // with A or B in pinyin.
    EXPECT_EQ(index.front(), "C");
    writePicture(*window, "group_invite_list");

    // "z" then "zh" narrows; back to "z" rebuilds from every friend.
    auto& search = *list->searchBar();
    // Flattens the sections in display order and reads the list afresh on each call, so one lambda
    // serves all the searches below.
    const auto shownNames = [&] {
        std::vector<std::string> all;
        for (const auto& section : list->shownSections()) {
            for (const auto& name : memberNames(section)) {
                all.push_back(name);
            }
        }
        return all;
    };
    list->search().textDidChange(search, "z");
    const auto z = shownNames();
    // The order follows the whole pinyin and not just the first letter: zhang, zhang, zhao, zheng,
    // zhou.
    EXPECT_EQ(z, (std::vector<std::string>{"张三", "张珊", "赵六", "郑一", "周九"})) << testing::PrintToString(z);
    list->search().textDidChange(search, "zha");
    // "zha" keeps the two zhang and the zhao, and drops zheng and zhou.
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"张三", "张珊", "赵六"})) << testing::PrintToString(shownNames());
    list->search().textDidChange(search, "ZHA");
    EXPECT_EQ(shownNames().size(), 3u) << "pinyin ignores case";
    list->search().textDidChange(search, "z");
    // Going back to the shorter text must give all five again; searching within the last result
    // would find just three.
    EXPECT_EQ(shownNames(), z);
    list->search().textDidChange(search, "没有");
    EXPECT_TRUE(list->shownSections().empty());
    // A search without a match shows the overlay with its own text in place of an empty table.
    EXPECT_EQ(list->overlayView()->status(), 3);
    EXPECT_EQ(list->overlayView()->emptyText(), KNGroupMembersListViewController::kNoResultText);
    list->search().searchBarCancelButtonClicked(search);
    // Cancelling drops the search text and brings back all twelve friends.
    EXPECT_EQ(shownNames().size(), 12u);

    // Ten at most: the eleventh is refused with the message.
    std::vector<KNGroupMemberItemPtr> everyone;
    // The members are copied out first, so the loop below does not depend on the sections staying
    // as they are while choices are made.
    for (const auto& section : list->shownSections()) {
        everyone.insert(everyone.end(), section.begin(), section.end());
    }
    // Eleven of the twelve friends are tried: i from 0 to 9 fills the limit, and i = 10 is the one
    // refused.
    for (size_t i = 0; i < 11; ++i) {
        list->chooseMember(everyone[i], true);
    }
    EXPECT_EQ(list->selectedItems().size(), 10u);
    // The strip and the list keep their own records of the choice, and the two must agree; the
    // refused eleventh is in neither.
    EXPECT_EQ(list->selectedMemberView()->getSelectItem().size(), 10u);
    EXPECT_TRUE(messageShown(KNGroupMembersListViewController::kInviteLimitText));
    EXPECT_FALSE(list->selectedMemberView()->isHidden());
    EXPECT_LT(table.frame().height(), gfx::Screen::size().height - 64) << "the strip takes its room";
    writePicture(*window, "group_invite_chosen");

    // A head in the strip unchooses; the rest go out as one invitation, and the page shows its own message.
    list->choice().selectedFriendViewTouch(*list->selectedMemberView(),
                                           list->selectedMemberView()->getSelectItem().front());
    EXPECT_EQ(list->selectedItems().size(), 9u);
    // The list of friends passed here is empty, yet nine ids go out: the invitation is built from
    // the list's own choice and not from this argument.
    list->choice().selectedFriendViewControllerDidFinishSelectingFriends(*list->selectedMemberView(), {});
    // Waits for the delegate and not just for the request, because the choice is cleared after the
    // server accepts.
    ASSERT_TRUE(settle([&] { return delegate->recommended == 1; }));
    const std::string ids = sentFields("lbsgroup/inviteMembers").at("user_ids");
    // Nine ids with nine commas: a comma goes with every id, where commas used as separators would
    // make eight.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), ','), 9) << "each id and a comma: " << ids;
    EXPECT_TRUE(list->selectedItems().empty());
    EXPECT_TRUE(list->selectedMemberView()->isHidden());
    // With the strip hidden the table gets its full height back, the screen's less 64.
    EXPECT_EQ(table.frame().height(), gfx::Screen::size().height - 64);
}

TEST_F(GroupMemberListTest, HandingOverSkipsAdministratorsAndLeavesTheOwnerAMember) {
    // The pointer is kept, because the test later checks that this very object was changed and
    // posted.
    const auto item = group(7006);
    open(KNGroupMembersListViewController::kTransferMode, item);
    EXPECT_EQ(list->navBar()->title(), KNGroupMembersListViewController::kAllTitle) << "the menu's first title";
    EXPECT_FALSE(list->navBar()->rightButton()->isEnabled());
    auto& table = *list->groupMemberListView();
    ASSERT_TRUE(list->shownMembers()[0]->isAdmin);
    list->didSelectRowAtIndexPath(table, ui::IndexPath::forRow(0, 0));
    EXPECT_TRUE(list->selectedItems().empty()) << "an administrator cannot be chosen";

    // The button is disabled at this point, so the method is called directly to reach its own
    // check for an empty choice.
    list->changeAdministrator();
    EXPECT_TRUE(messageShown(KNGroupMembersListViewController::kTransferFailedText)) << "nothing chosen";

    const size_t first = rowOf("安然");
    const size_t second = rowOf("白雪");
    // A missing name would give the list's size as its row, so this stops the test before such a
    // row is selected.
    ASSERT_LT(second, list->shownMembers().size());
    list->didSelectRowAtIndexPath(table, ui::IndexPath::forRow(static_cast<int>(first), 0));
    list->didSelectRowAtIndexPath(table, ui::IndexPath::forRow(static_cast<int>(second), 0));
    // Handing over takes one person, so a second tap moves the choice, where invite mode would add
    // to it.
    EXPECT_EQ(list->selectedItems(), (std::vector<int64_t>{210000002})) << "the later choice replaces the first";
    EXPECT_TRUE(list->navBar()->rightButton()->isEnabled());

    KNGroupItemPtr posted;
    // Observing starts before the hand-over is confirmed; a notification posted earlier would be
    // missed.
    const auto token = base::NotificationCenter::defaultCenter().addObserver(
        KNGroupMembersListViewController::kTransferNotification,
        [&](const base::Notification& notification) { posted = notification.objectAs<KNGroupItem>(); });
    list->changeAdministrator();
    // Nothing is sent yet: the hand-over first asks in an alert, and button 2 confirms it.
    ASSERT_TRUE(list->transferAlert());
    list->transferAlert()->buttonClicked(2);
    ASSERT_TRUE(settle([&] { return posted != nullptr; }));
    // Compares pointers, so the notification must carry the same item and not an equal copy.
    EXPECT_EQ(posted, item);
    // The former owner's standing is changed on the item itself, so whoever holds this item sees
    // it without loading the group again.
    EXPECT_EQ(item->identity, KNGroupItem::kMember);
    EXPECT_EQ(delegate->newOwner, "白雪");
    EXPECT_EQ(sentFields("lbsgroup/transferGroup").at("transfer_to_user"), "210000002");
}

// 赵敏's id needs more than 32 bits: her row opens her own home, removing her and handing the group to her name her
// whole id, not the member its low half would name.
TEST_F(GroupMemberListTest, AMemberAbove32BitsIsHerselfInHerHomeARemovalAndAHandOver) {
    // 4294967397 is 2^32 + 101, so cut to 32 bits it would become 101.
    constexpr int64_t kZhaoMin = 4294967397;
    const auto item = group(7006);
    open(KNGroupMembersListViewController::kMemberMode, item);
    // This pointer belongs to the current list's table, so it is fetched again after each open().
    auto* table = list->groupMemberListView().get();
    // The row is looked up at each use, because the list is replaced twice in this test and her
    // position need not stay the same.
    const auto her = [&] { return ui::IndexPath::forRow(static_cast<int>(rowOf("赵敏")), 0); };
    ASSERT_LT(rowOf("赵敏"), list->shownMembers().size());
    EXPECT_EQ(list->shownMembers()[rowOf("赵敏")]->userId, kZhaoMin);
    list->didSelectRowAtIndexPath(*table, her());
    ASSERT_TRUE(settle([] { return !HomeScreen::opened.isNull(); }));
    EXPECT_EQ(HomeScreen::opened["fid"].asInt64(), kZhaoMin);

    // The hand-over the stand-in refuses, so that 王小明 stays the owner who removes her next.
    server.failNext("lbsgroup/transferGroup", server::Fault::error(20000, "稍后再试"));
    open(KNGroupMembersListViewController::kTransferMode, item);
    table = list->groupMemberListView().get();
    list->didSelectRowAtIndexPath(*table, her());
    // The choice holds the whole 64-bit id, before anything is written into a request.
    EXPECT_EQ(list->selectedItems(), (std::vector<int64_t>{kZhaoMin}));
    list->changeAdministrator();
    ASSERT_TRUE(list->transferAlert());
    list->transferAlert()->buttonClicked(2);
    // Waits for the request to be recorded, which is enough here: the id sent is what counts, not
    // the refusal.
    ASSERT_TRUE(settle([&] { return calls("lbsgroup/transferGroup").size() == 1; }));
    EXPECT_EQ(sentFields("lbsgroup/transferGroup").at("transfer_to_user"), std::to_string(kZhaoMin));

    open(KNGroupMembersListViewController::kMemberMode, item);
    table = list->groupMemberListView().get();
    list->editGroupMembers();
    // Taken from the newly opened list, so the final check measures this removal alone.
    const size_t before = list->shownMembers().size();
    list->commitEditingStyle(*table, ui::TableViewCellEditingStyle::Delete, her());
    ASSERT_TRUE(settle([&] { return calls("lbsgroup/deleteMembers").size() == 1; }));
    EXPECT_EQ(sentFields("lbsgroup/deleteMembers").at("user_ids_to_delete"), "," + std::to_string(kZhaoMin));
    // Her row leaving shows that the whole id also matched when the reply was applied to the list.
    EXPECT_TRUE(settle([&] { return list->shownMembers().size() == before - 1; }));
}

} // namespace
} // namespace groupstest
