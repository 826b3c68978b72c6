// Messages of several elements: block sizes by kind, the stacked left-aligned blocks in one bubble as wide as
// the widest, kinds without a block, the voice's seconds left, taps on the blocks and a reused row.

#include "KNClasses/Chat/Dialogue/KSDialogueCell.h"
#include "KNClasses/Chat/Dialogue/KSChatDialogueMessageGroup.h"
#include "KNClasses/Chat/Dialogue/KSTextCell.h"
#include "tests/KNClasses/Chat/Dialogue/DialogueCellFixture.h"

#include "KCCommon/SocketCenter/KSBasicContentElements.h"
#include "KCCommon/SocketCenter/KSChatMessageKinds.h"
#include "KCCommon/SocketCenter/KSRichContentElements.h"

#include <gtest/gtest.h>

namespace {

// Builds messages from small element helpers, shows them in sending or receiving cells and reads
// the resulting block views back: their sizes, positions, labels and reaction to taps. The
// recorder stands in as the cell's delegate and notes the order of requests, but it keeps only the
// element of the latest one. Sizes are checked both on laid-out cells and through the static
// functions that work from an element or message alone, since the two must agree.
struct KSDialogueCellRecorder : KSBaseCellDelegate {
    std::vector<std::string> heard;
    KSElementPtr element;
    void messageCellRequestToShowLargePhoto(KSBaseCell&, const std::shared_ptr<KSPhotoElement>& e) override {
        heard.push_back("photo");
        element = e;
    }
    void messageCellRequestToToggleAudioPlaying(KSBaseCell&, const std::shared_ptr<KSAudioElement>& e) override {
        heard.push_back("voice");
        element = e;
    }
};

std::shared_ptr<KSTextElement> dialogueText(const std::string& text) {
    auto element = std::make_shared<KSTextElement>();
    element->setText(text);
    return element;
}

// The original size given here decides the block's size, so sizes can be checked without waiting
// for the picture to load.
std::shared_ptr<KSPhotoElement> dialoguePhoto(double w, double h) {
    auto photo = std::make_shared<KSPhotoElement>();
    photo->setImageUrl(std::string("http://127.0.0.1:1/p.jpg"));
    photo->setImageOriginalSize({w, h});
    return photo;
}

std::shared_ptr<KSAudioElement> dialogueVoice(int seconds, double played = 0) {
    auto voice = std::make_shared<KSAudioElement>();
    voice->setAudioDuration(seconds);
    voice->setTimePlayed(played);
    return voice;
}

// On a sent message, state 2 brings up the resend button and state 1 the running activity
// indicator; the default 3 is for tests that do not look at the send state.
KSChatMessagePtr dialogueMessage(const std::vector<KSElementPtr>& elements, bool outgoing = false, uint32_t state = 3) {
    auto message = std::make_shared<KSChatDialogueMessage>();
    message->setIsSend(outgoing);
    for (const auto& element : elements) {
        message->addContentElement(element);
    }
    message->setMessageState(state);
    return message;
}

using KSDialogueCellTest = dialoguetest::CellTest<KSDialogueCellRecorder>;

TEST_F(KSDialogueCellTest, BlockSizesByKind) {
    // The label is measured rather than written as a number, so the expectation follows the font;
    // the block adds 32 to its width and 12 to its height.
    const gfx::Size label = KSTextCell::labelSizeForElement(dialogueText("你好").get());
    struct Case {
        KSElementPtr element;
        gfx::Size size;
    };
    // A zero size and a missing address each lead to the same 112 by 113 block, the second even
    // though its size of 400 by 300 is known.
    auto noSize = dialoguePhoto(0, 0);
    auto noUrl = dialoguePhoto(400, 300);
    noUrl->setImageUrl(std::nullopt);
    // Extreme photos are not scaled strictly: 1000 by 100 at a width of 112 would be about 11
    // high, yet 73 is expected. Voice width grows unevenly, by 66 from 1 to 10 seconds but only by
    // 51 from 10 to 60. A location has no block and measures zero.
    for (const Case& c :
         {Case{dialogueText("你好"), {label.width + 32, label.height + 12}}, Case{noSize, {112, 113}},
          Case{noUrl, {112, 113}}, Case{dialoguePhoto(1000, 100), {112, 73}}, Case{dialoguePhoto(100, 1000), {72, 113}},
          Case{dialogueVoice(1), {64, 42}}, Case{dialogueVoice(10), {130, 42}}, Case{dialogueVoice(60), {181, 42}},
          Case{std::make_shared<KSLocationElement>(), {0, 0}}}) {
        EXPECT_EQ(KSDialogueCell::sizeForElement(c.element), c.size) << c.element->archiveClassName();
    }
}

TEST_F(KSDialogueCellTest, BlocksStackLeftAlignedInOneBubble) {
    // The location stands between the photo and the voice, so three blocks with no gap prove that
    // it takes neither a view nor any height.
    const auto message = dialogueMessage({dialogueText("西湖边跑步的照片和录音"), dialoguePhoto(400, 300),
                                          std::make_shared<KSLocationElement>(), dialogueVoice(5)});
    const auto cell = show<KSDialogueReceiveCell>(message);
    const auto& blocks = cell->internalContentView()->subviews();
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_TRUE(std::dynamic_pointer_cast<KSTextElementView>(blocks[0]));
    EXPECT_TRUE(std::dynamic_pointer_cast<KSPhotoElementView>(blocks[1]));
    EXPECT_TRUE(std::dynamic_pointer_cast<KSAudioElementView>(blocks[2]));
    double top = 0;
    double widest = 0;
    for (const auto& block : blocks) {
        EXPECT_DOUBLE_EQ(block->frame().origin.x, 0);
        // Each block must begin exactly where the one before it ended.
        EXPECT_DOUBLE_EQ(block->frame().origin.y, top);
        top = block->frame().maxY();
        widest = std::max(widest, block->frame().size.width);
    }
    EXPECT_EQ(cell->internalContentView()->bounds().size, (gfx::Size{widest, top}));
    // The size worked out from the message alone must match the laid-out bubble, or the space
    // reserved and the space used would differ.
    EXPECT_EQ(KSDialogueCell::internalContentSizeForMessage(*message), (gfx::Size{widest, top}));
    writePicture(*window, "chat_dialogue_blocks");
}

TEST_F(KSDialogueCellTest, VoiceBlockCountsTheSecondsLeft) {
    struct Case {
        int seconds;
        double played;
        std::string shown;
    };
    // With 2.5 of 5 seconds played, the 2.5 left show as 3. Nothing left, or 4 seconds past the
    // end, still shows 1 and never zero or a negative number.
    for (const Case& c : {Case{5, 0, "5''"}, Case{5, 2.5, "3''"}, Case{5, 5, "1''"}, Case{5, 9, "1''"}}) {
        const auto cell =
            show<KSDialogueSendCell>(dialogueMessage({dialogueText("听"), dialogueVoice(c.seconds, c.played)}, true));
        // The voice is the last element of the message, so its block is the last subview.
        const auto voice =
            std::dynamic_pointer_cast<KSAudioElementView>(cell->internalContentView()->subviews().back());
        ASSERT_TRUE(voice);
        EXPECT_EQ(voice->detailMsgLabel()->text(), c.shown);
        top = 0;
    }
}

TEST_F(KSDialogueCellTest, TapsOnBlocksAskForTheirElements) {
    const auto photo = dialoguePhoto(400, 300);
    const auto voice = dialogueVoice(3);
    const auto cell = show<KSDialogueReceiveCell>(dialogueMessage({photo, voice}));
    const auto& blocks = cell->internalContentView()->subviews();
    ASSERT_EQ(blocks.size(), 2u);
    for (const auto& block : blocks) {
        // Converts the block's bounds out of the cell's own coordinates, so that the tap lands on
        // the middle of the block on screen.
        const gfx::Rect frame = block->convertRectTo(block->bounds(), nullptr);
        input().tap({frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2});
    }
    EXPECT_EQ(recorder->heard, (std::vector<std::string>{"photo", "voice"}));
    // The voice was tapped last, so its element has replaced the photo's in the recorder.
    EXPECT_EQ(recorder->element, voice);
}

TEST_F(KSDialogueCellTest, AReusedRowShowsOnlyTheNewBlocksAndItsSendState) {
    const auto cell = show<KSDialogueSendCell>(dialogueMessage({dialogueText("一"), dialoguePhoto(1, 1)}, true, 2));
    EXPECT_FALSE(cell->resendButton()->isHidden());
    // The new message differs in both the number and the order of kinds, so a block left over from
    // the text and photo would show up in the count or in the type of the first block.
    cell->setObject(std::make_shared<KSChatMessageRow>(
        dialogueMessage({dialogueVoice(2), dialogueVoice(4), dialogueText("三")}, true, 1)));
    // The blocks are read only after this layout pass, once the cell has taken on the new message.
    cell->layoutIfNeeded();
    const auto& blocks = cell->internalContentView()->subviews();
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_TRUE(std::dynamic_pointer_cast<KSAudioElementView>(blocks[0]));
    // Going from state 2 to state 1 must also undo the old state: the resend button shown before
    // is hidden again.
    EXPECT_TRUE(cell->resendButton()->isHidden());
    EXPECT_TRUE(cell->activityView()->isAnimating());
}

} // namespace
