#pragma once
// The conversation's notice about strangers: on each appearance of a one-to-one chat with somebody who is
// not on the friend list, asks the server whether the two are friends and, when they are not, tells the
// member once that strangers' messages can be blocked in the settings. "好的" stops the notice for this peer,
// "不再提醒" for everybody. The conversation screen owns one and calls screenWillAppear and
// screenWillDisappear from its own appearance calls.
//
// Main thread.

#include "platform/base/SequenceChecker.h"
#include <memory>
#include <string>

class KCAreFriendsRequest;
class KVAlertView;

class KSChatDialogueStrangerNotice : public std::enable_shared_from_this<KSChatDialogueStrangerNotice> {
public:
    static constexpr std::string_view kTitle = "提示";
    static constexpr std::string_view kMessage = "如果不想接收陌生人消息，可到系统设置界面开启屏蔽陌生人开关";
    static constexpr std::string_view kNeverAgainTitle = "不再提醒";
    static constexpr std::string_view kOkTitle = "好的";

    KSChatDialogueStrangerNotice(std::string targetUserId, bool isGroupChat);
    static std::shared_ptr<KSChatDialogueStrangerNotice> create(std::string targetUserId, bool isGroupChat);
    ~KSChatDialogueStrangerNotice();

    // Whether the server is asked on this appearance.
    bool isShowStrangerToast() const;
    void screenWillAppear();
    void screenWillDisappear();
    void showAlertView();

    const std::shared_ptr<KCAreFriendsRequest>& friendsRequest() const { return friendsRequest_; }
    // The notice last shown, while it is up.
    std::shared_ptr<KVAlertView> alertView() const { return alertView_.lock(); }

private:
    std::string targetUserId_;
    bool isGroupChat_;
    std::shared_ptr<KCAreFriendsRequest> friendsRequest_;
    std::weak_ptr<KVAlertView> alertView_;
    base::SequenceChecker sequence_;
};
