/*
 * Keeps the recent, friend and page lists from which people are picked, and fills them from a
 * local cache or the network. The current list type picks the request method and later decides how
 * the reply is read, so it must stay the same while a request is running. The load methods use a
 * saved time stamp to choose between cache and network; cached lists are prepared on a background
 * queue and installed on the main queue, while replies are stored, cached and stamped in
 * didFinishLoad. Friends are ordered by pinyin and cut into letter sections, again once the pinyin
 * table arrives late.
 */
#include "KNClasses/Floors/Lists/KNAtFriendsModel.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainUser.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/Text.h"

#include <algorithm>

namespace {

// The sort and the sections read the first character of this name, so a missing or empty one is
// replaced by kSortName.
std::string nameOf(const base::Value& entry) {
    const auto name = entry.find("user_name").asString();
    return name && !name->empty() ? std::string(*name) : std::string(KNAtFriendsModel::kSortName);
}

// The fallback covers both a table that is not loaded yet and a character without an entry. The
// sort passes "~", which follows the letters in ASCII, so such names come last.
std::string pinyinOf(const Pinyin::Map* map, char16_t unit, std::string_view missing) {
    if (map) {
        if (auto pinyin = map->find(unit)) {
            return std::string(*pinyin);
        }
    }
    return std::string(missing);
}

// Works one UTF-16 unit at a time; a unit without an entry is kept as written, so the name can
// still be searched by it.
std::string pinyinOfText(const Pinyin::Map* map, std::string_view text) {
    std::string out;
    const std::u16string units = base::text::toUtf16(text);
    for (char16_t unit : units) {
        auto pinyin = map ? map->find(unit) : std::nullopt;
        out += pinyin ? std::string(*pinyin) : base::text::fromUtf16(std::u16string_view(&unit, 1));
    }
    return out;
}

base::Value storedDate(int type) {
    switch (type) {
    case KNAtFriendsModel::kRecent:
        return KCDataPersistenceAssistant::getRecentlyAttedFriendsListUpdateTimestamp();
    case KNAtFriendsModel::kFriends:
        return KCDataPersistenceAssistant::getFriendsListUpdateTimestamp();
    case KNAtFriendsModel::kPages:
        return KCDataPersistenceAssistant::getPublicPageFriendsListUpdateTimestamp();
    default:
        return {};
    }
}

} // namespace

// Sorts the friend list again once the pinyin table has arrived.
class KNAtFriendsModel::PinyinWatch final : public PinyinObserver {
public:
    // Held weakly: the model owns this watch, and a strong pointer back would keep both alive.
    explicit PinyinWatch(std::weak_ptr<KNAtFriendsModel> model) : model_(std::move(model)) {}
    void pinyinLoaded() override {
        if (const auto model = model_.lock()) {
            model->addPinyinName();
        }
    }

private:
    std::weak_ptr<KNAtFriendsModel> model_;
};

std::shared_ptr<KNAtFriendsModel> KNAtFriendsModel::create(std::optional<int64_t> userId) {
    // The model must be owned by a shared_ptr before a list is loaded, because cache loads and the
    // pinyin watch take a weak pointer from shared_from_this.
    auto model = std::make_shared<KNAtFriendsModel>();
    model->initWithUserId(userId);
    return model;
}

KNAtFriendsModel::KNAtFriendsModel() {
    setFriendListType(kFriends);
}

KNAtFriendsModel::~KNAtFriendsModel() {
    if (pinyinWatch_) {
        Pinyin::sharedInstance().removeObserver(pinyinWatch_.get());
    }
    // The page and recent caches are dropped when those lists were held; the friend cache is left
    // for a later model.
    if (!pages_.empty()) {
        KCDataPersistenceAssistant::clearPublicPageFriendsListCache();
    }
    if (!recent_.empty()) {
        KCDataPersistenceAssistant::clearRecentlyAttedFriendsListCache();
    }
}

void KNAtFriendsModel::initWithUserId(std::optional<int64_t> userId) {
    sequence_.check();
    base::Dictionary& q = query();
    if (userId) {
        q.set("userId", base::Value(*userId));
    }
    q.set("pageSize", base::Value(int64_t{kPageSize}));
    q.set("hasNetwork", base::Value(int64_t{1}));
    q.set("count", base::Value(int64_t{20}));
    q.set("head_url_switch", base::Value(int64_t{31}));
    q.set("user_id", base::Value(KCMainUser::sharedInstance()->userId().value_or(0)));
    setPageSize(kPageSize);
}

void KNAtFriendsModel::setOwnerId(int64_t ownerId) {
    sequence_.check();
    // Besides shaping the request, a set owner keeps replies out of the main user's caches in
    // didFinishLoad and sends loadAllFriends straight to the network.
    ownerId_ = ownerId;
    base::Dictionary& q = query();
    q.set("userId", base::Value(ownerId));
    for (std::string_view key : {"hasSharedFriendsCount", "hasIsFriend", "hasHeadImg", "hasGender", "hasOnline"}) {
        q.set(std::string(key), base::Value(int64_t{1}));
    }
    setMethod("friends/getSharedFriends");
}

void KNAtFriendsModel::setFriendListType(int type) {
    sequence_.check();
    friendListType_ = type;
    switch (type) {
    case kRecent:
        setMethod("at/getFreqAtFriends");
        break;
    case kPages:
        setMethod("page/getList");
        break;
    default:
        setMethod(ownerId_ ? "friends/getSharedFriends" : "friends/getFriends");
        break;
    }
}

// --- Time stamps

base::Date KNAtFriendsModel::getLastUpdatedTimeStamp(int type) {
    sequence_.check();
    if (const auto seconds = storedDate(type).asDouble()) {
        return base::Date(*seconds);
    }
    // A list without a stamp counts as just updated, and the stamp is saved, so its refresh falls
    // due one kRefreshInterval from now. Asking stampIsFresh can therefore write.
    const base::Date now = base::Date::now();
    saveLastUpdatedTimeStamp(type, now);
    return now;
}

void KNAtFriendsModel::saveLastUpdatedTimeStamp(int type, base::Date date) {
    sequence_.check();
    const base::Value stamp(date.timeIntervalSince1970());
    switch (type) {
    case kRecent:
        KCDataPersistenceAssistant::saveRecentlyAttedFriendsListUpdateTimestamp(stamp);
        break;
    case kFriends:
        KCDataPersistenceAssistant::saveFriendsListUpdateTimestamp(stamp);
        break;
    case kPages:
        KCDataPersistenceAssistant::savePublicPageFriendsListUpdateTimestamp(stamp);
        break;
    default:
        break;
    }
}

bool KNAtFriendsModel::stampIsFresh(int type) {
    sequence_.check();
    return base::Date::now().timeIntervalSince(getLastUpdatedTimeStamp(type)) <= kRefreshInterval;
}

// --- Loading

void KNAtFriendsModel::loadRecentlyAttedFriends() {
    sequence_.check();
    setFriendListType(kRecent);
    bool fromCache = false;
    // Without a cache file the flag stays set, and didFinishLoad relies on it to tell the
    // delegates. With a file, the cached list is installed first, and if its stamp is old the
    // network reply that follows is stored without a notice.
    if (isRecentFirstLoading_) {
        if (!KCDataPersistenceAssistant::isRecentlyAttedFriendsListCacheFileAvaliable()) {
            refreshing_ = kRecent;
            load(false);
            return;
        }
        isRecentFirstLoading_ = false;
        loadFromCache(kRecent);
        fromCache = true;
    }
    if (stampIsFresh(kRecent)) {
        if (!fromCache) {
            loadFromCache(kRecent);
        }
    } else {
        refreshing_ = kRecent;
        load(false);
    }
}

void KNAtFriendsModel::loadAllFriends() {
    sequence_.check();
    setFriendListType(kFriends);
    // The member's own cache holds the member's friends, never those shared with someone else.
    if (ownerId_) {
        // Cleared so that didFinishLoad does not stamp the friend cache for a list that is not
        // stored in it.
        refreshing_.reset();
        load(false);
        return;
    }
    if (isAllFirstLoading_) {
        isAllFirstLoading_ = false;
        const base::Value cached = KCDataPersistenceAssistant::getFriendList();
        // On the first call an empty cache is fetched anew even if its stamp is fresh; the flag is
        // cleared either way.
        if (!cached.isArray() || cached.size() == 0) {
            refreshing_ = kFriends;
            load(false);
            return;
        }
    }
    if (stampIsFresh(kFriends)) {
        loadFromCache(kFriends);
    } else {
        refreshing_ = kFriends;
        load(false);
    }
}

void KNAtFriendsModel::loadPublicPageFriends() {
    sequence_.check();
    setFriendListType(kPages);
    // The first call goes to the network without a look at the cache or its stamp.
    if (isFirstLoading_) {
        isFirstLoading_ = false;
        refreshing_ = kPages;
        load(false);
        return;
    }
    if (stampIsFresh(kPages)) {
        loadFromCache(kPages);
    } else {
        refreshing_ = kPages;
        load(false);
    }
}

void KNAtFriendsModel::loadFromCache(int type) {
    sequence_.check();
    if (type != kRecent && type != kFriends && type != kPages) {
        return;
    }
    const bool held = (type == kRecent && !recent_.empty()) || (type == kFriends && !friends_.empty()) ||
                      (type == kPages && !pages_.empty());
    // The list in memory is kept, and the delegates get no notice for this call.
    if (held) {
        return;
    }
    // The queued work holds the model weakly, so it does not keep it alive, and holds the map by
    // shared_ptr, so the table stays valid while the list is sorted.
    std::weak_ptr<KNAtFriendsModel> weak = std::static_pointer_cast<KNAtFriendsModel>(shared_from_this());
    const std::shared_ptr<const Pinyin::Map> map = Pinyin::sharedInstance().map();
    if (!map) {
        Pinyin::sharedInstance().loadMap();
    }
    base::DispatchQueue::global().async([weak, type, map] {
        base::Value cached = type == kRecent    ? KCDataPersistenceAssistant::getRecentlyAttedFriendsList()
                             : type == kFriends ? KCDataPersistenceAssistant::getFriendList()
                                                : KCDataPersistenceAssistant::getPublicPageFriendsList();
        base::Array list = cached.asArray().toArray();
        base::Array sectioned;
        // Pinyin and sections apply to friends; the other two lists keep their stored order. The
        // sort is done here because a long list would hold up the main queue.
        if (type == kFriends) {
            list = withPinyin(list, map.get());
            sectioned = sections(list, map.get());
        }
        base::mainQueue().async(
            [weak, type, list = std::move(list), sectioned = std::move(sectioned), sorted = map != nullptr]() mutable {
                if (const auto model = weak.lock()) {
                    model->installCached(type, std::move(list), std::move(sectioned), sorted);
                }
            });
    });
}

void KNAtFriendsModel::installCached(int type, base::Array list, base::Array sectioned, bool sorted) {
    sequence_.check();
    switch (type) {
    case kRecent:
        // Checked again because a network reply may have filled the list while the cache was read;
        // the list already there wins. The delegates are told in both cases.
        if (recent_.empty()) {
            recent_ = std::move(list);
        }
        break;
    case kPages:
        if (pages_.empty()) {
            pages_ = std::move(list);
        }
        break;
    default:
        if (friends_.empty()) {
            friends_ = std::move(list);
            sections_ = std::move(sectioned);
            // The background sort had no table. addPinyinName sorts again with the table if it has
            // come since, and otherwise sets a watch for it.
            if (!sorted) {
                addPinyinName();
            }
        }
        break;
    }
    didLoadCacheDataFinished();
}

void KNAtFriendsModel::didLoadCacheDataFinished() {
    sequence_.check();
    tellFinished();
}

void KNAtFriendsModel::tellFinished() {
    sequence_.check();
    tellDelegates([this](KNModelDelegate& delegate) { delegate.modelDidFinishLoad(*this); });
}

base::Array KNAtFriendsModel::takeNamed(const base::Value& list, std::string_view nameKey, std::string_view unknown) {
    base::Array taken;
    if (!list.isArray()) {
        return taken;
    }
    for (const base::Value& entry : list.asArray()) {
        // Entries that are not dictionaries are dropped. The others are copied, so that a missing
        // or empty name can be filled in without touching the reply.
        if (!entry.isDictionary()) {
            continue;
        }
        base::Value copy = entry;
        const auto name = copy.find(nameKey).asString();
        if (!name || name->empty()) {
            copy.set(std::string(nameKey), base::Value(unknown));
        }
        taken.push_back(std::move(copy));
    }
    return taken;
}

void KNAtFriendsModel::didFinishLoad(const base::Value& reply) {
    sequence_.check();
    setIsLoadding(false);
    if (refreshing_ && *refreshing_ == friendListType_) {
        // Stamped only once the list came back.
        saveLastUpdatedTimeStamp(*refreshing_, base::Date::now());
    }
    refreshing_.reset();
    if (friendListType_ == kRecent) {
        if (reply.contains("friend_list")) {
            // The friends asked for beside the frequent list: kept and cached, nobody told.
            const base::Array taken = takeNamed(reply.find("friend_list"), "user_name", kUnknownUser);
            // An empty list is ignored here and in the friends branch below, so the friends
            // already held survive such a reply. The recent and page lists are replaced even by an
            // empty one.
            if (!taken.empty()) {
                friends_ = taken;
                // Saved before the pinyin is added: the cache keeps the reply's order, and
                // loadFromCache annotates and sorts it after reading.
                if (!ownerId_) {
                    KCDataPersistenceAssistant::saveFriendList(base::Value(friends_));
                }
                addPinyinName();
            }
            return;
        }
        recent_ = takeNamed(reply.find("at_list"), "user_name", kUnknownUser);
        if (!ownerId_) {
            KCDataPersistenceAssistant::saveRecentlyAttedFriendsList(base::Value(recent_));
        }
        if (isRecentFirstLoading_) {
            isRecentFirstLoading_ = false;
            tellFinished();
        }
        return;
    }
    if (friendListType_ == kPages) {
        pages_ = takeNamed(reply.find("page_list"), "page_name", kUnknownPage);
        if (!ownerId_) {
            KCDataPersistenceAssistant::savePublicPageFriendsList(base::Value(pages_));
        }
        tellFinished();
        return;
    }
    const base::Array taken = takeNamed(reply.find("friend_list"), "user_name", kUnknownUser);
    if (!taken.empty()) {
        friends_ = taken;
        if (!ownerId_) {
            KCDataPersistenceAssistant::saveFriendList(base::Value(friends_));
        }
        addPinyinName();
    }
    tellFinished();
}

// --- Pinyin, order and sections

void KNAtFriendsModel::addPinyinName() {
    sequence_.check();
    const std::shared_ptr<const Pinyin::Map> map = Pinyin::sharedInstance().map();
    if (!map && !pinyinWatch_) {
        // Sorted as written now, and again once the table is read.
        pinyinWatch_ = std::make_shared<PinyinWatch>(std::static_pointer_cast<KNAtFriendsModel>(shared_from_this()));
        // Registered before loadMap, so that the end of the load is not missed. The watch is made
        // once and kept until the destructor removes it.
        Pinyin::sharedInstance().addObserver(pinyinWatch_);
        Pinyin::sharedInstance().loadMap();
    }
    if (friendListType_ == kPages) {
        return;
    }
    friends_ = withPinyin(friends_, map.get());
    // Rebuilt together with friends_, because the sections hold copies of its entries and row
    // numbers that follow its order.
    sections_ = sections(friends_, map.get());
}

base::Array KNAtFriendsModel::withPinyin(const base::Array& friends, const Pinyin::Map* map) {
    base::Array annotated;
    annotated.reserve(friends.size());
    for (const base::Value& entry : friends) {
        base::Value copy = entry;
        if (copy.isDictionary()) {
            copy.set("pinyin", base::Value(pinyinOfText(map, nameOf(entry))));
        }
        annotated.push_back(std::move(copy));
    }
    std::stable_sort(annotated.begin(), annotated.end(),
                     [map](const base::Value& a, const base::Value& b) { return nameLess(a, b, map); });
    return annotated;
}

// Orders by the pinyin of the first character. Names that share that very character go by the
// pinyin of the second, and what is still tied goes by the raw characters. If two different first
// characters are both read "li", the names of one therefore come wholly before those of the other,
// without mixing.
bool KNAtFriendsModel::nameLess(const base::Value& a, const base::Value& b, const Pinyin::Map* map) {
    const std::u16string nameA = base::text::toUtf16(nameOf(a));
    const std::u16string nameB = base::text::toUtf16(nameOf(b));
    const std::string firstA = pinyinOf(map, nameA[0], "~");
    const std::string firstB = pinyinOf(map, nameB[0], "~");
    if (nameA.size() >= 2 && nameB.size() >= 2 && nameA[0] == nameB[0]) {
        const std::string secondA = pinyinOf(map, nameA[1], "~");
        const std::string secondB = pinyinOf(map, nameB[1], "~");
        if (secondA != secondB) {
            return base::text::compareLiteral(secondA, secondB) < 0;
        }
        return nameA < nameB;
    }
    if (firstA != firstB) {
        return base::text::compareLiteral(firstA, firstB) < 0;
    }
    // Homophones and single characters: the characters decide, so that equal keys compare equal.
    return nameA < nameB;
}

// Expects friends sorted by nameLess with the same map: a section closes when the letter changes,
// so unsorted input would repeat letters. Within a section, families lists each first character
// once, with the place where it starts.
base::Array KNAtFriendsModel::sections(const base::Array& sortedFriends, const Pinyin::Map* map) {
    base::Array result;
    base::Array persons;
    base::Array families;
    std::string letter;
    auto close = [&] {
        if (persons.empty()) {
            return;
        }
        result.push_back(base::Value(base::Dictionary{{"letter", base::Value(letter)},
                                                      {"personsInfo", base::Value(std::move(persons))},
                                                      {"families", base::Value(std::move(families))}}));
        // A moved-from array has unspecified contents, so both are reset before the next section
        // is filled.
        persons = {};
        families = {};
    };
    for (const base::Value& entry : sortedFriends) {
        const std::u16string name = base::text::toUtf16(nameOf(entry));
        const std::string first = pinyinOf(map, name[0], "");
        const std::string entryLetter = first.empty() ? "~" : base::text::toUpper(first.substr(0, 1));
        if (entryLetter != letter && !persons.empty()) {
            close();
        }
        letter = entryLetter;
        const std::string character = base::text::fromUtf16(std::u16string_view(name.data(), 1));
        const bool known = std::any_of(families.begin(), families.end(), [&](const base::Value& family) {
            return family.find("name").asString() == std::optional<std::string_view>(character);
        });
        if (!known) {
            // The section being filled joins result on close, so result.size() is already its
            // index. If section A is done and B holds two persons, a new first character gets row
            // 2, section 1.
            families.push_back(
                base::Value(base::Dictionary{{"name", base::Value(character)},
                                             {"row", base::Value(static_cast<int64_t>(persons.size()))},
                                             {"section", base::Value(static_cast<int64_t>(result.size()))}}));
        }
        persons.push_back(entry);
    }
    // The last section has no following letter to close it.
    close();
    return result;
}

// --- Search and picks

bool KNAtFriendsModel::matches(const base::Value& entry, std::string_view nameKey, std::string_view text) {
    if (!entry.isDictionary()) {
        return false;
    }
    // The name is searched for the text as typed, the pinyin with both sides in lower case. Pages
    // are given no pinyin by this class.
    if (base::text::contains(entry.find(nameKey).asString().value_or(""), text)) {
        return true;
    }
    const auto pinyin = entry.find("pinyin").asString();
    return pinyin && base::text::contains(base::text::toLower(*pinyin), base::text::toLower(text));
}

void KNAtFriendsModel::search(const std::optional<std::string>& text) {
    sequence_.check();
    searchText_ = text.value_or("");
    // Empty text is remembered but leaves the last results in place and tells nobody.
    if (!text || text->empty()) {
        return;
    }
    const bool pages = friendListType_ == kPages;
    searchData_.clear();
    for (const base::Value& entry : pages ? pages_ : friends_) {
        if (matches(entry, pages ? "page_name" : "user_name", *text)) {
            searchData_.push_back(entry);
        }
    }
    tellFinished();
}

bool KNAtFriendsModel::AtAFriend(int64_t id, const std::string& name) {
    sequence_.check();
    // A pick beyond kMaxPicks is refused. The id is not looked up first, so picking a friend twice
    // stores two entries, and removeAttedFriendForKey takes out the first of them.
    if (atData_.size() >= kMaxPicks) {
        return false;
    }
    atData_.push_back(base::Value(base::Dictionary{{std::to_string(id), base::Value(name)}}));
    return true;
}

void KNAtFriendsModel::removeAttedFriendForKey(int64_t id) {
    sequence_.check();
    const std::string key = std::to_string(id);
    const auto it =
        std::find_if(atData_.begin(), atData_.end(), [&](const base::Value& pick) { return pick.contains(key); });
    if (it != atData_.end()) {
        atData_.erase(it);
    }
}

void KNAtFriendsModel::updateRecentlyAttedFriendsLocally(const base::Array& picks) {
    sequence_.check();
    // A pick carries just an id and a name; the full entries to store come from friends_, so
    // without friends there is nothing to add.
    if (picks.empty() || friends_.empty()) {
        return;
    }
    base::Array collected;
    for (const base::Value& pick : picks) {
        if (!pick.isDictionary() || pick.size() == 0) {
            continue;
        }
        // A pick is a dictionary with one entry from id to name, as AtAFriend makes it, so its
        // first key is the id.
        const std::string key = pick.asDictionary().begin()->first;
        const auto it = std::find_if(friends_.begin(), friends_.end(), [&](const base::Value& entry) {
            return std::to_string(entry.find("user_id").asInt64().value_or(-1)) == key;
        });
        if (it != friends_.end()) {
            collected.push_back(*it);
        }
    }
    if (collected.empty()) {
        return;
    }
    // Removed before the insert so that a friend appears once: recent A, B, C with picks C, D
    // becomes C, D, A, B.
    std::erase_if(recent_, [&](const base::Value& entry) {
        return std::any_of(collected.begin(), collected.end(), [&](const base::Value& picked) {
            return picked.find("user_id").asInt64() == entry.find("user_id").asInt64();
        });
    });
    recent_.insert(recent_.begin(), collected.begin(), collected.end());
    KCDataPersistenceAssistant::saveRecentlyAttedFriendsList(base::Value(recent_));
}

void KNAtFriendsModel::resetData(bool pages) {
    sequence_.check();
    if (pages) {
        pages_.clear();
    } else {
        // The sections go with the friends they were built from. An emptied list can be read from
        // the cache again, since loadFromCache skips a list that is still held.
        friends_.clear();
        sections_.clear();
    }
}
