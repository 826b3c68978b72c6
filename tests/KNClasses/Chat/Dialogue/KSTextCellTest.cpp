// Text and notice rows: their sizes, markup the parser refuses shown as typed, the send state and resend of
// outgoing text, and link taps.

#include "KNClasses/Chat/Dialogue/KSTextCell.h"
#include "KNClasses/Chat/Dialogue/KSChatDialogueMessageGroup.h"
#include "KNClasses/Chat/Dialogue/KSPromptCell.h"
#include "tests/KNClasses/Chat/Dialogue/DialogueCellFixture.h"

#include "KCCommon/SocketCenter/KSBasicContentElements.h"
#include "KCCommon/SocketCenter/KSChatMessageKinds.h"

#include "platform/gfx/FontRegistry.h"

#include <gtest/gtest.h>

namespace {

// Notices pass their own message and element kinds; the defaults build a text message. Of the
// states used here, 1 shows the row as sending and 2 as failed, while 3 is the default for rows
// whose send state does not matter.
template <class Kind = KSChatDialogueMessage, class Element = KSTextElement>
KSChatMessagePtr textCellMessage(const std::string& text, bool outgoing, uint32_t state = 3) {
    auto message = std::make_shared<Kind>();
    auto element = std::make_shared<Element>();
    element->setText(text);
    message->addContentElement(element);
    message->setIsSend(outgoing);
    message->setMessageState(state);
    return message;
}

// Keeps the links in the order of the taps, so a link delivered twice would show as two entries.
struct KSTextCellTestDelegate : KSBaseCellDelegate {
    std::vector<std::string> links;
    int resends = 0;
    void messageCellLinkClicked(KSBaseCell&, const std::string& link) override { links.push_back(link); }
    void messageCellRequestToResendMessage(KSBaseCell&) override { ++resends; }
};

using KSTextCellTest = dialoguetest::CellTest<KSTextCellTestDelegate>;

TEST_F(KSTextCellTest, SizesOfTextAndNotices) {
    // Lives to the end of the test, so all the sizes below are measured under the same faces.
    gfx::FontRegistry::FixedFaceScope fixed;
    // An empty text is 0 x 4 inside the insets: the smallest row.
    EXPECT_EQ(KSTextCell::internalContentSizeForMessage(*textCellMessage("", false)), (gfx::Size{0, 4}));
    EXPECT_EQ(KSTextReceiveCell::rowHeight(*textCellMessage("", false), false), 60);
    // A long text wraps at 180 points and the row grows with it.
    const auto longText = textCellMessage(std::string(200, 'x'), false);
    const gfx::Size size = KSTextCell::internalContentSizeForMessage(*longText);
    // An upper bound and not an exact width, because a wrapped line can end short of the limit.
    EXPECT_LE(size.width, 180 + 3);
    // The same message and cell type are measured twice, so the second argument alone makes the
    // difference: true gives the taller row.
    EXPECT_GT(KSTextSendCell::rowHeight(*longText, true), KSTextSendCell::rowHeight(*longText, false));

    // "没有更早的聊天记录" is 52 high whatever it measures; other notices are their label plus 32.
    const auto none = textCellMessage<KSChatInfoMessage, KSInfoElement>("没有更早的聊天记录", false);
    EXPECT_EQ(KSPromptCell::rowHeight(*none, true), 52);
    const auto notice = textCellMessage<KSChatInfoMessage, KSInfoElement>("对方已开启好友验证", false);
    // The expected height is built from the label's own measured size, which pins down the 32
    // points around it without depending on how the text measures.
    EXPECT_EQ(KSPromptCell::rowHeight(*notice, false),
              KSPromptCell::labelSizeForElement(notice->firstElement().get()).height + 32);
    // A plain text element is not a notice's element; it measures 1 x 1 and does not fail.
    EXPECT_EQ(KSPromptCell::labelSizeForElement(textCellMessage("", false)->firstElement().get()), (gfx::Size{1, 1}));
}

TEST_F(KSTextCellTest, RefusedMarkupShowsAsTyped) {
    const auto cell = show<KSTextReceiveCell>(textCellMessage("a < b & <c", false));
    const auto& text = cell->chatMessageLabel()->styledText();
    // The styled text is a pointer and is dereferenced next, so a refused text that left it null
    // must stop the test here.
    ASSERT_TRUE(text);
    EXPECT_EQ(text->plainText(), "a < b & <c");
}

TEST_F(KSTextCellTest, ANoticeIsACentredBoxWithoutHead) {
    const auto cell =
        show<KSPromptCell>(textCellMessage<KSChatInfoMessage, KSInfoElement>("没有更早的聊天记录", false));
    EXPECT_TRUE(cell->portraitImageView()->isHidden());
    EXPECT_TRUE(cell->userNameLabel()->isHidden());
    const gfx::Rect box = cell->bubbleImageView()->frame();
    EXPECT_NEAR(box.center().x, 160, 1e-9);
    // 26 is half of the fixed height of 52, so the box sits in the middle of its row. The
    // tolerance absorbs rounding when the centre is computed from origin and size.
    EXPECT_NEAR(box.center().y, 26, 1e-9);
    EXPECT_EQ(cell->internalContentView()->frame(), box);
}

TEST_F(KSTextCellTest, AFailedTextOffersTheResendAndLinksReachTheDelegate) {
    // One message serves both halves of the test: state 2 brings up the resend button and the
    // address in the text becomes the link that is tapped below.
    const auto failed = show<KSTextSendCell>(textCellMessage("看 http://kelvor.test/a", true, 2));
    ASSERT_TRUE(failed->resendButton());
    EXPECT_FALSE(failed->resendButton()->isHidden());
    // The right edge of the button, x plus width, lies 10 points left of the bubble's left edge.
    EXPECT_EQ(failed->resendButton()->frame().origin.x + failed->resendButton()->frame().size.width,
              failed->bubbleImageView()->frame().origin.x - 10);
    const auto sending = show<KSTextSendCell>(textCellMessage("好", true, 1));
    // While sending, the button exists but is hidden, and the spinner runs in its stead.
    EXPECT_TRUE(sending->resendButton()->isHidden());
    EXPECT_TRUE(sending->activityView()->isAnimating());

    // The link in the bubble: a tap reaches the delegate; not while the table edits.
    const auto& label = failed->chatMessageLabel();
    // Link 0 is looked up next and the front of its rectangles is taken, so there has to be at
    // least one link.
    ASSERT_FALSE(label->styledText()->links().empty());
    const gfx::Rect link = label->styledText()->rectsForLink(0).front();
    // The rectangle is in the label's coordinates while a tap is given in those of the window;
    // converting to a null view makes the change.
    input().tap(label->convertPointTo(link.center(), nullptr));
    EXPECT_EQ(recorder->links, std::vector<std::string>{"http://kelvor.test/a"});
    failed->setEditing(true, false);
    EXPECT_FALSE(label->isUserInteractionEnabled());
    writePicture(*window, "chat_text_rows");
}

} // namespace
