/*
 * Answers who a member's further friends, focus, hidden and blocked people are, starting from the
 * built-in relations.json. The friend lookups read that value directly and take no lock, since
 * nothing here changes it. Focus ids and person rows are copied into per-viewer maps on first use,
 * and from then on the copies are what is read and changed. Both maps share one mutex: seeded()
 * and seededRows() hand out references into them, so a caller takes mutex_ first and holds it
 * until done.
 */
#include "server/FriendRelations.h"

#include "server/World.h"

#include "platform/base/NoDestructor.h"

#include <algorithm>
#include <string>

namespace server {

namespace {

const base::Value& relationsWorld() {
    static base::NoDestructor<base::Value> world(World::builtInJson("relations.json"));
    return *world;
}

} // namespace

base::ArrayView FriendRelations::extraFriends(uint64_t uid) {
    return relationsWorld()["extra_friends"][std::to_string(uid)].asArray();
}

const base::Dictionary& FriendRelations::extraFriendsByOwner() {
    return relationsWorld()["extra_friends"].asDictionary();
}

const base::Value* FriendRelations::extraFriend(uint64_t id) {
    for (const auto& [owner, rows] : relationsWorld()["extra_friends"].asDictionary()) {
        (void)owner;
        for (const base::Value& row : rows.asArray()) {
            // asInt64() gives an optional, so a row without a numeric user_id matches no id, not
            // even 0.
            if (row["user_id"].asInt64() == static_cast<int64_t>(id)) {
                return &row;
            }
        }
    }
    return nullptr;
}

std::vector<uint64_t>& FriendRelations::seeded(uint64_t viewer) {
    // The entry itself marks the viewer as seeded, even when it is empty: after the last focus id
    // is removed the list stays empty, and the file's ids do not come back.
    auto [it, inserted] = focus_.try_emplace(viewer);
    if (inserted) {
        for (const base::Value& id : relationsWorld()["focus"][std::to_string(viewer)].asArray()) {
            if (const auto value = id.asInt64()) {
                it->second.push_back(static_cast<uint64_t>(*value));
            }
        }
    }
    return it->second;
}

std::vector<uint64_t> FriendRelations::focusOf(uint64_t viewer) {
    std::lock_guard lock(mutex_);
    return seeded(viewer);
}

bool FriendRelations::isFocus(uint64_t viewer, uint64_t id) {
    std::lock_guard lock(mutex_);
    const auto& list = seeded(viewer);
    return std::find(list.begin(), list.end(), id) != list.end();
}

bool FriendRelations::addFocus(uint64_t viewer, uint64_t id) {
    std::lock_guard lock(mutex_);
    auto& list = seeded(viewer);
    // Presence is tested before the limit: with 20 held, adding one of those 20 again gives true,
    // while a new id gives false.
    if (std::find(list.begin(), list.end(), id) != list.end()) {
        return true;
    }
    if (list.size() >= kFocusLimit) {
        return false;
    }
    list.push_back(id);
    return true;
}

void FriendRelations::removeFocus(uint64_t viewer, uint64_t id) {
    std::lock_guard lock(mutex_);
    std::erase(seeded(viewer), id);
}

} // namespace server

namespace server {

base::Array& FriendRelations::seededRows(PersonList list, uint64_t viewer) {
    auto [it, inserted] = rows_.try_emplace({list, viewer});
    if (!inserted) {
        return it->second;
    }
    const std::string owner = std::to_string(viewer);
    if (list == PersonList::Blocklist) {
        for (const base::Value& row : relationsWorld()["blocklist"][owner].asArray()) {
            it->second.push_back(row);
        }
        return it->second;
    }
    // Hidden feeds name friends by id alone: the API fills in the rest from the friends it knows.
    for (const base::Value& id : relationsWorld()["hidden_feed"][owner].asArray()) {
        base::Value row;
        row.set("uid", id);
        it->second.push_back(std::move(row));
    }
    return it->second;
}

base::Array FriendRelations::rowsOf(PersonList list, uint64_t viewer) {
    std::lock_guard lock(mutex_);
    return seededRows(list, viewer);
}

void FriendRelations::addRow(PersonList list, uint64_t viewer, base::Value row) {
    std::lock_guard lock(mutex_);
    base::Array& rows = seededRows(list, viewer);
    const auto id = row["uid"].asInt64();
    // The held row stays and the new one is dropped, even when their other fields differ. Two rows
    // without a numeric uid count as the same, since empty optionals compare equal.
    if (std::none_of(rows.begin(), rows.end(), [&](const base::Value& held) { return held["uid"].asInt64() == id; })) {
        rows.push_back(std::move(row));
    }
}

namespace {

// The iterator is good only while the caller holds the mutex and leaves the rows unchanged.
base::Array::iterator rowOf(base::Array& rows, uint64_t id) {
    return std::find_if(rows.begin(), rows.end(),
                        [id](const base::Value& row) { return row["uid"].asInt64() == static_cast<int64_t>(id); });
}

} // namespace

bool FriendRelations::holdsRow(PersonList list, uint64_t viewer, uint64_t id) {
    std::lock_guard lock(mutex_);
    base::Array& rows = seededRows(list, viewer);
    return rowOf(rows, id) != rows.end();
}

bool FriendRelations::removeRow(PersonList list, uint64_t viewer, uint64_t id) {
    std::lock_guard lock(mutex_);
    base::Array& rows = seededRows(list, viewer);
    const auto found = rowOf(rows, id);
    if (found == rows.end()) {
        return false;
    }
    rows.erase(found);
    return true;
}

} // namespace server
