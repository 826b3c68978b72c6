#pragma once
// The arrow layer of the pull views (refresh header, page-turn view): made with implicit animations off, then
// turned animated or at once.

#include "platform/gfx/Geometry.h"
#include "platform/ui/Layer.h"

struct KVPullArrow {
    static constexpr double kTurnSeconds = 0.18;

    // A plain layer in `frame` that fits its picture to its aspect.
    static ui::LayerPtr make(const gfx::Rect& frame);
    // Rotation about the layer's centre; 0 is none. Animated over kTurnSeconds.
    static void turn(ui::Layer& arrow, double radians, bool animated);
    // Without animation.
    static void setHidden(ui::Layer& arrow, bool hidden);
    static void setFrame(ui::Layer& arrow, const gfx::Rect& frame);
};
