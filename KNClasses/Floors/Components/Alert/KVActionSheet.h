#pragma once
// The client's own action sheet: an optional title over a column of full-width skin buttons that slides up
// from the bottom of the dimming window (BlockBackground). Each button may carry a block; buttons can be
// inserted at a position. With easy dismissal a tap on the dimmed area outside the sheet closes it, running
// no block.
//
// Like the alert it is a controller, not a view: its panel goes on the window as soon as it is made, so a
// sheet that is made must be shown and then dismissed; while shown it keeps itself alive.
//
// Main thread only.

#include "KNClasses/Floors/Components/Alert/KVButtonTriple.h"

#include "platform/gfx/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class KVActionSheet : public ui::GestureRecognizerDelegate, public std::enable_shared_from_this<KVActionSheet> {
public:
    using Block = std::function<void()>;

    static constexpr std::string_view kPanelImageKey = "action-sheet-panel";
    static constexpr std::string_view kButtonImagePrefix = "action";
    static constexpr int kPanelTopCap = 30;
    static constexpr double kTopMargin = 15;
    static constexpr double kSideMargin = 10;
    static constexpr double kTitleGap = 5;
    static constexpr double kButtonHeight = 45;
    static constexpr double kRowHeight = 55;
    static constexpr double kBottomMargin = 10;
    static constexpr double kMinimumButtonFontSize = 6;
    static constexpr double kShowDuration = 0.3;
    static constexpr double kSettleDuration = 0.1;
    static constexpr double kSettleDistance = 10;
    static constexpr double kHideDuration = 0.3;

    static gfx::Font titleFont() { return gfx::Font::systemFont(18); }
    static gfx::Font buttonFont() { return gfx::Font::boldSystemFont(20); }

    static std::shared_ptr<KVActionSheet> sheetWithTitle(std::optional<std::string> title);
    // Builds the panel (the window's full width) and the title, and puts the panel on the dimming window at
    // once.
    explicit KVActionSheet(std::optional<std::string> title);
    ~KVActionSheet() override;
    KVActionSheet(const KVActionSheet&) = delete;
    KVActionSheet& operator=(const KVActionSheet&) = delete;

    // --- Buttons. A negative index appends; otherwise the index must lie within 0...buttonCount() (a larger
    // one appends, rather than corrupting the list).
    void addButtonWithTitle(std::string title, std::string_view color, Block block, int index);
    void addButtonWithTitle(std::string title, Block block);
    void addButtonWithTitle(std::string title, int index, Block block);
    void setCancelButtonWithTitle(std::string title, Block block);
    void setCancelButtonWithTitle(std::string title, int index, Block block);
    void setDestructiveButtonWithTitle(std::string title, Block block);
    void setDestructiveButtonWithTitle(std::string title, int index, Block block);
    size_t buttonCount() const { return blocks_.size(); }
    const std::vector<KVButtonTriple>& blocks() const { return blocks_; }

    // --- Showing. The view is not used: the sheet always shows on the dimming window.
    void showInView(const ui::ViewPtr& view);
    void showInView(const ui::ViewPtr& view, bool easyDismiss);
    void dismissWithAnimated(bool animated);
    // Every button's action: its block, then dismissal (animated as dismissAnimated says).
    void buttonClicked(int tag);

    // Only touches outside the panel reach the tap of easy dismissal.
    bool shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) override;

    // --- Properties
    const ui::ViewPtr& view() const { return view_; }
    // The button of index i is the panel's subview with tag i + 1 (after show).
    std::shared_ptr<ui::Button> buttonAtIndex(int index) const;
    double height() const { return height_; }
    bool easyDismiss() const { return easyDismiss_; }
    bool dismissAnimated() const { return dismissAnimated_; }
    void setDismissAnimated(bool animated) { dismissAnimated_ = animated; }
    const std::shared_ptr<ui::TapGestureRecognizer>& tapGesutre() const { return tapGesutre_; }

private:
    void cleanUp();

    double height_ = kTopMargin;
    std::shared_ptr<ui::TapGestureRecognizer> tapGesutre_;
    bool easyDismiss_ = false;
    std::vector<KVButtonTriple> blocks_;
    ui::ViewPtr view_;
    bool dismissAnimated_ = true;
    bool shown_ = false;
    bool dismissing_ = false;
};
