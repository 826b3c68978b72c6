#pragma once
// The data behind @-mentions: three candidate lists (friends mentioned often, all friends or those shared
// with another member, and the followed public pages), each cached per member and refreshed from the server
// at most once a day; every friend's name in pinyin, the friends sorted and cut into letter sections, the
// search over a list, the names picked so far (at most ten) and the member's recently mentioned friends.
//
// The pinyin table loads in the background: until it is there, names sort and match as written, and the
// lists are sorted again once it arrives. Cached lists are read on a worker and installed on the main thread.
//
// Shared by the mention picker and the people-tag editor, which adds the member's own row to the friends.
//
// Main thread only (the cache worker hands everything back to it).

#include "KNClasses/Floors/Lists/KNModel.h"

#include "core/Pinyin.h"

#include "platform/base/Date.h"
#include "platform/base/Value.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KNAtFriendsModel : public KNModel {
public:
    enum ListType : int { kRecent = 0, kFriends = 1, kPages = 2 };
    static constexpr size_t kMaxPicks = 10;
    static constexpr double kRefreshInterval = 86400;
    static constexpr int32_t kPageSize = 6000;
    static constexpr std::string_view kUnknownUser = "未知用户";
    static constexpr std::string_view kUnknownPage = "未知主页";
    // The name friends without one sort under.
    static constexpr std::string_view kSortName = "~~~~~";

    static std::shared_ptr<KNAtFriendsModel> create(std::optional<int64_t> userId = std::nullopt);
    KNAtFriendsModel();
    ~KNAtFriendsModel() override;

    // The query of the three list methods; the page size 6000.
    void initWithUserId(std::optional<int64_t> userId);
    // Mentions are restricted to the friends shared with the author: "friends/getSharedFriends", never the
    // member's own cache.
    void setOwnerId(int64_t ownerId);
    std::optional<int64_t> ownerId() const { return ownerId_; }
    int friendListType() const { return friendListType_; }
    void setFriendListType(int type);

    void loadRecentlyAttedFriends();
    void loadAllFriends();
    void loadPublicPageFriends();
    // Reads the list's cache on a worker; the observers hear modelDidFinishLoad on the main thread.
    void loadFromCache(int type);

    void didFinishLoad(const base::Value& reply) override;
    void search(const std::optional<std::string>& text) override;

    // Adds a pick {id: name}; false when ten are held.
    bool AtAFriend(int64_t id, const std::string& name);
    void removeAttedFriendForKey(int64_t id);
    // Moves the picked friends to the front of the recently mentioned list and saves it.
    void updateRecentlyAttedFriendsLocally(const base::Array& picks);
    void resetData(bool pages);

    // The list's stored stamp; the current time (then stored) when there is none.
    base::Date getLastUpdatedTimeStamp(int type);
    void saveLastUpdatedTimeStamp(int type, base::Date date);

    const base::Array& recentlyAttedFriendsList() const { return recent_; }
    const base::Array& allFriendsList() const { return friends_; }
    const base::Array& publicPageFriendsList() const { return pages_; }
    // Section entries {letter, personsInfo, families: [{name, row, section}]}.
    const base::Array& sectionedFriendsList() const { return sections_; }
    const base::Array& atData() const { return atData_; }
    const base::Array& searchData() const { return searchData_; }
    const std::string& searchText() const { return searchText_; }

    // --- The rules the inline suggestions share
    // Each entry with "pinyin" (its name's characters in pinyin, unknown ones as written), then sorted.
    static base::Array withPinyin(const base::Array& friends, const Pinyin::Map* map);
    // The name order: by the pinyin of the first character, then of the second for names that share the
    // first; ties fall back to the characters themselves, so the order is strict.
    static bool nameLess(const base::Value& a, const base::Value& b, const Pinyin::Map* map);
    static base::Array sections(const base::Array& sortedFriends, const Pinyin::Map* map);
    // The name contains the text, or the pinyin does ignoring case.
    static bool matches(const base::Value& entry, std::string_view nameKey, std::string_view text);
    // Mutable copies with the name key filled ("未知用户" / "未知主页" when missing or empty).
    static base::Array takeNamed(const base::Value& list, std::string_view nameKey, std::string_view unknown);

protected:
    // A cache read installed its list; tells the observers that the load finished.
    virtual void didLoadCacheDataFinished();
    void tellFinished();
    base::Array& mutableAllFriendsList() { return friends_; }
    base::Array& mutableSearchData() { return searchData_; }

private:
    class PinyinWatch;
    // Pinyin, sort and sections of the friend list with the table as it is now; again when it arrives.
    void addPinyinName();
    void installCached(int type, base::Array list, base::Array sections, bool sorted);
    bool stampIsFresh(int type);

    int friendListType_ = kFriends;
    std::optional<int64_t> ownerId_;
    base::Array recent_;
    base::Array friends_;
    base::Array pages_;
    base::Array sections_;
    base::Array atData_;
    base::Array searchData_;
    std::string searchText_;
    bool isFirstLoading_ = true;
    bool isAllFirstLoading_ = true;
    bool isRecentFirstLoading_ = true;
    // The type whose server load is under way, stamped when its reply arrives.
    std::optional<int> refreshing_;
    std::shared_ptr<PinyinWatch> pinyinWatch_;
    base::SequenceChecker sequence_;
};
