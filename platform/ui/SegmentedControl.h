#pragma once
// A row of segments of which one is selected: titles or pictures, equal widths unless a segment has its own.
// A tap on an enabled segment selects it and sends ControlEventValueChanged when the selection changed (a
// momentary control shows a segment selected only while the finger is down, and sends the event on every
// tap with the tapped index in selectedSegmentIndex). Selecting in code sends nothing.
//
// Each segment is drawn by a Button (segmentButton), selected while its segment is: screens give it their
// own background pictures and title colours per state, and the control then draws no look of its own for
// that segment. The buttons take no touches; the control tracks the finger.
//
// Main thread only.

#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/base/SequenceChecker.h"

#include <optional>
#include <string>
#include <vector>

namespace ui {

// Numbered as the platform numbers them.
enum class SegmentedControlStyle : int { Plain = 0, Bordered = 1, Bar = 2, Bezeled = 3 };

class SegmentedControl : public Control {
public:
    static constexpr int kNoSegment = -1;
    static constexpr double kDefaultHeight = 44;
    static constexpr double kBarHeight = 30;

    static std::shared_ptr<SegmentedControl> create(const gfx::Rect& frame = {});
    // Titles of the segments in order; the frame is sized to fit them.
    static std::shared_ptr<SegmentedControl> create(const std::vector<std::string>& titles);
    explicit SegmentedControl(const gfx::Rect& frame = {});
    ~SegmentedControl() override;

    // --- Segments (indices past the end append; others are clamped or ignored)
    size_t numberOfSegments() const { return segments_.size(); }
    void insertSegmentWithTitle(const std::string& title, size_t index, bool animated = false);
    void insertSegmentWithImage(gfx::ImagePtr image, size_t index, bool animated = false);
    void removeSegmentAtIndex(size_t index, bool animated = false);
    void removeAllSegments();
    void setTitle(const std::string& title, size_t segment);
    std::string titleForSegmentAtIndex(size_t segment) const;
    void setImage(gfx::ImagePtr image, size_t segment);
    gfx::ImagePtr imageForSegmentAtIndex(size_t segment) const;
    // 0: an equal share of what the segments with their own width leave.
    void setWidth(double width, size_t segment);
    double widthForSegmentAtIndex(size_t segment) const;
    void setEnabled(bool enabled, size_t segment);
    bool isEnabledForSegmentAtIndex(size_t segment) const;
    using Control::setEnabled;
    // The segment's frame in the control.
    gfx::Rect rectForSegmentAtIndex(size_t segment) const;
    // The button that draws the segment (nullptr past the end).
    ButtonPtr segmentButton(size_t segment) const;

    // --- Selection
    int selectedSegmentIndex() const { return selected_; }
    // kNoSegment or an index; anything else is ignored.
    void setSelectedSegmentIndex(int index);
    bool isMomentary() const { return momentary_; }
    void setMomentary(bool momentary);

    // --- Look
    SegmentedControlStyle segmentedControlStyle() const { return style_; }
    void setSegmentedControlStyle(SegmentedControlStyle style);
    const std::optional<gfx::Color>& tintColor() const { return tint_; }
    void setTintColor(std::optional<gfx::Color> color);

    gfx::Size sizeThatFits(gfx::Size size) const override;
    void layoutSubviews() override;
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;

protected:
    bool beginTrackingWithTouch(const Touch& touch, const Event& event) override;
    void endTrackingWithTouch(const Touch& touch, const Event& event) override;
    void cancelTrackingWithEvent(const Event& event) override;

private:
    struct Segment {
        ButtonPtr button;
        double width = 0;
        bool enabled = true;
    };

    void insertSegment(ButtonPtr button, size_t index);
    ButtonPtr makeButton() const;
    void styleButton(Button& button) const;
    void updateButtons();
    int segmentAtPoint(gfx::Point point) const;
    std::vector<double> segmentWidths() const;
    gfx::Color tint() const;

    std::vector<Segment> segments_;
    int selected_ = kNoSegment;
    bool momentary_ = false;
    SegmentedControlStyle style_ = SegmentedControlStyle::Plain;
    std::optional<gfx::Color> tint_;
    // The segment under the finger while tracking.
    int pressed_ = kNoSegment;
    base::SequenceChecker sequence_;
};

using SegmentedControlPtr = std::shared_ptr<SegmentedControl>;

} // namespace ui
