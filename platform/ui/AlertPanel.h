#pragma once
// What alerts and action sheets share: a list of titled buttons addressed by index, one of them the cancel
// button, shown on the alert window (AlertWindow) and dismissed with the index of the button that ended it.
//
// A tap on a button reports the click, then dismisses with that index and animation; dismissing by code
// reports no click. Around showing and dismissing the subclass tells its delegate (will and did). While it
// shows, the alert window owns the panel, so a caller need not keep it.
//
// Tests and hosts see which panels show (AlertWindow::panels, or the subclasses' lists) and tap a button by
// title or index through the application's touch input, as a finger would.
//
// Main thread only.

#include "platform/ui/Button.h"
#include "platform/ui/View.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class AlertPanel : public View {
public:
    ~AlertPanel() override;

    // The index of the new button.
    int addButtonWithTitle(std::string title);
    // Empty for an index out of range.
    std::string buttonTitleAtIndex(int index) const;
    int numberOfButtons() const { return int(titles_.size()); }
    // -1: none.
    int cancelButtonIndex() const { return cancelIndex_; }
    void setCancelButtonIndex(int index);

    // From show until the dismissal begins.
    bool isVisible() const { return visible_; }
    // Does nothing unless visible; an index out of range still dismisses (and is reported as it is).
    void dismissWithClickedButtonIndex(int index, bool animated);

    // The button view of the first button with the title (of the index), while the panel shows.
    ButtonPtr buttonWithTitle(std::string_view title) const;
    ButtonPtr buttonAtIndex(int index) const;
    // A finger taps the button (see EventInjector::tap); false when no such button shows (a panel covered by a
    // newer one shows none).
    bool tapButtonWithTitle(std::string_view title);
    bool tapButtonAtIndex(int index);

protected:
    explicit AlertPanel(const gfx::Rect& frame);

    // Puts the panel on the alert window and animates it in; nothing when it already shows.
    void present();
    // A button view for the index, with the action that clicks it; the subclass places and styles it.
    ButtonPtr makeButton(int index);

    // --- Subclass parts
    // Builds the subviews (buttons through makeButton) and sets the frame for the shown state.
    virtual void buildPanel() = 0;
    // Sets what animates (alpha, transform, frame) to the shown or the hidden look.
    virtual void placeShown(bool shown) = 0;
    virtual double animationDuration() const = 0;
    // Delegate calls.
    virtual void notifyWillPresent() {}
    virtual void notifyDidPresent() {}
    virtual void notifyClicked(int index) { (void)index; }
    virtual void notifyWillDismiss(int index) { (void)index; }
    virtual void notifyDidDismiss(int index) { (void)index; }

private:
    void clicked(int index);

    std::vector<std::string> titles_;
    std::vector<ButtonPtr> buttons_;
    int cancelIndex_ = -1;
    bool visible_ = false;
};

} // namespace ui
