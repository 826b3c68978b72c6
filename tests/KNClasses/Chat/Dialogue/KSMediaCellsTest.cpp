// Photo and voice rows: thumbnail sizes, the upload caption, bubble widths by duration, the seconds left and
// the mark of a voice not yet heard.

#include "KNClasses/Chat/Dialogue/KSAudioCell.h"
#include "KNClasses/Chat/Dialogue/KSChatDialogueMessageGroup.h"
#include "KNClasses/Chat/Dialogue/KSGifEmotionCell.h"
#include "KNClasses/Chat/Dialogue/KSPhotoCell.h"
#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "KCCommon/SocketCenter/KSBasicContentElements.h"
#include "KCCommon/SocketCenter/KSChatMessageKinds.h"
#include "platform/base/NotificationCenter.h"

#include <gtest/gtest.h>

namespace {

// Wraps an element of some kind in a message. In these tests state 1 is a row still being sent and
// 2 a failed one with its resend button; the default 3 shows neither.
template <class Element>
KSChatMessagePtr mediaCellMessage(const std::shared_ptr<Element>& element, bool outgoing, uint32_t state = 3) {
    auto message = std::make_shared<KSChatDialogueMessage>();
    message->addContentElement(element);
    message->setIsSend(outgoing);
    message->setMessageState(state);
    return message;
}

// Without an address the size is still set, which lets a test tell a missing address from a
// missing size.
std::shared_ptr<KSPhotoElement> mediaCellPhoto(double w, double h, bool withUrl = true) {
    auto photo = std::make_shared<KSPhotoElement>();
    if (withUrl) {
        photo->setImageUrl(std::string("http://img.kelvor.test/p.jpg"));
    }
    photo->setImageOriginalSize({w, h});
    return photo;
}

// State 0 is a voice at rest, 1 one that is loading and 2 one that is playing; played is the time
// already heard, in seconds.
std::shared_ptr<KSAudioElement> mediaCellVoice(int seconds, double played = 0, int state = 0) {
    auto voice = std::make_shared<KSAudioElement>();
    voice->setAudioDuration(seconds);
    voice->setTimePlayed(played);
    voice->setAudioState(state);
    return voice;
}

class KSMediaCellsTest : public testsupport::ScreensTest {
protected:
    // The cell class supplies both its name and its row height, so one helper serves the photo,
    // voice and emoticon rows. Rows are stacked through top, and the layout is finished before the
    // cell is returned.
    template <class Cell> std::shared_ptr<Cell> show(const KSChatMessagePtr& message) {
        auto cell = KSTableViewCell::make<Cell>(ui::TableViewCellStyle::Default, std::string(Cell::kClassName));
        cell->setFrame({{0, top}, {320, Cell::rowHeight(*message, false)}});
        top += cell->frame().size.height;
        cell->setObject(std::make_shared<KSChatMessageRow>(message));
        window->addSubview(cell);
        cell->layoutIfNeeded();
        return cell;
    }
    double top = 0;
};

TEST_F(KSMediaCellsTest, ThumbnailSizes) {
    struct Case {
        std::shared_ptr<KSPhotoElement> photo;
        gfx::Size size;
    };
    // The longer side becomes 100 and the other follows: 400 by 300 gives 75. A strip of 1000 by
    // 100 would be only 10 high and is raised to 60. Without a size, an address or an element the
    // result is the full square.
    for (const Case& c : {Case{mediaCellPhoto(400, 300), {100, 75}}, Case{mediaCellPhoto(300, 400), {75, 100}},
                          Case{mediaCellPhoto(1000, 100), {100, 60}}, Case{mediaCellPhoto(0, 0), {100, 100}},
                          Case{mediaCellPhoto(400, 300, false), {100, 100}}, Case{nullptr, {100, 100}}}) {
        EXPECT_EQ(KSPhotoCell::imageSizeForElement(c.photo.get()), c.size);
    }
}

TEST_F(KSMediaCellsTest, AnUploadingPhotoShowsItsProgress) {
    const auto photo = mediaCellPhoto(400, 300);
    photo->setImageUploadingProgress(37.5);
    const auto sending = show<KSPhotoSendCell>(mediaCellMessage(photo, true, 1));
    // The caption keeps one decimal and uses the full-width percent sign.
    EXPECT_EQ(sending->label()->text(), "37.5％");
    EXPECT_FALSE(sending->label()->isHidden());
    EXPECT_EQ(sending->photoView()->frame().size, (gfx::Size{100, 75}));
    // At 100 the caption goes while the spinner keeps turning.
    photo->setImageUploadingProgress(100);
    // The cell reads the progress from the element during layout, so a changed value shows only
    // after another pass.
    sending->setNeedsLayout();
    sending->layoutIfNeeded();
    EXPECT_TRUE(sending->label()->isHidden());
    EXPECT_TRUE(sending->activityView()->isAnimating());
    // Failed: the resend button instead.
    const auto failed = show<KSPhotoSendCell>(mediaCellMessage(mediaCellPhoto(300, 400), true, 2));
    // State 2 exchanges the caption for the button, although this photo never got a progress
    // value.
    EXPECT_FALSE(failed->resendButton()->isHidden());
    EXPECT_TRUE(failed->label()->isHidden());
}

TEST_F(KSMediaCellsTest, VoiceBubblesGrowWithTheDuration) {
    struct Case {
        int seconds;
        int width;
    };
    // The width climbs quickly to ten seconds, from 64 to 130, and slowly after that, by only 51
    // more up to sixty. Durations outside 1 to 60 are held at the ends: 0 gives 64 and 90 gives
    // 181.
    for (const Case& c : {Case{1, 64}, Case{2, 67}, Case{10, 130}, Case{11, 132}, Case{12, 133}, Case{60, 181},
                          Case{0, 64}, Case{90, 181}}) {
        EXPECT_EQ(KSAudioCell::widthForDuration(c.seconds, 320), c.width) << c.seconds;
    }
    EXPECT_EQ(KSAudioReceiveCell::rowHeight(*mediaCellMessage(mediaCellVoice(3), false), false), 66);
    // The second argument adds 15 points to the row: 66 + 15 = 81.
    EXPECT_EQ(KSAudioReceiveCell::rowHeight(*mediaCellMessage(mediaCellVoice(3), false), true), 81);
    // Of 8 seconds 6.5 are played, and the 1.5 left are shown as 2.
    EXPECT_EQ(KSAudioCell::remainingText(*mediaCellVoice(8, 6.5)), "2''");
    // A played time beyond the duration would leave -1; the text stops at 1.
    EXPECT_EQ(KSAudioCell::remainingText(*mediaCellVoice(8, 9)), "1''");
}

TEST_F(KSMediaCellsTest, AnimatedEmoticonRowsShowTheirStillPictureOncePlayed) {
    auto gif = std::make_shared<KSGifEmotionElement>();
    gif->setGifName("[罗小黑--奔跑]");
    const auto message = std::make_shared<KSChatBigEmotionMessage>();
    message->addContentElement(gif);
    message->setIsSend(true);
    message->setMessageState(2);
    EXPECT_EQ(KSGifEmotionSendCell::rowHeight(*message, false), 146);
    EXPECT_EQ(KSGifEmotionReceiveCell::rowHeight(*message, true), 161);
    const auto cell = show<KSGifEmotionSendCell>(message);
    EXPECT_TRUE(cell->bubbleImageView()->isHidden());
    // The bubble is hidden but still laid out, and its frame is what places the emoticon.
    EXPECT_EQ(cell->gifImageView()->frame(), cell->bubbleImageView()->frame());
    EXPECT_FALSE(cell->gifImageView()->isHidden());
    EXPECT_FALSE(cell->resendButton()->isHidden());
    // The flag is kept in the element, not in the cell, so the still picture appears with the next
    // layout.
    gif->setIsPlayed(true);
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
    EXPECT_TRUE(cell->gifImageView()->isHidden());
    EXPECT_FALSE(cell->staticGif()->isHidden());
}

// Asks for no animation, so a row waits for its emoticon's loaded notice.
struct KSMediaCellsGifWaiter : KSBaseCellDelegate {};

TEST_F(KSMediaCellsTest, AReusedAnimatedEmoticonRowHearsOnlyItsNewEmoticon) {
    const auto waiter = std::make_shared<KSMediaCellsGifWaiter>();
    // Both messages use the same emoticon name and differ only in the element id, so the id alone
    // decides which notice belongs to the row.
    const auto gifMessage = [](std::string id) {
        auto gif = std::make_shared<KSGifEmotionElement>();
        gif->setGifName("[罗小黑--奔跑]");
        gif->setElementId(std::move(id));
        return mediaCellMessage(gif, false);
    };
    auto cell = KSTableViewCell::make<KSGifEmotionReceiveCell>(ui::TableViewCellStyle::Default,
                                                               std::string(KSGifEmotionReceiveCell::kClassName));
    cell->setDelegate(waiter);
    cell->setFrame({{0, 0}, {320, 161}});
    window->addSubview(cell);
    cell->setObject(std::make_shared<KSChatMessageRow>(gifMessage("gif-old")));
    cell->layoutIfNeeded();
    // Gives the same cell a second message, as a table does on reuse. The cell must stop listening
    // for the first id here, or a late notice would change the wrong row.
    cell->setObject(std::make_shared<KSChatMessageRow>(gifMessage("gif-new")));
    cell->layoutIfNeeded();
    // The picture shown while waiting; the checks compare against it to see whether a notice had
    // an effect.
    const auto waiting = cell->gifImageView()->image();
    ASSERT_TRUE(waiting);

    auto& center = base::NotificationCenter::defaultCenter();
    center.post(std::string(KSGifEmotionCell::kUpdateNotificationPrefix) + "gif-old");
    // The notice for the old id leaves the row as it is.
    EXPECT_EQ(cell->gifImageView()->image(), waiting);
    center.post(std::string(KSGifEmotionCell::kUpdateNotificationPrefix) + "gif-new");
    // The notice for the new id replaces the picture, which also proves that the check before was
    // not passed by a row that hears nothing.
    EXPECT_NE(cell->gifImageView()->image(), waiting);
}

// Takes one voice through rest, loading, playing and rest again. Each change of state needs a new
// layout pass before the views are read.
TEST_F(KSMediaCellsTest, AVoiceNotYetHeardIsMarkedUntilItPlays) {
    const auto voice = mediaCellVoice(5);
    const auto message = mediaCellMessage(voice, false);
    const auto cell = show<KSAudioReceiveCell>(message);
    EXPECT_FALSE(cell->readFlagView()->isHidden());
    EXPECT_EQ(cell->detailMsgLabel()->text(), "5''");
    // Loading: the spinner takes the mark's place.
    voice->setAudioState(1);
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
    // The mark is only covered for the time of loading; the message does not count as heard yet.
    EXPECT_TRUE(cell->readFlagView()->isHidden());
    EXPECT_TRUE(cell->activityView()->isAnimating());
    // Playing marks it heard for good.
    voice->setAudioState(2);
    voice->setTimePlayed(2.4);
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
    EXPECT_TRUE(cell->previewImgV()->isAnimating());
    // 5 - 2.4 leaves 2.6 seconds, shown as 3.
    EXPECT_EQ(cell->detailMsgLabel()->text(), "3''");
    // The layout of a playing voice writes the status into the message, where it outlasts both the
    // cell and the audio state.
    EXPECT_EQ(message->readStatus(), 1);
    voice->setAudioState(0);
    voice->setTimePlayed(0);
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
    // State and time are back at the values of the first layout, where the mark was visible; only
    // the stored read status keeps it away now.
    EXPECT_TRUE(cell->readFlagView()->isHidden());
    EXPECT_FALSE(cell->previewImgV()->isAnimating());
    show<KSAudioSendCell>(mediaCellMessage(mediaCellVoice(12), true, 2));
    writePicture(*window, "chat_media_rows");
}

} // namespace
