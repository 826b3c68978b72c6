#pragma once
// The message centre's first row on its notices tab: "通知" with the newest (or first unread) notice under it
// in at most two lines, a red dot while that one is unread, and an arrow to the notices screen. The row is 59
// points high, taller when the notice takes its second line, so that the line stays inside the row.
//
// Main thread only.

#include "KNClasses/Notifications/KNMessageNotifyModel.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

class KNNTipsNotifyTableItemCell : public ui::TableViewCell {
public:
    static constexpr std::string_view kTitle = "通知";

    static constexpr double kRowHeight = 59;

    static std::shared_ptr<KNNTipsNotifyTableItemCell> create(std::string reuseIdentifier);
    static double heightForItem(const KNMessageNotifyTableItemPtr& item);
    KNNTipsNotifyTableItemCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

    void setData(const KNMessageNotifyTableItemPtr& item);
    void clearRedDot();

    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Label>& detailLabel() const { return detailLabel_; }
    const std::shared_ptr<ui::ImageView>& redDot() const { return redDot_; }

private:
    std::shared_ptr<ui::ImageView> headView_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Label> detailLabel_;
    std::shared_ptr<ui::ImageView> arrow_;
    std::shared_ptr<ui::ImageView> redDot_;
};
