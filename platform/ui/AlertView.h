#pragma once
// The platform's alert: a title, a message and buttons in a panel in the middle of the screen, over the
// dimmed screen (see AlertPanel for buttons, showing, dismissing and tapping in tests). Made with a cancel
// title, the cancel button is the first (index 0) and the other titles follow. Two buttons sit side by side,
// the cancel button on the left; more stand in a column with the cancel button at the bottom.
//
// The text-input styles add a text field under the message (textFieldAtIndex(0)); it takes the keyboard when the
// alert shows, and its text is what the delegate reads when a button is clicked.
//
// It fades in over kAnimationDuration and fades out alike; the delegate hears will and did present, the
// click, and will and did dismiss with the button index.
//
// Main thread only.

#include "platform/ui/AlertPanel.h"
#include "platform/ui/TextField.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class AlertView;

class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(AlertView& alert, int index) {
        (void)alert;
        (void)index;
    }
    virtual void willPresentAlertView(AlertView& alert) { (void)alert; }
    virtual void didPresentAlertView(AlertView& alert) { (void)alert; }
    virtual void alertViewWillDismissWithButtonIndex(AlertView& alert, int index) {
        (void)alert;
        (void)index;
    }
    virtual void alertViewDidDismissWithButtonIndex(AlertView& alert, int index) {
        (void)alert;
        (void)index;
    }
};

class AlertView : public AlertPanel {
public:
    // Numbered as the platform numbers them.
    enum class Style : int { Default = 0, SecureTextInput = 1, PlainTextInput = 2 };

    static constexpr double kAnimationDuration = 0.2;
    static constexpr double kWidth = 284;

    static std::shared_ptr<AlertView> create(std::string title, std::string message,
                                             std::weak_ptr<AlertViewDelegate> delegate = {},
                                             std::optional<std::string> cancelButtonTitle = std::nullopt,
                                             std::vector<std::string> otherButtonTitles = {});
    AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
              std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles);
    ~AlertView() override;

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::string& message() const { return message_; }
    void setMessage(std::string message) { message_ = std::move(message); }
    std::shared_ptr<AlertViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<AlertViewDelegate> delegate) { delegate_ = std::move(delegate); }
    // The first button that is not the cancel button; -1 when there is none.
    int firstOtherButtonIndex() const;

    Style alertViewStyle() const { return style_; }
    // A text-input style makes the field at once, so that it can be filled before the alert shows.
    void setAlertViewStyle(Style style);
    // The field of a text-input style (index 0), else nullptr.
    std::shared_ptr<TextField> textFieldAtIndex(int index) const;

    void show();

    // Alerts showing now, bottom to top.
    static std::vector<std::shared_ptr<AlertView>> visibleAlerts();

protected:
    void buildPanel() override;
    void placeShown(bool shown) override;
    double animationDuration() const override { return kAnimationDuration; }
    void notifyWillPresent() override;
    void notifyDidPresent() override;
    void notifyClicked(int index) override;
    void notifyWillDismiss(int index) override;
    void notifyDidDismiss(int index) override;

private:
    std::string title_;
    std::string message_;
    std::weak_ptr<AlertViewDelegate> delegate_;
    Style style_ = Style::Default;
    std::shared_ptr<TextField> field_;
};

} // namespace ui
