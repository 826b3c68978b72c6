#include "server/FriendRelations.h"

#include "server/World.h"

#include "platform/base/Json.h"
#include "platform/base/NoDestructor.h"

#include <algorithm>
#include <string>

namespace server {

namespace {

const base::Value& relationsWorld() {
    static base::NoDestructor<base::Value> world([] {
        const auto& files = World::builtInFiles();
        const auto it = files.find("relations.json");
        return it == files.end() ? base::Value() : base::Json::read(it->second).value;
    }());
    return *world;
}

} // namespace

const base::Array& FriendRelations::extraFriends(uint64_t uid) {
    return relationsWorld()["extra_friends"][std::to_string(uid)].asArray();
}

const base::Dictionary& FriendRelations::extraFriendsByOwner() {
    return relationsWorld()["extra_friends"].asDictionary();
}

const base::Value* FriendRelations::extraFriend(uint64_t id) {
    for (const auto& [owner, rows] : relationsWorld()["extra_friends"].asDictionary()) {
        (void)owner;
        for (const base::Value& row : rows.asArray()) {
            if (row["user_id"].asInt64() == static_cast<int64_t>(id)) {
                return &row;
            }
        }
    }
    return nullptr;
}

std::vector<uint64_t>& FriendRelations::seeded(uint64_t viewer) {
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
