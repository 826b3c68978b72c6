#pragma once
// The platform's navigation bar: a 44-point strip that shows the top navigation item of a stack of items:
// its title (or title view) in the middle, its left item or else a back button for the item below, and its
// right item. The client draws its own bars and keeps this one hidden; it is here for the screens that read
// or change their navigation item, and so that a stack shows something when nobody hides it.
//
// Items are shared records (see NavigationItem): the bar reads them again whenever it lays out and before it
// takes a touch, so an item switched off after it was shown takes no tap (and looks dimmed after the next
// layout: setNeedsLayout).
//
// A tap on a bar button runs its item's action (when enabled); a tap on the back button runs the back action
// (the navigation controller pops), or pops the bar's own top item when there is none. Changes of items show
// at once; `animated` is accepted for the callers that pass it.
//
// Main thread only.

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <vector>

namespace ui {

class NavigationBar : public View {
public:
    static constexpr double kHeight = 44;
    // The back button's title when the item below has neither a back item nor a title.
    static constexpr const char* kDefaultBackTitle = "返回";

    static std::shared_ptr<NavigationBar> create(const gfx::Rect& frame);
    explicit NavigationBar(const gfx::Rect& frame);
    ~NavigationBar() override;

    const std::vector<std::shared_ptr<NavigationItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<NavigationItem>> items, bool animated);
    void pushNavigationItem(std::shared_ptr<NavigationItem> item, bool animated);
    // The item taken off, or nullptr when there was none.
    std::shared_ptr<NavigationItem> popNavigationItemAnimated(bool animated);
    std::shared_ptr<NavigationItem> topItem() const;
    // The item below the top one.
    std::shared_ptr<NavigationItem> backItem() const;

    void setBackAction(std::function<void()> action) { backAction_ = std::move(action); }

    // --- What shows now (after layout), for tests and hosts: nullptr for a part that is not there.
    const LabelPtr& titleLabel() const { return titleLabel_; }
    // The view of the left part: the left item's button (or custom view), else the back button.
    ViewPtr leftView() const { return left_.view; }
    ViewPtr rightView() const { return right_.view; }
    // True when the left part is the back button.
    bool showsBackButton() const { return left_.isBack; }

    void layoutSubviews() override;
    ViewPtr hitTest(gfx::Point point, const Event* event) override;
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;

private:
    struct Part {
        BarButtonItemPtr item;
        ViewPtr view;
        bool isBack = false;
    };

    // Brings the shown parts in line with the top item: new views for new items, titles and enabled flags
    // read again for the rest.
    void syncParts();
    void syncPart(Part& part, const BarButtonItemPtr& item, bool isBack, const std::string& backTitle);
    void tappedBack();

    std::vector<std::shared_ptr<NavigationItem>> items_;
    std::function<void()> backAction_;
    LabelPtr titleLabel_;
    ViewPtr titleView_;
    Part left_;
    Part right_;
};

using NavigationBarPtr = std::shared_ptr<NavigationBar>;

} // namespace ui
