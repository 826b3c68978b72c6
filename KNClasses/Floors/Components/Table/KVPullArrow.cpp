/*
 * Wraps each change to the arrow layer in its own transaction, so that a caller decides whether
 * the change animates. Creating, hiding and moving go through with actions disabled, while turning
 * may run over kTurnSeconds. No state is kept here; the caller owns the layer that make returns
 * and passes it back in.
 */
#include "KNClasses/Floors/Components/Table/KVPullArrow.h"

#include "platform/ui/Transaction.h"

namespace {

// Runs `change` in a transaction of its own, animated over `seconds` or not at all.
template <class F> void inTransaction(bool animated, double seconds, F&& change) {
    ui::Transaction::begin();
    if (animated) {
        ui::Transaction::setAnimationDuration(seconds);
    } else {
        ui::Transaction::setDisableActions(true);
    }
    change();
    ui::Transaction::commit();
}

} // namespace

ui::LayerPtr KVPullArrow::make(const gfx::Rect& frame) {
    auto arrow = ui::Layer::create();
    inTransaction(false, 0, [&] {
        arrow->setFrame(frame);
        arrow->setContentsGravity(ui::ContentsGravity::ResizeAspect);
    });
    return arrow;
}

void KVPullArrow::turn(ui::Layer& arrow, double radians, bool animated) {
    inTransaction(animated, kTurnSeconds, [&] {
        // The angle is absolute, not added to the last one, so repeating a call leaves the arrow
        // where it is.
        arrow.setTransform(radians == 0 ? gfx::AffineTransform() : gfx::AffineTransform::makeRotation(radians));
    });
}

void KVPullArrow::setHidden(ui::Layer& arrow, bool hidden) {
    inTransaction(false, 0, [&] { arrow.setHidden(hidden); });
}

void KVPullArrow::setFrame(ui::Layer& arrow, const gfx::Rect& frame) {
    inTransaction(false, 0, [&] { arrow.setFrame(frame); });
}
