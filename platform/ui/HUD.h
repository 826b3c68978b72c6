#pragma once
// The heads-up display: a dark rounded panel over a view that says what is going on: a spinner, a progress
// pie or ring, a custom view or nothing, over a one-line label and a wrapping details text. It covers the
// view it is added to and, by default, takes the touches that land on it; with user interaction off touches
// pass through to what lies below.
//
// Panel layout: the indicator, the label and the details stacked and centred, kPadding apart, within
// `margin` on every side; the label is cut to the view's width less four margins, the details wrap to that
// width and to the height left. The panel is made square when asked and fits it, grows to minSize, and sits
// at the centre of the view moved by (xOffset, yOffset). The panel is black at `opacity` unless a colour is
// set.
//
// Showing fades in over kAnimationDuration when animated. Hiding (at once, or after a delay on the run
// loop's clock) fades out the same way when animated; when the fade ends (or at once), the display leaves its
// superview if removeFromSuperViewOnHide is set, then the completion runs, then the delegate hears
// hudWasHidden. Showing again before the fade ends keeps the display.
//
// Main thread only.

#include "platform/base/Timer.h"
#include "platform/gfx/Font.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class HUD;
class Label;

// Told when a display has hidden.
class HUDDelegate {
public:
    virtual ~HUDDelegate() = default;
    virtual void hudWasHidden(HUD& hud) { (void)hud; }
};

class HUD : public View {
public:
    // Numbered as the client numbers them.
    enum class Mode : int {
        Indeterminate = 0,      // a large white spinner
        Determinate = 1,        // a pie that fills with progress
        AnnularDeterminate = 2, // a ring that closes with progress
        CustomView = 3,         // the custom view
        Text = 4,               // the labels alone
    };

    static constexpr double kPadding = 4;
    static constexpr double kDefaultMargin = 20;
    static constexpr double kDefaultOpacity = 0.8;
    static constexpr double kCornerRadius = 10;
    static constexpr double kAnimationDuration = 0.3;
    static constexpr double kIndicatorSide = 37;
    static constexpr double kLabelFontSize = 16;
    static constexpr double kDetailsLabelFontSize = 12;

    static std::shared_ptr<HUD> create(const gfx::Rect& frame);
    // Covering the view's bounds (not added to it).
    static std::shared_ptr<HUD> create(const View& view);
    explicit HUD(const gfx::Rect& frame);
    ~HUD() override;

    // --- Class helpers over a view's displays
    // A new display covering the view, added to it and shown.
    static std::shared_ptr<HUD> showHUDAddedTo(const ViewPtr& view, bool animated);
    // Hides the top-most display of the view, removing it when hidden; false when there is none.
    static bool hideHUDForView(const View& view, bool animated);
    // Hides every display of the view, each removed when hidden; returns how many.
    static size_t hideAllHUDsForView(const View& view, bool animated);
    // The top-most display among the view's subviews, or nullptr.
    static std::shared_ptr<HUD> HUDForView(const View& view);
    // Every display among the view's subviews, bottom to top.
    static std::vector<std::shared_ptr<HUD>> allHUDsForView(const View& view);

    // --- Showing and hiding
    void show(bool animated);
    void hide(bool animated);
    // Hides after `delay` seconds; a later call replaces an earlier one that is still waiting.
    void hide(bool animated, double delay);
    // Shown and not (yet) hiding.
    bool isShowing() const { return phase_ == Phase::Shown; }

    // --- Content
    Mode mode() const { return mode_; }
    void setMode(Mode mode);
    const ViewPtr& customView() const { return customView_; }
    void setCustomView(ViewPtr view);
    const std::string& labelText() const { return labelText_; }
    void setLabelText(std::string text);
    const std::string& detailsLabelText() const { return detailsText_; }
    void setDetailsLabelText(std::string text);
    const gfx::Font& labelFont() const { return labelFont_; }
    void setLabelFont(const gfx::Font& font);
    const gfx::Font& detailsLabelFont() const { return detailsFont_; }
    void setDetailsLabelFont(const gfx::Font& font);
    // 0..1, for the two determinate modes.
    double progress() const { return progress_; }
    void setProgress(double progress);

    // --- Looks
    double margin() const { return margin_; }
    void setMargin(double margin) { relayout(margin_, margin); }
    double xOffset() const { return xOffset_; }
    void setXOffset(double offset) { relayout(xOffset_, offset); }
    double yOffset() const { return yOffset_; }
    void setYOffset(double offset) { relayout(yOffset_, offset); }
    // The panel's black opacity (when no colour is set).
    double opacity() const { return opacity_; }
    void setOpacity(double opacity);
    const std::optional<gfx::Color>& color() const { return color_; }
    void setColor(std::optional<gfx::Color> color);
    gfx::Size minSize() const { return minSize_; }
    void setMinSize(gfx::Size size) { relayout(minSize_, size); }
    bool isSquare() const { return square_; }
    void setSquare(bool square) { relayout(square_, square); }
    // Kept for screens that set it; the client runs in portrait, so bounds never turn.
    bool adjustBoundsOrientationed() const { return adjustBoundsOrientationed_; }
    void setAdjustBoundsOrientationed(bool adjust) { adjustBoundsOrientationed_ = adjust; }

    // --- After hiding
    bool removeFromSuperViewOnHide() const { return removeOnHide_; }
    void setRemoveFromSuperViewOnHide(bool remove) { removeOnHide_ = remove; }
    void setCompletion(std::function<void()> completion) { completion_ = std::move(completion); }
    std::shared_ptr<HUDDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<HUDDelegate> delegate) { delegate_ = std::move(delegate); }

    // --- Parts and geometry, after layout
    // The view shown above the labels (spinner, progress, custom view), or nullptr in text mode.
    const ViewPtr& indicator() const { return indicator_; }
    const std::shared_ptr<Label>& label() const { return label_; }
    const std::shared_ptr<Label>& detailsLabel() const { return detailsLabel_; }
    // The panel in the display's bounds.
    gfx::Rect panelRect() const;

    void layoutSubviews() override;
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;

private:
    enum class Phase { New, Shown, Hiding, Hidden };

    template <class T, class V> void relayout(T& field, V&& value) {
        field = std::forward<V>(value);
        setNeedsLayout();
        setNeedsDisplay();
    }
    void updateIndicator();
    void finishHiding();

    Mode mode_ = Mode::Indeterminate;
    ViewPtr customView_;
    ViewPtr indicator_;
    std::shared_ptr<Label> label_;
    std::shared_ptr<Label> detailsLabel_;
    std::string labelText_;
    std::string detailsText_;
    gfx::Font labelFont_;
    gfx::Font detailsFont_;
    double progress_ = 0;
    double margin_ = kDefaultMargin;
    double xOffset_ = 0;
    double yOffset_ = 0;
    double opacity_ = kDefaultOpacity;
    std::optional<gfx::Color> color_;
    gfx::Size minSize_;
    gfx::Size panelSize_;
    bool square_ = false;
    bool adjustBoundsOrientationed_ = true;
    bool removeOnHide_ = false;
    Phase phase_ = Phase::New;
    std::function<void()> completion_;
    std::weak_ptr<HUDDelegate> delegate_;
    base::Timer hideTimer_;
};

using HUDPtr = std::shared_ptr<HUD>;

} // namespace ui
