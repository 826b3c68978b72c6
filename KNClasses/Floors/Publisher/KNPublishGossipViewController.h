#pragma once
// The message-board editor: a message on a member's or a public page's board, optionally a whisper through
// the bottom bar's check box. The opener's information travels as the request's parameters.
//
// Main thread only.

#include "KNClasses/Floors/Publisher/KNPublishBigCommentViewController.h"

class KNPublishGossipViewController : public KNPublishBigCommentViewController {
public:
    static constexpr std::string_view kUnknownOwner = "未知用户";
    static constexpr std::string_view kBoardName = "留言板";

    // A copy of the information; "friend_name" filled when missing.
    explicit KNPublishGossipViewController(const base::Value& info);

    void publisherAccessoryBarLeftButtonClick(KNPublisherAccessoryBar& bar) override;
    void publisherAccessoryBarRightButtonClick(KNPublisherAccessoryBar& bar, const base::Value* params) override;
};
