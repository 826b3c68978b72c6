#pragma once
// The outcome of one room request or one pushed room event, as the room notifications carry it: the object
// of the notification, and its dictionary form under "mucNotification" in the user information.

#include "KNClasses/Chat/Service/ChatMuc/KNChatMucRoom.h"

#include "platform/base/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kMucNotificationKey = "mucNotification";
inline constexpr std::string_view kMucTimeoutDescription = "请求超时";

struct KNChatMucNotification {
    enum class Kind {
        DidQueryRoom,
        DidRoomCreate,
        DidInviteMember,
        DidKickMember,
        DidQueryMember,
        DidSetName,
        DidGetName,
        DidQuit,
        DidGetRoomConfig,
        DidSetRoomConfig,
        OnMemberJoin,
        OnMemberQuit,
        OnSelfInvited,
        OnNameChanged,
    };

    explicit KNChatMucNotification(Kind kind) : kind(kind) {}

    Kind kind;
    bool isError = false;
    std::optional<std::string> errorCode;
    std::optional<std::string> errorDescription;
    // Every kind but the room list.
    std::optional<std::string> roomId;
    // Creation, own invitation, name change.
    std::optional<std::string> roomName;
    // Invitation (invitees) and removal (the removed).
    std::vector<int64_t> uids;
    // Member join and own invitation (the inviter), member quit (who left).
    std::optional<int64_t> actorUid;
    std::optional<std::string> inviterName;
    std::vector<KNChatMucMemberPtr> mucMembers;

    // The notification's name.
    static std::string_view nameOf(Kind kind);
    std::string_view name() const { return nameOf(kind); }
    // {"roomId", "roomName", "isError", "errorCode", "errorDescription", ...} for the user information.
    base::Value toValue() const;
};

using KNChatMucNotificationPtr = std::shared_ptr<KNChatMucNotification>;
