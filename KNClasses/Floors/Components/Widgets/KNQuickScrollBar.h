#pragma once
// A draggable thumb at the right edge of a screen over a long scroll view. It shows where the content is
// while it scrolls and fades out 2 s after the user stops dragging; dragging the thumb scrolls the content to
// the matching place. This is not a view: it owns the thumb button, which it puts in the owner's view, and
// the owner forwards its scroll, pan-gesture and skin events here.
//
// The thumb's track runs from the navigation bar's height N down to the screen height less the status bar,
// the thumb and the owner's distanceFromBottom. Content no longer than the visible height has nothing to
// scroll to: the thumb stays hidden.
//
// Main thread only.

#include "platform/base/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ViewController.h"

#include <memory>

class KNQuickScrollBarDelegate {
public:
    virtual ~KNQuickScrollBarDelegate() = default;
    // How far above the bottom of the screen the track ends.
    virtual float distanceFromBottom() = 0;
};

class KNQuickScrollBar {
public:
    static constexpr double kThumbWidth = 25;
    static constexpr double kThumbHeight = 75;
    static constexpr double kStatusBarHeight = 20;
    static constexpr double kHideDelay = 2.0;
    static constexpr double kFadeDuration = 0.5;

    // The owner is a screen that answers distanceFromBottom; neither it nor its view is retained.
    template <class Owner>
    KNQuickScrollBar(const std::shared_ptr<Owner>& baseViewController, float navigationBarHeight)
        : KNQuickScrollBar(std::static_pointer_cast<ui::ViewController>(baseViewController),
                           std::static_pointer_cast<KNQuickScrollBarDelegate>(baseViewController),
                           navigationBarHeight) {}
    ~KNQuickScrollBar();
    KNQuickScrollBar(const KNQuickScrollBar&) = delete;
    KNQuickScrollBar& operator=(const KNQuickScrollBar&) = delete;

    std::shared_ptr<ui::ScrollView> scrollView() const { return scrollView_.lock(); }
    // Set before the content scrolls.
    void setScrollView(const std::shared_ptr<ui::ScrollView>& scrollView) { scrollView_ = scrollView; }
    std::shared_ptr<ui::ViewController> baseViewController() const { return baseViewController_.lock(); }
    const ui::ButtonPtr& quickScrollButton() const { return quickScrollButton_; }

    // From the owner's scroll-view delegate.
    void handleScrollViewDidScroll();
    void handleScrollViewDidEndDragging();
    // Every event of the pan recogniser the owner put on its view.
    void handlePanGesture(ui::PanGestureRecognizer& recognizer);
    // The owner's gesture delegate answers this for the pan recogniser: only touches on the thumb.
    bool handleGestureRecognizerShouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) const;
    // From the owner's skin-change hook.
    void handleChangeSkinAction();
    void hiddenScrollButton();

    // The thumb's top for the current content offset, and the content offset for the thumb's top (at most
    // the scrollable range).
    double barFromScrollLength() const;
    double scrollFromBarLength() const;

private:
    KNQuickScrollBar(std::shared_ptr<ui::ViewController> controller, std::weak_ptr<KNQuickScrollBarDelegate> delegate,
                     float navigationBarHeight);

    struct Track {
        double top;    // N
        double bottom; // the lowest top of the thumb: H - 75 - B
        double range;  // what the content can scroll: content height - (H - N)
    };
    Track track() const;
    void loadImages();
    void scheduleHide();

    std::weak_ptr<ui::ScrollView> scrollView_;
    std::weak_ptr<ui::ViewController> baseViewController_;
    std::weak_ptr<KNQuickScrollBarDelegate> delegate_;
    ui::ButtonPtr quickScrollButton_;
    float panGestureY_ = 0;
    float navigationBarHeight_ = 0;
    base::Timer hideTimer_;
};
