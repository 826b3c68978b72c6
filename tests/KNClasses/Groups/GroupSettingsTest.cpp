// A group's settings screen against the stand-in, by role: the rows and the button each role gets, the public
// switch judged by the server's code, leaving, dissolving, reporting, and the rows after a hand-over.

#include "tests/KNClasses/Floors/GroupsShared/GroupsFixture.h"

#include "KNClasses/Floors/Components/Alert/KVActionSheet.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/GroupsShared/KNGroupManager.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Groups/KNGroupSettingsViewController.h"

#include "platform/base/NotificationCenter.h"

namespace groupstest {
namespace {

// The tests open the settings screen on a record made by hand, press its buttons and compare what
// the server was sent with what became of the record and the screen. The record is shared between
// test and screen, so a change made by either side is seen by the other. Its role can be set apart
// from the one the server knows, which is how the refusals are brought about. Each action follows
// the same path: press, confirm where asked, wait for the reply, then check the record, the
// message, the notification or the screen on top.
class GroupSettingsTest : public GroupsServerTest {
protected:
    ~GroupSettingsTest() override { navigation.reset(); }

    // The role and the member count decide the rows and the button. Identities 1 to 3 count as
    // joined, while 0, 4 and anything above do not. The group is public unless the caller passes
    // 0.
    static KNGroupItemPtr item(uint32_t id, int32_t identity, int32_t members, int32_t visible = 1) {
        auto group = std::make_shared<KNGroupItem>();
        group->groupId = id;
        group->groupName = "群" + std::to_string(id);
        group->identity = identity;
        group->groupMemberCount = members;
        group->groupVisibleState = visible;
        group->messageNotifyType = 1;
        group->hasAlreadyJoined = identity >= 1 && identity <= 3;
        return group;
    }
    std::shared_ptr<KNGroupSettingsViewController> open(const KNGroupItemPtr& group) {
        // A plain screen lies underneath, so the settings have something to pop to and a test can
        // tell leaving by finding root on top.
        root = KNBaseViewController::make<KNNavigationViewController>();
        navigation = KNNavigationController::create(root);
        window->setRootViewController(navigation);
        screen = KNBaseViewController::make<KNGroupSettingsViewController>();
        screen->initWithGroupItem(group);
        navigation->pushViewController(screen, false);
        window->layoutIfNeeded();
        return screen;
    }
    bool messageShown(std::string_view text) const {
        for (const auto& hud : ui::HUD::allHUDsForView(*screen->view())) {
            if (hud->labelText() == text) {
                return true;
            }
        }
        return false;
    }
    // Presses "确定" on the confirmation.
    void confirm(std::string_view question) {
        // A failed ASSERT in here ends just this helper, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_TRUE(screen->alert());
        const auto& buttons = screen->alert()->blocks();
        ASSERT_EQ(buttons.size(), 2u) << question;
        EXPECT_EQ(buttons[0].title, "取消");
        EXPECT_EQ(buttons[1].title, "确定");
        // The press counts from 1 while blocks() counts from 0, so 2 is buttons[1].
        screen->alert()->buttonClicked(2);
    }
    // Counts the posts of a notification whose object is the group.
    struct Posts {
        // The observer captures this, so a Posts has to stay where it was made. It must also exist
        // before the action, since earlier posts are not seen.
        explicit Posts(std::string_view name)
            : observer(base::NotificationCenter::defaultCenter().addObserver(
                  name, [this](const base::Notification& n) { objects.push_back(n.objectAs<KNGroupItem>()); })) {}
        std::vector<std::shared_ptr<KNGroupItem>> objects;
        // Declared after objects, so the list exists before the first post can be added and
        // outlives the token at the end.
        base::ObserverToken observer;
    };

    std::shared_ptr<KNNavigationViewController> root;
    std::shared_ptr<KNNavigationController> navigation;
    std::shared_ptr<KNGroupSettingsViewController> screen;
};

TEST_F(GroupSettingsTest, EachRoleGetsItsRowsAndButton) {
    struct Case {
        int32_t identity;
        int32_t members;
        bool ownerRows;
        std::string_view button;
        const char* picture;
    };
    // The member count matters for an owner alone: with 60 he can hand the group over, with 1 or 0
    // there is nobody to take it and he can dissolve it. Other identities get the quit button,
    // even 9 with a single member.
    const Case cases[] = {
        {KNGroupItem::kOwner, 60, true, KNGroupSettingsViewController::kTransferTitle, "group_settings_owner"},
        {KNGroupItem::kOwner, 1, true, KNGroupSettingsViewController::kDismissTitle, nullptr},
        {KNGroupItem::kOwner, 0, true, KNGroupSettingsViewController::kDismissTitle, nullptr},
        {KNGroupItem::kAdministrator, 60, false, KNGroupSettingsViewController::kQuitTitle, "group_settings_member"},
        {KNGroupItem::kMember, 60, false, KNGroupSettingsViewController::kQuitTitle, nullptr},
        {4, 60, false, KNGroupSettingsViewController::kQuitTitle, nullptr},
        {0, 60, false, KNGroupSettingsViewController::kQuitTitle, nullptr}, // no identity: never the owner's rows
        {9, 1, false, KNGroupSettingsViewController::kQuitTitle, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "identity " << c.identity << ", " << c.members << " members");
        open(item(7006, c.identity, c.members, 0));
        EXPECT_EQ(screen->title(), "群组设置");
        ASSERT_TRUE(screen->messageSwitch() && screen->reportView() && screen->userActionButton());
        EXPECT_EQ(screen->openView() != nullptr, c.ownerRows);
        EXPECT_EQ(screen->openDescription() != nullptr, c.ownerRows);
        if (c.ownerRows) {
            EXPECT_FALSE(screen->openView()->messageStatusSwitch()->isOn()) << "a private group starts off";
        }
        EXPECT_EQ(screen->userActionButton()->titleForState(ui::ControlStateNormal), c.button);
        // The report row sits directly under the last row above it: the public switch's
        // description for an owner, otherwise the message switch with 15 points between.
        const double above =
            c.ownerRows ? screen->openDescription()->frame().maxY() : screen->messageSwitch()->frame().maxY() + 15;
        EXPECT_EQ(screen->reportView()->frame().y(), above);
        if (c.picture) {
            writePicture(*window, c.picture);
        }
    }
}

TEST_F(GroupSettingsTest, ThePublicSwitchChangesTheGroupOnlyOnTheServersSuccessCode) {
    // 王小明 owns 凯沃同学会: made private.
    const auto owned = item(7006, KNGroupItem::kOwner, 60);
    open(owned);
    // The switch is moved first and the request made second, so that in the refused case below
    // there is a moved switch to put back.
    screen->openView()->messageStatusSwitch()->setOn(false);
    screen->setGroupVisualStatus(false);
    ASSERT_TRUE(settle([&] { return owned->groupVisibleState == 0; }));
    EXPECT_EQ(sentFields("lbsgroup/setGroupVisualState").at("visual_state"), "0");
    EXPECT_FALSE(messageShown(KNGroupSettingsViewController::kVisibleFailedText));

    // He only administers 清华跑步群: the server answers without its success code, and the switch goes back.
    const auto administered = item(7003, KNGroupItem::kOwner, 12);
    open(administered);
    screen->openView()->messageStatusSwitch()->setOn(false);
    screen->setGroupVisualStatus(false);
    // The message marks the end of the refused request, so the record and the switch can be
    // checked after it.
    ASSERT_TRUE(settle([&] { return messageShown(KNGroupSettingsViewController::kVisibleFailedText); }));
    EXPECT_EQ(administered->groupVisibleState, 1);
    EXPECT_TRUE(screen->openView()->messageStatusSwitch()->isOn());
}

TEST_F(GroupSettingsTest, LeavingChangesTheSharedRecordPostsAndPops) {
    const auto group = item(7003, KNGroupItem::kAdministrator, 12);
    open(group);
    // Made before the press so that the post cannot be missed; it lives on through the refused
    // leave to show that no second one comes.
    Posts quits(KNGroupSettingsViewController::kQuitGroupNotification);
    screen->userActionButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_NO_FATAL_FAILURE(confirm(KNGroupSettingsViewController::kQuitQuestion));
    // Nothing has changed until the server agrees, so the test waits for the pop before it looks
    // at the record.
    ASSERT_TRUE(settle([&] { return navigation->topViewController() == root; }));
    EXPECT_EQ(sentFields("lbsgroup/leaveGroup").at("group_id"), "7003");
    // Read from the test's own pointer: the screen changed the shared record and not a copy, so
    // other holders see the leave too.
    EXPECT_EQ(group->identity, 4);
    EXPECT_FALSE(group->hasAlreadyJoined);
    ASSERT_EQ(quits.objects.size(), 1u);
    EXPECT_EQ(quits.objects[0], group);

    // A refused leave keeps the screen and the record.
    const auto outsider = item(7004, KNGroupItem::kMember, 88);
    open(outsider);
    screen->userActionButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_NO_FATAL_FAILURE(confirm(KNGroupSettingsViewController::kQuitQuestion));
    // The first leave was call 1, so the refused one is call 2.
    ASSERT_TRUE(settle([&] { return calls("lbsgroup/leaveGroup").size() == 2; }));
    // The condition is never true and the result is ignored: this just gives the refusal time to
    // be handled, since it leaves no sign that could be waited for.
    settle([] { return false; });
    EXPECT_EQ(navigation->topViewController(), screen);
    EXPECT_EQ(outsider->identity, KNGroupItem::kMember);
    EXPECT_EQ(quits.objects.size(), 1u);
}

TEST_F(GroupSettingsTest, DissolvingNeedsTheServersSuccessCode) {
    Posts dismissed(KNGroupManager::kDismissGroupNotification);
    // Not his group to dissolve: the server refuses with its own code.
    open(item(7003, KNGroupItem::kOwner, 1));
    screen->userActionButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_NO_FATAL_FAILURE(confirm(KNGroupSettingsViewController::kDismissQuestion));
    // The failure text shows that the reply was handled, which gives the empty list of posts below
    // its meaning.
    ASSERT_TRUE(settle([&] { return messageShown(KNGroupSettingsViewController::kDismissFailedText); }));
    EXPECT_TRUE(dismissed.objects.empty());

    const auto own = item(7002, KNGroupItem::kOwner, 1);
    open(own);
    screen->userActionButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_NO_FATAL_FAILURE(confirm(KNGroupSettingsViewController::kDismissQuestion));
    ASSERT_TRUE(settle([&] { return dismissed.objects.size() == 1; }));
    // The post carries the very record the screen was opened with, so listeners can compare
    // pointers.
    EXPECT_EQ(dismissed.objects[0], own);
    EXPECT_EQ(sentFields("lbsgroup/dismissGroup").at("group_id"), "7002");
}

TEST_F(GroupSettingsTest, AReportSendsTheReasonAsTitledAndShowsTheServersWord) {
    open(item(7001, KNGroupItem::kMember, 41));
    screen->showReportActionSheet();
    ASSERT_TRUE(screen->reportSheet());
    std::vector<std::string> titles;
    for (const auto& button : screen->reportSheet()->blocks()) {
        titles.push_back(button.title);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"虚假信息", "色情内容", "敏感信息", "非法活动", "取消"}));
    // The action is copied out before the sheet is dismissed, so it can be run once the sheet is
    // gone.
    const auto reason = screen->reportSheet()->blocks()[1].block;
    screen->reportSheet()->dismissWithAnimated(false);
    reason();
    ASSERT_TRUE(settle([&] { return !calls("lbsgroup/reportGroup").empty(); }));
    const auto sent = sentFields("lbsgroup/reportGroup");
    EXPECT_EQ(sent.at("group_id"), "7001");
    // The type is the place in the sheet counted from 1: index 1 is sent as "2", and its title
    // goes along as the reason.
    EXPECT_EQ(sent.at("type"), "2");
    EXPECT_EQ(sent.at("reason"), "色情内容");
    EXPECT_EQ(sent.at("member_id"), "0");
    EXPECT_EQ(sent.at("message_id"), "0");
    // Any message will do here, as its wording comes from the server.
    ASSERT_TRUE(settle([&] { return !ui::HUD::allHUDsForView(*screen->view()).empty(); }));
}

TEST_F(GroupSettingsTest, AfterAHandOverTheFormerOwnerComesBackToAMembersRows) {
    const auto group = item(7006, KNGroupItem::kOwner, 60);
    open(group);
    // With 60 members the button hands the group over and opens the member list without asking
    // first, so there is no confirm() here.
    screen->userActionButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // Used just to let the push finish; the condition is never met.
    settle([] { return false; });
    ASSERT_TRUE(std::dynamic_pointer_cast<KNGroupMembersListViewController>(navigation->topViewController()));
    // The member list hands the group over and changes the shared record before coming back.
    group->identity = KNGroupItem::kMember;
    // Nothing tells the screen about the new role, so it has to read the record again on coming
    // back and rebuild its rows and button.
    navigation->popViewControllerAnimated(false);
    window->layoutIfNeeded();
    EXPECT_EQ(screen->eGroupProfileType(), KNGroupSettingsViewController::kMember);
    EXPECT_FALSE(screen->openView());
    EXPECT_EQ(screen->userActionButton()->titleForState(ui::ControlStateNormal),
              KNGroupSettingsViewController::kQuitTitle);
}

} // namespace
} // namespace groupstest
