#pragma once
// The check-box row of the chat friend pickers: a check box, the friend's head, name and network; or, for a
// public page, its head and name with a badge, its fan count and its classification.
//
// Main thread only.

#include "KNClasses/Floors/FriendsShared/KCFriendItem.h"
#include "KNClasses/Floors/FriendsShared/KCPageInfo.h"
#include "KNClasses/Floors/Heads/KNChatMucSelectedFriendView.h"

#include "KNClasses/Floors/Heads/KNUserHead.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <cstdint>
#include <memory>
#include <string>

class KNChatMucFriendsTableItemCell : public ui::TableViewCell {
public:
    enum CellType : int { kFriend = 1, kPublicPage = 2 };
    static constexpr double kRowHeight = 61;

    static std::shared_ptr<KNChatMucFriendsTableItemCell> create(std::string reuseIdentifier,
                                                                 double indexViewWidth = 0);
    KNChatMucFriendsTableItemCell(std::string reuseIdentifier, double indexViewWidth);

    void setObject(const KCFriendItem& item, int cellType);
    // A page row: "好友:<fans>" and "类型:<classification>", with the badge after the name.
    void setObject(const KCPageInfo& page);
    // The row's friend as the selection strip keeps it (a 38 x 38 tile).
    KNChatMucSelectedFriendItemPtr selectedFriendItem() const;
    void setCellChecked();
    void setCellUnChecked();
    bool isChecked() const { return checked_; }
    void setHighlighted(bool highlighted, bool animated) override;
    void layoutSubviews() override;

    int64_t friendId() const { return friendId_; }
    const std::string& headUrl() const { return headUrl_; }
    const std::string& flexUrl() const { return flexUrl_; }
    const std::string& friendName() const { return friendName_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::Label>& detailLabel() const { return detailLabel_; }
    const std::shared_ptr<ui::ImageView>& selectImageView() const { return selectImageView_; }
    const std::shared_ptr<KNUserHead>& headImageView() const { return headImageView_; }
    const std::shared_ptr<ui::Label>& publicType() const { return publicType_; }
    const std::shared_ptr<ui::ImageView>& publicImage() const { return publicImage_; }
    int cellType() const { return cellType_; }

private:
    void build();
    void showHead(const std::string& headURL, const std::string& flexURL);

    std::shared_ptr<ui::ImageView> selectImageView_;
    std::shared_ptr<KNUserHead> headImageView_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::Label> detailLabel_;
    std::shared_ptr<ui::Label> publicType_;
    std::shared_ptr<ui::ImageView> publicImage_;
    std::shared_ptr<ui::ImageView> background_;
    int cellType_ = kFriend;
    int64_t friendId_ = 0;
    double indexViewWidth_ = 0;
    bool checked_ = false;
    std::string headUrl_;
    std::string flexUrl_;
    std::string friendName_;
};
