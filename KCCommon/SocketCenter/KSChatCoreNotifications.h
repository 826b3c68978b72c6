#pragma once
// The chat core's message notifications, each with its object. They are posted from the main queue.

#include "KCCommon/SocketCenter/KSChatMessage.h"

#include "platform/base/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KSLatestMsgs;

// A message was stored: object KSNewMessageNotice.
inline constexpr std::string_view kKVNetCenterPushNewMessageNotification = "KVNetCenterPushNewMessageNotification";
// A latest-messages reply was merged: object KSLatestMessagesNotice.
inline constexpr std::string_view kKVNetCenterPushLatestMessageNotification =
    "KVNetCenterPushLatestMessageNotification";
// A history reply was stored: object KSHistoryMessagesNotice.
inline constexpr std::string_view kKVNetCenterPushHistoryMessageNotification =
    "KVNetCenterPushHistoryMessageNotification";
// A conversation's stored messages were dropped: user information {"targetId"}.
inline constexpr std::string_view kKVNetCenterDeleteAllLocalMessagesNotification =
    "KVNetCenterDeleteAllLocalMessagesNotification";
// A server counter is up to date: object KNSnObject.
inline constexpr std::string_view kKNChatNotificationSN = "kKNChatNotificationSN";
// A message got its server key: object the KSChatMessage.
inline constexpr std::string_view kKSChatMessageMsgKeyUpdateNotification = "KSChatMessageMsgKeyUpdateNotification";
// A system counter presence arrived: object KSPresenceSnSys.
inline constexpr std::string_view kKVNetCenterPushPresenceSnSysNotification =
    "KVNetCenterPushPresenceSnSysNotification";
// After a login: user information {"hasRecentMessages": bool}.
inline constexpr std::string_view kKSChatRecentMessagesStateUpdatedNotification =
    "KSChatRecentMessagesStateUpdatedNotification";

// Per message, with its local id: object the state number (2 or 3), user information {"message_id"}.
inline std::string KSChatMessageSendStatusUpdateNotificationName(uint64_t localId) {
    return "KSChatMessageSendStatusUpdateNotification_" + std::to_string(static_cast<int64_t>(localId));
}
// Per message: object the fraction (a base::Value double), user information none (the message is in the
// KSPhotoProgressNotice object instead).
inline std::string KSChatPhotoUploadProgressUpdateNotificationName(uint64_t localId) {
    return "KSChatPhotoUploadProgressUpdateNotification_" + std::to_string(static_cast<int64_t>(localId));
}

struct KSNewMessageNotice {
    KSChatMessagePtr dialog;
    // The extra dictionary ("isLatestUserMessages"), when one was given.
    std::optional<base::Value> extendparam;
};

struct KSLatestMessagesNotice {
    std::vector<KSChatMessagePtr> messages;
    std::shared_ptr<KSLatestMsgs> query;
    bool mergeSuccess = false;
    bool localMsgKeyZero = false;
};

struct KSHistoryMessagesNotice {
    std::vector<KSChatMessagePtr> messages;
    std::string iqid;
};

struct KSSendStatusNotice {
    uint32_t state = 0;
    uint64_t messageId = 0;
};

struct KSPhotoProgressNotice {
    float fraction = 0;
    KSChatMessagePtr message;
};

// A server counter of one conversation.
class KNSnObject {
public:
    int64_t unReadCount = 0;
    std::string targetId;
    std::string lastMessageId;
    bool isTargetGroup = false;
};
