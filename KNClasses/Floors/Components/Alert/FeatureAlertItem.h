#pragma once
// One one-time feature notice: the texts of a platform alert and a counter in the user defaults of how often it
// was shown. The feature-introduction manager decides when to show and counts; this class holds the texts,
// shows the alert and reads and writes the counter.
//
// Main thread only (the alert); the counter may be read anywhere.

#include "platform/ui/AlertView.h"

#include <cstdint>
#include <memory>
#include <string>

class FeatureAlertItem {
public:
    static std::shared_ptr<FeatureAlertItem> featureIntroItemWithAlert(std::string title, std::string message,
                                                                       std::string doneButtonTitle,
                                                                       std::string cancelButtonTitle,
                                                                       std::string resKey);
    FeatureAlertItem(std::string title, std::string message, std::string doneButtonTitle, std::string cancelButtonTitle,
                     std::string resKey);

    const std::string& resKey() const { return resKey_; }
    void setResKey(std::string key) { resKey_ = std::move(key); }
    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::string& message() const { return message_; }
    void setMessage(std::string message) { message_ = std::move(message); }
    const std::string& doneButtonTitle() const { return doneButtonTitle_; }
    void setDoneButtonTitle(std::string title) { doneButtonTitle_ = std::move(title); }
    const std::string& cancelButtonTitle() const { return cancelButtonTitle_; }
    void setCancelButtonTitle(std::string title) { cancelButtonTitle_ = std::move(title); }
    // Answers the alert's buttons; not retained.
    std::shared_ptr<ui::AlertViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ui::AlertViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // How often the notice was shown: the integer stored under resKey, 0 when there is none.
    int64_t showedNum() const;
    // One more, written to disk at once.
    void addShowedNum();
    // That number, written to disk at once (0 makes the notice due again).
    void resetShowedNum(int64_t number);

    // Shows the platform alert: the cancel title as its cancel button (index 0), the done title after it.
    std::shared_ptr<ui::AlertView> newFeatureAlertShow();

private:
    std::string title_;
    std::string message_;
    std::string doneButtonTitle_;
    std::string cancelButtonTitle_;
    std::string resKey_;
    std::weak_ptr<ui::AlertViewDelegate> delegate_;
};
