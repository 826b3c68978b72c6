/*
 * Shrinks only the background rectangle, leaving the bounds themselves unchanged.
 */
#include "KNClasses/Floors/NewsFeedModel/Parts/KNNBigHotAreaButton.h"

gfx::Rect KNNBigHotAreaButton::backgroundRectForBounds(const gfx::Rect& bounds) const {
    return bounds.insetBy(kHotAreaInset, kHotAreaInset);
}
