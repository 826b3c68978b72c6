/*
 * Keeps a thumb button and a scroll view in step in both directions. Scroll events move the thumb
 * through barFromScrollLength, and pan events move the content through scrollFromBarLength; both
 * rest on track(), which is worked out afresh on each call. A timer and a fade hide the thumb
 * again. The scroll view, controller and delegate are held weakly, so each use locks them first.
 */
#include "KNClasses/Floors/Components/Widgets/KNQuickScrollBar.h"

#include "core/Skin/KCResManager.h"
#include "platform/base/MainThread.h"
#include "platform/gfx/Screen.h"

#include <algorithm>

KNQuickScrollBar::KNQuickScrollBar(std::shared_ptr<ui::ViewController> controller,
                                   std::weak_ptr<KNQuickScrollBarDelegate> delegate, float navigationBarHeight)
    : baseViewController_(controller), delegate_(std::move(delegate)), navigationBarHeight_(navigationBarHeight) {
    quickScrollButton_ =
        ui::Button::create({gfx::Screen::size().width - kThumbWidth, navigationBarHeight, kThumbWidth, kThumbHeight});
    loadImages();
    if (controller) {
        controller->view()->addSubview(quickScrollButton_);
    }
    // Hidden until a scroll event places it between the ends of its track.
    quickScrollButton_->setAlpha(0);
}

KNQuickScrollBar::~KNQuickScrollBar() = default;

// Runs at construction and again on a skin change. The highlighted picture also serves the
// selected state, which a pan sets for as long as it lasts.
void KNQuickScrollBar::loadImages() {
    auto skin = KCResManager::sharedInstance();
    quickScrollButton_->setImage(skin->imageForKey("tes_scrollbar"), ui::ControlStateNormal);
    const auto highlighted = skin->imageForKey("tes_scrollbar_hl");
    quickScrollButton_->setImage(highlighted, ui::ControlStateHighlighted);
    quickScrollButton_->setImage(highlighted, ui::ControlStateSelected);
}

// With a screen height of 480, a bar of 44, a bottom distance of 41 and content 1416 high, the
// thumb's top runs from 44 to 344 and the range is 1000. Without a scroll view the content counts
// as 0, so the range is normally negative and the thumb stays hidden.
KNQuickScrollBar::Track KNQuickScrollBar::track() const {
    const double screenHeight = gfx::Screen::size().height - kStatusBarHeight;
    const double n = navigationBarHeight_;
    auto delegate = delegate_.lock();
    const double fromBottom = delegate ? delegate->distanceFromBottom() : 0;
    auto scroll = scrollView_.lock();
    const double contentHeight = scroll ? scroll->contentSize().height : 0;
    return {n, screenHeight - kThumbHeight - fromBottom, contentHeight - (screenHeight - n)};
}

// Linear mapping: on a track from 44 to 344 with a range of 1000, an offset of 500 gives 194. It
// divides by the range, so check that this is above 0 before calling.
double KNQuickScrollBar::barFromScrollLength() const {
    const Track t = track();
    auto scroll = scrollView_.lock();
    const double offset = scroll ? scroll->contentOffset().y : 0;
    return t.top + (t.bottom - t.top) * offset / t.range;
}

// The inverse mapping, read from the button's present frame: a top of 269 on a track from 44 to
// 344 with a range of 1000 gives 750.
double KNQuickScrollBar::scrollFromBarLength() const {
    const Track t = track();
    return std::min((quickScrollButton_->frame().y() - t.top) * t.range / (t.bottom - t.top), t.range);
}

void KNQuickScrollBar::handleScrollViewDidScroll() {
    base::assertMainThread();
    const Track t = track();
    if (t.range <= 0) {
        hiddenScrollButton(); // nothing to scroll to: the mappings would divide by zero
        return;
    }
    const double position = barFromScrollLength();
    const double top = position > t.bottom ? t.bottom : std::max(position, t.top);
    // Exact comparison works because the clamp above copies these very values. Content at or
    // pulled past either end therefore hides the thumb.
    if (top == t.bottom || top == t.top) {
        hiddenScrollButton();
        return;
    }
    gfx::Rect frame = quickScrollButton_->frame();
    frame.origin.y = top;
    quickScrollButton_->setFrame(frame);
    if (quickScrollButton_->alpha() != 0) {
        return; // visible already: its hide stays where it was scheduled
    }
    quickScrollButton_->setAlpha(1);
    // A scroll started by code brings no end of dragging, so without this the thumb could stay on
    // screen.
    scheduleHide();
}

void KNQuickScrollBar::handleScrollViewDidEndDragging() {
    base::assertMainThread();
    scheduleHide();
}

void KNQuickScrollBar::scheduleHide() {
    // The timer is a member: destroying the bar stops it.
    hideTimer_.start(kHideDelay, false, [this] { hiddenScrollButton(); });
}

void KNQuickScrollBar::hiddenScrollButton() {
    base::assertMainThread();
    // Scroll events at the ends of the track come here repeatedly; this keeps them from starting a
    // new fade each time.
    if (quickScrollButton_->alpha() == 0) {
        return;
    }
    // The fade holds the button rather than the bar, so it can finish after the bar is gone.
    auto thumb = quickScrollButton_;
    ui::View::animate(kFadeDuration, [thumb] { thumb->setAlpha(0); });
}

void KNQuickScrollBar::handlePanGesture(ui::PanGestureRecognizer& recognizer) {
    base::assertMainThread();
    const auto state = recognizer.state();
    auto controller = baseViewController_.lock();
    if (state == ui::GestureRecognizerState::Began) {
        // The translation counts from the start of the pan, so later events add it to this
        // starting top: 194 and 75 down give 269.
        panGestureY_ = quickScrollButton_->frame().y();
        quickScrollButton_->setSelected(true);
        return;
    }
    if (state != ui::GestureRecognizerState::Changed) {
        // Ended, or cancelled by the system: the drag is over, nothing moves.
        panGestureY_ = 0;
        quickScrollButton_->setSelected(false);
        return;
    }
    const Track t = track();
    const double dy = recognizer.translationInView(controller ? controller->view().get() : nullptr).y;
    // std::clamp needs a lower bound no greater than the upper one; the max keeps that true when
    // the track is too short for the thumb.
    const double y = std::clamp(dy + panGestureY_, t.top, std::max(t.top, t.bottom));
    gfx::Rect frame = quickScrollButton_->frame();
    frame.origin.y = y;
    quickScrollButton_->setFrame(frame);
    if (auto scroll = scrollView_.lock(); scroll && t.range > 0) {
        // The frame has to be set before this, since scrollFromBarLength reads the thumb's place
        // from it.
        scroll->setContentOffset({0, scrollFromBarLength()}, false);
    }
}

bool KNQuickScrollBar::handleGestureRecognizerShouldReceiveTouch(ui::GestureRecognizer& recognizer,
                                                                 const ui::Touch& touch) const {
    base::assertMainThread();
    (void)recognizer;
    auto controller = baseViewController_.lock();
    if (!controller) {
        return false;
    }
    // The button is a subview of the controller's view, so the touch is converted to that view's
    // coordinates to match the frame.
    return quickScrollButton_->frame().contains(touch.locationInView(controller->view().get()));
}

void KNQuickScrollBar::handleChangeSkinAction() {
    base::assertMainThread();
    if (quickScrollButton_) {
        loadImages();
    }
}
