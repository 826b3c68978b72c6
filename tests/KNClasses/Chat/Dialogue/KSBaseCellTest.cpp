// The shared frame of message rows: row heights, the mirrored layout of both directions, the menu by kind,
// the send state of outgoing rows and what reaches the delegate.

#include "KNClasses/Chat/Dialogue/KSBaseCell.h"
#include "KNClasses/Chat/Dialogue/KSChatDialogueMessageGroup.h"

#include "KCCommon/SocketCenter/KSBasicContentElements.h"
#include "KCCommon/SocketCenter/KSChatMessageKinds.h"

#include "platform/ui/MenuController.h"
#include "platform/ui/Window.h"
#include "tests/support/RunLoopFixture.h"

#include <gtest/gtest.h>

namespace {

// A kind with a 100 x 40 content and insets 5, 12, 7, 8.
class KSBaseCellTestKind : public KSBaseCell {
public:
    using KSBaseCell::KSBaseCell;
    // Static, so that a row height can be worked out from the type alone, with no cell made. The
    // overrides below return the same values, which keeps the height of a row and the layout
    // inside it in agreement.
    static gfx::EdgeInsets contentInsets() { return {5, 12, 7, 8}; }
    static gfx::Size internalContentSizeForMessage(const KSChatMessage&) { return {100, 40}; }
    gfx::EdgeInsets cellContentInsets() const override { return contentInsets(); }
    gfx::Size cellInternalContentSize(const KSChatMessage& m) const override {
        return internalContentSizeForMessage(m);
    }
    // Only opens the sheet with this question; the delegate hears of a resend once the retry
    // button in the sheet is tapped.
    void reSend() override { askToResend("信息尚未发送，请按“重试”来重新发送此信息。"); }
    // The kind itself holds the button. The shared layout reaches it through this pair, so a test
    // has to store one before it checks the send state.
    ui::ButtonPtr resendButton() const override { return resend_; }
    void setResendButton(ui::ButtonPtr button) override { resend_ = std::move(button); }

private:
    ui::ButtonPtr resend_;
};

// Stands in for the conversation. The two flags are the answers a cell gets when it asks about the
// name line and the hat, so they must be set before the cell is laid out; heard keeps the requests
// in the order they came.
struct KSBaseCellRecorder : KSBaseCellDelegate {
    bool names = false;
    bool hat = false;
    std::vector<std::string> heard;
    bool messageCellShouldShowNameLabel(KSBaseCell&) override { return names; }
    bool messageCellShouldShowGroupAdministratorHat(KSBaseCell&) override { return hat; }
    void messageCellRequestToCopyMessage(KSBaseCell&) override { heard.push_back("copy"); }
    void messageCellRequestToForwardMessage(KSBaseCell&) override { heard.push_back("forward"); }
    void messageCellRequestToResendMessage(KSBaseCell&) override { heard.push_back("resend"); }
    void messageCellRequestToShowUserProfile(KSBaseCell&) override { heard.push_back("profile"); }
    void messageCellDidTriggerMenuController(KSBaseCell&, ui::MenuController&) override { heard.push_back("menu"); }
};

// Makes a message with a direction and a sender but no content elements and no state of its own
// choosing. Tests that depend on either add it afterwards.
template <class Kind = KSChatDialogueMessage> KSChatMessagePtr baseCellMessage(bool outgoing) {
    auto m = std::make_shared<Kind>();
    m->setIsSend(outgoing);
    m->setFromUserName("李娜");
    return m;
}

// The delegate goes in before the row and the layout, because the layout depends on its answers
// about names and the hat. Calling layoutSubviews directly gives final frames without a window or
// a run loop.
std::shared_ptr<KSBaseCellTestKind> baseCellShowing(const KSChatMessagePtr& m,
                                                    const std::shared_ptr<KSBaseCellRecorder>& delegate) {
    auto cell = KSTableViewCell::make<KSBaseCellTestKind>(ui::TableViewCellStyle::Default, "KSBaseCellTestKind");
    cell->setDelegate(delegate);
    cell->setFrame({{0, 0}, {320, 100}});
    cell->setObject(std::make_shared<KSChatMessageRow>(m));
    cell->layoutSubviews();
    return cell;
}

// The menu takes only a cell on screen.
struct KSBaseCellTestScreen {
    std::shared_ptr<ui::Window> window = ui::Window::create({{0, 0}, {320, 480}});
    void show(const ui::ViewPtr& cell) { window->addSubview(cell); }
};

TEST(KSBaseCellTest, RowHeights) {
    struct Case {
        gfx::EdgeInsets insets;
        gfx::Size content;
        bool names;
        double height;
    };
    // The height is the insets, the content and 24 more, plus 15 with a name line, never under 60
    // and without its fraction. 15 + 20 + 24 = 59 is raised to 60, 15 + 10 + 50 + 24 gives 99, and
    // 40.7 + 24 = 64.7 becomes 64.
    for (const Case& c : {Case{{}, {0, 0}, false, 60}, Case{{}, {50, 20}, true, 60},
                          Case{{5, 0, 5, 0}, {0, 50}, true, 99}, Case{{0, 0, 0, 0}, {0, 40.7}, false, 64}}) {
        EXPECT_EQ(KSBaseCell::cellHeight(c.insets, c.content, c.names), c.height) << c.content.height;
    }
    EXPECT_EQ(KSBaseCell::cellHeightForMessage<KSBaseCellTestKind>(*baseCellMessage(false), true),
              15 + 5 + 7 + 40 + 24);
}

TEST(KSBaseCellTest, IncomingAndOutgoingMirror) {
    auto delegate = std::make_shared<KSBaseCellRecorder>();
    delegate->names = true;
    delegate->hat = true;

    const auto in = baseCellShowing(baseCellMessage(false), delegate);
    EXPECT_EQ(in->portraitImageView()->frame(), (gfx::Rect{{10, 10}, {36, 36}}));
    EXPECT_EQ(in->userNameLabel()->frame(), (gfx::Rect{{56, 9}, {117, 15}}));
    EXPECT_EQ(in->hatMaskView()->frame(), (gfx::Rect{{27, 7}, {22, 22}}));
    EXPECT_FALSE(in->hatMaskView()->isHidden());
    // Under the name line; the tail widens the left inset of an incoming bubble.
    const gfx::Rect bubble = in->bubbleImageView()->frame();
    // The portrait ends at 10 + 36 = 46 and the bubble starts 4.6 after it. With its width of
    // 125.4 it reaches to x = 176.
    EXPECT_NEAR(bubble.origin.x, 50.6, 1e-9);
    EXPECT_EQ(bubble.origin.y, 27);
    EXPECT_DOUBLE_EQ(bubble.size.width, 12 + 100 + 8 + 5.4);
    EXPECT_EQ(bubble.size.height, 5 + 40 + 7);
    const gfx::Rect content = in->internalContentView()->frame();
    // The 5.4 of the tail comes on top of the left inset, so the content starts at 50.6 + 12 + 5.4
    // = 68 and keeps its full width of 100.
    EXPECT_NEAR(content.origin.x, 50.6 + 12 + 5.4, 1e-9);
    EXPECT_EQ(content.origin.y, 32);
    EXPECT_NEAR(content.size.width, 100, 1e-9);
    EXPECT_EQ(content.size.height, 40);
    EXPECT_EQ(in->userNameLabel()->text(), "李娜");

    // The same recorder now answers differently. The incoming cell is not laid out again, and its
    // frames are already checked.
    delegate->names = false;
    delegate->hat = false;
    const auto out = baseCellShowing(baseCellMessage(true), delegate);
    // The same margin of 10 from the other edge: 320 - 10 - 36 = 274.
    EXPECT_EQ(out->portraitImageView()->frame(), (gfx::Rect{{274, 10}, {36, 36}}));
    EXPECT_TRUE(out->hatMaskView()->isHidden());
    const gfx::Rect outBubble = out->bubbleImageView()->frame();
    EXPECT_NEAR(outBubble.origin.x + outBubble.size.width, 320 - 50.6, 1e-9);
    EXPECT_EQ(outBubble.origin.y, 9); // no name line: right under where it would start
    EXPECT_NEAR(out->internalContentView()->frame().size.width, 100, 1e-9);
    // The tail of an outgoing bubble is on its right, so the left inset stays the plain 12 with no
    // 5.4 added.
    EXPECT_NEAR(out->internalContentView()->frame().origin.x, outBubble.origin.x + 12, 1e-9);
}

TEST(KSBaseCellTest, MenuByKindAndOnlyOverTheBubble) {
    struct Case {
        KSChatMessagePtr message;
        std::vector<std::string> titles;
    };
    auto text = baseCellMessage(false);
    text->addContentElement(std::make_shared<KSTextElement>());
    auto photo = baseCellMessage(false);
    photo->addContentElement(std::make_shared<KSPhotoElement>());
    // Text can be copied and forwarded, a photo or a location only forwarded. The invitation
    // offers nothing.
    const std::vector<Case> cases = {{text, {"复制", "转发"}},
                                     {photo, {"转发"}},
                                     {baseCellMessage<KSChatLocationMessage>(false), {"转发"}},
                                     {baseCellMessage<KSChatGroupInvitationMessage>(false), {}}};
    KSBaseCellTestScreen screen;
    for (const auto& c : cases) {
        auto delegate = std::make_shared<KSBaseCellRecorder>();
        auto cell = baseCellShowing(c.message, delegate);
        screen.show(cell);
        auto& menu = ui::MenuController::sharedInstance();
        // The menu controller is shared by the whole process; emptied here, it cannot pass off the
        // items of the case before as those of this one.
        menu.setMenuItems({});
        // An incoming bubble of this kind ends at x = 176, so 300 misses it and 80 hits it. A miss
        // must not even tell the delegate that a menu was triggered.
        cell->longPressActionBegin({300, 40}); // right of the bubble
        EXPECT_TRUE(delegate->heard.empty());
        cell->longPressActionBegin({80, 40});
        std::vector<std::string> titles;
        for (const auto& item : menu.menuItems()) {
            titles.push_back(item.title);
        }
        EXPECT_EQ(titles, c.titles) << c.message->classIdentifier();
        // The delegate is told about the menu even for the invitation, whose list of items is
        // empty.
        EXPECT_EQ(delegate->heard, std::vector<std::string>{"menu"});
        menu.setMenuVisible(false);
    }

    auto delegate = std::make_shared<KSBaseCellRecorder>();
    auto info = baseCellShowing(baseCellMessage<KSChatInfoMessage>(false), delegate);
    screen.show(info);
    // The same point that opens a menu for the other kinds does nothing on an information row.
    info->longPressActionBegin({80, 40});
    EXPECT_TRUE(delegate->heard.empty());

    // Performing an action does not ask again whether the kind offers it: copy and forward reach
    // the delegate even from a row that shows no menu.
    EXPECT_TRUE(info->performMenuAction(KSBaseCell::kCopyAction));
    EXPECT_TRUE(info->performMenuAction(KSBaseCell::kForwardAction));
    EXPECT_FALSE(info->canPerformAction("paste:", nullptr));
    EXPECT_EQ(delegate->heard, (std::vector<std::string>{"copy", "forward"}));
}

TEST(KSBaseCellTest, SendStateShowsSpinnerOrResendButton) {
    auto delegate = std::make_shared<KSBaseCellRecorder>();
    auto m = baseCellMessage(true);
    auto cell = baseCellShowing(m, delegate);
    // Without a stored button there would be nothing for the send state to show or hide, and the
    // checks below would dereference null.
    cell->setResendButton(cell->loadResendButton());
    struct Case {
        KSMessageState state;
        bool spinning;
        bool button;
    };
    for (const Case& c : {Case{KSMessageState::Sending, true, false}, Case{KSMessageState::Failed, false, true},
                          Case{KSMessageState::Sent, false, false}}) {
        // The row shares this message object, so a changed state needs a new layout only, not a
        // new setObject.
        m->setMessageState(c.state);
        cell->layoutSubviews();
        // Runs after layoutSubviews because the resend button is placed against the frame of the
        // bubble.
        cell->layoutSendState();
        EXPECT_EQ(cell->activityView()->isAnimating(), c.spinning);
        EXPECT_EQ(!cell->resendButton()->isHidden(), c.button);
    }
    // The last case left the button hidden, but its frame is still set: the right edge 10 left of
    // the bubble, centred on the bubble's height.
    const gfx::Rect button = cell->resendButton()->frame();
    const gfx::Rect bubble = cell->bubbleImageView()->frame();
    EXPECT_DOUBLE_EQ(button.origin.x + button.size.width, bubble.origin.x - 10);
    EXPECT_DOUBLE_EQ(button.origin.y + button.size.height / 2, bubble.origin.y + bubble.size.height / 2);

    // Goes straight to the delegate, unlike reSend, which asks in a sheet first.
    cell->resendMessage();
    cell->showUserDetail();
    EXPECT_EQ(delegate->heard, (std::vector<std::string>{"resend", "profile"}));
}

// The sheet moves with time, so this test needs a fixture that can advance the clock and run the
// main loop.
class KSBaseCellResendTest : public testsupport::RunLoopFixture {};

TEST_F(KSBaseCellResendTest, OnlyRetryInTheSheetResends) {
    KSBaseCellTestScreen screen;
    screen.window->makeKeyAndVisible();
    auto delegate = std::make_shared<KSBaseCellRecorder>();
    auto m = baseCellMessage(true);
    m->setMessageState(KSMessageState::Failed);
    auto cell = baseCellShowing(m, delegate);
    screen.show(cell);
    cell->setResendButton(cell->loadResendButton());

    // Cancel has to come first: heard is not emptied between the rounds, so a resend recorded
    // earlier would hide whether cancelling sends anything.
    for (const char* choice : {"取消", "重试"}) {
        cell->reSend();
        advanceBy(1); // the sheet slides in before its buttons take touches
        runUntilIdle();
        const auto sheets = ui::ActionSheet::visibleSheets();
        // Exactly one sheet in the second round also shows that the cancelled one has gone.
        ASSERT_EQ(sheets.size(), 1u);
        EXPECT_EQ(sheets[0]->title(), "信息尚未发送，请按“重试”来重新发送此信息。");
        ASSERT_TRUE(sheets[0]->tapButtonWithTitle(choice));
        advanceBy(1);
        runUntilIdle();
        // True on both sides after cancelling, false on both after the retry.
        EXPECT_EQ(delegate->heard.empty(), std::string(choice) == "取消") << choice;
    }
    EXPECT_EQ(delegate->heard, std::vector<std::string>{"resend"});
}

} // namespace
