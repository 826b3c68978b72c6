/*
 * Fills the rows of the tag editor's table from the friend list. A server reply and a finished
 * cache read both end in addToSearchData, which puts the member's own row on top and copies the
 * friends into the search rows. If the cache is empty and a delegate is there, it is told instead,
 * and the rows wait for the server.
 */
#include "KNClasses/Photos/KNTagFriendModel.h"

#include "KCCommon/KCMainUser.h"

#include <algorithm>

namespace {

bool isRowOf(const base::Value& row, int64_t userId) {
    return row.find("user_id").asInt64() == userId;
}

} // namespace

std::shared_ptr<KNTagFriendModel> KNTagFriendModel::create(int64_t userId) {
    auto model = std::make_shared<KNTagFriendModel>();
    model->initWithUserId(userId);
    return model;
}

base::Value KNTagFriendModel::createMainUserInfo() {
    const auto user = KCMainUser::sharedInstance();
    return base::Value(base::Dictionary{{"head_url", base::Value(user->headurl().value_or(""))},
                                        {"user_id", base::Value(user->userId().value_or(0))},
                                        {"user_name", base::Value(user->userName().value_or(""))}});
}

void KNTagFriendModel::loadCacheData() {
    sequence_.check();
    loadAllFriends();
}

void KNTagFriendModel::didFinishLoad(const base::Value& reply) {
    sequence_.check();
    KNAtFriendsModel::didFinishLoad(reply);
    addToSearchData();
}

void KNTagFriendModel::didLoadCacheDataFinished() {
    sequence_.check();
    if (allFriendsList().empty()) {
        // Left empty so that the server's list still fills the rows.
        if (const auto delegate = tagModelDelegate_.lock()) {
            delegate->didFailLoadFromCache();
            return;
        }
    }
    addToSearchData();
    KNAtFriendsModel::didLoadCacheDataFinished();
}

void KNTagFriendModel::addToSearchData() {
    sequence_.check();
    if (!searchData().empty()) {
        return;
    }
    base::Array& friends = mutableAllFriendsList();
    const base::Value own = createMainUserInfo();
    const int64_t ownId = own.find("user_id").asInt64().value_or(0);
    // The member's row is taken out before it is put in front, so he is not listed twice when the
    // friends already hold him.
    std::erase_if(friends, [ownId](const base::Value& row) { return isRowOf(row, ownId); });
    friends.insert(friends.begin(), own);
    mutableSearchData() = friends;
}

void KNTagFriendModel::restoreAllRows() {
    sequence_.check();
    base::Array& friends = mutableAllFriendsList();
    const int64_t ownId = KCMainUser::sharedInstance()->userId().value_or(0);
    const auto own =
        std::find_if(friends.begin(), friends.end(), [ownId](const base::Value& row) { return isRowOf(row, ownId); });
    // The rotation moves only the member's row and keeps the order of the others: A, B, own, C
    // becomes own, A, B, C.
    if (own != friends.end()) {
        std::rotate(friends.begin(), own, own + 1);
    }
    mutableSearchData() = friends;
}
