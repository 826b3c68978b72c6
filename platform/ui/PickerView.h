#pragma once
// Wheels of rows, one per component, each with one row selected in the middle band. The data source gives
// the components and their rows; the delegate gives each row a title or a view (reusing a view that has left
// the wheel), each component a width and a row height, and hears didSelectRow when the user has brought a
// wheel to rest on another row.
//
// The user turns a wheel with a drag (the rows follow the finger, and after the release the wheel runs on
// with the finger's speed and settles on a row), or taps a row to bring it to the middle. Motion is stepped
// by a DisplayLink on the run loop's clock: a settle takes kSnapDuration seconds (longer after a flick, up to
// kMaxSettleDuration), easing out. selectRow moves a wheel in code and tells nobody.
//
// Row views never take touches: the picker takes every touch inside it, so gesture recognisers on the picker
// see them all; viewForRow gives the view shown for a row to work out which row a point is on.
//
// The picker loads itself at its first layout (or when asked for a row), and again on reloadAllComponents
// and reloadComponent; a selected row past a reloaded component's end moves to its last row.
//
// Main thread only.

#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class DisplayLink;
class Label;
class PickerView;

class PickerViewDataSource {
public:
    virtual ~PickerViewDataSource() = default;
    virtual int numberOfComponentsInPickerView(PickerView& pickerView) = 0;
    virtual int numberOfRowsInComponent(PickerView& pickerView, int component) = 0;
};

// Every function is optional.
class PickerViewDelegate {
public:
    virtual ~PickerViewDelegate() = default;
    // None: the components share the width evenly.
    virtual std::optional<double> widthForComponent(PickerView& pickerView, int component) {
        (void)pickerView;
        (void)component;
        return std::nullopt;
    }
    // None: kDefaultRowHeight.
    virtual std::optional<double> rowHeightForComponent(PickerView& pickerView, int component) {
        (void)pickerView;
        (void)component;
        return std::nullopt;
    }
    // Used when viewForRow gives nothing; none shows an empty row.
    virtual std::optional<std::string> titleForRow(PickerView& pickerView, int row, int component) {
        (void)pickerView;
        (void)row;
        (void)component;
        return std::nullopt;
    }
    // The view of a row. `reusingView` is a view this delegate gave for a row of the component that has
    // left the wheel, or nullptr. A view with a size keeps it and is centred in its row; one without fills it.
    virtual std::shared_ptr<View> viewForRow(PickerView& pickerView, int row, int component,
                                             std::shared_ptr<View> reusingView) {
        (void)pickerView;
        (void)row;
        (void)component;
        (void)reusingView;
        return nullptr;
    }
    virtual void didSelectRow(PickerView& pickerView, int row, int component) {
        (void)pickerView;
        (void)row;
        (void)component;
    }
};

class PickerView : public View {
public:
    static constexpr double kDefaultHeight = 216;
    static constexpr double kDefaultRowHeight = 44;
    // Room at the sides and between components.
    static constexpr double kSideInset = 9;
    static constexpr double kComponentGap = 4;
    // A finger that moves less than this taps.
    static constexpr double kTapSlop = 5;
    static constexpr double kSnapDuration = 0.3;
    static constexpr double kMaxSettleDuration = 1.0;
    // After a release the wheel goes on for the distance the finger's speed covers in this many seconds.
    static constexpr double kFlickTime = 0.3;
    // Speeds are measured over the finger's last kVelocityWindow seconds.
    static constexpr double kVelocityWindow = 0.1;

    static std::shared_ptr<PickerView> create(const gfx::Rect& frame = {});
    // A zero height becomes kDefaultHeight.
    explicit PickerView(const gfx::Rect& frame = {});
    ~PickerView() override;

    std::shared_ptr<PickerViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<PickerViewDataSource> dataSource);
    std::shared_ptr<PickerViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PickerViewDelegate> delegate);
    bool showsSelectionIndicator() const { return showsSelectionIndicator_; }
    void setShowsSelectionIndicator(bool shows);

    // --- Reading (loads first when needed)
    int numberOfComponents() const;
    int numberOfRowsInComponent(int component) const;
    // Width and row height of a component; zero for one that does not exist.
    gfx::Size rowSizeForComponent(int component) const;
    // -1 when the component has no rows (or does not exist).
    int selectedRowInComponent(int component) const;
    // The view shown now for a row (only rows on or near the screen have one), or nullptr.
    std::shared_ptr<View> viewForRow(int row, int component) const;
    // The component's wheel in the picker's coordinates.
    gfx::Rect rectForComponent(int component) const;
    // Whether a wheel is being dragged or settling.
    bool isMoving(int component) const;

    // --- Changing
    void reloadAllComponents();
    void reloadComponent(int component);
    // Clamped to the rows; tells nobody.
    void selectRow(int row, int component, bool animated);

    // --- View
    gfx::Size sizeThatFits(gfx::Size size) const override;
    void layoutSubviews() override;
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;
    ViewPtr hitTest(gfx::Point point, const Event* event) override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

private:
    class Wheel;
    class Overlay;
    struct Drag;

    void ensureLoaded() const;
    void load();
    void loadComponent(int component);
    void layoutWheels();
    Wheel* wheel(int component) const;
    int componentAtPoint(gfx::Point point) const;
    void settle(Wheel& wheel, int row, double duration, bool notify);
    void step();
    void updateLink();

    std::weak_ptr<PickerViewDataSource> dataSource_;
    std::weak_ptr<PickerViewDelegate> delegate_;
    bool showsSelectionIndicator_ = false;
    bool loaded_ = false;
    std::vector<std::shared_ptr<Wheel>> wheels_;
    std::shared_ptr<Overlay> overlay_;
    std::unique_ptr<Drag> drag_;
    std::unique_ptr<DisplayLink> link_;
};

using PickerViewPtr = std::shared_ptr<PickerView>;

} // namespace ui
