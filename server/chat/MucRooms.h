#pragma once
// The discussion groups of the stand-in chat host: rooms made, joined, renamed and left through the client's
// room queries (iq stanzas whose query namespace lies under "http://muc.talk.kelvor.com/"), each answered on
// the asking connection, with the presences the other members get pushed (joins, invitations, removals,
// departures and new names, each with the info line's text).
//
// Rooms are kept with the server's state (saved() and restore()); ids count up from 700000001. Thread-safe:
// the host's connection threads call it.

#include "platform/base/Value.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

class MucRooms {
public:
    static constexpr std::string_view kDomain = "muc.talk.kelvor.com";
    static constexpr uint64_t kFirstRoomId = 700000001;

    struct Person {
        std::string name;
        std::string headUrl;
    };
    // A member's name and head picture (empty for an unknown member).
    using Directory = std::function<Person(uint64_t uid)>;
    // Writes a stanza to a member's connections.
    using Push = std::function<void(uint64_t uid, const std::string& text)>;

    struct Room {
        std::string id;
        std::string name;
        uint64_t creator = 0;
        std::vector<uint64_t> members;    // in joining order, the creator first
        std::map<uint64_t, int> relation; // 1: saved to the member's contacts
    };

    // A location group the member belongs to, which the room list names beside the discussion groups.
    struct LocationGroup {
        std::string id;
        std::string name;
        std::string headUrl;
    };
    using LocationGroups = std::function<std::vector<LocationGroup>(uint64_t uid)>;

    void setDirectory(Directory directory);
    void setLocationGroups(LocationGroups groups);
    // The reply to a room query of the member, after pushing what the others see; nothing for another iq.
    std::optional<std::string> answer(uint64_t uid, std::string_view iq, const Push& push);

    std::vector<Room> rooms() const;
    std::optional<Room> room(std::string_view id) const;

    base::Value saved() const;
    void restore(const base::Value& saved);

    // The member's name and head from the directory (empty without one).
    Person person(uint64_t uid) const;

private:
    std::string names(const std::vector<uint64_t>& uids) const;
    std::string memberItems(const Room& room) const;

    mutable std::mutex mutex_;
    Directory directory_;
    LocationGroups locationGroups_;
    std::map<std::string, Room> rooms_;
    uint64_t nextId_ = kFirstRoomId;
};

} // namespace server
