/*
 * Decides for each touch on the shield whether it goes up the responder chain or is reported to
 * the delegate. The mask type selects the band that lets touches through and also drives
 * visibility.
 */
#include "KNClasses/Floors/Main/KNCatalogTouchView.h"

#include "platform/ui/Touch.h"

KNCatalogTouchView::KNCatalogTouchView(const gfx::Rect& frame) : KNView(frame) {
    setTouchViewMaskType(kMaskNone);
}

void KNCatalogTouchView::setTouchViewMaskType(int32_t type) {
    touchViewMaskType_ = type;
    setHidden(type == kMaskNone);
}

void KNCatalogTouchView::touchesBegan(const ui::TouchSet& touches, const ui::Event& event) {
    const auto parent = superview();
    if (!parent) {
        return;
    }
    const gfx::Point location = touches.empty() ? gfx::Point{0, 0} : touches.front()->locationInView(this);
    // Measured from the parent's height. With a parent 460 high the band starts at 460 - 134 = 326
    // and ends at 391, both edges excluded.
    const double bandTop = parent->frame().height() - kBandTopFromBottom;
    const bool inBandRows = location.y > bandTop && location.y < bandTop + kBandHeight;
    // A negative left edge means no band, so with another mask type every touch goes to the
    // delegate.
    double bandLeft = -1;
    if (touchViewMaskType_ == kMaskSettingsPopup) {
        bandLeft = kSettingsBandLeft;
    } else if (touchViewMaskType_ == kMaskStylePopup) {
        bandLeft = kStyleBandLeft;
    }
    if (bandLeft >= 0 && inBandRows && location.x > bandLeft && location.x < bandLeft + kBandWidth) {
        if (const auto next = nextResponder()) {
            next->touchesBegan(touches, event);
        }
        return;
    }
    if (const auto listener = delegate()) {
        listener->catalogTouchViewTouchEnd(*this);
    }
}
