/*
 * Loads friend entries from the server or from storage, arranges them off the main thread and
 * searches them. Both sources meet in arrange, which adds pinyin, sorts and cuts sections on a
 * worker, then passes the result to install on the main queue. install replaces the lists, stores
 * a network result, and either repeats the current search or tells the observers. Searches work on
 * the installed lists and on the rooms, groups and accounts loaded beforehand. The sorting and
 * section helpers take all they need as arguments, so the worker touches no member of the model.
 */
#include "KNClasses/Chat/Home/KNChatFriendsModel.h"

#include "KNClasses/Chat/Service/ChatMuc/KNChatMucService.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/Text.h"

#include <algorithm>

namespace {

// A missing name and an empty one are treated alike. The callers pass a non-empty fallback, which
// lets them read the first character without a length check.
std::u16string chatFriendName(const base::Value& entry, std::string_view missing) {
    const auto name = entry.find("user_name").asString();
    return base::text::toUtf16(name && !name->empty() ? *name : missing);
}

// Gives nothing when there is no table or the table lacks the character; each caller picks its own
// substitute.
std::optional<std::string> chatFriendPinyin(const Pinyin::Map* map, char16_t unit) {
    if (map) {
        if (const auto pinyin = map->find(unit)) {
            return std::string(*pinyin);
        }
    }
    return std::nullopt;
}

std::string chatFriendPinyinOfText(const Pinyin::Map* map, const std::u16string& text) {
    std::string out;
    out.reserve(20);
    for (const char16_t unit : text) {
        // A character without pinyin is copied as it stands, so digits or signs in a name can
        // still be found through the pinyin text.
        const auto pinyin = chatFriendPinyin(map, unit);
        out += pinyin ? *pinyin : base::text::fromUtf16(std::u16string_view(&unit, 1));
    }
    return out;
}

} // namespace

std::shared_ptr<KNChatFriendsModel> KNChatFriendsModel::initWithUserID(std::optional<int64_t> userId) {
    auto model = std::make_shared<KNChatFriendsModel>();
    // Added to the model's own query, which carries the session.
    base::Dictionary& query = model->query();
    // Without an id the userId key is left out altogether, while user_id below is sent as 0 when
    // nobody is signed in.
    if (userId) {
        query.set("userId", base::Value(*userId));
    }
    query.set("pageSize", base::Value(int64_t{kPageSize}));
    query.set("hasNetwork", base::Value(int64_t{1}));
    query.set("count", base::Value(int64_t{20}));
    query.set("head_url_switch", base::Value(int64_t{31}));
    query.set("user_id", base::Value(KCMainUser::sharedInstance()->userId().value_or(0)));
    model->setMethod(std::string(kMethod));
    model->setPageSize(kPageSize);
    return model;
}

// --- Loading

base::Date KNChatFriendsModel::getLastUpdatedTimeStamp() {
    sequence_.check();
    if (const auto seconds = KCDataPersistenceAssistant::getFriendsListUpdateTimestamp().asDouble()) {
        return base::Date(*seconds);
    }
    const base::Date now = base::Date::now();
    saveLastUpdatedTimeStamp(now);
    return now;
}

void KNChatFriendsModel::saveLastUpdatedTimeStamp(base::Date date) {
    sequence_.check();
    KCDataPersistenceAssistant::saveFriendsListUpdateTimestamp(base::Value(date.timeIntervalSince1970()));
}

void KNChatFriendsModel::loadAllFriends() {
    sequence_.check();
    // The comparison is strict: a stamp 90000 seconds old leads to the server, one of exactly
    // 86400 seconds still to the stored copy.
    if (base::Date::now().timeIntervalSince(getLastUpdatedTimeStamp()) > kRefreshInterval) {
        loadFriendFromNewWork();
    } else {
        loadFromCache();
    }
}

void KNChatFriendsModel::loadFriendFromNewWork() {
    sequence_.check();
    setIsLoadding(true);
    networkLoad_ = true;
    load(false);
}

void KNChatFriendsModel::loadFromCache() {
    sequence_.check();
    // A list already in memory is announced before this returns. Otherwise the stored entries go
    // through arrange and the news comes later, so callers must wait for the observers and not
    // read the lists straight after the call.
    if (!allFriendsList_.empty()) {
        tellFinished();
        return;
    }
    std::vector<base::Value> stored;
    for (const auto& entry : KCDataPersistenceAssistant::getFriendList().asArray()) {
        stored.push_back(entry);
    }
    arrange(std::move(stored), false);
}

void KNChatFriendsModel::didFinishLoad(const base::Value& reply) {
    sequence_.check();
    std::vector<base::Value> friends;
    for (const auto& entry : reply.find("friend_list").asArray()) {
        if (!entry.isDictionary()) {
            continue;
        }
        base::Value copy = entry;
        if (entry.find("user_name").asString().value_or("").empty()) {
            // The name is filled in before sorting, so such a friend is ordered and stored under
            // this text and not under kSortName.
            copy.set("user_name", base::Value(std::string(kUnknownUser)));
        }
        friends.push_back(std::move(copy));
    }
    setResult(reply);
    arrange(std::move(friends), true);
}

void KNChatFriendsModel::didFailLoadWithError(const KCError& error) {
    sequence_.check();
    networkLoad_ = false;
    // The lists are left as they were, and the loading flag is cleared before the error is passed
    // on.
    setIsLoadding(false);
    KNModel::didFailLoadWithError(error);
}

void KNChatFriendsModel::arrange(std::vector<base::Value> friends, bool fromNetwork) {
    sequence_.check();
    // The worker holds the model weakly, so an abandoned model can go away during a long sort.
    // shared_from_this() needs the model to be owned by a shared pointer, as initWithUserID makes
    // it.
    std::weak_ptr<KNChatFriendsModel> weak = std::static_pointer_cast<KNChatFriendsModel>(shared_from_this());
    base::DispatchQueue::global().async([weak, friends = std::move(friends), fromNetwork]() mutable {
        // The local keeps the table alive while the raw pointer is used in the two calls below.
        const auto map = Pinyin::sharedInstance().waitForMap();
        auto sorted = withPinyin(std::move(friends), map.get());
        auto lettered = sections(sorted, map.get());
        base::mainQueue().async(
            [weak, sorted = std::move(sorted), lettered = std::move(lettered), fromNetwork]() mutable {
                // When the model is gone the arranged list is simply dropped.
                if (const auto model = weak.lock()) {
                    model->install(std::move(sorted), std::move(lettered), fromNetwork);
                }
            });
    });
}

void KNChatFriendsModel::install(std::vector<base::Value> friends, std::vector<Section> lettered, bool fromNetwork) {
    sequence_.check();
    allFriendsList_ = std::move(friends);
    sectionedFriendsList_ = std::move(lettered);
    // Only a network result is saved and stamped. Stamping a cached list would renew its age at
    // each load, and the daily refresh would not come due.
    if (fromNetwork) {
        KCDataPersistenceAssistant::saveFriendList(base::Value(base::Array(allFriendsList_)));
        saveLastUpdatedTimeStamp(base::Date::now());
        networkLoad_ = false;
        // The model counts as loading until the arranged list is in place, not just until the
        // reply arrives.
        setIsLoadding(false);
    }
    // A search typed while the list was on its way is answered from the list that came.
    if (!searchText_.empty()) {
        // The search ends in tellFinished itself, so returning here keeps the observers from being
        // told twice.
        searchFriendWithText(std::string(searchText_));
        return;
    }
    tellFinished();
}

void KNChatFriendsModel::tellFinished() {
    sequence_.check();
    tellDelegates([this](KNModelDelegate& delegate) { delegate.modelDidFinishLoad(*this); });
}

// --- Pinyin, order and sections

std::vector<base::Value> KNChatFriendsModel::withPinyin(std::vector<base::Value> friends, const Pinyin::Map* map) {
    for (base::Value& entry : friends) {
        if (entry.isDictionary()) {
            entry.set("pinyin", base::Value(chatFriendPinyinOfText(map, chatFriendName(entry, kSortName))));
        }
    }
    // Two entries compare equal just when their names are identical; the stable sort then leaves
    // them in the order they came.
    std::stable_sort(friends.begin(), friends.end(),
                     [map](const base::Value& a, const base::Value& b) { return nameLess(a, b, map); });
    return friends;
}

bool KNChatFriendsModel::nameLess(const base::Value& a, const base::Value& b, const Pinyin::Map* map) {
    const std::u16string nameA = chatFriendName(a, kSortName);
    const std::u16string nameB = chatFriendName(b, kSortName);
    // Names that share the first character would tie on its pinyin, so the second decides. If the
    // table reads 安 as an and 波 as bo, 王安 comes before 王波.
    if (nameA.size() >= 2 && nameB.size() >= 2 && nameA[0] == nameB[0]) {
        const auto order = base::text::compareCaseInsensitive(chatFriendPinyin(map, nameA[1]).value_or("~"),
                                                              chatFriendPinyin(map, nameB[1]).value_or("~"));
        if (order != 0) {
            return order < 0;
        }
        return nameA < nameB;
    }
    // Also reached when the first characters match but one name has a single character. The pinyin
    // then ties, and the plain comparison at the end puts the shorter name first. The "~" sorts
    // after the letters in ASCII, which places characters without pinyin last.
    const auto order = base::text::compareCaseInsensitive(chatFriendPinyin(map, nameA[0]).value_or("~"),
                                                          chatFriendPinyin(map, nameB[0]).value_or("~"));
    if (order != 0) {
        return order < 0;
    }
    // Homophones and single characters: the characters decide, so that equal keys compare equal.
    return nameA < nameB;
}

// Needs a list sorted by nameLess. A section is closed as soon as the letter changes, so in an
// unsorted list the same letter could open several sections.
std::vector<KNChatFriendsModel::Section> KNChatFriendsModel::sections(const std::vector<base::Value>& sortedFriends,
                                                                      const Pinyin::Map* map) {
    std::vector<Section> result;
    result.reserve(56);
    Section current;
    for (const base::Value& entry : sortedFriends) {
        const std::u16string name = chatFriendName(entry, "#");
        const auto pinyin = chatFriendPinyin(map, name[0]);
        // The letter is the first of the pinyin in upper case: zhang gives Z.
        const std::string letter = pinyin && !pinyin->empty() ? base::text::toUpper(pinyin->substr(0, 1)) : "#";
        if (letter != current.sectionInfo.letter && !current.personsInfo.empty()) {
            result.push_back(std::move(current));
            // A moved-from section has no dependable content, so it is replaced before the next
            // friend goes in. The emptiness test above stops a blank section from being added
            // before the first friend.
            current = Section();
        }
        current.sectionInfo.letter = letter;
        // Both numbers are taken before the friend and the section are added, so they are
        // zero-based positions. With two sections finished and three friends in the current one,
        // the next friend gets 3 and 2.
        current.sectionInfo.addFamilyName({base::text::fromUtf16(std::u16string_view(name.data(), 1)),
                                           static_cast<int>(current.personsInfo.size()),
                                           static_cast<int>(result.size())});
        current.personsInfo.push_back(entry);
    }
    // The last section has no following letter to close it.
    if (!current.personsInfo.empty()) {
        result.push_back(std::move(current));
    }
    return result;
}

// --- Search

void KNChatFriendsModel::loadGroup(std::vector<KNGroupItemPtr> lbsGroupList) {
    sequence_.check();
    const auto signedIn = KCUserSession::current();
    // Without a session the rooms are emptied, so those of an earlier session cannot turn up in a
    // search.
    groupRooms_ = signedIn ? signedIn->rooms().loadMucRooms() : std::vector<KNChatMucRoomPtr>{};
    lbsGroups_ = std::move(lbsGroupList);
}

void KNChatFriendsModel::loadPublicAccount() {
    sequence_.check();
    publicAccounts_.clear();
    for (const auto& stored : KCDataPersistenceAssistant::getPublicAccount().asArray()) {
        publicAccounts_.push_back(KNAccountItem::initWithDic(stored));
    }
}

void KNChatFriendsModel::searchDataWithkey(const std::string& text, std::vector<KNGroupItemPtr> lbsGroupList) {
    sequence_.check();
    loadGroup(std::move(lbsGroupList));
    loadPublicAccount();
    // The friend search must come last: it is the one that tells the observers, and by then the
    // group and account results are ready as well.
    searchChatSessionsWithText(text);
    searchFriendWithText(text);
}

void KNChatFriendsModel::searchFriendWithText(const std::string& text) {
    sequence_.check();
    if (text.empty()) {
        return;
    }
    // The text is kept so that install can repeat the search when a newer list arrives.
    searchText_ = text;
    searchResult_.clear();
    const std::string lowered = base::text::toLower(text);
    for (const base::Value& entry : allFriendsList_) {
        if (!entry.isDictionary()) {
            continue;
        }
        // The name is compared with the text as typed, the pinyin without regard to case. Typing
        // ZhangS finds a stored pinyin zhangsan.
        if (base::text::contains(entry.find("user_name").asString().value_or(""), text) ||
            base::text::contains(base::text::toLower(entry.find("pinyin").asString().value_or("")), lowered)) {
            searchResult_.push_back(entry);
        }
    }
    tellFinished();
}

void KNChatFriendsModel::searchChatSessionsWithText(const std::string& text) {
    sequence_.check();
    if (text.empty()) {
        return;
    }
    auto& pinyin = Pinyin::sharedInstance();
    const std::string lowered = base::text::toLower(text);
    // A name holds the text, or its pinyin holds the lower-cased text; nameless entries never match.
    const auto matches = [&](const std::string& name) {
        return !name.empty() && (base::text::contains(name, text) ||
                                 base::text::contains(base::text::toLower(pinyin.covert(name)), lowered));
    };
    // The results share their room and group objects with the source lists, so a rename made
    // through groupRooms() or lbsGroups() shows in them too. This method does not tell the
    // observers.
    searchGroupResult_.clear();
    for (const auto& room : groupRooms_) {
        // Location-group rooms are found as groups, not here.
        if (room && room->roomType() == 1 && matches(base::text::toLower(room->roomName()))) {
            searchGroupResult_.push_back(room);
        }
    }
    searchLBSGroupResult_.clear();
    for (const auto& group : lbsGroups_) {
        if (group && matches(base::text::toLower(group->groupName))) {
            searchLBSGroupResult_.push_back(group);
        }
    }
    searchPublicAccounts_.clear();
    for (const auto& account : publicAccounts_) {
        if (matches(account.name)) {
            searchPublicAccounts_.push_back(account);
        }
    }
}

void KNChatFriendsModel::cleanSearchResult() {
    sequence_.check();
    // Forgetting the text matters as much as emptying the results: otherwise a list installed
    // later would bring the old search back.
    searchText_.clear();
    searchResult_.clear();
    searchGroupResult_.clear();
    searchLBSGroupResult_.clear();
    tellFinished();
}
