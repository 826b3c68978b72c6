#pragma once
// What the room service remembers of each request until its reply comes: the request's id and the arguments
// the reply does not carry back.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct KNChatMucIq {
    virtual ~KNChatMucIq() = default;
    uint64_t stanzaId = 0;
};

struct KNChatMucIqCreateMuc : KNChatMucIq {
    std::vector<int64_t> inviteeUids;
    std::string roomName;
};
struct KNChatMucIqQueryRooms : KNChatMucIq {
    int32_t relationType = 0;
};
struct KNChatMucIqRoom : KNChatMucIq {
    std::string roomId;
};
struct KNChatMucIqInviteMembers : KNChatMucIqRoom {
    std::vector<int64_t> inviteeUids;
};
struct KNChatMucIqKickMembers : KNChatMucIqRoom {
    std::vector<int64_t> kickUids;
};
struct KNChatMucIqQueryMembers : KNChatMucIqRoom {};
struct KNChatMucIqSetName : KNChatMucIqRoom {
    std::string roomName;
};
struct KNChatMucIqGetname : KNChatMucIqRoom {};
struct KNChatMucIqQuitMuc : KNChatMucIqRoom {};
struct KNChatMucIqGetRoomConfig : KNChatMucIqRoom {};
struct KNChatMucIqSetRoomConfig : KNChatMucIqRoom {
    std::optional<std::string> roomName;
    // 0 or 1 sets the contact-list relation; anything else leaves it.
    uint32_t isInFriendList = 0xFFFFFFFFu;
};
