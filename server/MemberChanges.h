#pragma once
// What members change at the stand-in beyond the world's data: accounts registered by phone, the SMS codes
// sent for them, passwords changed, and the name and school filled in by the registration guide. Owned by
// ServerState, so that it is kept with the rest of the state; the accounts methods read and change it under
// its mutex.

#include "server/World.h"

#include "platform/base/Value.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace server {

struct MemberChanges {
    explicit MemberChanges(uint64_t firstRegisteredUid) : nextUid(firstRegisteredUid) {}

    std::mutex mutex;
    std::map<std::string, std::string, std::less<>> sentCodes;       // number → code of the last SMS
    std::map<std::string, uint64_t, std::less<>> registeredByNumber; // number → member
    std::map<uint64_t, std::string> passwords;                       // registered here or changed here
    std::map<uint64_t, base::Value> filledInfo;                      // {"name", "school_id", "school_name"}
    std::set<uint64_t> boundMobiles;                                 // bound a phone on the security pages
    uint64_t nextUid;

    // Has an account: in the world or registered here. Call under the lock.
    bool isKnownNumber(const World& world, std::string_view number) const;
    // The member's password now. Call under the lock.
    std::optional<std::string> passwordOf(const World& world, uint64_t uid) const;

    // The whole record, and back; a record that is no dictionary leaves everything as it is.
    base::Value toValue();
    void restore(const base::Value& saved);
};

} // namespace server
