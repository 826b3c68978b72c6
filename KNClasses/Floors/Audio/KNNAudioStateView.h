#pragma once
// A round voice button with a progress ring: a play, pause or loading icon over the ring, the length as
// "%d秒" beside it and an unread dot at the right. Type 0 wears the feed's look, type 1 the photo viewer's.
// While playing (state 5) the ring follows the played time on a 0.05 s clock.
//
// Main thread only.

#include "KNClasses/Floors/Audio/KNNControl.h"
#include "KNClasses/Floors/Audio/ZRCircularProgressView.h"

#include "platform/base/Timer.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <memory>

class KNNAudioStateView : public KNNControl {
public:
    enum ViewState : int {
        kHidden = 0,
        kNew = 1,
        kStopped = 2,
        kLoading = 3,
        kPaused = 4,
        kPlaying = 5,
        kFinished = 6,
    };

    // initWithFrame:withType:; create(frame) is type 0.
    static std::shared_ptr<KNNAudioStateView> create(const gfx::Rect& frame, int type = 0);
    KNNAudioStateView(const gfx::Rect& frame, int type);

    int type() const { return type_; }
    int viewState() const { return viewState_; }
    void setViewState(int state);
    // The voice's length and what of it has played before this play (seconds).
    void setTotalTime(double seconds);
    void setPlayedTime(double seconds) { playedTime_ = seconds; }

    const std::shared_ptr<ZRCircularProgressView>& progressView() const { return progressView_; }
    const std::shared_ptr<ui::ImageView>& iconView() const { return iconView_; }
    const std::shared_ptr<ui::ActivityIndicator>& spinner() const { return spinner_; }
    const std::shared_ptr<ui::Label>& timeLabel() const { return timeLabel_; }
    const std::shared_ptr<ui::ImageView>& unreadView() const { return unreadView_; }

    void changeSkinAction(KCResManager& manager) override;

private:
    void applyLook();
    void progressTick();

    const int type_;
    int viewState_ = kHidden;
    double totalTime_ = 0;
    double playedTime_ = 0;
    double playStart_ = 0;
    base::Timer progressTimer_;
    std::shared_ptr<ui::ImageView> backgroundView_;
    std::shared_ptr<ui::ImageView> progressBackground_;
    std::shared_ptr<ZRCircularProgressView> progressView_;
    std::shared_ptr<ui::ActivityIndicator> spinner_;
    std::shared_ptr<ui::ImageView> iconView_;
    std::shared_ptr<ui::Label> timeLabel_;
    std::shared_ptr<ui::ImageView> unreadView_;
};
