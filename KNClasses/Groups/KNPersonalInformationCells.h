#pragma once
// The short rounded tables of the personal information step and the creation guide: a cell with a stretched
// background picture and its own bottom line, two form rows (a titled text field, a titled view of any kind), a
// cell whose background lights while a finger is on it, and a row of picture buttons of which one is chosen.
// Colours and pictures follow the skin.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"

#include <memory>
#include <string>
#include <vector>

class KNBlankCell : public ui::TableViewCell {
public:
    explicit KNBlankCell(std::string reuseIdentifier = {});

    // Scaled to fill and used as the cell's background.
    void setBackgroundImage(gfx::ImagePtr image);
    void setShowBottomSeparatorLine(bool show);
    void layoutSubviews() override;

    const std::shared_ptr<ui::ImageView>& backgroundImageView() const { return backgroundImageView_; }
    const std::shared_ptr<ui::ImageView>& bottomSeparatorLine() const { return bottomSeparatorLine_; }

private:
    std::shared_ptr<ui::ImageView> backgroundImageView_;
    std::shared_ptr<ui::ImageView> bottomSeparatorLine_;
};

// A title in front of a text field (the title is the field's left view).
class KNPersonalInformationInputTextCell : public KNBlankCell {
public:
    static constexpr double kTitleWidth = 78;
    static constexpr double kFieldLeft = 13;

    explicit KNPersonalInformationInputTextCell(std::string reuseIdentifier = {});
    void setTitle(const std::string& title, const std::string& text, const std::string& placeholder);
    void layoutSubviews() override;

    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::TextField>& textField() const { return textField_; }

private:
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::TextField> textField_;
};

// A title beside a view of the owner's; without a title the view starts at the left margin.
class KNPersonalInformationViewCell : public KNBlankCell {
public:
    explicit KNPersonalInformationViewCell(std::string reuseIdentifier = {});
    void setTitle(const std::string& title, ui::ViewPtr customView);
    void setCustomView(ui::ViewPtr customView);
    void layoutSubviews() override;

    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const ui::ViewPtr& customView() const { return customView_; }

private:
    std::shared_ptr<ui::Label> titleLabel_;
    ui::ViewPtr customView_;
};

// Lights its background while touched; the table's own selection still follows the touch.
class KNEnableTouchCell : public KNBlankCell {
public:
    using KNBlankCell::KNBlankCell;
    void setBackgroundImage(gfx::ImagePtr normal, gfx::ImagePtr highlighted);
    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override;
};

class KNSelectionGroup;
class KNSelectionGroupDelegate {
public:
    virtual ~KNSelectionGroupDelegate() = default;
    virtual void selectionGroupDidSelected(KNSelectionGroup& group, int index) = 0;
};

// A title and picture buttons side by side, one of them chosen; a press tells the delegate, also a press on the
// chosen one.
class KNSelectionGroup : public KNView {
public:
    static std::shared_ptr<KNSelectionGroup> create(const gfx::Rect& frame = {}) {
        return make<KNSelectionGroup>(frame);
    }
    explicit KNSelectionGroup(const gfx::Rect& frame = {});

    void setTitle(const std::string& title);
    void addButtonWithNormalImage(gfx::ImagePtr normal, gfx::ImagePtr selected);
    void setSelectedIndex(int index);
    void layoutSubviews() override;

    int selectedIndex() const { return selectedIndex_; }
    const std::vector<std::shared_ptr<ui::Button>>& buttonsArray() const { return buttonsArray_; }
    void setDelegate(std::weak_ptr<KNSelectionGroupDelegate> delegate) { delegate_ = std::move(delegate); }
    double buttonLeftOffset() const { return buttonLeftOffset_; }
    void setButtonLeftOffset(double offset) { buttonLeftOffset_ = offset; }
    double buttonsBetweenSpace() const { return buttonsBetweenSpace_; }
    void setButtonsBetweenSpace(double space) { buttonsBetweenSpace_ = space; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }

private:
    void pressed(int index);

    std::shared_ptr<ui::Label> titleLabel_;
    double buttonLeftOffset_ = 78;
    int selectedIndex_ = 0;
    std::vector<std::shared_ptr<ui::Button>> buttonsArray_;
    std::weak_ptr<KNSelectionGroupDelegate> delegate_;
    double buttonsBetweenSpace_ = 22;
};

// The style of the rows' titles.
std::shared_ptr<ui::Label> personalInformationTitleLabel();
