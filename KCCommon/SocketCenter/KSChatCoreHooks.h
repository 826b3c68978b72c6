#pragma once
// What the chat core asks of the features above it, one slot per feature: the discussion-group rooms, the
// emoticon markup, and the notice sounds, strip and push switches. The program assembly installs the
// features' implementations; a slot that nothing filled answers as a client without that feature would.
//
// Any thread: the core calls these from its own queues; implementations that touch screens move to the
// main thread themselves.

#include "KCCommon/KCHookSlot.h"

#include "platform/base/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KSChatMessage;
using KSChatMessagePtr = std::shared_ptr<KSChatMessage>;

// The discussion-group notifications that the session service follows; each carries "mucNotification"
// ({"roomId", "roomName", "isError"}) in its user information.
inline constexpr std::string_view kKNChatMucNotificationDidSetName = "kKNChatMucNotificationDidSetName";
inline constexpr std::string_view kKNChatMucNotificationOnNameChanged = "KNChatMucNotificationOnNameChanged";
inline constexpr std::string_view kKNChatMucNotificationDidInviteMemberNotification =
    "kKNChatMucNotificationDidInviteMemberNotification";
inline constexpr std::string_view kKNChatMucNotificationOnMemberJoin = "kKNChatMucNotificationOnMemberJoin";
inline constexpr std::string_view kKNChatMucNotificationOnMemberQuit = "kKNChatMucNotificationOnMemberQuit";
inline constexpr std::string_view kKNChatMucNotificationDidQuit = "kKNChatMucNotificationDidQuit";
inline constexpr std::string_view kKNChatMucNotificationDidQueryMemberNotification =
    "kKNChatMucNotificationDidQueryMemberNotification";
inline constexpr std::string_view kKNChatMucNotificationDidGetRoomConfig = "kKNChatMucNotificationDidGetRoomConfig";
inline constexpr std::string_view kKNChatMucNotificationDidSetRoomConfig = "kKNChatMucNotificationDidSetRoomConfig";
inline constexpr std::string_view kKNChatMucNotificationDidQueryRoom = "kKNChatMucNotificationDidQueryRoom";

struct KSChatMucRoomInfo {
    std::string roomId;
    std::optional<std::string> roomName;
    // Every bit set while unknown; 100 for the room of a location-based group.
    uint32_t roomType = UINT32_MAX;
};

struct KSChatMucMemberInfo {
    int64_t uid = 0;
    std::string headUrl;
};

// The discussion-group protocol and store.
class KSChatMucRooms : public KCHookSlot<KSChatMucRooms> {
public:
    virtual ~KSChatMucRooms() = default;
    // A group stanza as a dictionary: an iq with a query child, or a presence or message with an x child.
    virtual bool isMucStanza(const base::Value& stanza) {
        (void)stanza;
        return false;
    }
    virtual void processMucStanza(const base::Value& stanza) { (void)stanza; }
    // The stored room; with autoCreate a new unsaved one holding only its id when none is stored.
    virtual std::optional<KSChatMucRoomInfo> loadMucRoom(std::string_view roomId, bool autoCreate) {
        if (!autoCreate || roomId.empty()) {
            return std::nullopt;
        }
        return KSChatMucRoomInfo{std::string(roomId), std::nullopt, UINT32_MAX};
    }
    // The stored rooms the member saved to the contact list, in store order.
    virtual std::vector<KSChatMucRoomInfo> loadContactListRooms() { return {}; }
    // The stored members in their order.
    virtual std::vector<KSChatMucMemberInfo> loadMucMemebers(std::string_view roomId) {
        (void)roomId;
        return {};
    }
    // Both are answered by their notifications.
    virtual void queryMember(std::string_view roomId) { (void)roomId; }
    virtual void getRoomConfig(std::string_view roomId) { (void)roomId; }
    // The member's rooms asked again, answered by their notification.
    virtual void queryRooms() {}
    // The stored room's alert switch (a room that is not stored stays so).
    virtual void setRoomPushOn(std::string_view roomId, bool on) { (void)roomId, (void)on; }
};

// Emoticon codes and pictures.
class KSChatEmoticons : public KCHookSlot<KSChatEmoticons> {
public:
    virtual ~KSChatEmoticons() = default;
    // The text with emoticon codes replaced by inline picture markup.
    virtual std::string preParseEmotion(std::string_view text) { return std::string(text); }
    // The picture file of the emoticon with that escape code.
    virtual std::optional<std::string> getEmotionPathWithEscapeCode(std::string_view code) {
        (void)code;
        return std::nullopt;
    }
};

// New-message sounds, the chat notice strip and the push switch of each conversation.
class KSChatNotices : public KCHookSlot<KSChatNotices> {
public:
    virtual ~KSChatNotices() = default;
    virtual void playMessageSoundsAndVibrate() {}
    // Main thread: the strip shows the message with the conversation's unread count.
    virtual void dealNewMessage(const KSChatMessagePtr& message, int unreadCount) { (void)message, (void)unreadCount; }
    virtual void clearNotifyView(std::string_view targetId) { (void)targetId; }
    // The stored push switch of a conversation; nothing when none is stored (counts as on).
    virtual std::optional<bool> isPushOn(std::string_view targetId, bool isMuc) {
        (void)targetId, (void)isMuc;
        return std::nullopt;
    }
    // Stores the switch as the server answered it.
    virtual void savePushSwitch(std::string_view targetId, bool isMuc, bool pushOn) {
        (void)targetId, (void)isMuc, (void)pushOn;
    }
    // A stored group's own sound switch follows what the server said of its pushes; nothing for a group that
    // is not stored.
    virtual void saveRoomPushSwitch(std::string_view roomId, bool pushOn) { (void)roomId, (void)pushOn; }
    // Main thread: a notice-centre notice arrived; the notice list is fetched again.
    virtual void refreshNoticeList() {}
    // Whether the conversation with the target is on screen now (its receipts are read reports).
    virtual bool isCurrentConversation(std::string_view targetId) {
        (void)targetId;
        return false;
    }
};

// The member's chat settings that the server keeps.
class KSChatSettings : public KCHookSlot<KSChatSettings> {
public:
    virtual ~KSChatSettings() = default;
    // Whether messages from strangers are refused, as the server reported it at a chat login.
    virtual void setForbidStrangerValue(bool forbid) { (void)forbid; }
};

// Emoji of two UTF-16 units get a zero-width space after them (a flag after its second half), so that the
// labels can break lines between them.
std::string KSAddZeroWidthSpacesAfterEmoji(std::string_view text);
