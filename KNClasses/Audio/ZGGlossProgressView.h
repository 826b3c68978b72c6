#pragma once
// A glossy progress bar: a rounded track filled to the progress with the tint, shaded from lighter to darker
// across the bar. A bar taller than wide fills upwards (the recorder's level bar); otherwise it fills to
// the right.

#include "KNClasses/Shell/Screens/KNView.h"

#include "platform/gfx/Color.h"

class ZGGlossProgressView : public KNView {
public:
    explicit ZGGlossProgressView(const gfx::Rect& frame = {});

    double progress() const { return progress_; }
    void setProgress(double progress);
    const gfx::Color& tintColor() const { return tintColor_; }
    // A pattern has no components to shade: it is ignored and the tint stays.
    void setTintColor(const gfx::Color& color);

    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;
    void changeSkinAction(KCResManager& manager) override;

private:
    double progress_ = 0;
    gfx::Color tintColor_ = gfx::Color::rgb255(58, 147, 221);
};
