// Private picture rows: the bubble's size and the line of state by the picture's fate on both sides, the
// receiver's seconds, and a hold that opens the picture only on the bubble and only while seconds are left.

#include "KNClasses/Chat/Dialogue/KSPrivatePicCell.h"
#include "KNClasses/Chat/Dialogue/KSChatDialogueMessageGroup.h"
#include "KNClasses/Chat/Dialogue/KSPrivatePictureView.h"
#include "tests/KNClasses/Chat/Dialogue/DialogueCellFixture.h"

#include "KCCommon/SocketCenter/KSChatMessageKinds.h"
#include "KCCommon/SocketCenter/KSPrivatePhotoElements.h"
#include "platform/base/NotificationCenter.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Snapshot.h"

#include <gtest/gtest.h>

namespace {

// Checks private picture rows on both sides of a conversation, and the viewer a picture opens in.
// Two tables run through combinations of send state, picture state and seconds, comparing the size
// computed from the message alone with the expected one before a cell is shown and its labels are
// read. The hold test calls the long press handlers directly and reads the order of the recorded
// words. The last test leaves the rows aside and posts download notifications to a viewer that is
// already open.
struct KSPrivatePicCellRecorder : KSBaseCellDelegate {
    std::vector<std::string> heard;
    void messageCellRequestToViewPrivatePhoto(KSBaseCell&) override { heard.push_back("view"); }
    void messageCellRequestToHidePrivatePhoto(KSBaseCell&) override { heard.push_back("hide"); }
    void messageCellDidTriggerMenuController(KSBaseCell&, ui::MenuController&) override { heard.push_back("menu"); }
};

// In the tables below, picture states 0 and 1 still leave something to view, while 2 and 3 end it.
// The sender is told which of the two endings it was; the receiver reads the same destroyed text
// for both. A remain of -1 stands for seconds not known yet, which differs from 0.
KSChatMessagePtr privatePicture(bool outgoing, uint32_t sendState, uint32_t photoState, int32_t remain) {
    auto photo = std::make_shared<KSPrivatePhotoElement>();
    photo->setResourceId(std::string("res7"));
    photo->setRemainSeconds(remain);
    photo->setPrivatePhotoState(photoState);
    auto message = std::make_shared<KSChatSecretMessage>();
    message->setIsSend(outgoing);
    message->addContentElement(photo);
    message->setMessageState(sendState);
    return message;
}

using KSPrivatePicCellTest = dialoguetest::CellTest<KSPrivatePicCellRecorder>;

TEST_F(KSPrivatePicCellTest, TheSendersRowFollowsThePicturesFate) {
    struct Case {
        uint32_t sendState;
        uint32_t photoState;
        gfx::Size content;
        std::string_view text;
        bool resend;
    };
    // The send state decides first: 1 and 2 give the 160 point bubble with the sending or failed
    // text. Once it is 3 the picture's state takes over, where 0 and 1 look alike and 2 and 3
    // shrink the bubble to a 41 point high line.
    const Case cases[] = {
        {1, 0, {160, 64}, KSPrivatePicSendCell::kSending, false},
        {2, 0, {160, 64}, KSPrivatePicSendCell::kFailed, true},
        {3, 0, {190, 64}, KSPrivatePicSendCell::kSent, false},
        {3, 1, {190, 64}, KSPrivatePicSendCell::kSent, false},
        {3, 2, {90, 41}, KSPrivatePicSendCell::kDestroyed, false},
        {3, 3, {110, 41}, KSPrivatePicSendCell::kCaptured, false},
    };
    for (const auto& c : cases) {
        // Names the failing row as send state and picture state, such as "3/2".
        SCOPED_TRACE(testing::Message() << c.sendState << "/" << c.photoState);
        const auto message = privatePicture(true, c.sendState, c.photoState, 0);
        EXPECT_EQ(KSPrivatePicSendCell::internalContentSizeForMessage(*message), c.content);
        const auto cell = show<KSPrivatePicSendCell>(message);
        EXPECT_EQ(cell->statusLabel()->text(), c.text);
        // The button is read on every outgoing row, so it must exist even where it is hidden.
        EXPECT_EQ(!cell->resendButton()->isHidden(), c.resend);
        // The lock shows beside the text only while the picture is on its way.
        EXPECT_EQ(!cell->iconView()->isHidden(), c.sendState != 3);
    }
}

TEST_F(KSPrivatePicCellTest, TheReceiversRowShowsTheSecondsLeftAndTheDestroyedPicture) {
    struct Case {
        uint32_t photoState;
        int32_t remain;
        gfx::Size content;
        std::string_view text;
        std::string seconds; // empty: hidden
    };
    // Unknown seconds (-1) hide the number, but 0 is shown as "0" while the picture's state is
    // still 1. In states 2 and 3 the number is hidden although the seconds are 0 there too, so the
    // state matters and not just the count.
    const Case cases[] = {
        {0, -1, {190, 64}, KSPrivatePicReceiveCell::kHoldToView, ""},
        {0, 5, {190, 64}, KSPrivatePicReceiveCell::kHoldToView, "5"},
        {1, 3, {190, 64}, KSPrivatePicReceiveCell::kHoldToView, "3"},
        {1, 0, {190, 64}, KSPrivatePicReceiveCell::kHoldToView, "0"},
        {2, 0, {100, 41}, KSPrivatePicReceiveCell::kDestroyed, ""},
        {3, 0, {100, 41}, KSPrivatePicReceiveCell::kDestroyed, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.photoState << "/" << c.remain);
        const auto message = privatePicture(false, 3, c.photoState, c.remain);
        EXPECT_EQ(KSPrivatePicReceiveCell::internalContentSizeForMessage(*message), c.content);
        const auto cell = show<KSPrivatePicReceiveCell>(message);
        EXPECT_EQ(cell->statusLabel()->text(), c.text);
        EXPECT_EQ(cell->timeLabel()->isHidden(), c.seconds.empty());
        // A hidden label's text is left open, as nobody sees it.
        if (!c.seconds.empty()) {
            EXPECT_EQ(cell->timeLabel()->text(), c.seconds);
        }
    }
    // One sent and one failed row of the sender, so that the snapshot written next has both sides
    // of the conversation.
    show<KSPrivatePicSendCell>(privatePicture(true, 3, 0, 0));
    show<KSPrivatePicSendCell>(privatePicture(true, 2, 0, 0));
    EXPECT_TRUE(ui::Snapshot::writePng(ui::Snapshot::view(*window, 2), "chat_private_picture_rows.png"));
}

TEST_F(KSPrivatePicCellTest, HoldingOpensThePictureOnlyOnTheBubbleWhileSecondsAreLeft) {
    // An unopened picture with 5 seconds left, the case in which a hold may open it.
    const auto open = show<KSPrivatePicReceiveCell>(privatePicture(false, 3, 0, 5));
    const gfx::Rect bubble = open->bubbleImageView()->frame();
    // Beside the bubble: nothing at all, not even the menu.
    open->longPressActionBegin({bubble.maxX() + 5, 10});
    EXPECT_TRUE(recorder->heard.empty());
    // The same height as the press before, but 5 points inside the left edge instead of 5 past the
    // right, so only the horizontal position differs.
    open->longPressActionBegin({bubble.x() + 5, 10});
    // The order matters: the request to view comes before the menu.
    EXPECT_EQ(recorder->heard, (std::vector<std::string>{"view", "menu"}));
    open->longPressActionEnd({bubble.x() + 5, 10});
    // Lifting the finger takes the picture away again.
    EXPECT_EQ(recorder->heard.back(), "hide");

    // Seconds not known yet: no picture, the row's own press only.
    recorder->heard.clear();
    const auto unknown = show<KSPrivatePicReceiveCell>(privatePicture(false, 3, 0, -1));
    unknown->longPressActionBegin({unknown->bubbleImageView()->frame().x() + 5, 10});
    // The press lands on the bubble as before, so the missing "view" comes from the unknown
    // seconds alone.
    EXPECT_EQ(recorder->heard, (std::vector<std::string>{"menu"}));
}

// Keeps the object id of each message whose picture began to show, which tells both whose picture
// it was and how often it happened.
struct KSPrivatePictureViewRecorder : KSPrivatePictureViewDelegate {
    std::vector<uint64_t> shown;
    void privatePictureViewDidStartToShowPicture(KSPrivatePictureView&, const KSChatMessagePtr& message) override {
        shown.push_back(message->objectId());
    }
};

// The two messages match in everything but their object ids, 41 and 42, so the viewer has nothing
// else in them to tell its own download by. The notification goes to the default center, where any
// open viewer can hear it.
TEST_F(KSPrivatePicCellTest, AnOpenViewerShowsOnlyItsOwnPicturesDownload) {
    const auto own = privatePicture(false, 3, 1, 5);
    own->setObjectId(41);
    const auto other = privatePicture(false, 3, 1, 5);
    other->setObjectId(42);
    const auto viewer = KSPrivatePictureView::create(own);
    // Hides the fixture's recorder of the same name, since the viewer reports to a different
    // delegate type.
    const auto recorder = std::make_shared<KSPrivatePictureViewRecorder>();
    viewer->setDelegate(recorder);
    // Each call makes a new image of the same size, so the comparisons below tell the two
    // downloads apart by identity.
    const auto picture = [] {
        auto bitmap = gfx::Bitmap::create(4, 4, true);
        return gfx::Image::create(bitmap);
    };
    auto& center = base::NotificationCenter::defaultCenter();

    // Another picture finishing its download while this one is open neither shows nor starts a countdown.
    const auto foreign = picture();
    // The payload carries the image together with its message; the message is what the viewer has
    // to compare. The checks follow at once, so the post must be handled before it returns.
    center.post(KSPrivatePictureView::kDownloadedFinish,
                std::make_shared<KSPrivatePictureDownload>(KSPrivatePictureDownload{foreign, other}));
    EXPECT_NE(viewer->image(), foreign);
    EXPECT_TRUE(recorder->shown.empty());

    const auto mine = picture();
    center.post(KSPrivatePictureView::kDownloadedFinish,
                std::make_shared<KSPrivatePictureDownload>(KSPrivatePictureDownload{mine, own}));
    EXPECT_EQ(viewer->image(), mine);
    // Exactly one entry: the viewer's own download started the showing once, and the foreign one
    // left no trace.
    EXPECT_EQ(recorder->shown, (std::vector<uint64_t>{41}));
}

} // namespace
