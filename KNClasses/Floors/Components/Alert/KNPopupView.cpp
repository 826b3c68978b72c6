/*
 * Places a panel just below a target view inside a container and animates it in and out.
 * presentPointingAtView works out one final frame, then either applies it directly or reaches it
 * through the chosen animation; dismissal ends in finaliseDismiss, which detaches the panel and
 * forgets its target. The popup must be owned by a shared_ptr, since both presenting and animated
 * dismissal use shared_from_this.
 */
#include "KNClasses/Floors/Components/Alert/KNPopupView.h"

#include "platform/base/MainThread.h"
#include "platform/base/WeakCallback.h"

std::shared_ptr<KNPopupView> KNPopupView::create(const gfx::Rect& frame) {
    return std::make_shared<KNPopupView>(frame);
}

KNPopupView::KNPopupView(const gfx::Rect& frame) : ui::View(frame) {
    setOpaque(false);
    setBackgroundColor(gfx::Color::grayColor());
}

KNPopupView::~KNPopupView() = default;

void KNPopupView::setBackgroundView(std::shared_ptr<ui::ImageView> view) {
    if (view == backgroundView_) {
        return;
    }
    if (backgroundView_) {
        backgroundView_->removeFromSuperview();
    }
    backgroundView_ = std::move(view);
    // Passing null only takes the picture away; the background colour stays as it is and does not
    // return to grey.
    if (!backgroundView_) {
        return;
    }
    // The popup's own rectangle: a popup that sits away from its superview's origin still shows the picture
    // over itself.
    backgroundView_->setFrame(bounds());
    setBackgroundColor(gfx::Color::clearColor());
    insertSubview(backgroundView_, 0);
}

void KNPopupView::presentPointingAtView(const ui::ViewPtr& target, const ui::ViewPtr& container, bool animated) {
    base::assertMainThread();
    if (!target || !container) {
        return;
    }
    // A target object set beforehand is kept. Otherwise the target view itself is held, and so
    // kept alive, until finaliseDismiss.
    if (!targetObject_) {
        targetObject_ = target;
    }
    const auto self = std::static_pointer_cast<ui::View>(shared_from_this());
    container->addSubview(self);

    // Both origins in the coordinates of the container's superview.
    const auto containerSuper = container->superview();
    const auto targetSuper = target->superview();
    const gfx::Point t = targetSuper ? targetSuper->convertPointTo(target->frame().origin, containerSuper.get())
                                     : target->frame().origin;
    const gfx::Point c = container->frame().origin;
    const double targetHeight = target->frame().height();
    const double containerHeight = container->frame().height();
    double lineY;
    // A target wholly above the container gives its top edge, one wholly below gives its bottom
    // edge. Otherwise it is the target's bottom edge in container coordinates: container y 100,
    // target y 150 and height 30 give 80, and the popup's top lands at 74.
    if (c.y > t.y + targetHeight) {
        lineY = 0;
    } else if (t.y > c.y + containerHeight) {
        lineY = containerHeight;
    } else {
        lineY = t.y - c.y + targetHeight;
    }

    double x = 0;
    if (auto delegate = delegate_.lock()) {
        if (auto chosen = delegate->popupViewGetViewFrameX(*this)) {
            x = *chosen;
        }
    }
    const gfx::Rect current = frame();
    // The height builds on the current frame, so with the default pointer size a popup of 100
    // becomes 105, then 110 if it is presented again.
    const gfx::Rect finalFrame{x, lineY - kTargetOverlap, current.width(), current.height() + pointerSize_};

    if (!animated) {
        setNeedsDisplay();
        setFrame(finalFrame);
        return;
    }
    const std::weak_ptr<ui::View> weak = self;
    if (animation_ == AnimationPop) {
        // The pop happens in the final place: from three quarters size and half alpha it
        // overshoots to 1.1, and the completion settles it at normal size. The completion holds
        // the popup weakly, as it may be gone by then.
        setFrame(finalFrame);
        setAlpha(0.5);
        setTransform(gfx::AffineTransform::makeScale(0.75, 0.75));
        ui::View::animate(
            kPopDuration,
            [this] {
                setTransform(gfx::AffineTransform::makeScale(1.1, 1.1));
                setAlpha(1);
            },
            [weak](bool) {
                ui::View::animate(kPopSettleDuration, base::bindWeak(weak, [](ui::View& view) {
                                      view.setTransform(gfx::AffineTransform::identity());
                                  }));
            });
        return;
    }
    setAlpha(0);
    // The starting position is set before the animation block opens, so only the rise is animated:
    // a final y of 74 starts at 84.
    gfx::Rect lowered = finalFrame;
    lowered.origin.y += kSlideDistance;
    setFrame(lowered);
    setNeedsDisplay();
    ui::View::beginAnimations();
    setAlpha(1);
    setFrame(finalFrame);
    ui::View::commitAnimations();
}

void KNPopupView::dismissAnimated(bool animated) {
    if (!animated) {
        finaliseDismiss();
        return;
    }
    const std::weak_ptr<ui::View> weak = std::static_pointer_cast<ui::View>(shared_from_this());
    ui::View::beginAnimations();
    ui::View::setAnimationDidStop([weak](const std::string&, bool) {
        // The locked pointer keeps the popup alive through finaliseDismiss, where leaving the
        // superview may drop the last other reference.
        if (auto view = std::static_pointer_cast<KNPopupView>(weak.lock())) {
            view->finaliseDismiss();
        }
    });
    setAlpha(0);
    ui::View::commitAnimations();
}

void KNPopupView::finaliseDismiss() {
    removeFromSuperview();
    targetObject_.reset();
}
