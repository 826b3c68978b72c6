#pragma once
// The client's own alert: a title, a message and coloured skin buttons on a panel that slides down onto the
// dimming window (BlockBackground), each button with an optional block. Not a view: a controller that builds
// its panel (view()) and puts it on the window as soon as it is made, so an alert that is made must be shown
// and then dismissed. While shown it keeps itself alive; callers make one, configure it, call show and may
// forget it.
//
// Buttons are laid out by show: two short titles share a row (the first on the left), a lone button is
// centred and sized to its title, everything else takes a full row. A press tells the delegate (see
// buttonClicked), runs the button's block and slides the panel away.
//
// Not for: the platform's own alert (ui::AlertView), which a few system notices still use.
//
// Main thread only.

#include "KNClasses/Floors/Components/Alert/KVButtonTriple.h"

#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KVAlertView;

// Both operations are optional: the defaults answer false, meaning "not implemented"; an implementation does
// its work and answers true. The alert asks the cancel operation first and falls back to the done one.
class KVAlertViewDelegate {
public:
    virtual ~KVAlertViewDelegate() = default;
    virtual bool commonAlertViewCancel(KVAlertView& alert) {
        (void)alert;
        return false;
    }
    virtual bool commonAlertViewDone(KVAlertView& alert) {
        (void)alert;
        return false;
    }
};

class KVAlertView : public std::enable_shared_from_this<KVAlertView> {
public:
    using Block = std::function<void()>;

    static constexpr std::string_view kPanelImageKey = "alert-window";
    static constexpr std::string_view kButtonImagePrefix = "alert";
    static constexpr std::string_view kCancelTitle = "取消";
    static constexpr std::string_view kDoneTitle = "确定";
    // The panel picture's caps.
    static constexpr int kPanelLeftCap = 0;
    static constexpr int kPanelTopCap = 38;
    // The panel is the panel picture's size, but never smaller than this: a skin may ship a small stretchable
    // picture, and an alert narrower than its buttons would be unusable.
    static constexpr gfx::Size kMinimumPanelSize{284, 150};
    static constexpr double kTopMargin = 16;
    static constexpr double kSideMargin = 10;
    static constexpr double kTextGap = 10;
    static constexpr double kMaxTextHeight = 200;
    static constexpr double kButtonHeight = 44;
    static constexpr double kRowHeight = 54;
    static constexpr double kMinimumButtonFontSize = 10;
    static constexpr double kShowDuration = 0.4;
    static constexpr double kSettleDuration = 0.1;
    static constexpr double kSettleDistance = 20;
    static constexpr double kHideDuration = 0.4;

    static gfx::Font titleFont() { return gfx::Font::boldSystemFont(20); }
    static gfx::Font messageFont() { return gfx::Font::systemFont(18); }
    static gfx::Font buttonFont() { return gfx::Font::boldSystemFont(18); }

    // --- Made ready to show
    // Title and message, no buttons.
    static std::shared_ptr<KVAlertView> alertWithTitle(std::optional<std::string> title,
                                                       std::optional<std::string> message);
    // With the flag, a cancel button "取消" first (and hasCancelButton); always a red "确定"; no blocks.
    static std::shared_ptr<KVAlertView> alertViewWith(std::optional<std::string> title,
                                                      std::optional<std::string> message,
                                                      std::weak_ptr<KVAlertViewDelegate> delegate, bool cancelButton);
    // A cancel button "取消" only when there is a cancel block; then "确定" with the done block.
    static std::shared_ptr<KVAlertView> alertViewWith(std::optional<std::string> title,
                                                      std::optional<std::string> message, Block doneBlock,
                                                      Block cancelBlock);
    // A cancel button only when there is a cancel title; then the done button; no blocks.
    static std::shared_ptr<KVAlertView> alertViewWith(std::optional<std::string> title,
                                                      std::optional<std::string> message,
                                                      std::weak_ptr<KVAlertViewDelegate> delegate,
                                                      std::string doneButtonTitle,
                                                      std::optional<std::string> cancelButtonTitle);
    // A cancel button only when there is a cancel block (a title alone is not enough); then the done button.
    static std::shared_ptr<KVAlertView> alertViewWith(std::optional<std::string> title,
                                                      std::optional<std::string> message, std::string doneButtonTitle,
                                                      Block doneBlock, std::string cancelButtonTitle,
                                                      Block cancelBlock);

    static std::shared_ptr<KVAlertView> create(std::optional<std::string> title, std::optional<std::string> message);
    // Builds the panel with its texts and puts it on the dimming window at once (still invisible: the
    // window's alpha is 0 until show).
    KVAlertView(std::optional<std::string> title, std::optional<std::string> message);
    virtual ~KVAlertView();
    KVAlertView(const KVAlertView&) = delete;
    KVAlertView& operator=(const KVAlertView&) = delete;

    // --- Buttons (appended; a second cancel button does not replace the first)
    void addButtonWithTitle(std::string title, std::string_view color, Block block);
    void addButtonWithTitle(std::string title, Block block);
    void setCancelButtonWithTitle(std::string title, Block block);
    void setDestructiveButtonWithTitle(std::string title, Block block);
    const std::vector<KVButtonTriple>& blocks() const { return blocks_; }

    // --- Showing
    // Lays out the buttons and slides the panel down into the middle of the screen.
    virtual void show();
    // Runs the button's block and removes the panel (sliding up when animated). An index outside the buttons
    // does nothing at all.
    virtual void dismissWithClickedButtonIndex(int index, bool animated);
    // Every button's action: the delegate hears of the first two buttons (cancel or done for the first, done
    // for the second when there is a cancel button), then the alert dismisses with that button.
    void buttonClicked(int tag);

    // --- Properties
    // The panel; null once the alert is gone.
    const ui::ViewPtr& view() const { return view_; }
    // The button of index i is the panel's subview with tag i + 1 (after show).
    std::shared_ptr<ui::Button> buttonAtIndex(int index) const;
    uint32_t tag() const { return tag_; }
    void setTag(uint32_t tag) { tag_ = tag; }
    std::shared_ptr<KVAlertViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KVAlertViewDelegate> delegate) { delegate_ = std::move(delegate); }
    bool hasCancelButton() const { return hasCancelButton_; }
    void setHasCancelButton(bool has) { hasCancelButton_ = has; }
    // The running height of the panel's content.
    double contentHeight() const { return height_; }
    bool isShown() const { return shown_; }

protected:
    // The panel's centre y at the end of the slide-in, before it settles up by kSettleDistance.
    virtual double targetCenterY() const;
    // For subclasses adding content under the texts: the next free y, and room taken there.
    void growContent(double by) { height_ += by; }
    // Removes the panel and ends the alert's hold on itself.
    void cleanUp();

private:
    void addText(const std::optional<std::string>& text, const gfx::Font& font);
    void layoutButtons();
    gfx::ImagePtr panelImage() const;

    std::weak_ptr<KVAlertViewDelegate> delegate_;
    ui::ViewPtr view_;
    std::vector<KVButtonTriple> blocks_;
    double height_ = kTopMargin;
    bool hasCancelButton_ = false;
    uint32_t tag_ = 0;
    bool shown_ = false;
    size_t buttonCount_ = 0;
};
