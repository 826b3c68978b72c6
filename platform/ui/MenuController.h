#pragma once
// The edit menu: one shared bubble of commands (Copy, Paste, and the client's own items such as "转发")
// that points at a rectangle of a view. What it offers is asked of the first responder when it shows: the
// standard commands ("cut", "copy", "select", "selectAll", "paste", "delete", in that order) and then the
// client's items, each only when the first responder's canPerformAction answers true for its action.
//
// Choosing an entry hides the menu and then performs its action on the first responder, or on the first
// responder up the chain that implements MenuActionTarget and takes it. A touch anywhere outside the bubble
// hides it (the touch goes on to whatever lies under it).
//
// Notices (default centre, no object): will-show and will-hide at once, did-show and did-hide when the fade
// ends (at once when not animated). A menu with nothing to offer, or without a target view in a window, does
// not show.
//
// Main thread only.

#include "platform/base/NoDestructor.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "platform/base/SequenceChecker.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

inline constexpr std::string_view kMenuControllerWillShowMenuNotification = "MenuControllerWillShowMenuNotification";
inline constexpr std::string_view kMenuControllerDidShowMenuNotification = "MenuControllerDidShowMenuNotification";
inline constexpr std::string_view kMenuControllerWillHideMenuNotification = "MenuControllerWillHideMenuNotification";
inline constexpr std::string_view kMenuControllerDidHideMenuNotification = "MenuControllerDidHideMenuNotification";

inline constexpr WindowLevel kWindowLevelMenu = kWindowLevelKeyboard + 10;

// One of the client's entries: its title and the action the first responder is asked about.
struct MenuItem {
    std::string title;
    std::string action;
    bool operator==(const MenuItem&) const = default;
};

// A responder that carries out edit-menu actions.
class MenuActionTarget {
public:
    virtual ~MenuActionTarget() = default;
    // False when this responder does not do `action` (the menu then tries the next responder).
    virtual bool performMenuAction(std::string_view action) = 0;
};

class MenuController {
public:
    static constexpr double kAnimationDuration = 0.15;

    static MenuController& sharedInstance();

    // The client's entries, shown after the standard ones.
    const std::vector<MenuItem>& menuItems() const { return items_; }
    void setMenuItems(std::vector<MenuItem> items) { items_ = std::move(items); }

    // The rectangle (in `view`'s coordinates) the menu points at; the view is not retained.
    void setTargetRect(const gfx::Rect& rect, const std::shared_ptr<View>& view);
    gfx::Rect targetRect() const { return targetRect_; }

    // From will-show until will-hide.
    bool isMenuVisible() const;
    void setMenuVisible(bool visible, bool animated = false);

    // The entries the menu would show now (while visible: the ones it shows).
    std::vector<MenuItem> visibleItems() const;
    // The bubble in screen coordinates while visible; the zero rectangle otherwise.
    gfx::Rect menuFrame() const;
    // The standard entry for an action ("copy" gives "拷贝"), or none for the client's own actions.
    static std::optional<MenuItem> standardItem(std::string_view action);

    // Tests and hosts: chooses the shown entry at `index` (or with `action`), as a tap on it does. False when
    // the menu is hidden or has no such entry.
    bool chooseItem(size_t index);
    bool chooseAction(std::string_view action);

    // Test fixtures: hidden at once, no items, no target, no notices.
    void resetForTesting();

private:
    friend class base::NoDestructor<MenuController>;
    friend class MenuBubble;
    friend class MenuWindow;
    MenuController() = default;

    enum class Phase { Hidden, Showing, Shown, Hiding };

    std::vector<MenuItem> computeItems() const;
    gfx::Rect bubbleFrame(const std::vector<MenuItem>& items, bool& arrowUp, double& arrowX) const;
    void show(bool animated);
    void hide(bool animated);
    bool isStale() const;
    void forgetStaleWindow();

    std::vector<MenuItem> items_;
    gfx::Rect targetRect_;
    std::weak_ptr<View> targetView_;
    Phase phase_ = Phase::Hidden;
    std::vector<MenuItem> shown_;
    gfx::Rect frame_;
    std::shared_ptr<Window> window_;
    unsigned generation_ = 0;
    base::SequenceChecker sequence_;
};

} // namespace ui
