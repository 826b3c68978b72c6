#pragma once
// A row of the pull-down menu: the item's icon and title, a "new" mark while the item has unseen content, a
// check mark on the chosen row (the menu shows or hides it), and, for the news feed's items, a small clock
// button that folds out a choice between smart order and time order, kept in the user defaults ("timeOrder").
// Rows are 54 points high.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNNavigationExtendItem.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <cstdint>
#include <memory>
#include <string_view>

class KNNavigationExtendCellDelegate {
public:
    virtual ~KNNavigationExtendCellDelegate() = default;
    // The clock button folded the order choice in or out.
    virtual void timeButtonClicked() = 0;
};

class KNNavigationExtendCell : public ui::TableViewCell {
public:
    static constexpr double kRowHeight = 54;
    static constexpr double kMaxTitleWidth = 200;
    static constexpr std::string_view kTimeOrderKey = "timeOrder";
    static constexpr std::string_view kTimeOrderTitle = "时间排序";
    static constexpr std::string_view kIntelligentOrderTitle = "智能排序";

    static std::shared_ptr<KNNavigationExtendCell> create(std::string reuseIdentifier);
    KNNavigationExtendCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

    // Shows the item (see the row's parts above); a row reused for an item without the order choice folds
    // the choice and the clock button to empty frames.
    void setObject(const KNNavigationExtendItemPtr& item);
    const KNNavigationExtendItemPtr& item() const { return item_; }

    int32_t badgeNumber() const { return badgeNumber_; }
    void setBadgeNumber(int32_t number);

    // Made on first use.
    const std::shared_ptr<ui::ImageView>& iconImageView();
    const std::shared_ptr<ui::Label>& titleLabel();
    const std::shared_ptr<ui::ImageView>& checkView();

    std::shared_ptr<KNNavigationExtendCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KNNavigationExtendCellDelegate> delegate) { delegate_ = std::move(delegate); }

    // The clock button: folds the order choice in or out and tells the delegate.
    void timeButtonAction();
    void timeOrderButtonAction();
    void intelligentOrderButtonAction();
    // The radio pictures of the two order buttons and the clock button's picture for the stored order.
    void resetButtonImages(bool timeOrder);

    const std::shared_ptr<ui::View>& hightlightedMask() const { return hightlightedMask_; }
    const std::shared_ptr<ui::ImageView>& badgeBackground() const { return badgeBackground_; }
    const std::shared_ptr<ui::Label>& badgeLabel() const { return badgeLabel_; }
    const std::shared_ptr<ui::Button>& timeButton() const { return timeButton_; }
    const std::shared_ptr<ui::Button>& timeOrdertButton() const { return timeOrdertButton_; }
    const std::shared_ptr<ui::Button>& intelligentOrderButton() const { return intelligentOrderButton_; }
    const std::shared_ptr<ui::ImageView>& separateLineFirst() const { return separateLineFirst_; }
    const std::shared_ptr<ui::ImageView>& separateLineSecond() const { return separateLineSecond_; }
    const std::shared_ptr<ui::ImageView>& arrowIcon() const { return arrowIcon_; }

    void setHighlighted(bool highlighted, bool animated) override;
    void layoutSubviews() override;

private:
    void addButtons();
    std::shared_ptr<ui::Button> orderButton(std::string_view title, void (KNNavigationExtendCell::*action)());
    void placeOrPlain(std::shared_ptr<ui::ImageView>& view, const gfx::Rect& frame);

    std::shared_ptr<ui::View> hightlightedMask_;
    std::shared_ptr<ui::ImageView> iconImageView_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::ImageView> checkView_;
    std::shared_ptr<ui::ImageView> badgeBackground_;
    std::shared_ptr<ui::Label> badgeLabel_;
    int32_t badgeNumber_ = 0;
    std::shared_ptr<ui::ImageView> arrowIcon_;
    KNNavigationExtendItemPtr item_;
    std::shared_ptr<ui::ImageView> separateLineSecond_;
    std::shared_ptr<ui::ImageView> separateLineFirst_;
    std::shared_ptr<ui::Button> timeOrdertButton_;
    std::shared_ptr<ui::Button> intelligentOrderButton_;
    std::weak_ptr<KNNavigationExtendCellDelegate> delegate_;
    std::shared_ptr<ui::Button> timeButton_;
};
