#pragma once
// The row of one location-based group in the lists made from reply dictionaries (the nearby groups, their
// search and the chat home's group search): head picture, name, members against capacity (red above 80%),
// the place's distance, a hot or a new mark and one line of extra text. Every subview is made once and
// moved or emptied on each fill, so a reused row shows only its new group. Rows are 86 points high.
//
// Main thread only.

#include "KNClasses/Floors/Heads/KNUserHead.h"

#include "platform/base/Value.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

class KNLBSGroupItemCell : public ui::TableViewCell {
public:
    static constexpr std::string_view kReuseIdentifier = "resuseCellIdentifier";
    static constexpr double kRowHeight = 86;
    static constexpr int kSeparatorTag = 1008;

    KNLBSGroupItemCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

    // Kilometres as "456m" below 1 km, else "1.50km".
    static std::string getDistance(const base::Value& kilometres);
    void setData(const base::Value& group);
    void hideDistance();
    void hideSeparateLine(bool hidden);

    int64_t groupId() const { return groupId_; }
    bool isJoined() const { return isJoined_; }
    const std::shared_ptr<ui::Label>& groupNameLabel() const { return groupNameLabel_; }
    const std::shared_ptr<ui::Label>& groupMemberCountLabel() const { return groupMemberCountLabel_; }
    const std::shared_ptr<ui::Label>& locationLabel() const { return locationLabel_; }
    const std::shared_ptr<ui::Label>& extraDesLabel() const { return extraDesLabel_; }
    const std::shared_ptr<ui::ImageView>& memberIcon() const { return memberIcon_; }
    const std::shared_ptr<ui::ImageView>& groupHotIcon() const { return groupHotIcon_; }
    const std::shared_ptr<ui::ImageView>& groupNewIcon() const { return groupNewIcon_; }

private:
    double headViewLeftPadding_ = 10;
    int32_t groupType_ = 0;
    int64_t groupId_ = 0;
    bool isJoined_ = false;
    base::Value cellData_;
    std::shared_ptr<ui::ImageView> headViewBackground_;
    std::shared_ptr<KNUserHead> headView_;
    std::shared_ptr<ui::Label> groupNameLabel_;
    std::shared_ptr<ui::ImageView> memberIcon_;
    std::shared_ptr<ui::Label> groupMemberCountLabel_;
    std::shared_ptr<ui::ImageView> locationIcon_;
    std::shared_ptr<ui::Label> locationLabel_;
    std::shared_ptr<ui::ImageView> groupHotIcon_;
    std::shared_ptr<ui::ImageView> groupNewIcon_;
    std::shared_ptr<ui::Label> extraDesLabel_;
};
