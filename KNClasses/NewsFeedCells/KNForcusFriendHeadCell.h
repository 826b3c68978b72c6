#pragma once
// The "添加特别关注" row that heads the special-focus section of a friends list: the special-focus icon, the
// words and a disclosure arrow on the contact rows' background, which turns to the pressed picture while the
// row is touched. The list that shows it answers the tap.
//
// Main thread only.

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

// The special-focus icon of the row.
class KNForcusFriendManageView : public ui::ImageView {
public:
    static std::shared_ptr<KNForcusFriendManageView> create(const gfx::Rect& frame);
    explicit KNForcusFriendManageView(const gfx::Rect& frame);
};

class KNForcusFriendHeadCell : public ui::TableViewCell {
public:
    static constexpr std::string_view kTitle = "添加特别关注";

    static std::shared_ptr<KNForcusFriendHeadCell> create(std::string reuseIdentifier);
    KNForcusFriendHeadCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

    // The row's own background stands for the pressed look; the base's selection look is not drawn.
    void setHighlighted(bool highlighted, bool animated) override;

    const std::shared_ptr<KNForcusFriendManageView>& manageView() const { return manageView_; }
    const ui::LabelPtr& titleLabel() const { return titleLabel_; }

private:
    void build();

    std::shared_ptr<KNForcusFriendManageView> manageView_;
    ui::LabelPtr titleLabel_;
};
