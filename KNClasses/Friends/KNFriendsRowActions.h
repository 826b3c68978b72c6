#pragma once
// What the friends list's rows open: a conversation (a friend's, a discussion group's, a location group's or a
// public account's, each counted), a home page or a room's, group's or account's page, the special-focus
// switch and a friend request; the search screen tells it when it opens a page. The rows' buttons report here.
//
// Main thread only.

#include "KNClasses/Floors/GroupsShared/KNGroupFriendListCell.h"
#include "KNClasses/Friends/KNFriendsSearchViewController.h"
#include "KNClasses/Friends/KNFriendsTableItemCell.h"

#include "KCCommon/KCMyGroups.h"
#include "KCCommon/KNNAddFriendRequest.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"

#include "platform/base/SequenceChecker.h"
#include "platform/ui/NavigationController.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class KCGeneralRequestAssistant;

// What the row actions ask of the list that holds them.
class KNFriendsRowsHost {
public:
    virtual ~KNFriendsRowsHost() = default;
    // The chat button's action code.
    virtual void countChatAction() = 0;
    virtual void openHome(int64_t uid, const std::string& name, const std::string& headURL) = 0;
    virtual ui::ViewPtr rowsHostView() = 0;
    virtual std::shared_ptr<ui::NavigationController> rowsNavigation() const = 0;
    // The special focus changed on the server.
    virtual void focusChanged() = 0;
    // The search screen opens a page.
    virtual void didSelected() = 0;
};

class KNFriendsRowActions final : public std::enable_shared_from_this<KNFriendsRowActions>,
                                  public FriendsTableItemCellDelegate,
                                  public KNFriendsSearchDelegate,
                                  public KNGroupFriendListCellDelegate {
public:
    static constexpr std::string_view kFocusHeadTitle = "添加特别关注";

    explicit KNFriendsRowActions(KNFriendsRowsHost& host) : host_(host) {}

    void chatButtonAction(const KCFriendItem& item) override;
    void profileButtonAction(const KCFriendItem& item) override;
    void focusFriendButtonAction(int64_t uid, bool isFocus) override;
    // A friend request from a row of another member's list, through the send queue.
    void addFriendButtonAction(const KCFriendItem& item) override;
    void groupChatButtonAction(const KNGroupItemPtr& group) override;
    void didSelected() override { host_.didSelected(); }
    void mucChatButtonAction(const KSChatMucRoomInfo& room);
    void accountChatButtonAction(const KNAccountItem& account);
    void gotoRoomInfo(const std::string& roomId, const std::string& roomName);
    void gotoGroupInfo(const KCMyGroupInfo& group);
    void gotoAccountInfo(const KNAccountItem* account);
    // The special-focus list's head row: the page where the member adds to it.
    void showForcusFriendManagerView();

private:
    KNFriendsRowsHost& host_;
    std::shared_ptr<KCGeneralRequestAssistant> focusChange_;
    std::unique_ptr<KNNAddFriendRequest> addFriendRequest_;
    base::SequenceChecker sequence_;
};
