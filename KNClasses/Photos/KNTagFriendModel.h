#pragma once
// The rows the people-tag editor offers under its name field: the signed-in member first, so that he can tag
// himself, then his friends, or for a photo of an album that only friends see, the friends he shares with the
// photo's owner. Typing filters them through the mention model's search.
//
// Main thread only.

#include "KNClasses/Floors/Lists/KNAtFriendsModel.h"

#include "platform/base/Value.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <memory>

class KNNTagModelProtocol {
public:
    virtual ~KNNTagModelProtocol() = default;
    // The cache held no friend list at all: the editor asks the server instead.
    virtual void didFailLoadFromCache() {}
};

class KNTagFriendModel : public KNAtFriendsModel {
public:
    static std::shared_ptr<KNTagFriendModel> create(int64_t userId);

    void setTagModelDelegate(std::weak_ptr<KNNTagModelProtocol> delegate) { tagModelDelegate_ = std::move(delegate); }
    // The member's friends from the cache, or from the server when the cache is empty or a day old.
    void loadCacheData();
    void didFinishLoad(const base::Value& reply) override;
    // Every row again, the member's own first, whatever order the friends were sorted into since.
    void restoreAllRows();
    // {"head_url", "user_id", "user_name"} of the signed-in member.
    static base::Value createMainUserInfo();

protected:
    void didLoadCacheDataFinished() override;

private:
    // Fills the empty rows once: the member's row on top of the friends, then every friend.
    void addToSearchData();

    std::weak_ptr<KNNTagModelProtocol> tagModelDelegate_;
    base::SequenceChecker sequence_;
};
