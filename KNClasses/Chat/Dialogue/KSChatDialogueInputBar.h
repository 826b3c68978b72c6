#pragma once
// The conversation's input bar: typed text and emoticons go out, the wall account's activity tag heads an empty
// input, a name card is chosen and confirmed, a row's sender is named with "@", a copied row is cut to what the
// input takes; the list makes room as the bar and its panels rise.
//
// Main thread only.

#include "KNClasses/Chat/Dialogue/KSChatDialogueHost.h"

#include "KNClasses/Floors/FriendsShared/KCFriendItem.h"
#include "platform/base/Value.h"
#include "platform/gfx/Geometry.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class KNChatCardMucFriendsViewControllerDelegate;
class KSChatMessage;

namespace ui {
class AlertViewDelegate;
} // namespace ui

class KSChatDialogueInputBar final : public std::enable_shared_from_this<KSChatDialogueInputBar> {
public:
    static constexpr std::string_view kNameCardQuestion = "确定发送%s的名片到当前聊天";

    explicit KSChatDialogueInputBar(KSChatDialogueHost& host) : host_(host) {}
    // An alert's listener: the answer is whether the member chose the other button than cancel.
    static std::shared_ptr<ui::AlertViewDelegate> confirmation(std::function<void(bool)> answer);

    // The wall account's activity, from the route's parameters.
    void setWall(bool isKelvorWall, std::string activityID);
    // The saved input of the conversation back in the bar; the wall's tag in it names the activity.
    void restore();
    // The bar's input kept for the next opening.
    void save();

    void barWillChangeFrame(const gfx::Rect& frame);
    void sendText(const std::string& text);
    void sendGifEmotion(const std::string& code);
    // The wall account's "#activity#" tag at the start of an empty input.
    void checkInputText();
    void pickCard(std::weak_ptr<KNChatCardMucFriendsViewControllerDelegate> listener);
    // The name card picker's choice, after the member confirms.
    void selectFriend(const KCFriendItem& item);
    const std::optional<KCFriendItem>& curFriendItem() const { return curFriendItem_; }
    void copyMessage(const KSChatMessage& message);
    void mentionSender(const KSChatMessage& message);

    bool isKelvorWall() const { return isKelvorWall_; }
    const std::string& activityID() const { return activityID_; }

private:
    KSChatDialogueHost& host_;
    bool isKelvorWall_ = false;
    std::string activityID_;
    std::optional<KCFriendItem> curFriendItem_;
    std::shared_ptr<ui::AlertViewDelegate> cardListener_;
};
