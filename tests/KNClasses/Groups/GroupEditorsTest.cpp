// The owner's name and introduction editors against the stand-in: the limits in trimmed characters, an
// unchanged text closing without a request, one request at a time, and the page told only after the server
// accepted.

#include "tests/KNClasses/Floors/GroupsShared/GroupsFixture.h"

#include "KNClasses/Groups/KNGroupMainProfileViewController.h"
#include "KNClasses/Groups/KNGroupNameController.h"
#include "KNClasses/Groups/KNGroupSettingsViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "server/Fault.h"

#include "platform/ui/HUD.h"

namespace groupstest {
namespace {

class GroupEditorsTest : public GroupsServerTest {
protected:
    GroupEditorsTest() { KNGroupMainProfileViewController::registerClass(); }
    // A derived destructor's body runs before the base fixture is torn down, so the test's hold on
    // the stack ends while the base's window and server still exist.
    ~GroupEditorsTest() override {
        navigation.reset();
    }
    // The ASSERT here leaves this helper and not the calling test, because gtest's fatal checks
    // just return from the current function.
    void openPage(int64_t group) {
        page = KNBaseViewController::make<KNGroupMainProfileViewController>();
        page->initWithParams(base::Value(base::Dictionary{{"groupid", group}}));
        navigation = KNNavigationController::create(page);
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
        // The action button exists once the group has loaded, so it marks the page as ready.
        ASSERT_TRUE(settle([&] { return page->userActionButton() != nullptr; }));
        // The condition cannot come true, so this lets the remaining work run out; the result is
        // ignored on purpose.
        settle([] { return false; });
    }
    // Returns "-" when no HUD is up, which keeps a missing message apart from one with empty text.
    // The HUD is looked up on the very view passed in: the name editor shows it on the field's
    // superview, the introduction editor on the text view itself.
    std::string message(const ui::ViewPtr& view) {
        const auto hud = ui::HUD::HUDForView(*view);
        return hud ? hud->labelText() : std::string("-");
    }
    std::shared_ptr<KNGroupMainProfileViewController> page;
    std::shared_ptr<KNNavigationController> navigation;
};

TEST_F(GroupEditorsTest, TheNameKeepsFourToTenCharactersAndThePageHearsOfASavedName) {
    openPage(7006);
    page->updateGroupName();
    runUntilIdle();
    auto editor = std::dynamic_pointer_cast<KNGroupNameController>(navigation->topViewController());
    ASSERT_TRUE(editor);
    window->layoutIfNeeded();
    const auto& field = editor->groupNameTextField();
    EXPECT_EQ(field->text(), "凯沃同学会");

    // The checks compare with this count, so requests made while the page was opening do not
    // matter.
    const size_t before = calls("lbsgroup/updateGroupProfile").size();
    struct Case {
        std::string typed;
        std::string_view refusal;
    };
    // "  abc  " has seven characters but three after trimming, one below the minimum. The second
    // text has eleven, one above the maximum.
    for (const Case& c : {Case{"  abc  ", KNGroupNameController::kTooShortText},
                          Case{"一二三四五六七八九十一", KNGroupNameController::kTooLongText}}) {
        field->setText(c.typed);
        editor->changeGroupName();
        EXPECT_EQ(message(editor->groupNameTextField()->superview()), c.refusal) << c.typed;
        // Moves the clock on so that one case's message is not still up when the next is read.
        advanceBy(2);
    }
    EXPECT_EQ(calls("lbsgroup/updateGroupProfile").size(), before);

    // Ten characters are sent, once however often the button is pressed.
    field->setText(" 一二三四五六七八九十\n");
    editor->changeGroupName();
    // The second press comes before the first reply has been handled, so it must be dropped for
    // the count below to be one.
    editor->changeGroupName();
    ASSERT_TRUE(settle([&] { return navigation->topViewController() == page; }));
    EXPECT_EQ(calls("lbsgroup/updateGroupProfile").size(), before + 1);
    const auto sent = sentFields("lbsgroup/updateGroupProfile");
    // The space and the line break are gone. Ten of these characters take thirty bytes in UTF-8,
    // so the limit has to count characters and not bytes.
    EXPECT_EQ(sent.at("group_name"), "一二三四五六七八九十");
    // The request carries the introduction as well, unchanged, although the name alone was edited.
    EXPECT_EQ(sent.at("group_description"), "同学们的大家庭");
    EXPECT_EQ(page->groupItem()->groupName, "一二三四五六七八九十");
    EXPECT_EQ(page->headSectionView()->aGroupNameLabel()->text(), "一二三四五六七八九十");
}

TEST_F(GroupEditorsTest, TheIntroductionKeepsTenToAHundredAndAnUnchangedOneClosesWithoutARequest) {
    openPage(7006);
    page->updateGroupDescription();
    runUntilIdle();
    auto editor = std::dynamic_pointer_cast<KNGroupDescriptionController>(navigation->topViewController());
    ASSERT_TRUE(editor);
    const auto& text = editor->groupDescriptionTextView();
    // The stored introduction has seven characters, fewer than the ten a new one needs; the
    // unchanged case further down relies on this.
    EXPECT_EQ(editor->groupCharacterCountLabel()->text(), "7/100");
    const size_t before = calls("lbsgroup/updateGroupProfile").size();

    text->setText(std::string(101, 'a'));
    // The test reports the change itself after setting the text, so that the counter and the hint
    // are worked out again.
    editor->textViewDidChange(*text);
    EXPECT_EQ(editor->groupCharacterCountLabel()->text(), "101/100") << "the counter may pass the limit";
    editor->changeGroupDescription();
    EXPECT_EQ(message(text), KNGroupDescriptionController::kTooLongText);
    advanceBy(2);
    text->setText("  \n ");
    editor->textViewDidChange(*text);
    // Text made of blanks alone counts as empty, so the hint stays visible.
    EXPECT_FALSE(editor->groupMindLabel()->isHidden());
    editor->changeGroupDescription();
    EXPECT_EQ(message(text), KNGroupDescriptionController::kTooShortText);
    advanceBy(2);
    EXPECT_EQ(calls("lbsgroup/updateGroupProfile").size(), before);

    // Unchanged, with spaces around it: closes without a request.
    text->setText(" 同学们的大家庭 ");
    // Trimmed, this is the stored seven-character text. It would fail the minimum of ten, so the
    // comparison with the old text has to come before the length check.
    editor->changeGroupDescription();
    runUntilIdle();
    EXPECT_EQ(navigation->topViewController(), page);
    EXPECT_EQ(calls("lbsgroup/updateGroupProfile").size(), before);

    // A refusal keeps the editor open with its text: 张伟 administers the group but does not own it.
    signInAs(200000003);
    page->updateGroupDescription();
    runUntilIdle();
    editor = std::dynamic_pointer_cast<KNGroupDescriptionController>(navigation->topViewController());
    ASSERT_TRUE(editor);
    // 101 characters raw and 100 trimmed: just inside the limit, so the text passes the editor's
    // check and the refusal comes from the server.
    editor->groupDescriptionTextView()->setText(std::string(100, 'b') + "\n");
    editor->changeGroupDescription();
    // The flag falls when the reply has been handled, whether it succeeded or not.
    ASSERT_TRUE(settle([&] { return !editor->isSendRequest(); }));
    EXPECT_EQ(navigation->topViewController(), editor);
    EXPECT_EQ(message(editor->groupDescriptionTextView()), "只有群主可以修改群资料");
    EXPECT_EQ(page->groupItem()->groupDescription, "同学们的大家庭");
}

} // namespace
} // namespace groupstest

namespace groupstest {
namespace {

TEST_F(GroupEditorsTest, TheSettingsSwitchTurnsNoticesOffAndARefusalPutsItBack) {
    openPage(7006);
    page->enterSettingsDetail();
    runUntilIdle();
    const auto settings = std::dynamic_pointer_cast<KNGroupSettingsViewController>(navigation->topViewController());
    ASSERT_TRUE(settings);
    window->layoutIfNeeded();
    const auto& toggle = settings->messageSwitch()->messageStatusSwitch();
    EXPECT_TRUE(toggle->isOn()) << "pushes are on at first";
    toggle->setOn(false);
    // The control event is sent by hand after the switch is set, as a user's tap would do.
    toggle->sendActionsForControlEvents(ui::ControlEventValueChanged);
    // Type 2 on the item goes with flag "0" in the request: both mean that notices are off.
    ASSERT_TRUE(settle([&] { return settings->groupItem()->messageNotifyType == 2; }));
    EXPECT_EQ(sentFields("push/set").at("flag"), "0");
    EXPECT_TRUE(chat->has("push:7006=0"));

    // The fault is queued before the switch moves, since it applies to the next push/set request.
    server.faults().failNext("push/set", server::Fault::error(20000, "设置失败了"));
    toggle->setOn(true);
    toggle->sendActionsForControlEvents(ui::ControlEventValueChanged);
    // The switch was set on just above, so finding it off means that the refusal put it back.
    ASSERT_TRUE(settle([&] { return !toggle->isOn(); }));
    EXPECT_EQ(settings->groupItem()->messageNotifyType, 2);
}

} // namespace
} // namespace groupstest
