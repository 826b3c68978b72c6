#pragma once
// What the chat home lists and searches: the member's whole friend list (one request of 6000 rows, or the
// stored copy when the last network load is less than a day old), each friend's name in pinyin, the list
// sorted and cut into letter sections ("#" last), and the results of the last search over friends,
// discussion groups, the member's location-based groups and public accounts.
//
// The pinyin, the sort and the sections are made on a worker, which waits for the pinyin table only while
// it is being read, and handed to the main thread before the observers hear modelDidFinishLoad. The last
// network load is stamped when it succeeds, so a failed load leaves the next one due.
//
// Main thread only (the worker hands everything back to it).

#include "KNClasses/Chat/Home/KNFriendsSectionInfo.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucRoom.h"
#include "KNClasses/Floors/GroupsShared/KNGroupItem.h"
#include "KNClasses/Floors/Lists/KNModel.h"

#include "KCCommon/SocketCenter/KSChatPublicAccountManager.h"
#include "core/Pinyin.h"

#include "platform/base/Date.h"
#include "platform/base/Value.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KNChatFriendsModel : public KNModel {
public:
    static constexpr std::string_view kMethod = "friends/getFriends";
    static constexpr int32_t kPageSize = 6000;
    static constexpr double kRefreshInterval = 86400;
    static constexpr std::string_view kUnknownUser = "未知用户";
    static constexpr std::string_view kSortName = "~~~~~";

    struct Section {
        std::vector<base::Value> personsInfo;
        KNFriendsSectionInfo sectionInfo;
    };

    static std::shared_ptr<KNChatFriendsModel> initWithUserID(std::optional<int64_t> userId);
    KNChatFriendsModel() = default;

    // From the server when the last network load is more than a day old, else from the stored copy.
    void loadAllFriends();
    // From the server at once (pull to refresh).
    void loadFriendFromNewWork();
    void loadFromCache();
    void didFinishLoad(const base::Value& reply) override;
    void didFailLoadWithError(const KCError& error) override;

    // Rooms and public accounts are taken from their stores; then groups and accounts, then friends, are
    // searched. An empty text changes nothing and tells nobody.
    void searchDataWithkey(const std::string& text, std::vector<KNGroupItemPtr> lbsGroupList = {});
    void loadGroup(std::vector<KNGroupItemPtr> lbsGroupList = {});
    void loadPublicAccount();
    void searchFriendWithText(const std::string& text);
    void searchChatSessionsWithText(const std::string& text);
    // Empties the friend and group results (not the accounts) and tells the observers.
    void cleanSearchResult();

    base::Date getLastUpdatedTimeStamp();
    void saveLastUpdatedTimeStamp(base::Date date);

    const std::vector<base::Value>& allFriendsList() const { return allFriendsList_; }
    const std::vector<Section>& sectionedFriendsList() const { return sectionedFriendsList_; }
    const std::vector<base::Value>& searchResult() const { return searchResult_; }
    const std::vector<KNChatMucRoomPtr>& searchGroupResult() const { return searchGroupResult_; }
    const std::vector<KNGroupItemPtr>& searchLBSGroupResult() const { return searchLBSGroupResult_; }
    std::vector<KNGroupItemPtr>& lbsGroups() { return lbsGroups_; }
    const std::vector<KNAccountItem>& searchPublicAccounts() const { return searchPublicAccounts_; }
    std::vector<KNChatMucRoomPtr>& groupRooms() { return groupRooms_; }

    // --- The rules of the list (any thread)
    // Each entry with its "pinyin", sorted by name, and the letter sections of the sorted list.
    static std::vector<base::Value> withPinyin(std::vector<base::Value> friends, const Pinyin::Map* map);
    // By the pinyin of the first characters, of the second for names that share the first; names without
    // pinyin after the lettered ones; equal keys fall back to the characters, so the order is strict.
    static bool nameLess(const base::Value& a, const base::Value& b, const Pinyin::Map* map);
    static std::vector<Section> sections(const std::vector<base::Value>& sortedFriends, const Pinyin::Map* map);

private:
    // Pinyin, order and sections on a worker, then installed here and announced.
    void arrange(std::vector<base::Value> friends, bool fromNetwork);
    void install(std::vector<base::Value> friends, std::vector<Section> sections, bool fromNetwork);
    void tellFinished();

    std::vector<base::Value> allFriendsList_;
    std::vector<Section> sectionedFriendsList_;
    std::vector<KNAccountItem> searchPublicAccounts_;
    std::vector<KNChatMucRoomPtr> groupRooms_;
    std::vector<base::Value> searchResult_;
    std::vector<KNChatMucRoomPtr> searchGroupResult_;
    std::vector<KNGroupItemPtr> lbsGroups_;
    std::vector<KNGroupItemPtr> searchLBSGroupResult_;
    std::vector<KNAccountItem> publicAccounts_;
    bool networkLoad_ = false;
    // The friend search last run, until the results are cleaned.
    std::string searchText_;
    base::SequenceChecker sequence_;
};
