#pragma once
// The row of the one-to-one chat picker: the friend's head on its frame and the name ("未知用户" for none).
// The search screens also use it for their one "nothing found" row.
//
// Main thread only.

#include "KNClasses/Floors/FriendsShared/KCFriendItem.h"

#include "KNClasses/Floors/Heads/KNUserHead.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <optional>
#include <string>

class KNChatFriendsTableItemCell : public ui::TableViewCell {
public:
    static constexpr std::string_view kUnknownName = "未知用户";

    static std::shared_ptr<KNChatFriendsTableItemCell> create(std::string reuseIdentifier);
    explicit KNChatFriendsTableItemCell(std::string reuseIdentifier);

    // Only a friend row object changes the cell.
    void setObject(const std::shared_ptr<KNFriendsTableItem>& object);
    void setHighlighted(bool highlighted, bool animated) override;
    void setSelected(bool selected, bool animated) override;
    void prepareForReuse() override;
    void layoutSubviews() override;

    bool isSearchCell() const { return isSearchCell_; }
    void setIsSearchCell(bool search) { isSearchCell_ = search; }
    const std::optional<KCFriendItem>& friendItem() const { return friendItem_; }
    // Made on first use.
    const std::shared_ptr<KNUserHead>& headImageView();
    const std::shared_ptr<ui::Label>& nameLabel();
    const std::shared_ptr<ui::ImageView>& headBackGroundImageView();

private:
    std::shared_ptr<ui::ImageView> headBackGroundImageView_;
    std::shared_ptr<KNUserHead> headImageView_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::ImageView> background_;
    bool isSearchCell_ = false;
    std::optional<KCFriendItem> friendItem_;
};
