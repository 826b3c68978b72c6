// The voice views drawn with the client's skins: the record overlay in each tip state, the circular progress,
// the gloss bar, the level meter and the voice buttons. Pictures are written beside the test for a look.

#include "KNClasses/Floors/Audio/FeedVoice/KNNNewsFeedAudioStateControl.h"
#include "KNClasses/Floors/Audio/KNNAudioStateView.h"
#include "KNClasses/Floors/Audio/KNNRecordVoiceView.h"
#include "KNClasses/Floors/Audio/KSChatRecordVoiceVisualizer.h"
#include "KNClasses/Floors/Audio/ZGGlossProgressView.h"
#include "KNClasses/Floors/Audio/ZRCircularProgressView.h"
#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "core/Skin/KCResManager.h"

#include "platform/ui/Snapshot.h"

#include <gtest/gtest.h>

namespace {

// The tests build views on a grey board, render it once into a picture and sample single points of
// that picture through at(). The board's 60 in each channel is the sign that nothing was drawn at
// a point, so the colours under test have to differ clearly from 60 in the channel being read.
class VoiceViewsTest : public testsupport::ScreensTest {
protected:
    // Straight RGBA of a point (in points) of a view's picture.
    static std::array<uint8_t, 4> at(const gfx::ImagePtr& image, double x, double y) {
        // Points are multiplied by the picture's scale and truncated to a pixel, so a test gives
        // the same coordinates on a 1x and a 2x screen. There is no bounds check: the point must
        // lie inside the view. The stored pixel is premultiplied, and undoing that lets tests
        // compare with the values passed to rgb255.
        const auto& bitmap = *image->bitmap();
        const uint32_t p = bitmap.row(static_cast<int>(y * image->scale()))[static_cast<int>(x * image->scale())];
        std::array<uint8_t, 4> rgba{};
        gfx::pixel::unpremultiply(p, rgba.data());
        return rgba;
    }
    std::shared_ptr<ui::View> board(double w, double h) {
        auto view = std::make_shared<ui::View>(gfx::Rect{0, 0, w, h});
        view->setBackgroundColor(gfx::Color::rgb255(60, 60, 60));
        return view;
    }
};

TEST_F(VoiceViewsTest, RecordOverlayInEachTipState) {
    auto panel = board(470, 470);
    const char* states[] = {"recording", "cancel", "long", "short"};
    for (int i = 0; i < 4; ++i) {
        // A grid of two columns: i % 2 picks the column and i / 2 the row, with a step of 225 plus
        // a gap of 10. The last overlay starts at 245 and ends at 470, exactly the board's edge.
        auto overlay = KNNRecordVoiceView::create({10.0 + (i % 2) * 235, 10.0 + (i / 2) * 235, 225, 225});
        const std::string state = states[i];
        if (state == "recording") {
            overlay->setRecordProcessLabelText(12);
            overlay->tipLabel()->setText("滑动至此可取消发送");
            overlay->setVoiceValue(0.6f);
        } else if (state == "cancel") {
            overlay->setContentImage("chat_audio_record_cancel");
            overlay->voiceAnimationHide();
            overlay->setRecordProcessLabelText(12);
            overlay->tipLabel()->setText("松开取消发送");
        } else {
            overlay->setContentImage("chat_audio_record_alert");
            overlay->voiceAnimationHide();
            overlay->setRecordProcessLabelText(-1);
            overlay->alertLabel()->setText(state == "long" ? "语音最长为60''" : "录音时间太短");
        }
        panel->addSubview(overlay);
    }
    writePicture(*panel, "record_overlay_states");
    const auto image = ui::Snapshot::view(*panel);
    // The level bar of the recording overlay is filled to 60 % from the bottom: its top stays clear.
    const double barX = 10 + (225 - 156) / 2.0 + (156 - 22) / 2.0 + 11;
    // The sample belongs to the first overlay, the recording one. barX is 10 + 34.5 + 67 + 11 =
    // 122.5, the middle of a 22 wide strip centred in a 156 wide box, itself centred in the
    // overlay; y is 119. The board's own blue is 60, so a value above 150 has to come from the
    // bar.
    EXPECT_GT(at(image, barX, 10 + 20 + 34 + 55)[2], 150); // blue near the bottom
}

TEST_F(VoiceViewsTest, CircularProgressIsCentredInANonSquareView) {
    auto panel = board(200, 60);
    std::vector<std::shared_ptr<ZRCircularProgressView>> rings;
    const double values[] = {0, 0.5, 1};
    for (int i = 0; i < 3; ++i) {
        // The frames start at x = 5, 70 and 135, which is where the 5 and 135 in the samples below
        // come from. At 60 x 40 the width and height differ, so a ring centred by the wrong side
        // would miss its sample points.
        auto ring = std::make_shared<ZRCircularProgressView>(gfx::Rect{5.0 + i * 65, 10, 60, 40});
        ring->setTrackTintColor(gfx::Color::white(1.0, 1.0));
        ring->setProgressTintColor(gfx::Color::rgb255(230, 60, 50));
        ring->setProgress(values[i]);
        panel->addSubview(ring);
        rings.push_back(ring);
    }
    writePicture(*panel, "circular_progress");
    const auto image = ui::Snapshot::view(*panel);
    // Progress 0: a full track disc on the centre (30, 20) of the 60 x 40 view; nothing left of x = 10.
    EXPECT_EQ(at(image, 5 + 30, 10 + 20)[0], 255);
    // A disc as high as the view has a radius of 20 and spans x = 10 to 50 inside it. Local x = 5
    // is therefore outside, and the board's 60 must show through.
    EXPECT_EQ(at(image, 5 + 5, 10 + 20)[0], 60);
    // Progress 1: a ring with a hole on the same centre.
    EXPECT_EQ(at(image, 135 + 30, 10 + 20)[0], 60);
    // 17 points right of the centre lies inside the outer radius of 20 but beyond the hole, so the
    // red of the progress tint is read here: 230, against 255 for the track and 60 for the board.
    EXPECT_EQ(at(image, 135 + 30 + 17, 10 + 20)[0], 230);

    // One step from 0.99 must wrap round to exactly 0, neither stopping at 1 nor keeping a
    // remainder. The picture was taken earlier, so changing the first ring here can't disturb the
    // samples.
    rings[0]->setProgress(0.99);
    rings[0]->progressChange();
    EXPECT_EQ(rings[0]->progress(), 0);
}

TEST_F(VoiceViewsTest, GlossBarFillsAndIgnoresAPatternTint) {
    auto panel = board(220, 80);
    auto bar = std::make_shared<ZGGlossProgressView>(gfx::Rect{10, 10, 200, 20});
    bar->setTintColor(gfx::Color::rgb255(58, 147, 221));
    // Values above 1 are clamped when they are set, so the getter returns 1 and not 1.7.
    bar->setProgress(1.7);
    EXPECT_EQ(bar->progress(), 1);
    // 60 % of 200 points fills x = 10 to 130 on the board. The samples at 70 and 190 fall on
    // either side of that edge.
    bar->setProgress(0.6);
    // Being higher than wide makes this one fill vertically. Half of 30 points covers y = 55 to
    // 70, so 65 is filled and 45 is clear. It gets no tint here, which means the default colour
    // must also read as blue.
    auto level = std::make_shared<ZGGlossProgressView>(gfx::Rect{10, 40, 22, 30});
    level->setProgress(0.5);
    panel->addSubview(bar);
    panel->addSubview(level);
    writePicture(*panel, "gloss_bar");
    const auto image = ui::Snapshot::view(*panel);
    EXPECT_GT(at(image, 10 + 60, 20)[2], 150); // filled part
    EXPECT_EQ(at(image, 10 + 180, 20)[2], 60); // clear track shows the board
    EXPECT_GT(at(image, 20, 40 + 25)[2], 150); // vertical: from the bottom up
    EXPECT_EQ(at(image, 20, 40 + 5)[2], 60);

    // The tint is saved first because the pattern colour has to leave the previous one in place,
    // not merely fail to draw.
    const gfx::Color before = bar->tintColor();
    bar->setTintColor(gfx::Color::patternImage(skin()->imageForKey("audio_unread_tag")));
    EXPECT_EQ(bar->tintColor().rgba8(), before.rgba8());

    // Hiding works through alpha: at progress 0 the bar stays in its superview and becomes fully
    // transparent.
    bar->setHidesWithoutProgress(true);
    bar->setProgress(0);
    EXPECT_EQ(bar->alpha(), 0);
}

TEST_F(VoiceViewsTest, LevelMeterShowsTheStepOfALevel) {
    KSChatRecordVoiceVisualizer meter({0, 0, 40, 40});
    ASSERT_EQ(meter.voiceImagesArray().size(), 5u);
    // The order of the three levels matters, since a level is measured against the largest one so
    // far. Silence comes first, then 1.0 sets the peak, and 0.5 is half of it: 2.5 of five images,
    // expected as step 2 and not 3.
    meter.setVoice(0.0f);
    EXPECT_EQ(meter.shownLevel(), 0);
    meter.setVoice(1.0f); // a new largest level: the fifth image
    EXPECT_EQ(meter.shownLevel(), 5);
    meter.setVoice(0.5f);
    EXPECT_EQ(meter.shownLevel(), 2);
}

TEST_F(VoiceViewsTest, VoiceButtonsInTheirStates) {
    auto panel = board(280, 200);
    struct Case {
        int type;
        int state;
        int readTag;
    };
    // Fields are type, state and readTag, and the index of a row is the index into buttons below.
    // Rows 0, 4 and 5 all have readTag 0, yet row 4 must show no dot, so the type decides as well
    // as the tag.
    const Case cases[] = {{0, 0, 0}, {0, 2, 1}, {0, 3, 1}, {0, 4, 1}, {2, 0, 0}, {1, 1, 0}};
    std::vector<std::shared_ptr<KNNNewsFeedAudioStateControl>> buttons;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto object = std::make_shared<KNNAudioPlayObject>();
        object->url = "http://v.kelvor.test/" + std::to_string(i) + ".mp3";
        object->ownId = static_cast<int64_t>(i);
        object->totalTime = 12;
        object->audioState = cases[i].state;
        object->readTag = cases[i].readTag;
        auto button = KNNNewsFeedAudioStateControl::initWithPlayObject(object, cases[i].type);
        // Only the origin is replaced. The size is the one the factory gave the button, which is
        // what the 61 x 22.5 check further down relies on.
        button->setFrame(
            {10.0 + (i % 2) * 135, 10.0 + (i / 2) * 60, button->frame().size.width, button->frame().size.height});
        panel->addSubview(button);
        buttons.push_back(button);
    }
    writePicture(*panel, "voice_buttons");
    EXPECT_TRUE(buttons[0]->unreadDotShown());
    EXPECT_FALSE(buttons[4]->unreadDotShown()); // comments have no unread dot
    EXPECT_TRUE(buttons[5]->unreadDotShown());
    EXPECT_FALSE(buttons[1]->playControl()->indicatorView()->isHidden()); // loading: the spinner
    EXPECT_TRUE(buttons[1]->playControl()->rightImageView()->isHidden());
    EXPECT_TRUE(buttons[2]->playControl()->rightImageView()->isAnimating()); // playing
    EXPECT_FALSE(buttons[3]->playControl()->rightImageView()->isAnimating());
    EXPECT_EQ(buttons[0]->playControl()->titleLabel()->text(), "12''");
    EXPECT_EQ(buttons[4]->frame().size, (gfx::Size{61, 22.5}));

    // Following the play object: the label counts down, never to 0.
    auto& object = *buttons[2]->playObject();
    // The callbacks are called directly, with no player running. The argument is the time left:
    // 7.6 is cut to 7, whereas 12 - 7.6 would have shown 4.
    buttons[2]->audioPlayObjPlayTimeChanged(object, 7.6);
    EXPECT_EQ(buttons[2]->playControl()->titleLabel()->text(), "7''");
    // 0.4 would be cut to 0, so the update is passed over and the earlier text stays.
    buttons[2]->audioPlayObjPlayTimeChanged(object, 0.4);
    EXPECT_EQ(buttons[2]->playControl()->titleLabel()->text(), "7''");
    // Stopping ends the animation and brings back the total of 12, ready for the next play.
    buttons[2]->audioPlayObjStateChanged(object, KNNAudioPlayObject::Stopped);
    EXPECT_FALSE(buttons[2]->playControl()->rightImageView()->isAnimating());
    EXPECT_EQ(buttons[2]->playControl()->titleLabel()->text(), "12''");
}

// The round voice state view: what each state shows, and the ring following the played time on the clock.
TEST_F(VoiceViewsTest, RoundStateViewShowsEachStateAndFollowsThePlay) {
    auto panel = board(280, 120);
    struct Case {
        int state;
        bool ring;
        bool dot;
        bool spinning;
    };
    // The columns are state, ring, dot and spinner. The time label has no column of its own
    // because it must be visible exactly when the ring is. Rows 2 and 4 are the two whose icons
    // are compared after the loop.
    const Case cases[] = {{0, false, false, false}, {1, true, true, false},  {2, true, false, false},
                          {3, true, false, true},   {5, true, false, false}, {7, false, false, false}};
    std::vector<std::shared_ptr<KNNAudioStateView>> views;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto view = KNNAudioStateView::create({10.0 + (i % 3) * 90, 10.0 + (i / 3) * 50, 80, 32}, i % 2);
        view->setTotalTime(12);
        view->setViewState(cases[i].state);
        panel->addSubview(view);
        views.push_back(view);
        EXPECT_EQ(!view->progressView()->isHidden(), cases[i].ring) << cases[i].state;
        EXPECT_EQ(!view->timeLabel()->isHidden(), cases[i].ring) << cases[i].state;
        EXPECT_EQ(!view->unreadView()->isHidden(), cases[i].dot) << cases[i].state;
        EXPECT_EQ(view->spinner()->isAnimating(), cases[i].spinning) << cases[i].state;
    }
    EXPECT_EQ(views[1]->timeLabel()->text(), "12秒");
    EXPECT_EQ(views[1]->type(), 1);
    EXPECT_NE(views[2]->iconView()->image(), views[4]->iconView()->image()) << "play and pause icons differ";
    writePicture(*panel, "voice_round_states");

    auto playing = KNNAudioStateView::create({0, 0, 80, 32});
    playing->setTotalTime(4);
    // The starting point is set before the state changes to playing, so the ring begins at 1 / 4.
    // One second later it is 2 / 4 = 0.5; the tolerance of 0.02 amounts to 0.08 seconds of play.
    playing->setPlayedTime(1);
    playing->setViewState(KNNAudioStateView::kPlaying);
    advanceBy(1);
    EXPECT_NEAR(playing->progressView()->progress(), 0.5, 0.02);
    // By now 1 + 1 + 3.1 = 5.1 seconds of a total of 4 have passed. The ring must stop at exactly
    // 1 and not run on to 1.275.
    advanceBy(3.1);
    EXPECT_DOUBLE_EQ(playing->progressView()->progress(), 1.0);
    playing->setViewState(KNNAudioStateView::kStopped);
}

} // namespace
