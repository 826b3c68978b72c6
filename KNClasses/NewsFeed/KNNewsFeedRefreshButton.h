#pragma once
// The feed's quick-refresh button: a round button near the bottom left that the member may drag anywhere below
// the navigation bar, spinning while the list loads, fading away while the list scrolls; the pulsing mark of
// new feeds sits under it.
//
// Main thread only.

#include "platform/gfx/Geometry.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PanGestureRecognizer.h"

#include <memory>

class KCResManager;
class KNNewsFeedNativeViewController;

class KNNewsFeedRefreshButton final : public std::enable_shared_from_this<KNNewsFeedRefreshButton> {
public:
    explicit KNNewsFeedRefreshButton(KNNewsFeedNativeViewController& screen) : screen_(screen) {}

    // The mark of new feeds, then (above what the screen adds between) the button.
    void makeMark();
    void makeButton();
    void unload();
    void changeSkin(KCResManager& manager);
    // Spinning while the list loads.
    void animate(bool rotate);
    void move(ui::PanGestureRecognizer& pan);
    // The frame kept inside the view, below the navigation bar.
    gfx::Rect clampedFrame(const gfx::Rect& frame) const;
    // The list scrolls: the button fades and the mark hides; it comes back, the mark with it when there is news.
    void fadeOut();
    void fadeIn();

    bool isFreshButtonAniEnd() const { return isFreshButtonAniEnd_; }
    const ui::ImageViewPtr& refreshBhView() const { return refreshBhView_; }
    const ui::ButtonPtr& refreshBtn() const { return refreshBtn_; }
    const ui::ImageViewPtr& remindAnimationImageView() const { return remindAnimationImageView_; }

private:
    KNNewsFeedNativeViewController& screen_;
    ui::ImageViewPtr refreshBhView_;
    ui::ButtonPtr refreshBtn_;
    ui::ImageViewPtr remindAnimationImageView_;
    std::shared_ptr<ui::PanGestureRecognizer> refreshPan_;
    bool isFreshButtonAniEnd_ = true;
};
