#pragma once
// The one-to-one chat picker: all friends in pinyin sections; a tap opens the conversation with that friend,
// carrying the message to forward when there is one. The session list's new-chat action presents it modally.
//
// Make it with KNBaseViewController::make. Main thread only.

#include "KNClasses/Chat/Pickers/KNChatFriendsSearchViewController.h"
#include "KNClasses/Floors/FriendsShared/KNFriendsBaseViewController.h"

#include <memory>

class KSChatMessage;

class KNChatFriendsViewController : public KNFriendsBaseViewController {
public:
    static constexpr std::string_view kTitle = "全部好友";
    static constexpr std::string_view kCellIdentifier = "friendsCell";
    static constexpr std::string_view kOpenChatAction = "11027";

    void setForwardMsg(std::shared_ptr<KSChatMessage> message) { forwardMsg_ = std::move(message); }
    const std::shared_ptr<KSChatMessage>& forwardMsg() const { return forwardMsg_; }

    void loadView() override;
    void modelDidFinishLoad(KNModel& model) override;
    void modelDidFailLoadWithError(KNModel& model, const KCError& error) override;
    void forbidPanGesture(bool forbid) override;

    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    std::shared_ptr<KSChatMessage> forwardMsg_;
};
