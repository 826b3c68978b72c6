#pragma once
// One row of a table: a content view that subclasses fill (or the ready-made text, detail and image views of
// the four styles), a background and a selected background, an accessory at the right, the editing control
// at the left while the table edits, and the delete button of swipe-to-delete.
//
// Selection: the table sets the cell selected or highlighted; either shows the selected background (the
// selected-background view, or the blue or gray one of the selection style) and highlights the labels, image
// views and controls inside the content view; style None changes nothing. Subclasses override setSelected /
// setHighlighted to restyle their own views, calling the base.
//
// Reuse: a cell with a reuse identifier goes back to its table's pool when its row leaves the screen, and
// prepareForReuse runs when the table hands it out again. Cells without an identifier are never reused.
//
// Layout of the parts (content view coordinates, W x H its size):
// - Default: image view at the left, vertically centred at its picture's size; text label after it (10
//   points from the image or the left edge) to 10 points from the right, the full height.
// - Subtitle: the text label above the detail label, the pair centred vertically, both after the image.
// - Value1: text label at the left; detail label right-aligned, ending 10 points from the right.
// - Value2: text label right-aligned in the first 67 points after 10 points of margin; detail label from
//   83 points to 10 points from the right.
// The content view fills the cell less the separator line at the bottom, less the accessory's area (the
// accessory ends 10 points from the right edge, or from the table's section index), less kEditingIndent at the left
// while editing, and ends at the delete button while that shows.
//
// Main thread only.

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {

class Button;
class TableView;

// Numbered as the platform numbers them.
enum class TableViewCellStyle : int { Default = 0, Value1 = 1, Value2 = 2, Subtitle = 3 };
enum class TableViewCellSelectionStyle : int { None = 0, Blue = 1, Gray = 2 };
enum class TableViewCellAccessoryType : int {
    None = 0,
    DisclosureIndicator = 1,
    DetailDisclosureButton = 2,
    Checkmark = 3
};
enum class TableViewCellEditingStyle : int { None = 0, Delete = 1, Insert = 2 };
enum class TableViewCellSeparatorStyle : int { None = 0, SingleLine = 1, SingleLineEtched = 2 };

class TableViewCell : public View {
public:
    static constexpr double kDefaultHeight = 44;
    // Height of the separator line at the bottom of the cell.
    static constexpr double kSeparatorHeight = 1;
    // Width of the ready-made accessories (disclosure, check mark, detail button), and the margin right of
    // any accessory.
    static constexpr double kAccessoryWidth = 20;
    static constexpr double kAccessoryMargin = 10;
    // The content moves right by this much while the table edits (room for the editing control).
    static constexpr double kEditingIndent = 38;
    // Size of the delete button.
    static constexpr double kDeleteButtonWidth = 64;
    // Seconds of the fade of the selected background when a row is deselected with animation.
    static constexpr double kDeselectDuration = 0.3;

    static std::shared_ptr<TableViewCell> create(TableViewCellStyle style = TableViewCellStyle::Default,
                                                 std::string reuseIdentifier = {});
    TableViewCell(TableViewCellStyle style, std::string reuseIdentifier);
    ~TableViewCell() override;

    TableViewCellStyle style() const { return style_; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }

    // --- Parts
    const ViewPtr& contentView() const { return contentView_; }
    // Made on first use inside the content view. The detail label is nullptr in the default style.
    const LabelPtr& textLabel();
    const LabelPtr& detailTextLabel();
    const ImageViewPtr& imageView();
    // Behind the content; nullptr: the cell's background colour shows.
    const ViewPtr& backgroundView() const { return backgroundView_; }
    void setBackgroundView(ViewPtr view);
    // Shown while selected or highlighted; nullptr: the selection style's own.
    const ViewPtr& selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(ViewPtr view);

    TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(TableViewCellSelectionStyle style);
    TableViewCellAccessoryType accessoryType() const { return accessoryType_; }
    void setAccessoryType(TableViewCellAccessoryType type);
    // A view of the caller's (a switch, a button) in place of the accessory type.
    const ViewPtr& accessoryView() const { return accessoryView_; }
    void setAccessoryView(ViewPtr view);
    // The same, shown while editing.
    TableViewCellAccessoryType editingAccessoryType() const { return editingAccessoryType_; }
    void setEditingAccessoryType(TableViewCellAccessoryType type);
    const ViewPtr& editingAccessoryView() const { return editingAccessoryView_; }
    void setEditingAccessoryView(ViewPtr view);

    // --- State
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated);
    bool isEditing() const { return editing_; }
    virtual void setEditing(bool editing, bool animated);
    // The style the table gave the row for editing (its editing control).
    TableViewCellEditingStyle editingStyle() const { return editingStyle_; }
    bool showingDeleteConfirmation() const { return deleteButton_ != nullptr; }
    // The delete button while it shows.
    const std::shared_ptr<Button>& deleteConfirmationButton() const { return deleteButton_; }

    // Resets for the next row; the default does nothing (subclasses reset their own state).
    virtual void prepareForReuse();

    // The table the cell is in, or nullptr.
    std::shared_ptr<TableView> tableView() const { return table_.lock(); }

    void layoutSubviews() override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

private:
    friend class TableView;

    // From the table.
    void attach(const std::shared_ptr<TableView>& table);
    void setSeparator(TableViewCellSeparatorStyle style, const gfx::Color& color);
    void setEditingStyle(TableViewCellEditingStyle style);
    // Room kept free at the right edge (the section index).
    void setTrailingInset(double inset);
    void showDeleteConfirmation(const std::string& title);
    void hideDeleteConfirmation();

    void updateSelectionLook(bool animated);
    void highlightContent(bool on);
    void layoutTextParts(const gfx::Rect& area);
    ViewPtr makeAccessory(TableViewCellAccessoryType type) const;
    void updateAccessory();

    TableViewCellStyle style_;
    std::string reuseIdentifier_;
    std::weak_ptr<TableView> table_;
    ViewPtr contentView_;
    LabelPtr textLabel_;
    LabelPtr detailTextLabel_;
    ImageViewPtr imageView_;
    ViewPtr backgroundView_;
    ViewPtr selectedBackgroundView_;
    ViewPtr defaultSelectedBackground_;
    TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Blue;
    TableViewCellAccessoryType accessoryType_ = TableViewCellAccessoryType::None;
    TableViewCellAccessoryType editingAccessoryType_ = TableViewCellAccessoryType::None;
    ViewPtr accessoryView_;
    ViewPtr editingAccessoryView_;
    ViewPtr shownAccessory_; // what is in the cell now (a ready-made one or the caller's)
    ViewPtr editingControl_;
    std::shared_ptr<Button> deleteButton_;
    LayerPtr separator_;
    TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::None;
    TableViewCellEditingStyle editingStyle_ = TableViewCellEditingStyle::None;
    bool selected_ = false;
    bool highlighted_ = false;
    bool editing_ = false;
    double trailingInset_ = 0;
    // Views inside the content that the selection highlighted, so that only they go back.
    std::vector<std::weak_ptr<View>> highlightedParts_;
};

using TableViewCellPtr = std::shared_ptr<TableViewCell>;

} // namespace ui
