/*
 * Shows a bubble of edit actions next to a target rectangle and sends the chosen action up the
 * responder chain. setMenuVisible drives a cycle of Hidden, Showing, Shown and Hiding, with
 * notifications around the changes; the bubble sits in a screen-wide window that also notices
 * touches elsewhere. A target must be set and a first responder must accept some action before
 * anything appears. Observers and animations can overlap with new calls, so each show or hide
 * takes a new generation_ number, and completions carrying an older one do nothing.
 */
#include "platform/ui/MenuController.h"

#include "platform/base/MainThread.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/ResetRegistry.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Screen.h"
#include "platform/gfx/TextDrawing.h"
#include "platform/gfx/TextMeasure.h"
#include "platform/ui/Application.h"
#include "platform/ui/Touch.h"

#include <algorithm>

namespace ui {

namespace {

constexpr double kBodyHeight = 36;
// Also half the width of the arrow's base, since the triangle runs this far to either side of its
// tip.
constexpr double kArrowHeight = 9;
constexpr double kPadding = 12;
constexpr double kScreenMargin = 4;

struct Standard {
    std::string_view action;
    std::string_view title;
};
// The order here is the order in the menu. The action strings are what responders are asked about
// and what standardItem recognises.
constexpr Standard kStandard[] = {
    {"cut", "剪切"}, {"copy", "拷贝"}, {"select", "选择"}, {"selectAll", "全选"}, {"paste", "粘贴"}, {"delete", "删除"},
};

gfx::Font menuFont() {
    return gfx::Font::boldSystemFont(14);
}

// Bubble sizing, drawing and touch handling all add up these widths, so they must share this
// function or touches would miss the drawn entries. A title 27.3 points wide gives 28 + 24 = 52.
double itemWidth(const MenuItem& item) {
    return std::ceil(gfx::TextMeasure::width(item.title, menuFont())) + 2 * kPadding;
}

} // namespace

// The bubble: the entries side by side on a dark body with an arrow towards the target.
class MenuBubble : public View {
public:
    MenuBubble(const gfx::Rect& frame, std::vector<MenuItem> items, bool arrowUp, double arrowX)
        : View(frame), items_(std::move(items)), arrowUp_(arrowUp), arrowX_(arrowX) {
        setContentMode(ContentMode::Redraw);
    }

    void drawRect(gfx::Context& context, const gfx::Rect&) override {
        const gfx::Rect b = bounds();
        // The frame is taller than the body by the arrow's height; the body starts below that
        // strip when the arrow points up, and above it otherwise.
        const gfx::Rect body{0, arrowUp_ ? kArrowHeight : 0, b.width(), kBodyHeight};
        context.setFillColor(gfx::Color::rgba(0.08, 0.08, 0.1, 0.9));
        context.beginPath();
        context.addRoundedRect(body, 7);
        // The arrow joins the body's path and both are filled once, so the translucent colour is
        // laid down in a single step.
        if (arrowUp_) {
            context.moveTo({arrowX_ - kArrowHeight, kArrowHeight});
            context.lineTo({arrowX_, 0});
            context.lineTo({arrowX_ + kArrowHeight, kArrowHeight});
        } else {
            context.moveTo({arrowX_ - kArrowHeight, kBodyHeight});
            context.lineTo({arrowX_, kBodyHeight + kArrowHeight});
            context.lineTo({arrowX_ + kArrowHeight, kBodyHeight});
        }
        context.closePath();
        context.fillPath();
        const gfx::Font font = menuFont();
        double x = 0;
        for (size_t i = 0; i < items_.size(); ++i) {
            const double w = itemWidth(items_[i]);
            // The divider belongs to the left edge of an entry, so the first one has none.
            if (i > 0) {
                context.setFillColor(gfx::Color::white(1, 0.3));
                context.fillRect({x, body.y() + 4, 1, body.height() - 8});
            }
            const gfx::Size size = gfx::TextMeasure::sizeOfLine(items_[i].title, font);
            context.setFillColor(gfx::Color::whiteColor());
            gfx::TextDrawing::drawAtPoint(context, items_[i].title,
                                          {x + (w - size.width) / 2, body.y() + (body.height() - size.height) / 2},
                                          font);
            x += w;
        }
    }

    void touchesEnded(const TouchSet& touches, const Event&) override {
        if (touches.empty()) {
            return;
        }
        const gfx::Point p = touches.front()->locationInView(this);
        double x = 0;
        for (size_t i = 0; i < items_.size(); ++i) {
            const double w = itemWidth(items_[i]);
            // The spans include their left edge and exclude the right, so a touch on a divider
            // picks the entry after it. Only x is compared.
            if (p.x >= x && p.x < x + w) {
                // The index fits because show hands the bubble the same list that it keeps in
                // shown_.
                MenuController::sharedInstance().chooseItem(i);
                return;
            }
            x += w;
        }
    }
    // The empty overrides keep the base class from handling these touches; an entry is chosen only
    // when the touch ends.
    void touchesBegan(const TouchSet&, const Event&) override {}
    void touchesMoved(const TouchSet&, const Event&) override {}
    void touchesCancelled(const TouchSet&, const Event&) override {}

private:
    std::vector<MenuItem> items_;
    bool arrowUp_;
    double arrowX_;
};

// Covers the screen without drawing: a touch on the bubble goes to it, any other touch hides the menu and
// passes through to the windows below.
class MenuWindow : public Window {
public:
    using Window::Window;

    ViewPtr hitTest(gfx::Point point, const Event* event) override {
        ViewPtr hit = Window::hitTest(point, event);
        if (hit && hit.get() != this) {
            return hit;
        }
        // Reaching this point means that no bubble was hit. Hit testing therefore has a side
        // effect here: it closes the menu, and the null result leaves the touch to other windows.
        MenuController::sharedInstance().setMenuVisible(false, true);
        return nullptr;
    }
};

MenuController& MenuController::sharedInstance() {
    static base::NoDestructor<MenuController> menu;
    // The registration is a static too, so it is made once, on the first call.
    static const base::ResetRegistry::Registration reset("ui::MenuController",
                                                         [] { sharedInstance().resetForTesting(); });
    return *menu;
}

std::optional<MenuItem> MenuController::standardItem(std::string_view action) {
    for (const Standard& s : kStandard) {
        if (s.action == action) {
            return MenuItem{std::string(s.title), std::string(s.action)};
        }
    }
    return std::nullopt;
}

// The rectangle is in the view's own coordinates and is converted when the menu is shown. Setting
// it while the menu is up does not move the bubble.
void MenuController::setTargetRect(const gfx::Rect& rect, const std::shared_ptr<View>& view) {
    sequence_.check();
    targetRect_ = rect;
    targetView_ = view;
}

// The menu's window counts as stale once the application no longer lists it, for example after its
// windows were replaced. Having no window is not stale.
bool MenuController::isStale() const {
    if (!window_) {
        return false;
    }
    const auto windows = Application::sharedInstance().windows();
    return std::find(windows.begin(), windows.end(), window_) == windows.end();
}

void MenuController::forgetStaleWindow() {
    sequence_.check();
    if (isStale()) {
        // The new generation stops any pending completion from acting on the dropped window. No
        // hide notifications are posted on this path.
        ++generation_;
        phase_ = Phase::Hidden;
        shown_.clear();
        window_.reset();
    }
}

bool MenuController::isMenuVisible() const {
    return (phase_ == Phase::Showing || phase_ == Phase::Shown) && !isStale();
}

// Asks the first responder about each action: standard entries come first, then custom ones in
// their own order. Without a first responder the list is empty.
std::vector<MenuItem> MenuController::computeItems() const {
    std::vector<MenuItem> result;
    const auto responder = Responder::currentFirstResponder();
    if (!responder) {
        return result;
    }
    for (const Standard& s : kStandard) {
        if (responder->canPerformAction(s.action, nullptr)) {
            result.push_back({std::string(s.title), std::string(s.action)});
        }
    }
    for (const MenuItem& item : items_) {
        // A custom item that uses a standard action is left out, so that action does not appear
        // twice.
        if (!standardItem(item.action) && responder->canPerformAction(item.action, nullptr)) {
            result.push_back(item);
        }
    }
    return result;
}

// While the menu is up this is the list it was opened with, even if the responder would answer
// differently now. Otherwise it is what would be offered at present.
std::vector<MenuItem> MenuController::visibleItems() const {
    return isMenuVisible() ? shown_ : computeItems();
}

gfx::Rect MenuController::menuFrame() const {
    return isMenuVisible() ? frame_ : gfx::Rect::zero();
}

// Needs a live target view, which show makes sure of first. The arrow position is returned
// relative to the bubble's left edge.
gfx::Rect MenuController::bubbleFrame(const std::vector<MenuItem>& items, bool& arrowUp, double& arrowX) const {
    const auto view = targetView_.lock();
    const gfx::Rect target = view->transformToScreen().apply(targetRect_);
    const gfx::Size screen = gfx::Screen::size();
    double width = 0;
    for (const MenuItem& item : items) {
        width += itemWidth(item);
    }
    const double height = kBodyHeight + kArrowHeight;
    const double top = Application::sharedInstance().statusBarFrame().maxY();
    // Above is preferred. With a height of 45 and the status bar ending at 20, a target starting
    // at 100 puts the bubble at 55, while one starting at 40 would give -5 and so sends it below.
    double y = target.minY() - height;
    arrowUp = false;
    if (y < top) {
        // No room above: below the target, or (a target as tall as the screen) in the middle of it.
        arrowUp = true;
        y = target.maxY();
        if (y + height > screen.height) {
            y = std::clamp(target.midY() - height / 2, top, screen.height - height);
        }
    }
    // The inner maximum keeps the upper limit from falling under the lower one when the menu is
    // wider than the screen, as std::clamp requires. On a 320-point screen, a 200-point menu for a
    // target centred at 300 moves from 200 to 116.
    const double x = std::clamp(target.midX() - width / 2, kScreenMargin,
                                std::max(kScreenMargin, screen.width - kScreenMargin - width));
    // The arrow still points at the target after that shift: 300 - 116 = 184. The limits, here 14
    // and 186, keep its base at least 5 points from the bubble's ends.
    arrowX = std::clamp(target.midX() - x, kArrowHeight + 5, std::max(kArrowHeight + 5, width - kArrowHeight - 5));
    return {x, y, width, height};
}

void MenuController::setMenuVisible(bool visible, bool animated) {
    sequence_.check();
    base::assertMainThread();
    // Has to come first, since a stale window would otherwise leave a phase that makes a new show
    // do nothing.
    forgetStaleWindow();
    if (visible) {
        // A menu that is fading out may be shown again; one already up is left alone and keeps its
        // position.
        if (phase_ != Phase::Showing && phase_ != Phase::Shown) {
            show(animated);
        }
    } else if (phase_ == Phase::Showing || phase_ == Phase::Shown) {
        hide(animated);
    }
}

void MenuController::show(bool animated) {
    sequence_.check();
    const auto view = targetView_.lock();
    if (!view || !view->window()) {
        return;
    }
    std::vector<MenuItem> items = computeItems();
    if (items.empty()) {
        return;
    }
    bool arrowUp = false;
    double arrowX = 0;
    // The frame, entries and phase are set before the notification, so observers can already ask
    // for the menu's frame and items.
    frame_ = bubbleFrame(items, arrowUp, arrowX);
    shown_ = items;
    phase_ = Phase::Showing;
    const unsigned generation = ++generation_;
    base::NotificationCenter::defaultCenter().post(kMenuControllerWillShowMenuNotification);
    if (generation != generation_) {
        return; // an observer hid it again
    }
    // A window left from a hide that this show interrupted: its completion will no longer run to
    // the end, so it is hidden here.
    if (window_) {
        window_->setHidden(true);
    }
    window_ = std::make_shared<MenuWindow>(gfx::Screen::bounds());
    window_->setWindowLevel(kWindowLevelMenu);
    auto bubble = std::make_shared<MenuBubble>(frame_, std::move(items), arrowUp, arrowX);
    window_->addSubview(bubble);
    window_->setHidden(false);
    auto finish = [this, generation](bool) {
        // The completion may arrive after a hide or a newer show; then it must neither mark the
        // menu as shown nor post.
        if (generation != generation_ || phase_ != Phase::Showing) {
            return;
        }
        phase_ = Phase::Shown;
        base::NotificationCenter::defaultCenter().post(kMenuControllerDidShowMenuNotification);
    };
    if (!animated) {
        finish(true);
        return;
    }
    // The bubble starts transparent so that the animation has something to fade in from.
    bubble->setAlpha(0);
    View::animate(
        kAnimationDuration, [bubble] { bubble->setAlpha(1); }, finish);
}

void MenuController::hide(bool animated) {
    sequence_.check();
    // From here on isMenuVisible is false, although the window stays until the fade has finished.
    phase_ = Phase::Hiding;
    const unsigned generation = ++generation_;
    base::NotificationCenter::defaultCenter().post(kMenuControllerWillHideMenuNotification);
    auto finish = [this, generation](bool) {
        // If the menu was shown again in the meantime, window_ and shown_ belong to that show and
        // must stay.
        if (generation != generation_ || phase_ != Phase::Hiding) {
            return;
        }
        phase_ = Phase::Hidden;
        shown_.clear();
        // Moving the window out empties window_ before the notification, so an observer that shows
        // the menu again starts without the old one.
        if (auto window = std::move(window_)) {
            window->setHidden(true);
        }
        base::NotificationCenter::defaultCenter().post(kMenuControllerDidHideMenuNotification);
    };
    // With nothing to fade, the hide completes within this call.
    if (!animated || !window_ || window_->subviews().empty()) {
        finish(true);
        return;
    }
    auto bubble = window_->subviews().front();
    View::animate(
        kAnimationDuration, [bubble] { bubble->setAlpha(0); }, finish);
}

bool MenuController::chooseItem(size_t index) {
    sequence_.check();
    base::assertMainThread();
    forgetStaleWindow();
    if (!isMenuVisible() || index >= shown_.size()) {
        return false;
    }
    // Copied because hiding can clear shown_ before the action is performed.
    const std::string action = shown_[index].action;
    // The menu starts hiding before the action runs, so an action that shows the menu again is not
    // turned away as already visible.
    hide(true);
    for (auto responder = Responder::currentFirstResponder(); responder; responder = responder->nextResponder()) {
        auto* target = dynamic_cast<MenuActionTarget*>(responder.get());
        // Walks up from the first responder until one reports the action as handled. The result
        // below is true even if none does; it says that a visible entry was chosen.
        if (target && target->performMenuAction(action)) {
            break;
        }
    }
    return true;
}

// Looks only at the entries of the open menu. They remain during the fade, but chooseItem then
// refuses because the menu no longer counts as visible.
bool MenuController::chooseAction(std::string_view action) {
    sequence_.check();
    for (size_t i = 0; i < shown_.size(); ++i) {
        if (shown_[i].action == action) {
            return chooseItem(i);
        }
    }
    return false;
}

void MenuController::resetForTesting() {
    sequence_.check();
    // Disarms completions still waiting from an earlier show or hide, which would otherwise change
    // the fresh state. Nothing is posted.
    ++generation_;
    phase_ = Phase::Hidden;
    items_.clear();
    shown_.clear();
    targetRect_ = {};
    targetView_.reset();
    frame_ = {};
    if (auto window = std::move(window_)) {
        window->setHidden(true);
    }
}

} // namespace ui
