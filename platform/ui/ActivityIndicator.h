#pragma once
// The spinning wheel that says "working": twelve spokes whose brightness turns once a second, on the run
// loop's clock. It is hidden while stopped unless hidesWhenStopped is off.
//
// Sizes: 37 x 37 points for the large white style, 20 x 20 for the others. A new indicator is stopped (and
// so hidden).
//
// Main thread only.

#include "platform/base/Timer.h"
#include "platform/ui/View.h"

#include <optional>

namespace ui {

class ActivityIndicator : public View {
public:
    // Numbered as the platform numbers them.
    enum class Style : int { WhiteLarge = 0, White = 1, Gray = 2 };

    static constexpr int kSpokes = 12;
    // Seconds per turn.
    static constexpr double kPeriod = 1.0;

    static std::shared_ptr<ActivityIndicator> create(Style style = Style::White);
    // Framed at the origin with the style's size.
    explicit ActivityIndicator(Style style = Style::White);
    ~ActivityIndicator() override;

    Style style() const { return style_; }
    // Also resizes the view to the style's size.
    void setStyle(Style style);
    // The spokes' colour; none: white, or grey for the grey style.
    const std::optional<gfx::Color>& color() const { return color_; }
    void setColor(std::optional<gfx::Color> color);
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    // The spoke drawn brightest now (0 at the top, going clockwise).
    int leadingSpoke() const;

    static gfx::Size sizeForStyle(Style style);
    gfx::Size sizeThatFits(gfx::Size size) const override;
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;

private:
    // Runs the timer that turns the spokes while the spinner can be seen.
    void turn();

    Style style_;
    std::optional<gfx::Color> color_;
    bool hidesWhenStopped_ = true;
    bool animating_ = false;
    double start_ = 0; // monotonic
    base::Timer timer_;
};

using ActivityIndicatorPtr = std::shared_ptr<ActivityIndicator>;

} // namespace ui
