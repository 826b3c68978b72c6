/*
 * Shows a panel in the shared alert window, turns a button's click into its dismissal, and reports
 * each step through hooks that subclasses override. visible_ is the gate: present sets it and
 * dismissal clears it before any hook runs, so a repeated call does nothing. Titles persist
 * between showings, while the buttons are made anew by each present.
 */
#include "platform/ui/AlertPanel.h"

#include "platform/base/MainThread.h"
#include "platform/ui/AlertWindow.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace ui {

AlertPanel::AlertPanel(const gfx::Rect& frame) : View(frame) {}

AlertPanel::~AlertPanel() = default;

int AlertPanel::addButtonWithTitle(std::string title) {
    titles_.push_back(std::move(title));
    return int(titles_.size()) - 1;
}

std::string AlertPanel::buttonTitleAtIndex(int index) const {
    return index >= 0 && index < numberOfButtons() ? titles_[size_t(index)] : std::string();
}

void AlertPanel::setCancelButtonIndex(int index) {
    cancelIndex_ = index >= 0 && index < numberOfButtons() ? index : -1;
}

ButtonPtr AlertPanel::makeButton(int index) {
    auto button = Button::create();
    button->setTitle(buttonTitleAtIndex(index));
    // Weak, since the panel holds the button and the button its handler; a strong pointer would
    // close a cycle and keep them all alive.
    std::weak_ptr<Responder> weak = weak_from_this();
    button->addTarget(this, ControlEventTouchUpInside, [weak, index](Control&) {
        if (auto self = std::static_pointer_cast<AlertPanel>(weak.lock())) {
            self->clicked(index);
        }
    });
    // buildPanel may ask for buttons out of index order: with the cancel button at 0, asking for 1
    // first grows the list to two and leaves slot 0 null until its turn.
    if (buttons_.size() <= size_t(index)) {
        buttons_.resize(size_t(index) + 1);
    }
    buttons_[size_t(index)] = button;
    return button;
}

void AlertPanel::present() {
    base::assertMainThread();
    if (visible_) {
        return;
    }
    visible_ = true;
    removeAllSubviews();
    buttons_.clear();
    buildPanel();
    const auto self = std::static_pointer_cast<AlertPanel>(shared_from_this());
    AlertWindow::add(self);
    placeShown(false);
    notifyWillPresent();
    // Completions hold the panel weakly: the animation hangs on its layer. The alert window owns it meanwhile.
    std::weak_ptr<View> weak = self;
    View::animate(
        animationDuration(), 0, AnimationOptionCurveEaseOut,
        [&] {
            placeShown(true);
            AlertWindow::setDimmed(true);
        },
        [weak](bool) {
            // A panel dismissed while still appearing has visible_ false here and reports no
            // did-present.
            if (auto panel = std::static_pointer_cast<AlertPanel>(weak.lock()); panel && panel->visible_) {
                panel->notifyDidPresent();
            }
        });
}

void AlertPanel::clicked(int index) {
    if (!visible_) {
        return;
    }
    // A click handler may let go of the last reference, or dismiss the panel itself; in that case
    // the second dismissal finds visible_ false and its index is dropped.
    const auto keepAlive = shared_from_this();
    notifyClicked(index);
    dismissWithClickedButtonIndex(index, true);
}

void AlertPanel::dismissWithClickedButtonIndex(int index, bool animated) {
    base::assertMainThread();
    if (!visible_) {
        return;
    }
    visible_ = false;
    const auto self = std::static_pointer_cast<AlertPanel>(shared_from_this());
    notifyWillDismiss(index);
    std::weak_ptr<View> weak = self;
    const auto finish = [weak, index] {
        // The locked pointer carries the panel through remove, which may give up the last other
        // reference, to the final hook.
        if (auto panel = std::static_pointer_cast<AlertPanel>(weak.lock())) {
            AlertWindow::remove(*panel);
            panel->notifyDidDismiss(index);
        }
    };
    if (!animated) {
        finish();
        return;
    }
    const auto panels = AlertWindow::panels();
    // Read after notifyWillDismiss, so a panel presented from that hook counts and the screen
    // stays dimmed for it.
    const bool last = panels.size() == 1 && panels.front() == self;
    View::animate(
        animationDuration(), 0, AnimationOptionCurveEaseIn,
        [&] {
            placeShown(false);
            if (last) {
                AlertWindow::setDimmed(false);
            }
        },
        [finish](bool) { finish(); });
}

ButtonPtr AlertPanel::buttonAtIndex(int index) const {
    return index >= 0 && size_t(index) < buttons_.size() ? buttons_[size_t(index)] : nullptr;
}

ButtonPtr AlertPanel::buttonWithTitle(std::string_view title) const {
    // With equal titles the first one wins.
    const auto it = std::find(titles_.begin(), titles_.end(), title);
    return it == titles_.end() ? nullptr : buttonAtIndex(int(it - titles_.begin()));
}

bool AlertPanel::tapButtonAtIndex(int index) {
    const auto button = buttonAtIndex(index);
    const auto window = button ? button->window() : nullptr;
    if (!button || !window || !visible_ || isHidden()) {
        return false;
    }
    const gfx::Point center = button->convertRectTo(button->bounds(), nullptr).center();
    EventInjector().tap(window->convertPointToWindow(center, nullptr));
    // True means that the tap was injected; whether the button received it is not checked.
    return true;
}

bool AlertPanel::tapButtonWithTitle(std::string_view title) {
    const auto it = std::find(titles_.begin(), titles_.end(), title);
    return it != titles_.end() && tapButtonAtIndex(int(it - titles_.begin()));
}

} // namespace ui
