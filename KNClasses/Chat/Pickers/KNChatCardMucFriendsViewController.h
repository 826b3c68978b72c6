#pragma once
// The name-card picker: the member picks one friend whose card the conversation then sends. A tap on a friend
// (in the list or among the search results) reports the friend to the delegate and closes the picker. The
// chat partner (a user id) or the current members of a discussion group (a room id) are not offered.
//
// KNChatCardSearchFriendsViewController shows its search results.
//
// Make it with KNBaseViewController::make, then initWithRoomId. Main thread only.

#include "KNClasses/Chat/Pickers/KNChatFriendsSearchViewController.h"
#include "KNClasses/Chat/Pickers/KNFriendsPickerViewController.h"

#include <memory>
#include <optional>
#include <string>

class KNChatCardMucFriendsViewControllerDelegate {
public:
    virtual ~KNChatCardMucFriendsViewControllerDelegate() = default;
    virtual void selectFriend(const KCFriendItem& item) = 0;
};

class KNChatCardSearchFriendsViewControllerDelegate {
public:
    virtual ~KNChatCardSearchFriendsViewControllerDelegate() = default;
    virtual void selectSearchFriend(const KCFriendItem& item) = 0;
};

// The matches without check boxes; a tap reports the friend.
class KNChatCardSearchFriendsViewController : public KNChatFriendsSearchViewController {
public:
    void setCardDelegate(std::weak_ptr<KNChatCardSearchFriendsViewControllerDelegate> delegate) {
        cardDelegate_ = std::move(delegate);
    }

protected:
    bool ticksMatches() const override { return false; }
    double bottomReserve() const override { return 0; }
    void didSelectMatch(const base::Value& person, const ui::IndexPath& indexPath) override;

private:
    std::weak_ptr<KNChatCardSearchFriendsViewControllerDelegate> cardDelegate_;
};

class KNChatCardMucFriendsViewController : public KNFriendsPickerViewController,
                                           public KNChatCardSearchFriendsViewControllerDelegate {
public:
    static constexpr std::string_view kTitle = "选择好友";
    static constexpr std::string_view kCellIdentifier = "mucfriendCell";

    KNChatCardMucFriendsViewController() = default;
    ~KNChatCardMucFriendsViewController() override;

    void setDelegate(std::weak_ptr<KNChatCardMucFriendsViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    void loadView() override;

    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void selectSearchFriend(const KCFriendItem& item) override;

private:
    void pop();

    std::weak_ptr<KNChatCardMucFriendsViewControllerDelegate> delegate_;
};
