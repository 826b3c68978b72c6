#pragma once
// A list of people as the friend lists and pickers show it: every name in pinyin, the people sorted by the
// pinyin of their name's first and second characters and cut into letter sections ("#", last, for names whose
// first character has no pinyin), each section with its surnames. Loaded from the member's stored list (on a
// worker) or in one page from the server: all friends, those on line or the special focus (friendsType 0, 1,
// 2); a model made without a user id only holds what it is given and searches it. Only the signed-in member's
// own full list and focus list are stored back; a list of another member or of those on line never is.
//
// With friendsType 2 the first section is an extra one without info holding one entry with an empty "group",
// where the focus list shows its head row; the surname index paths then count the letter sections from 0, so a
// screen adds sectionOffset() before scrolling to one.
//
// Observers that are also KNFriendsSearchObserver hear when a search detaches and re-attaches their table.
//
// Main thread only (the cache worker hands everything back to it).

#include "KNClasses/Floors/FriendsShared/KNFriendsSectionInfo.h"

#include "KNClasses/Floors/Lists/KNModel.h"

#include "core/Pinyin.h"

#include "platform/base/Value.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A section record: its info (nothing for a record that is not a letter section) and its friends.
struct KNFriendsSection {
    KNFriendsSectionInfoPtr sectionInfo;
    base::Array personsInfo;
};

class KNFriendsSearchObserver {
public:
    virtual ~KNFriendsSearchObserver() = default;
    // false before a search rebuilds the sections, true after.
    virtual void setTableViewDelegate(bool attached) = 0;
    // The text of the search that is rebuilding the sections, between the two calls above.
    virtual void searchDidChange(const std::string& /*text*/) {}
};

class KNFriendsModel : public KNModel {
public:
    static constexpr std::string_view kMethod = "friends/getFriends";
    static constexpr std::string_view kOnlineMethod = "friends/getOnlineFriends";
    static constexpr std::string_view kFocusMethod = "friends/getFocusFriends";
    static constexpr int32_t kAllFriends = 0;
    static constexpr int32_t kOnlineFriends = 1;
    static constexpr int32_t kFocusFriends = 2;
    static constexpr int32_t kPageSize = 10000;
    static constexpr std::string_view kUnknownUser = "未知用户";
    static constexpr std::string_view kSearchLetter = "搜索结果";

    // Without a user id the model never loads (a search model).
    static std::shared_ptr<KNFriendsModel> create(std::optional<int64_t> userId);
    KNFriendsModel() = default;
    void initWithUserId(std::optional<int64_t> userId);

    // The signed-in member's stored list, sorted on a worker; observers hear modelDidFinishLoad.
    void loadFromCache();
    // Chooses the list and its method; an owner may set another method of the same reply shape afterwards.
    void setFriendsType(int32_t type);
    int32_t friendsType() const { return friendsType_; }
    // Sections before the first letter section that the surname index does not count.
    int sectionOffset() const { return friendsType_ == kFocusFriends ? 1 : 0; }
    void setUserIdForFriend(std::optional<int64_t> userId) { userIdForFriend_ = userId; }
    const std::optional<int64_t>& userIdForFriend() const { return userIdForFriend_; }
    // A second page never exists: more asks nothing.
    void load(bool more) override;
    // Rebuilds from the entries on this thread and reports as a cache load; none clears and reports nothing.
    void buildFriendsListFromData(base::ArrayView persons);
    void resetData();
    void didFinishLoad(const base::Value& reply) override;
    void didFailLoadWithError(const KCError& error) override;
    void search(const std::optional<std::string>& text) override;

    const base::Array& chatPersons() const { return chatPersons_; }
    base::Array& chatPersons() { return chatPersons_; }
    void setChatPersons(base::Array persons) { chatPersons_ = std::move(persons); }
    void setChatPersonsCount(int32_t count) { chatPersonsCount_ = count; }
    int32_t chatPersonsCount() const { return chatPersonsCount_; }
    const std::vector<KNFriendsSection>& chatSectionPersons() const { return chatSectionPersons_; }
    void setChatSectionPersons(std::vector<KNFriendsSection> sections) { chatSectionPersons_ = std::move(sections); }
    // The sections again from chatPersons, in its order.
    void configChatSectionPersons();
    const std::string& searchText() const { return searchText_; }
    bool fromCache() const { return fromCache_; }
    void setFromCache(bool fromCache) { fromCache_ = fromCache; }

    // Copies with "pinyin" added (and "未知用户" for a missing name when asked), sorted by name.
    static base::Array preparePersons(base::ArrayView persons, bool nameUnknown);
    static std::vector<KNFriendsSection> sectionsOf(const base::Array& sortedPersons, int32_t friendsType = 0);
    // The sort order: pinyin of the first character ("~" without one), then for the same first character the
    // pinyin of the second; ties fall back to the characters themselves, so the order is total.
    static bool personLess(const base::Value& a, const base::Value& b, const Pinyin::Map* map);
    // The name, its pinyin, the group or the network contains the text (pinyin ignoring case).
    static bool personMatches(const base::Value& person, std::string_view text);

private:
    void install(base::Array persons);

    base::Array chatPersons_;
    int32_t chatPersonsCount_ = 0;
    std::vector<KNFriendsSection> chatSectionPersons_;
    std::string searchText_;
    bool fromCache_ = false;
    int32_t friendsType_ = kAllFriends;
    std::optional<int64_t> userIdForFriend_;
    base::SequenceChecker sequence_;
};
