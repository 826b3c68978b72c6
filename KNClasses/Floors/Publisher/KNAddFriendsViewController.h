#pragma once
// The friend-request note: at most 45 characters, starting as a greeting with the member's own name, sent
// with the opener's information as "friends/request" (a member id) or "contact/quasiFriendRequest" (a phone
// number from the address book).
//
// Main thread only.

#include "KNClasses/Floors/Publisher/KNPublishBigCommentViewController.h"

// Posted with the ids dictionary ({uid} or {phone_number}) as userInfo as soon as a request is sent.
inline constexpr std::string_view kSendFriendRequestNotification = "sendFriendRequestNotification";

class KNAddFriendsViewController : public KNPublishBigCommentViewController {
public:
    static constexpr int32_t kNoteLimit = 45;
    static constexpr int kTooLongAlertTag = 5000;
    static constexpr std::string_view kLeaveText = "是否取消加好友!";
    static constexpr std::string_view kTooLongText = "附言超过45字将无法成功发送!";

    explicit KNAddFriendsViewController(const base::Value& info);

    void loadView() override;
    const std::string& defaultContent() const { return defaultContent_; }

    // Panel text is appended to the note.
    void onUpdateText(const std::string& text, int kind) override;
    bool commonAlertViewDone(KVAlertView& alert) override;
    void publisherAccessoryBarLeftButtonClick(KNPublisherAccessoryBar& bar) override;
    void publisherAccessoryBarRightButtonClick(KNPublisherAccessoryBar& bar, const base::Value* params) override;

private:
    std::string defaultContent_;
    std::shared_ptr<KVAlertView> tooLongAlert_;
};
