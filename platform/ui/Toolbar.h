#pragma once
// A bar of items along the bottom of a screen or above a picker: buttons with a title, a picture or a
// ready-made system look (BarButtonItem), the caller's own views, and spaces. Items are laid out left to
// right from the edge margin with a gap between neighbours; flexible spaces share what is left of the width,
// fixed spaces take their width. A tap on an enabled item's button runs its action.
//
// Items are shared records: the bar reads their title, picture and enabled flag when it lays out (call
// setNeedsLayout after changing an item it shows).
//
// Main thread only.

#include "platform/ui/Button.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"

#include <optional>
#include <vector>

namespace ui {

// Numbered as the platform numbers them.
enum class BarStyle : int { Default = 0, Black = 1, BlackTranslucent = 2 };

class Toolbar : public View {
public:
    static constexpr double kHeight = 44;
    static constexpr double kEdgeMargin = 6;
    static constexpr double kItemGap = 8;
    static constexpr double kButtonHeight = 30;
    // Room left and right of a button's title.
    static constexpr double kButtonPadding = 10;

    static std::shared_ptr<Toolbar> create(const gfx::Rect& frame = {});
    explicit Toolbar(const gfx::Rect& frame = {});
    ~Toolbar() override;

    // Items that are space, not buttons: a flexible one shares the free width with the others, a fixed one
    // is as wide as asked.
    static BarButtonItemPtr flexibleSpaceItem();
    static BarButtonItemPtr fixedSpaceItem(double width);
    static bool isSpace(const BarButtonItem& item);
    // The title a button shows for an item (the system items' in the device's language: "完成", "取消" ...).
    static std::string titleForItem(const BarButtonItem& item);

    BarStyle barStyle() const { return barStyle_; }
    void setBarStyle(BarStyle style);
    bool isTranslucent() const { return translucent_ || barStyle_ == BarStyle::BlackTranslucent; }
    void setTranslucent(bool translucent);
    const std::optional<gfx::Color>& tintColor() const { return tint_; }
    void setTintColor(std::optional<gfx::Color> color);

    const std::vector<BarButtonItemPtr>& items() const { return items_; }
    void setItems(std::vector<BarButtonItemPtr> items, bool animated = false);
    // The view that shows an item (its button, or the caller's view), or nullptr.
    ViewPtr viewForItem(const BarButtonItemPtr& item) const;

    // The width it has, kHeight high.
    gfx::Size sizeThatFits(gfx::Size size) const override;
    void layoutSubviews() override;
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;

private:
    struct Slot {
        BarButtonItemPtr item;
        ViewPtr view; // nullptr for spaces
    };

    ButtonPtr makeButton(const BarButtonItemPtr& item) const;
    void syncButton(Button& button, const BarButtonItem& item) const;
    double widthOf(const Slot& slot) const;

    BarStyle barStyle_ = BarStyle::Default;
    bool translucent_ = false;
    std::optional<gfx::Color> tint_;
    std::vector<BarButtonItemPtr> items_;
    std::vector<Slot> slots_;
};

using ToolbarPtr = std::shared_ptr<Toolbar>;

} // namespace ui
