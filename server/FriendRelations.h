#pragma once
// Who a member keeps in special focus (server/world/relations.json seeds it; 20 at most), whose feeds the member
// hides and whom the member blocked (rows {uid, name, tinyurl}, seeded there too), and the friends the world adds
// beyond members.json. Changes last while the server runs. Thread-safe.

#include "platform/base/Value.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace server {

class FriendRelations {
public:
    static constexpr size_t kFocusLimit = 20;

    // The rows of the world's extra friends of a member, as "friends/getFriends" lists them.
    static base::ArrayView extraFriends(uint64_t uid);
    // An extra friend's row by id, for any member; nothing when none has it.
    static const base::Value* extraFriend(uint64_t id);
    // Every member's further friends, by the member's id as text.
    static const base::Dictionary& extraFriendsByOwner();

    std::vector<uint64_t> focusOf(uint64_t viewer);
    bool isFocus(uint64_t viewer, uint64_t id);
    // False when the list is full already (a present id counts as added).
    bool addFocus(uint64_t viewer, uint64_t id);
    void removeFocus(uint64_t viewer, uint64_t id);

    // The people lists a member keeps by row.
    enum class PersonList { HiddenFeed, Blocklist };
    base::Array rowsOf(PersonList list, uint64_t viewer);
    // A present id is not added twice.
    void addRow(PersonList list, uint64_t viewer, base::Value row);
    // False when the id was not on the list.
    bool removeRow(PersonList list, uint64_t viewer, uint64_t id);
    bool holdsRow(PersonList list, uint64_t viewer, uint64_t id);

private:
    std::vector<uint64_t>& seeded(uint64_t viewer);
    base::Array& seededRows(PersonList list, uint64_t viewer);

    std::mutex mutex_;
    std::map<uint64_t, std::vector<uint64_t>> focus_;
    std::map<std::pair<PersonList, uint64_t>, base::Array> rows_;
};

} // namespace server
