#pragma once
// The member's friends as the friend lists and pickers show them: every friend's name in pinyin, the friends
// sorted by the pinyin of their name's first and second characters and cut into letter sections ("#" for names
// that start with no letter), each section with its surnames. Loaded from the member's stored list first
// (on a worker) and then from "friends/getFriends"; a model made without a user id only holds what it is given
// and searches it.
//
// Observers that are also KNFriendsSearchObserver hear when a search detaches and re-attaches their table.
//
// Main thread only (the cache worker hands everything back to it).

#include "KNClasses/Friends/KNFriendsSectionInfo.h"

#include "KNClasses/Shell/Lists/KNModel.h"

#include "platform/base/Value.h"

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
};

class KNFriendsModel : public KNModel {
public:
    static constexpr std::string_view kMethod = "friends/getFriends";
    static constexpr int32_t kPageSize = 10000;
    static constexpr std::string_view kUnknownUser = "未知用户";
    static constexpr std::string_view kSearchLetter = "搜索结果";

    // Without a user id the model never loads (a search model).
    static std::shared_ptr<KNFriendsModel> create(std::optional<int64_t> userId);
    KNFriendsModel() = default;
    void initWithUserId(std::optional<int64_t> userId);

    // The signed-in member's stored list, sorted on a worker; observers hear modelDidFinishLoad.
    void loadFromCache();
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
    static base::Array preparePersons(const base::Array& persons, bool nameUnknown);
    static std::vector<KNFriendsSection> sectionsOf(const base::Array& sortedPersons);
    // The name, its pinyin, the group or the network contains the text (pinyin ignoring case).
    static bool personMatches(const base::Value& person, std::string_view text);

private:
    void install(base::Array persons);

    base::Array chatPersons_;
    int32_t chatPersonsCount_ = 0;
    std::vector<KNFriendsSection> chatSectionPersons_;
    std::string searchText_;
    bool fromCache_ = false;
};
