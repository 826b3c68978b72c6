#pragma once
// The row of one friend in the chat home's friend list and search results: head picture, name ("未知用户"
// for a friend without one) and network name. A tap on the head goes to the delegate with the friend.
//
// Main thread only.

#include "KNClasses/Chat/Home/KCFriendItem.h"
#include "KNClasses/Floors/Components/Table/KSTableViewCell.h"

#include "platform/ui/Label.h"

#include <memory>
#include <optional>

class KNUserHead;

class ChatFriendsListCellDelegate {
public:
    virtual ~ChatFriendsListCellDelegate() = default;
    virtual void headviewButtonClicked(const KCFriendItem& item) { (void)item; }
};

class KNChatFriendItemCell : public KSTableViewCell {
public:
    static constexpr std::string_view kClassName = "KNChatFriendItemCell";
    static constexpr double kRowHeight = 61;
    static constexpr int kListPadding = 43;
    static constexpr int kSearchPadding = 8;

    static std::shared_ptr<KNChatFriendItemCell> create(const std::string& reuseIdentifier) {
        return make<KNChatFriendItemCell>(ui::TableViewCellStyle::Default, reuseIdentifier);
    }
    static double tableViewRowHeightForObject(ui::TableView&, const KSObjectPtr&) { return kRowHeight; }
    KNChatFriendItemCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);

    void setObject(const KCFriendItem& item, bool isSearch);
    void setDelegate(std::weak_ptr<ChatFriendsListCellDelegate> delegate) { delegate_ = std::move(delegate); }
    void headImageClicked();

    void layoutSubviews() override;
    void prepareForReuse() override;
    void setHighlighted(bool highlighted, bool animated) override;
    void changeSkinAction(KCResManager& manager) override;

    const std::optional<KCFriendItem>& friendItem() const { return friendItem_; }
    const std::shared_ptr<KNUserHead>& headImageView() const { return headImageView_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::Label>& detailLabel() const { return detailLabel_; }

private:
    std::optional<KCFriendItem> friendItem_;
    std::shared_ptr<KNUserHead> headImageView_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::Label> detailLabel_;
    std::weak_ptr<ChatFriendsListCellDelegate> delegate_;
    int cellLeftPadding_ = kListPadding;
};
