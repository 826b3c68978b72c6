#pragma once
// The friends the signed-in member shares with another member, titled "共同好友": the friends list of kind 2
// with the on-line marks, the whole list in one page, pulled again from the server, its chats counted as
// chats from the shared friends. Opened from a home's count of shared friends.
//
// Make it with KNBaseViewController::make. Main thread only.

#include "KNClasses/Friends/KNFriendsViewController.h"

#include <cstdint>
#include <string_view>

class KNSharedFriendsViewController : public KNFriendsViewController {
public:
    static constexpr std::string_view kClassName = "KNSharedFriendsViewController";
    static constexpr std::string_view kChatActionCode = "11034";

    static void registerClass();
    void initWithUserId(int64_t userId);
    // The route's list (FriendsRoutes::kSharedList).
    void initWithParams(const base::Value& params) override;

protected:
    void countChatAction() override;
};
