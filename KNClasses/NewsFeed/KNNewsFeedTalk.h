#pragma once
// Sending a feed to a friend: the feed becomes a chat card, the member picks a conversation or friends, the
// card's confirmation sends it, and the feed tells how the sending went. The feed screen owns it; it keeps the
// screen by reference.
//
// Main thread only.

#include "KNClasses/Chat/ChatRoutes.h"
#include "KNClasses/Floors/NewsFeedCell/NewsFeedTableCellDelegate.h"

#include "KCCommon/SocketCenter/KSChatMessage.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class KNNNewsFeedItemBase;
class KNNewsFeedNativeViewController;
class KSNewsFeedStatusElement;

class KNNewsFeedTalk final : public std::enable_shared_from_this<KNNewsFeedTalk> {
public:
    static constexpr std::string_view kSendFailedText = "网络不给力，请稍后再试";
    static constexpr double kSendResultSeconds = 1.3;

    explicit KNNewsFeedTalk(KNNewsFeedNativeViewController& screen) : screen_(screen) {}

    // The chat card of a feed; nothing for kinds that cannot travel into a chat.
    static std::shared_ptr<KSNewsFeedStatusElement> forwardElement(const KNNNewsFeedItemBase& item);
    // Recent conversations when there are any besides the system notices, else the friends.
    void sendToFriendAction(const KNNFeedItemPtr& item);
    void switchToFeedToTalkAlert(const std::string& targetName, const std::string& targetId,
                                 const std::shared_ptr<KSChatMessage>& message);
    void newsFeedNativeViewObserveSendingStatus(uint64_t localId);
    void messageSendingStatusChanged(uint32_t state, uint64_t messageId);
    const std::shared_ptr<KNChatFeedShareCard>& alertView() const { return alertView_; }

private:
    KNNewsFeedNativeViewController& screen_;
    std::shared_ptr<KNChatFeedShareCard> alertView_;
    std::vector<base::ObserverToken> sendingObservers_;
    base::SequenceChecker sequence_;
};
