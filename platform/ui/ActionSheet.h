#pragma once
// The platform's action sheet: an optional title over a column of full-width buttons that slides up from the
// bottom edge of the screen, over the dimmed screen (see AlertPanel for buttons, dismissing and tapping in
// tests). Made with titles, the destructive button comes first, then the others, then the cancel button; the
// cancel button stands a little apart at the bottom and the destructive one is red.
//
// It slides in and out over kAnimationDuration; the delegate hears will and did present, the click, and will
// and did dismiss with the button index.
//
// Main thread only.

#include "platform/ui/AlertPanel.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class ActionSheet;

class ActionSheetDelegate {
public:
    virtual ~ActionSheetDelegate() = default;
    virtual void actionSheetClickedButtonAtIndex(ActionSheet& sheet, int index) {
        (void)sheet;
        (void)index;
    }
    virtual void willPresentActionSheet(ActionSheet& sheet) { (void)sheet; }
    virtual void didPresentActionSheet(ActionSheet& sheet) { (void)sheet; }
    virtual void actionSheetWillDismissWithButtonIndex(ActionSheet& sheet, int index) {
        (void)sheet;
        (void)index;
    }
    virtual void actionSheetDidDismissWithButtonIndex(ActionSheet& sheet, int index) {
        (void)sheet;
        (void)index;
    }
};

class ActionSheet : public AlertPanel {
public:
    // Numbered as the platform numbers them.
    enum class Style : int { Automatic = -1, Default = 0, BlackOpaque = 1, BlackTranslucent = 2 };

    static constexpr double kAnimationDuration = 0.3;

    static std::shared_ptr<ActionSheet> create(std::string title, std::weak_ptr<ActionSheetDelegate> delegate = {},
                                               std::optional<std::string> cancelButtonTitle = std::nullopt,
                                               std::optional<std::string> destructiveButtonTitle = std::nullopt,
                                               std::vector<std::string> otherButtonTitles = {});
    ActionSheet(std::string title, std::weak_ptr<ActionSheetDelegate> delegate,
                std::optional<std::string> cancelButtonTitle, std::optional<std::string> destructiveButtonTitle,
                std::vector<std::string> otherButtonTitles);
    ~ActionSheet() override;

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    std::shared_ptr<ActionSheetDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ActionSheetDelegate> delegate) { delegate_ = std::move(delegate); }
    // -1: none.
    int destructiveButtonIndex() const { return destructiveIndex_; }
    void setDestructiveButtonIndex(int index);
    // The first button that is neither the cancel nor the destructive button; -1 when there is none.
    int firstOtherButtonIndex() const;
    Style actionSheetStyle() const { return style_; }
    void setActionSheetStyle(Style style) { style_ = style; }

    // Shows the sheet at the bottom of the screen; `view` is where the caller shows it from (kept for
    // nothing: the sheet always covers the whole screen).
    void showInView(const ViewPtr& view);

    // Sheets showing now, bottom to top.
    static std::vector<std::shared_ptr<ActionSheet>> visibleSheets();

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
    std::weak_ptr<ActionSheetDelegate> delegate_;
    int destructiveIndex_ = -1;
    Style style_ = Style::Automatic;
};

} // namespace ui
