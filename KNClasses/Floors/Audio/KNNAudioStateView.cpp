/*
 * Shows a voice's state and progress as an icon inside a ring. The constructor builds the parts,
 * applyLook() dresses them from the skin, and setViewState() decides which parts show and whether
 * the progress timer runs. While the timer runs, progressTick() derives the ring from the
 * monotonic clock, the total length and the seconds played earlier, so a caller sets those two
 * before it enters the playing state. A skin change goes through applyLook(), which applies the
 * current state again.
 */
#include "KNClasses/Floors/Audio/KNNAudioStateView.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/Clock.h"
#include "platform/base/Text.h"
#include "platform/gfx/Font.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kAudioStateRingSide = 24;
constexpr double kAudioStateRingInset = 4;
constexpr double kAudioStateTick = 0.05;

struct KNNAudioStateLook {
    const char* play;
    const char* pause;
    const char* background;
    const char* highlighted;
};

constexpr KNNAudioStateLook kAudioStateLooks[] = {
    {"audio_play_icon_bg", "audio_stop_icon_bg", "feed_news_audio_cell_bg", "feed_news_audio_cell_bg_hl"},
    {"photo_audio_view_play_icon", "photo_audio_view_stop_icon", "photo_audio_view_bg", nullptr},
};

} // namespace

std::shared_ptr<KNNAudioStateView> KNNAudioStateView::create(const gfx::Rect& frame, int type) {
    return KNNControl::make<KNNAudioStateView>(frame, type);
}

// A type other than 1 becomes 0, which keeps the index into the look table in range.
KNNAudioStateView::KNNAudioStateView(const gfx::Rect& frame, int type) : KNNControl(frame), type_(type == 1 ? 1 : 0) {
    backgroundView_ = ui::ImageView::create({0, 0, frame.width(), frame.height()});
    addSubview(backgroundView_);
    const gfx::Rect ring{kAudioStateRingInset, kAudioStateRingInset, kAudioStateRingSide, kAudioStateRingSide};
    progressBackground_ = ui::ImageView::create(ring);
    addSubview(progressBackground_);
    progressView_ = std::make_shared<ZRCircularProgressView>(ring);
    progressView_->setPathWidth(3);
    progressView_->setTrackTintColor(gfx::Color::clearColor());
    addSubview(progressView_);
    spinner_ = ui::ActivityIndicator::create(ui::ActivityIndicator::Style::Gray);
    spinner_->setFrame(ring);
    addSubview(spinner_);
    // The icon shares the ring's centre: 7 + 18 / 2 and 4 + 24 / 2 are both 16. The label starts
    // at 28 + 6 = 34 and is centred on the same height, 16. The icon is added after the spinner
    // and so lies over it.
    iconView_ = ui::ImageView::create({7, 7, 18, 18});
    addSubview(iconView_);
    timeLabel_ = ui::Label::create({ring.maxX() + 6, ring.midY() - 15, 30, 30});
    timeLabel_->setBackgroundColor(gfx::Color::clearColor());
    timeLabel_->setFont(gfx::Font::systemFont(12));
    addSubview(timeLabel_);
    unreadView_ = ui::ImageView::create(gfx::Rect{});
    addSubview(unreadView_);
    applyLook();
    // The first state must not be kPlaying: that branch calls shared_from_this(), which has no
    // owner to share while the constructor runs.
    setViewState(kHidden);
}

void KNNAudioStateView::applyLook() {
    auto& skin = *KCResManager::sharedInstance();
    const KNNAudioStateLook& look = kAudioStateLooks[type_];
    // The photo viewer's look has no highlighted picture, so the null check falls back to its
    // plain background.
    backgroundView_->setImage(
        skin.imageForKey(isHighlighted() && look.highlighted ? look.highlighted : look.background));
    progressBackground_->setImage(skin.imageForKey("feed_audio_play_progress_bg"));
    progressView_->setProgressTintColor(
        skin.colorForKey("_audioPlayProgressColor").value_or(gfx::Color::rgb255(40, 135, 214)));
    const auto dot = skin.imageForKey("feednews_audio_unread_tag");
    unreadView_->setImage(dot);
    // The dot's size comes from the skin, so its frame is set here, with 8 x 8 standing in when
    // the picture is missing. In a view 70 wide that gives x = 70 - 9 - 8 = 53.
    const gfx::Size dotSize = dot ? dot->size() : gfx::Size{8, 8};
    unreadView_->setFrame({bounds().width() - 9 - dotSize.width, 0, dotSize.width, dotSize.height});
    // The photo viewer's dark capsule carries white text.
    timeLabel_->setTextColor(type_ == 1 ? gfx::Color::whiteColor()
                                        : skin.colorForKey("_audioPlayTimeColor").value_or(gfx::Color::white(0.4)));
    setViewState(viewState_);
}

void KNNAudioStateView::changeSkinAction(KCResManager&) {
    applyLook();
}

void KNNAudioStateView::setTotalTime(double seconds) {
    totalTime_ = std::max(0.0, seconds);
    // Only the text is rounded: 12.5 shows as 13 while the ring keeps using 12.5. A negative
    // length has become 0 by now.
    timeLabel_->setText(base::text::format("%d秒", static_cast<int>(std::lround(totalTime_))));
}

void KNNAudioStateView::setViewState(int state) {
    viewState_ = state;
    auto& skin = *KCResManager::sharedInstance();
    const KNNAudioStateLook& look = kAudioStateLooks[type_];
    // Values outside 1 to 6 hide the ring and the time just as kHidden does.
    const bool hidden = state <= kHidden || state > kFinished;
    progressView_->setHidden(hidden);
    progressBackground_->setHidden(hidden);
    timeLabel_->setHidden(hidden);
    unreadView_->setHidden(state != kNew);
    if (state == kLoading) {
        iconView_->setImage(skin.imageForKey("audio_loading_icon_bg"));
        spinner_->startAnimating();
    } else {
        spinner_->stopAnimating();
        iconView_->setImage(skin.imageForKey(state == kPlaying ? look.pause : look.play));
    }
    if (state == kPlaying) {
        // Elapsed time starts from zero at each call with kPlaying, so seconds heard before must
        // come in through setPlayedTime().
        playStart_ = base::Clock::currentMonotonic();
        progressTimer_.start(
            kAudioStateTick, true,
            [weak = std::weak_ptr<KNNAudioStateView>(
                 std::static_pointer_cast<KNNAudioStateView>(ui::View::shared_from_this()))] {
                if (const auto self = weak.lock()) {
                    self->progressTick();
                }
            },
            base::RunLoopMode::Common);
    } else {
        progressTimer_.stop();
    }
}

void KNNAudioStateView::progressTick() {
    const double elapsed = base::Clock::currentMonotonic() - playStart_;
    // A length of zero would divide by zero below, so the ring is simply filled and the timer
    // stopped.
    if (totalTime_ <= 0 || elapsed >= totalTime_) {
        progressView_->setProgress(1);
        progressTimer_.stop();
        return;
    }
    // With a length of 10, 4 s played before and 3 s elapsed, the ring stands at 0.7. The clamp
    // holds it at 1 once the sum passes the length.
    progressView_->setProgress(std::min(1.0, (elapsed + playedTime_) / totalTime_));
}
