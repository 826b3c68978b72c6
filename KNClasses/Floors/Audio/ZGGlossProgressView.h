#pragma once
// A glossy progress bar: a rounded clear track filled to the progress with a glossy gradient of the tint
// (light at the top edge, a warmer caustic glow at the bottom). A bar taller than wide fills from the bottom up.

#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "platform/gfx/Color.h"

#include <functional>

class ZGGlossProgressView : public KNView {
public:
    explicit ZGGlossProgressView(const gfx::Rect& frame = {});

    double progress() const { return progress_; }
    // Kept within 0..1.
    void setProgress(double progress);
    bool hidesWithoutProgress() const { return hidesWithoutProgress_; }
    void setHidesWithoutProgress(bool hides);
    const gfx::Color& tintColor() const { return tintColor_; }
    // A pattern has no components to shade: it is ignored and the tint stays.
    void setTintColor(const gfx::Color& color);
    double radius() const { return radius_; }
    // 0: half the shorter side.
    void setRadius(double radius);

    // The glossy gradient of a colour at t (0 top, 1 bottom).
    static gfx::Color glossAt(const gfx::Color& color, double t);

    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;
    void changeSkinAction(KCResManager& manager) override;

private:
    double progress_ = 0;
    bool hidesWithoutProgress_ = false;
    gfx::Color tintColor_ = gfx::Color::rgba(20.0 / 255, 0.2, 1.0, 1.0);
    double radius_ = 0;
};
