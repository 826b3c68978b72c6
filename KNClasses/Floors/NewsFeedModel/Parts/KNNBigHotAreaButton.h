#pragma once
// A button that draws its background 9 points inside its bounds on every side: the visible button stays small
// while taps land anywhere in the whole frame. A frame (0, 0, 60, 40) draws in (9, 9, 42, 22).

#include "platform/ui/Button.h"

class KNNBigHotAreaButton : public ui::Button {
public:
    static constexpr double kHotAreaInset = 9;

    using ui::Button::Button;

    gfx::Rect backgroundRectForBounds(const gfx::Rect& bounds) const override;
};
