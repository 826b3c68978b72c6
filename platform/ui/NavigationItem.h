#pragma once
// What a screen shows in a navigation bar while it is on top: a title (or a view in its place), the items on
// the left and right, and the back item that the next screen shows for it. A screen owns its item
// (ViewController::navigationItem()); the navigation bar reads it. Items are shared records: changing one
// that a bar already shows (an item switched off while a request runs) is seen by that bar.
//
// Not for: drawing or touch handling; the navigation bar does both.
//
// A record of plain fields; its screen and the bar read and change it on the main thread.

#include "platform/gfx/Image.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {

class View;

// One button of a navigation bar or a tool bar.
class BarButtonItem : public std::enable_shared_from_this<BarButtonItem> {
public:
    // Numbered as the platform numbers them.
    enum class Style : int { Plain = 0, Bordered = 1, Done = 2 };
    // The platform's ready-made items, numbered as it numbers them; the bar gives them their look.
    enum class SystemItem : int { None = -1, Done = 0, Cancel = 1, Edit = 2, Save = 3, Add = 4 };
    using Action = std::function<void(BarButtonItem& sender)>;

    BarButtonItem() = default;
    BarButtonItem(std::string title, Style style, Action action = {});
    BarButtonItem(gfx::ImagePtr image, Style style, Action action = {});
    // An item shown as the caller's own view; the view handles its touches itself.
    explicit BarButtonItem(std::shared_ptr<View> customView);
    BarButtonItem(SystemItem systemItem, Action action);

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const gfx::ImagePtr& image() const { return image_; }
    void setImage(gfx::ImagePtr image) { image_ = std::move(image); }
    SystemItem systemItem() const { return systemItem_; }
    Style style() const { return style_; }
    void setStyle(Style style) { style_ = style; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    const std::shared_ptr<View>& customView() const { return customView_; }
    void setCustomView(std::shared_ptr<View> view) { customView_ = std::move(view); }

    const Action& action() const { return action_; }
    void setAction(Action action) { action_ = std::move(action); }
    // What a bar does on a tap: runs the action when the item is enabled and has one; true when it ran.
    bool perform();

private:
    std::string title_;
    gfx::ImagePtr image_;
    SystemItem systemItem_ = SystemItem::None;
    Style style_ = Style::Plain;
    bool enabled_ = true;
    int tag_ = 0;
    std::shared_ptr<View> customView_;
    Action action_;
};

using BarButtonItemPtr = std::shared_ptr<BarButtonItem>;

class NavigationItem {
public:
    NavigationItem() = default;
    explicit NavigationItem(std::string title) : title_(std::move(title)) {}

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    // Shown in place of the title when set.
    const std::shared_ptr<View>& titleView() const { return titleView_; }
    void setTitleView(std::shared_ptr<View> view) { titleView_ = std::move(view); }

    const BarButtonItemPtr& leftBarButtonItem() const { return left_; }
    void setLeftBarButtonItem(BarButtonItemPtr item) { left_ = std::move(item); }
    const BarButtonItemPtr& rightBarButtonItem() const { return right_; }
    void setRightBarButtonItem(BarButtonItemPtr item) { right_ = std::move(item); }
    // The item the screen above this one shows to come back here; none: a back item titled with the title.
    const BarButtonItemPtr& backBarButtonItem() const { return back_; }
    void setBackBarButtonItem(BarButtonItemPtr item) { back_ = std::move(item); }
    bool hidesBackButton() const { return hidesBackButton_; }
    void setHidesBackButton(bool hides) { hidesBackButton_ = hides; }

private:
    std::string title_;
    std::shared_ptr<View> titleView_;
    BarButtonItemPtr left_;
    BarButtonItemPtr right_;
    BarButtonItemPtr back_;
    bool hidesBackButton_ = false;
};

} // namespace ui
