/*
 * Holds a member's friends as one sorted array, chatPersons_, and the letter sections built from
 * it. The saved list, a given array and a server reply all take the same path: preparePersons adds
 * the pinyin and sorts, install stores the array and sections it, and the delegates are told.
 * Sorting has to come before sectioning, because sectionsOf compares a person only with the
 * section opened last. A search replaces the sections alone and leaves chatPersons_ whole, so the
 * next search covers the full list again.
 */
#include "KNClasses/Floors/FriendsShared/KNFriendsModel.h"

#include "KNClasses/Floors/FriendsShared/KCFriendHeadURLManager.h"

#include "KNClasses/Floors/FriendsShared/KCFriendItem.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace {

// Sorting puts a character without pinyin after every syllable; sectioning files it under "#".
constexpr std::string_view kNoSyllableSort = "~";
constexpr std::string_view kNoSyllableLetter = "#";

std::u16string friendsModelName(const base::Value& person) {
    return base::text::toUtf16(person.find("user_name").asString().value_or(""));
}

// The "~" given without a map or a syllable has a higher code than "z", which puts such characters
// last. Sort keys keep the returned view, so the map must outlive them; preparePersons holds it
// until the sort is done.
std::string_view friendsModelSyllable(const Pinyin::Map* map, char16_t unit) {
    if (map) {
        if (const auto pinyin = map->find(unit)) {
            return *pinyin;
        }
    }
    return kNoSyllableSort;
}

// Files a name by the first letter of its first character's syllable, so "zhang" gives "Z". An
// empty name, a missing map, a character without a syllable or a syllable that starts with
// something other than a Latin letter gives "#".
std::string friendsModelLetterOf(const std::u16string& name, const Pinyin::Map* map) {
    if (name.empty() || !map) {
        return std::string(kNoSyllableLetter);
    }
    const auto pinyin = map->find(name[0]);
    if (!pinyin || pinyin->empty()) {
        return std::string(kNoSyllableLetter);
    }
    const char first = (*pinyin)[0];
    if (first >= 'a' && first <= 'z') {
        return std::string(1, static_cast<char>(first - 'a' + 'A'));
    }
    if (first >= 'A' && first <= 'Z') {
        return std::string(1, first);
    }
    return std::string(kNoSyllableLetter);
}

} // namespace

std::shared_ptr<KNFriendsModel> KNFriendsModel::create(std::optional<int64_t> userId) {
    auto model = std::make_shared<KNFriendsModel>();
    model->initWithUserId(userId);
    return model;
}

void KNFriendsModel::initWithUserId(std::optional<int64_t> userId) {
    sequence_.check();
    // Without a user the request is left with neither method nor query.
    if (!userId) {
        setMethod("");
        setQuery({});
        return;
    }
    setMethod(std::string(kMethod));
    setPageSize(kPageSize);
    query().set("userId", base::Value(*userId));
    query().set("hasNetwork", base::Value(int64_t{1}));
    query().set("hasGroup", base::Value(int64_t{1}));
    query().set("head_url_switch", base::Value(int64_t{31}));
    query().set("hasIsFriend", base::Value(int64_t{1}));
}

// The type steers more than the request: sectionsOf puts an extra head in front for kFocusFriends,
// and didFinishLoad chooses by it which saved list to write. Sections already built are not
// rebuilt here.
void KNFriendsModel::setFriendsType(int32_t type) {
    sequence_.check();
    friendsType_ = type;
    switch (type) {
    case kAllFriends:
        setMethod(std::string(kMethod));
        query().set("is_online", base::Value(int64_t{0}));
        break;
    case kOnlineFriends:
        setMethod(std::string(kOnlineMethod));
        query().set("is_online", base::Value(int64_t{1}));
        break;
    case kFocusFriends:
        setMethod(std::string(kFocusMethod));
        break;
    default:
        setMethod(std::string(kMethod));
        break;
    }
}

void KNFriendsModel::load(bool more) {
    sequence_.check();
    // A request for more ends here, since didFinishLoad replaces the list and does not add to it.
    if (more) {
        return;
    }
    KNModel::load(false);
}

namespace {

// What the sort order reads of a person: the first two characters of the name and their syllables.
struct FriendsSortKey {
    // The units are UTF-16 code units. Places past the end of a short name keep 0 and an empty
    // syllable.
    bool named = false;
    size_t length = 0;
    char16_t units[2] = {};
    std::string_view syllables[2];

    FriendsSortKey(const base::Value& person, const Pinyin::Map* map) {
        const std::u16string name = friendsModelName(person);
        named = !name.empty();
        length = name.size();
        for (size_t k = 0; k < 2 && k < name.size(); ++k) {
            units[k] = name[k];
            syllables[k] = friendsModelSyllable(map, name[k]);
        }
    }

    bool operator<(const FriendsSortKey& other) const {
        if (!named || !other.named) {
            // Nameless entries come last.
            return named && !other.named;
        }
        // When 张 (U+5F20) and 章 (U+7AE0) share a syllable, the code decides and puts 张 first.
        // Every 张 then stays beside the others and is not mixed with 章.
        if (units[0] != other.units[0]) {
            const auto order = base::text::compareLiteral(syllables[0], other.syllables[0]);
            // Two characters of one syllable keep a fixed order between them.
            return order != 0 ? order < 0 : units[0] < other.units[0];
        }
        // With the same first character, a one-character name goes before longer ones. From two
        // characters on only the second is compared, so 李小明 and 李小红 count as equal.
        if (length < 2 || other.length < 2) {
            return length < other.length;
        }
        const auto order = base::text::compareLiteral(syllables[1], other.syllables[1]);
        return order != 0 ? order < 0 : units[1] < other.units[1];
    }
};

} // namespace

bool KNFriendsModel::personLess(const base::Value& a, const base::Value& b, const Pinyin::Map* map) {
    return FriendsSortKey(a, map) < FriendsSortKey(b, map);
}

// Works on copies and reads no member of a model, which lets loadFromCache call it on a worker.
// Entries that are not dictionaries are dropped, so the result can be shorter than the input.
base::Array KNFriendsModel::preparePersons(base::ArrayView persons, bool nameUnknown) {
    const auto map = Pinyin::sharedInstance().map();
    if (!map) {
        // Never wait for the table here: the list sorts without it and the next load has it.
        Pinyin::sharedInstance().loadMap();
    }
    base::Array prepared;
    prepared.reserve(persons.size());
    for (const base::Value& person : persons) {
        if (!person.isDictionary()) {
            continue;
        }
        base::Value copy = person;
        if (nameUnknown && copy.find("user_name").asString().value_or("").empty()) {
            copy.set("user_name", base::Value(std::string(kUnknownUser)));
        }
        // The name is copied out before the next set changes the dictionary it was read from. A
        // name still empty here gets "#" as its pinyin.
        const std::string name(copy.find("user_name").asString().value_or(""));
        copy.set("pinyin",
                 base::Value(name.empty() ? std::string(kNoSyllableLetter) : Pinyin::sharedInstance().covert(name)));
        prepared.push_back(std::move(copy));
    }
    // Each person's key is read once, not at every comparison.
    std::vector<std::pair<FriendsSortKey, size_t>> keys;
    keys.reserve(prepared.size());
    for (size_t i = 0; i < prepared.size(); ++i) {
        keys.emplace_back(FriendsSortKey(prepared[i], map.get()), i);
    }
    // Stable, so that persons whose keys are equal keep the order they came in.
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    base::Array sorted;
    sorted.reserve(prepared.size());
    for (const auto& [key, index] : keys) {
        // Each index stands in the keys once, so no person is moved out twice. With indices in the
        // order 2, 0, 1 the third person comes first.
        sorted.push_back(std::move(prepared[index]));
    }
    return sorted;
}

// Expects persons in the order preparePersons gives. A section opens whenever the letter differs
// from the last one, so the letters A, B, A would make three sections and not two.
std::vector<KNFriendsSection> KNFriendsModel::sectionsOf(const base::Array& sortedPersons, int32_t friendsType) {
    const auto map = Pinyin::sharedInstance().map();
    std::vector<KNFriendsSection> sections;
    for (const base::Value& person : sortedPersons) {
        const std::u16string name = friendsModelName(person);
        const std::string letter = friendsModelLetterOf(name, map.get());
        if (sections.empty() || sections.back().sectionInfo->letter != letter) {
            KNFriendsSection section;
            section.sectionInfo = std::make_shared<KNFriendsSectionInfo>();
            section.sectionInfo->letter = letter;
            sections.push_back(std::move(section));
        }
        KNFriendsSection& section = sections.back();
        const std::string surname = name.empty() ? std::string("#") : base::text::fromUtf16(name.substr(0, 1));
        // The row is the section's size before the person is added, so the third person gets row
        // 2. The section number counts letter sections only; viewForHeaderInSection writes the
        // table's number over it in its own copy.
        section.sectionInfo->addFamilyName(
            {surname, static_cast<int>(section.personsInfo.size()), static_cast<int>(sections.size() - 1)});
        section.personsInfo.push_back(person);
    }
    // Inserted after the loop because the head has no sectionInfo, which the loop reads from the
    // last section without a check.
    if (friendsType == kFocusFriends) {
        KNFriendsSection head;
        head.personsInfo.push_back(base::Value(base::Dictionary{{"group", base::Value("")}}));
        sections.insert(sections.begin(), std::move(head));
    }
    return sections;
}

bool KNFriendsModel::personMatches(const base::Value& person, std::string_view text) {
    const auto has = [&](std::string_view key) {
        return base::text::contains(person.find(key).asString().value_or(""), text);
    };
    // Pinyin is lowered on both sides, so "ZH" finds "zhangwei"; the other fields are compared
    // with the text as typed.
    const std::string pinyin(person.find("pinyin").asString().value_or(""));
    return has("user_name") || base::text::contains(base::text::toLower(pinyin), base::text::toLower(text)) ||
           has("group") || has("network");
}

// Has to follow every change of chatPersons_, since the sections hold copies of the persons. It
// also replaces the results of a search.
void KNFriendsModel::configChatSectionPersons() {
    sequence_.check();
    chatSectionPersons_ = sectionsOf(chatPersons_, friendsType_);
}

void KNFriendsModel::resetData() {
    sequence_.check();
    chatPersons_.clear();
    chatPersonsCount_ = 0;
    chatSectionPersons_.clear();
}

void KNFriendsModel::install(base::Array persons) {
    sequence_.check();
    chatPersons_ = std::move(persons);
    chatPersonsCount_ = static_cast<int32_t>(chatPersons_.size());
    configChatSectionPersons();
}

void KNFriendsModel::loadFromCache() {
    sequence_.check();
    // Held weakly across both queues: the work does not keep the model alive, and if it is gone by
    // the end the list is dropped. shared_from_this needs a model owned by a shared_ptr, as create
    // makes it.
    std::weak_ptr<KNFriendsModel> weak = std::static_pointer_cast<KNFriendsModel>(shared_from_this());
    base::DispatchQueue::global().async([weak] {
        // The sort needs the table; the worker may wait for it (a table that cannot be read ends the wait).
        Pinyin::sharedInstance().waitForMap();
        const base::Value cached = KCDataPersistenceAssistant::getFriendList();
        base::Array persons = preparePersons(cached.asArray(), false);
        // Built apart and installed on the main thread, so that a screen never reads a half-built list.
        base::mainQueue().async([weak, persons = std::move(persons)]() mutable {
            if (const auto model = weak.lock()) {
                model->install(std::move(persons));
                model->tellDelegates([&model](KNModelDelegate& delegate) { delegate.modelDidFinishLoad(*model); });
            }
        });
    });
}

void KNFriendsModel::buildFriendsListFromData(base::ArrayView persons) {
    sequence_.check();
    resetData();
    if (persons.empty()) {
        return;
    }
    install(preparePersons(persons, false));
    tellDelegates([this](KNModelDelegate& delegate) { delegate.modelDidFinishLoad(*this); });
}

void KNFriendsModel::didFinishLoad(const base::Value& reply) {
    sequence_.check();
    const base::Value& list = reply.find("friend_list");
    if (!reply.isDictionary() || (!list.isArray() && !list.isNull())) {
        // A reply of the wrong shape is a failure; what is stored stays as it was.
        didFailLoadWithError(KCError::brokenReplyError());
        return;
    }
    // From here on the reply is accepted, and a null friend_list has passed the check above as
    // well. The old list goes before the new one is prepared.
    setIsLoadding(false);
    resetData();
    base::Array persons = preparePersons(list.asArray(), true);
    install(std::move(persons));
    // Comes after install, which sets the count to the number of persons. With 100 persons and a
    // reply count of 250, 250 stays; a negative count becomes 0 and one too large becomes
    // 2147483647.
    chatPersonsCount_ = static_cast<int32_t>(
        std::clamp<int64_t>(KCFriendItem::integerOf(reply.find("count")), 0, std::numeric_limits<int32_t>::max()));
    // Only the main user's lists are saved, and those of online friends are not. The array is
    // already sorted and has its missing names filled in, so loadFromCache need not fill them.
    if (KCMainUser::sharedInstance()->isMainUserId(userIdForFriend_)) {
        if (friendsType_ == kAllFriends) {
            KCDataPersistenceAssistant::saveFriendList(base::Value(chatPersons_));
            if (const auto member = KCUserSession::current()) {
                (void)member->friendHeads().writeToDictionaryWithArray(chatPersons_);
            }
        } else if (friendsType_ == kFocusFriends) {
            KCDataPersistenceAssistant::saveFocusFriendsList(base::Value(chatPersons_));
        }
    }
    tellDelegates([this](KNModelDelegate& delegate) { delegate.modelDidFinishLoad(*this); });
}

void KNFriendsModel::didFailLoadWithError(const KCError& error) {
    sequence_.check();
    // Cleared before the base handles the error, so anyone it tells finds an empty model.
    resetData();
    KNModel::didFailLoadWithError(error);
}

void KNFriendsModel::search(const std::optional<std::string>& text) {
    sequence_.check();
    // Absent or empty text changes nothing, and the sections stay as they are.
    if (!text || text->empty()) {
        return;
    }
    searchText_ = *text;
    const auto attach = [this](bool attached) {
        tellDelegates([attached](KNModelDelegate& delegate) {
            if (auto* observer = dynamic_cast<KNFriendsSearchObserver*>(&delegate)) {
                observer->setTableViewDelegate(attached);
            }
        });
    };
    // Observers are told to detach before the sections change and to attach again afterwards, so
    // that the table is not served while they are being replaced. modelDidFinishLoad comes last,
    // when the delegate is back.
    attach(false);
    base::Array matches;
    for (const base::Value& person : chatPersons_) {
        if (person.isDictionary() && personMatches(person, *text)) {
            matches.push_back(person);
        }
    }
    chatSectionPersons_.clear();
    // Without a match there is no section at all, not one with 0 rows.
    if (!matches.empty()) {
        KNFriendsSection section;
        section.sectionInfo = std::make_shared<KNFriendsSectionInfo>();
        section.sectionInfo->letter = std::string(kSearchLetter);
        section.personsInfo = std::move(matches);
        chatSectionPersons_.push_back(std::move(section));
    }
    tellDelegates([this](KNModelDelegate& delegate) {
        if (auto* observer = dynamic_cast<KNFriendsSearchObserver*>(&delegate)) {
            observer->searchDidChange(searchText_);
        }
    });
    attach(true);
    tellDelegates([this](KNModelDelegate& delegate) { delegate.modelDidFinishLoad(*this); });
}
