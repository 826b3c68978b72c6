#pragma once
// Questions about the signed-in member's stored friend list (is this a stranger, a friend's record, a
// special-focus friend) and the map from friend id to head picture URL that the chat lists ask for every row.
// The map is built in the background from a friend list (after every sign-in, from the stored one) and
// belongs to the member it was built for; while there is none, a lookup searches the stored list.
//
// Not for: storing the lists (KCCacheStore).
//
// Any thread. The map is built on the directory's own serial queue and swapped in under its lock, so a
// lookup never sees a half-built map.

#include "KCCommon/DataPersistence/KCCacheStore.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

class KCFriendDirectory : public std::enable_shared_from_this<KCFriendDirectory> {
public:
    static constexpr size_t kFocusFriendLimit = 20;

    explicit KCFriendDirectory(std::shared_ptr<KCCacheStore> caches);

    // False when some friend's `user_id`, as text, equals the text.
    bool isStranger(std::string_view userId);
    // A copy of the friend record with that id; null when none.
    base::Value getOneFriendInfo(int64_t userId);
    bool isFocusFriend(int64_t userId);
    // The special-focus list is full.
    bool isFoucsFriendOverLimit();

    // Builds the map in the background from the list, or from the stored friend list for a null or empty one.
    void bulidfriendsHeadUrls(const base::Value& friends);
    // From the map while there is one (no further search), else the friend's `user_urls`.`main_url`.
    std::optional<std::string> loadFriendHeadUrlsWithID(int64_t userId);
    void removeFriendHeadUrls();

    // For tests: waits until the builds queued so far have run.
    void drainForTesting();

private:
    // On queue_.
    void installHeadUrls(const base::Value& friends, int64_t owner);

    std::shared_ptr<KCCacheStore> caches_;
    base::DispatchQueue queue_;
    base::SequenceChecker queueSequence_;

    std::mutex mutex_;
    std::optional<std::map<int64_t, std::string>> headUrls_;
    int64_t owner_ = 0;
};
