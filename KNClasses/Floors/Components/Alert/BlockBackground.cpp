/*
 * Keeps a stack of panels on one shared alert-level window and moves touch and key status along
 * with it. Adding a panel turns off the one below; removing it turns that one on again or, when
 * none is left, hides the window and returns the key role. Panel controllers are held in a
 * separate list, so taking a panel off and releasing its controller are two steps, which
 * finishPanel joins in the right order.
 */
#include "KNClasses/Floors/Components/Alert/BlockBackground.h"

#include "platform/base/MainThread.h"
#include "platform/base/SharedInstance.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Application.h"

#include <algorithm>

std::shared_ptr<BlockBackground> BlockBackground::sharedInstance() {
    base::assertMainThread();
    return base::SharedInstance<BlockBackground>::get(
        [] { return std::make_shared<BlockBackground>(base::PassKey<BlockBackground>(), gfx::Screen::bounds()); });
}

BlockBackground::BlockBackground(base::PassKey<BlockBackground>, const gfx::Rect& frame) : ui::Window(frame) {
    setWindowLevel(ui::kWindowLevelAlert);
    setBackgroundColor(gfx::Color::white(0, kDimmingAlpha));
    setUserInteractionEnabled(false);
}

BlockBackground::~BlockBackground() = default;

void BlockBackground::addToMainWindow(const ui::ViewPtr& view) {
    base::assertMainThread();
    if (!view) {
        return;
    }
    setAlpha(0);
    // Noted only while hidden: when a second panel stacks up, this window is usually key itself,
    // and the window to return to must not be lost.
    if (isHidden()) {
        const auto key = ui::Application::sharedInstance().keyWindow();
        if (key.get() != this) {
            previousKey_ = key;
        }
    }
    setUserInteractionEnabled(true);
    makeKeyAndVisible();
    // A panel that is already on top and is added again must not be switched off.
    if (!subviews().empty() && subviews().back() != view) {
        subviews().back()->setUserInteractionEnabled(false);
    }
    addSubview(view);
}

void BlockBackground::removeView(const ui::ViewPtr& view) {
    base::assertMainThread();
    // A panel that is not on this window is ignored, so a repeated removal does nothing.
    if (!view || view->superview().get() != this) {
        return;
    }
    view->removeFromSuperview();
    setBackgroundColor(gfx::Color::white(0, kDimmingAlpha));
    if (!subviews().empty()) {
        subviews().back()->setUserInteractionEnabled(true);
        return;
    }
    setHidden(true);
    setUserInteractionEnabled(false);
    const auto previous = previousKey_.lock();
    previousKey_.reset();
    if (previous && !previous->isHidden()) {
        previous->makeKeyWindow();
    }
}

void BlockBackground::reduceAlphaIfEmpty() {
    // The leaving panel is still a subview during its animation, so a count of one means nothing
    // lies beneath it.
    if (subviews().size() == 1) {
        setAlpha(0);
        setUserInteractionEnabled(false);
    }
}

void BlockBackground::keepAlive(std::shared_ptr<void> owner) {
    // An owner is held once however often it is passed, so a single letGo releases it.
    if (owner && std::find(owners_.begin(), owners_.end(), owner) == owners_.end()) {
        owners_.push_back(std::move(owner));
    }
}

void BlockBackground::letGo(const void* owner) {
    const auto it = std::find_if(owners_.begin(), owners_.end(), [&](const auto& o) { return o.get() == owner; });
    if (it != owners_.end()) {
        // The owner may be destroyed by this; take it out of the list first.
        const auto keep = std::move(*it);
        owners_.erase(it);
    }
}

void BlockBackground::finishPanel(ui::ViewPtr& panel, const void* owner) {
    if (panel) {
        removeView(panel);
        panel.reset();
    }
    // Last, because `panel` may be a member of the owner that this call destroys.
    letGo(owner);
}

void BlockBackground::dropOrphan(const ui::ViewPtr& panel) {
    if (!panel) {
        return;
    }
    // The window is found through the panel, so this never creates the shared one.
    if (auto window = std::dynamic_pointer_cast<BlockBackground>(panel->superview())) {
        window->removeView(panel);
    }
}

void BlockBackground::resetForTesting() {
    if (const auto window = base::SharedInstance<BlockBackground>::take()) {
        // The controllers outlive the removal of the panels and are released at the end of this
        // block.
        const auto owners = std::move(window->owners_);
        window->removeAllSubviews();
    }
}
