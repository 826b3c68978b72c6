/*
 * Gives each room outcome its notification name and its dictionary form. The dictionary leaves out
 * whatever was not set, so a reader must test for a key before using it.
 */
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucNotification.h"

// The strings are irregular: some end in "Notification", and the last lacks the leading "k".
// Observers have to match them exactly, so they must not be evened out. With no default case,
// compilers can warn when a new kind has no name here.
std::string_view KNChatMucNotification::nameOf(Kind kind) {
    switch (kind) {
    case Kind::DidQueryRoom:
        return "kKNChatMucNotificationDidQueryRoom";
    case Kind::DidRoomCreate:
        return "kKNChatMucNotificationDidRoomCreateNotification";
    case Kind::DidInviteMember:
        return "kKNChatMucNotificationDidInviteMemberNotification";
    case Kind::DidKickMember:
        return "kKNChatMucNotificationDidKickMemberNotification";
    case Kind::DidQueryMember:
        return "kKNChatMucNotificationDidQueryMemberNotification";
    case Kind::DidSetName:
        return "kKNChatMucNotificationDidSetName";
    case Kind::DidGetName:
        return "kKNChatMucNotificationDidGetName";
    case Kind::DidQuit:
        return "kKNChatMucNotificationDidQuit";
    case Kind::DidGetRoomConfig:
        return "kKNChatMucNotificationDidGetRoomConfig";
    case Kind::DidSetRoomConfig:
        return "kKNChatMucNotificationDidSetRoomConfig";
    case Kind::OnMemberJoin:
        return "kKNChatMucNotificationOnMemberJoin";
    case Kind::OnMemberQuit:
        return "kKNChatMucNotificationOnMemberQuit";
    case Kind::OnSelfInvited:
        return "kKNChatMucNotificationOnSelfInvited";
    case Kind::OnNameChanged:
        return "KNChatMucNotificationOnNameChanged";
    }
    // Reached only with a value outside the enumeration; the name is then empty.
    return {};
}

base::Value KNChatMucNotification::toValue() const {
    // Present in success and failure alike; a time-out without a room gives just this and
    // "errorDescription".
    base::Dictionary info{{"isError", base::Value(isError)}};
    if (errorCode) {
        info.set("errorCode", base::Value(*errorCode));
    }
    if (errorDescription) {
        info.set("errorDescription", base::Value(*errorDescription));
    }
    if (roomId) {
        info.set("roomId", base::Value(*roomId));
    }
    if (roomName) {
        info.set("roomName", base::Value(*roomName));
    }
    // An empty list leaves the key out instead of storing an empty array. mucMembers is not copied
    // at all and is reachable only through the notification object.
    if (!uids.empty()) {
        base::Array list;
        for (const int64_t uid : uids) {
            list.emplace_back(uid);
        }
        info.set("uids", base::Value(std::move(list)));
    }
    if (actorUid) {
        info.set("actorUid", base::Value(*actorUid));
    }
    if (inviterName) {
        info.set("inviterName", base::Value(*inviterName));
    }
    return base::Value(std::move(info));
}
