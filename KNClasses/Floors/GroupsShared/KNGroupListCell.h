#pragma once
// The row of one of the member's location-based groups in the chat home's lists and searches: the group's
// head (a tap opens the group's home), its name and its members against its capacity ("23/100"). In search
// lists the head and the labels sit further left. Rows are 61 points high.
//
// Main thread only.

#include "KNClasses/Floors/GroupsShared/KNGroupItem.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <memory>

class KNGroupListCell : public ui::TableViewCell {
public:
    static constexpr std::string_view kReuseIdentifier = "GroupListCellID";
    static constexpr double kRowHeight = 61;

    static std::shared_ptr<KNGroupListCell> initFromNib();
    explicit KNGroupListCell(std::string reuseIdentifier);

    void customizeCellWithItem(const KNGroupItemPtr& item, bool isSearch = false);
    void setHighlighted(bool highlighted, bool animated) override;
    void groupHeadImageTouched();

    const KNGroupItemPtr& item() const { return item_; }
    const std::shared_ptr<ui::ImageView>& groupHeadImageView() const { return groupHeadImageView_; }
    const std::shared_ptr<ui::Label>& groupNameLabel() const { return groupNameLabel_; }
    const std::shared_ptr<ui::Label>& groupMemberCountLabel() const { return groupMemberCountLabel_; }

private:
    void build();

    KNGroupItemPtr item_;
    std::shared_ptr<ui::ImageView> background_;
    std::shared_ptr<ui::ImageView> groupHeadImageView_;
    std::shared_ptr<ui::ImageView> groupIconImageView_;
    std::shared_ptr<ui::Label> groupNameLabel_;
    std::shared_ptr<ui::Label> groupMemberCountLabel_;
};
