#pragma once
// A round progress indicator drawn in code: a track disc, a wedge of the progress colour from the top, and a
// hole that leaves a ring; at full progress a dot marks the start and the end.

#include "platform/base/Timer.h"
#include "platform/gfx/Color.h"
#include "platform/ui/View.h"

#include <optional>

class ZRCircularProgressView : public ui::View {
public:
    // A 40 x 40 view without a frame.
    explicit ZRCircularProgressView(std::optional<gfx::Rect> frame = std::nullopt);

    double progress() const { return progress_; }
    void setProgress(double progress);
    const gfx::Color& trackTintColor();
    void setTrackTintColor(const gfx::Color& color) { trackTintColor_ = color; }
    const gfx::Color& progressTintColor();
    void setProgressTintColor(const gfx::Color& color) { progressTintColor_ = color; }
    double pathWidth() const { return pathWidth_; }
    void setPathWidth(double width) { pathWidth_ = width; }
    bool isCounterclockwise() const { return isCounterclockwise_; }
    void setIsCounterclockwise(bool value) { isCounterclockwise_ = value; }

    // A 0.02 s step of 0.02 in the common modes, back to 0 past 1.
    void startAutoChange();
    void stopAutoChange();
    void progressChange();

    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;

private:
    double progress_ = 0;
    std::optional<gfx::Color> trackTintColor_;
    std::optional<gfx::Color> progressTintColor_;
    double pathWidth_ = 0;
    bool isCounterclockwise_ = false;
    base::Timer anmitationTimer_;
};
