#pragma once
// One row of a friends list: head, name, network line, an on-line dot in the on-line and focus lists, the
// membership badge and the chat button. The row hands every action on the person (profile, chat, special
// focus) to its delegate with the friend record; the friend popup drives the same actions through it.
//
// Main thread only.

#include "KNClasses/Floors/FriendsShared/KCFriendItem.h"
#include "KNClasses/Friends/KNEditFriendView.h"

#include "KNClasses/Floors/Heads/KNUserHead.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

class FriendsTableItemCellDelegate {
public:
    virtual ~FriendsTableItemCellDelegate() = default;
    virtual void focusFriendButtonAction(int64_t uid, bool isFocus) { (void)uid, (void)isFocus; }
    virtual void chatButtonAction(const KCFriendItem& item) { (void)item; }
    virtual void profileButtonAction(const KCFriendItem& item) { (void)item; }
    // Rows with an add button only.
    virtual void addFriendButtonAction(const KCFriendItem& item) { (void)item; }
};

// The row's height: taller when a shared-friend count stands under a network.
double KNFriendsTableItemCellHeight(const KCFriendItem& item);

class KNFriendsTableItemCell : public ui::TableViewCell, public EditFriendDelegate {
public:
    static constexpr std::string_view kUnknownName = "未知用户";

    static std::shared_ptr<KNFriendsTableItemCell> create(std::string reuseIdentifier);
    explicit KNFriendsTableItemCell(std::string reuseIdentifier);

    // Only a friend row object changes the cell; a nameless record is named "未知用户" in the row object too.
    virtual void setObject(const std::shared_ptr<KNFriendsTableItem>& object);
    void setHighlighted(bool highlighted, bool animated) override;
    void setSelected(bool selected, bool animated) override;
    void prepareForReuse() override;
    void layoutSubviews() override;

    // The popup's actions, and the cell's own.
    void focusFriendButtonAction(bool isFocus) override;
    void chatButtonAction() override;
    void profileButtonAction() override;
    // Opens the membership page that the member's record named, when it named one.
    void vipIconAction();

    void setDelegate(std::weak_ptr<FriendsTableItemCellDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<FriendsTableItemCellDelegate> delegate() const { return delegate_.lock(); }
    void setFriendsType(int32_t type) { friendsType_ = type; }
    int32_t friendsType() const { return friendsType_; }
    void setIsSearchCell(bool search) { isSearchCell_ = search; }
    bool isSearchCell() const { return isSearchCell_; }
    void setResponseImageClicked(bool respond) { responseImageClicked_ = respond; }
    const std::optional<KCFriendItem>& friendItem() const { return friendItem_; }

    const std::shared_ptr<KNUserHead>& headImageView();
    const std::shared_ptr<ui::Label>& nameLabel();
    const std::shared_ptr<ui::Label>& detailLabel();
    const std::shared_ptr<ui::Button>& chatButton();
    // Nothing while the row shows no dot or no badge.
    const std::shared_ptr<ui::ImageView>& onlineImageView() const { return onlineImageView_; }
    const std::shared_ptr<ui::ImageView>& vipIcon() const { return vipIcon_; }

protected:
    // The row's resting ground, which highlighting swaps.
    void installBackground();

private:
    std::shared_ptr<ui::ImageView> background_;
    std::shared_ptr<KNUserHead> headImageView_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::Label> detailLabel_;
    std::shared_ptr<ui::Button> chatButton_;
    std::shared_ptr<ui::ImageView> onlineImageView_;
    std::shared_ptr<ui::ImageView> vipIcon_;
    std::weak_ptr<FriendsTableItemCellDelegate> delegate_;
    std::optional<KCFriendItem> friendItem_;
    int32_t friendsType_ = 0;
    bool isSearchCell_ = false;
    bool responseImageClicked_ = true;
};
