/*
 * Turns a raw friend list into sorted letter sections and searches it. Stored and downloaded lists
 * take the same path: preparePersons() copies, completes and sorts the entries, install() keeps
 * them with their count, and sectionsOf() cuts them into sections. search() replaces only the
 * sections and leaves chatPersons_ whole, so configChatSectionPersons() can bring the letter
 * sections back. The static helpers touch no members, which lets loadFromCache() run the
 * preparation on a worker and install the result on the main queue.
 */
#include "KNClasses/Friends/KNFriendsModel.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "core/Pinyin.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/Text.h"

#include <algorithm>

namespace {

// A missing name, or one that is not a string, comes back empty. UTF-16 lets the callers take the
// first and second characters by index.
std::u16string friendsModelName(const base::Value& person) {
    return base::text::toUtf16(person.find("user_name").asString().value_or(""));
}

// The pinyin of one character, or the character itself.
std::string friendsModelPinyinOf(const Pinyin::Map* map, char16_t unit) {
    // Without a table, or for a character it lacks, the character stands for itself, so sorting
    // and lettering still work on plain text.
    if (map) {
        if (const auto pinyin = map->find(unit)) {
            return std::string(*pinyin);
        }
    }
    return base::text::fromUtf16(std::u16string_view(&unit, 1));
}

// Orders by the first character's pinyin, ignoring case, and looks at the second character only
// when the first is the same. Two nameless friends compare as equal, since neither comes before
// the other.
bool friendsModelNameLess(const base::Value& a, const base::Value& b, const Pinyin::Map* map) {
    const std::u16string nameA = friendsModelName(a);
    const std::u16string nameB = friendsModelName(b);
    if (nameA.empty() || nameB.empty()) {
        // Nameless friends come last.
        return !nameA.empty() && nameB.empty();
    }
    if (nameA[0] == nameB[0]) {
        // A one-character name comes before longer names with the same first character; two such
        // names are equal.
        if (nameA.size() < 2 || nameB.size() < 2) {
            return nameA.size() < nameB.size();
        }
        const auto order =
            base::text::compareLiteral(friendsModelPinyinOf(map, nameA[1]), friendsModelPinyinOf(map, nameB[1]));
        // When the second characters sound alike, the whole names decide, so different names never
        // count as equal here.
        return order != 0 ? order < 0 : nameA < nameB;
    }
    const auto order = base::text::compareLiteral(base::text::toLower(friendsModelPinyinOf(map, nameA[0])),
                                                  base::text::toLower(friendsModelPinyinOf(map, nameB[0])));
    // Different characters with the same pinyin are separated by their code, which keeps friends
    // who share a first character in one unbroken run.
    return order != 0 ? order < 0 : nameA[0] < nameB[0];
}

std::string friendsModelLetterOf(const base::Value& person) {
    const std::u16string name = friendsModelName(person);
    const auto map = Pinyin::getInstance().map();
    if (name.empty()) {
        return "#";
    }
    const std::string pinyin = friendsModelPinyinOf(map.get(), name[0]);
    const char first = pinyin.empty() ? '#' : pinyin[0];
    if ((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z')) {
        // Clearing bit 0x20 turns a lower-case ASCII letter into upper case and leaves upper case
        // as it is: 'l' (0x6C) becomes 'L' (0x4C).
        return std::string(1, static_cast<char>(first & ~0x20));
    }
    return "#";
}

} // namespace

std::shared_ptr<KNFriendsModel> KNFriendsModel::create(std::optional<int64_t> userId) {
    auto model = std::make_shared<KNFriendsModel>();
    model->initWithUserId(userId);
    return model;
}

void KNFriendsModel::initWithUserId(std::optional<int64_t> userId) {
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

// Works on copies, so the caller's list stays without the added keys. Entries that are not
// dictionaries are dropped, so the result may be shorter than the input.
base::Array KNFriendsModel::preparePersons(const base::Array& persons, bool nameUnknown) {
    const auto map = Pinyin::getInstance().map();
    base::Array prepared;
    prepared.reserve(persons.size());
    for (const base::Value& person : persons) {
        if (!person.isDictionary()) {
            continue;
        }
        base::Value copy = person;
        // Only a missing or non-string name is replaced. An empty string stays empty, gets "#" as
        // its pinyin and sorts last.
        if (nameUnknown && !copy.find("user_name").asString()) {
            copy.set("user_name", base::Value(std::string(kUnknownUser)));
        }
        const std::string name(copy.find("user_name").asString().value_or(""));
        copy.set("pinyin", base::Value(name.empty() ? std::string("#") : Pinyin::getInstance().covert(name)));
        prepared.push_back(std::move(copy));
    }
    // The stable sort keeps friends with equal names in the order they arrived.
    std::stable_sort(prepared.begin(), prepared.end(), [&map](const base::Value& a, const base::Value& b) {
        return friendsModelNameLess(a, b, map.get());
    });
    return prepared;
}

std::vector<KNFriendsSection> KNFriendsModel::sectionsOf(const base::Array& sortedPersons) {
    std::vector<KNFriendsSection> sections;
    for (const base::Value& person : sortedPersons) {
        const std::string letter = friendsModelLetterOf(person);
        // Only the last section is compared, so the input must be sorted: a letter that came back
        // later would open another section.
        if (sections.empty() || sections.back().sectionInfo->letter != letter) {
            KNFriendsSection section;
            section.sectionInfo = std::make_shared<KNFriendsSectionInfo>();
            section.sectionInfo->letter = letter;
            sections.push_back(std::move(section));
        }
        KNFriendsSection& section = sections.back();
        const std::u16string name = friendsModelName(person);
        const std::string surname = name.empty() ? std::string() : base::text::fromUtf16(name.substr(0, 1));
        if (!surname.empty()) {
            // Both numbers are zero-based and are taken before the friend is added: the third
            // friend of the second section is recorded with 2 and 1.
            section.sectionInfo->addFamilyName(
                {surname, static_cast<int>(section.personsInfo.size()), static_cast<int>(sections.size() - 1)});
        }
        section.personsInfo.push_back(person);
    }
    return sections;
}

// The pinyin test relies on the key preparePersons() adds. Name, group and network are compared
// with case as it stands.
bool KNFriendsModel::personMatches(const base::Value& person, std::string_view text) {
    const auto has = [&](std::string_view key) {
        return base::text::contains(person.find(key).asString().value_or(""), text);
    };
    const std::string pinyin(person.find("pinyin").asString().value_or(""));
    return has("user_name") || base::text::contains(base::text::toLower(pinyin), base::text::toLower(text)) ||
           has("group") || has("network");
}

void KNFriendsModel::configChatSectionPersons() {
    chatSectionPersons_ = sectionsOf(chatPersons_);
}

// Replaces the whole list and brings the count and the sections into line with it, so one reply is
// taken as the complete list.
void KNFriendsModel::install(base::Array persons) {
    chatPersons_ = std::move(persons);
    chatPersonsCount_ = static_cast<int32_t>(chatPersons_.size());
    configChatSectionPersons();
}

void KNFriendsModel::loadFromCache() {
    // The weak reference lets the model go away while the worker is busy; the result is then
    // dropped.
    std::weak_ptr<KNFriendsModel> weak = std::static_pointer_cast<KNFriendsModel>(shared_from_this());
    base::DispatchQueue::global().async([weak] {
        // The sort needs the table; the worker may wait for it.
        Pinyin::getInstance().waitForMap();
        const base::Value cached = KCDataPersistenceAssistant::getFriendList();
        base::Array persons = preparePersons(cached.isArray() ? cached.asArray() : base::Array(), false);
        // The members belong to the main thread, so the worker hands over a finished array and
        // touches none of them itself.
        base::mainQueue().async([weak, persons = std::move(persons)]() mutable {
            if (const auto model = weak.lock()) {
                model->install(std::move(persons));
                model->tellDelegates([&model](KNModelDelegate& delegate) { delegate.modelDidFinishLoad(*model); });
            }
        });
    });
}

void KNFriendsModel::didFinishLoad(const base::Value& reply) {
    const base::Value& list = reply.find("friend_list");
    base::Array persons = preparePersons(list.isArray() ? list.asArray() : base::Array(), true);
    // Stored as the server sent it, without the pinyin the model adds.
    KCDataPersistenceAssistant::saveFriendList(list.isArray() ? list : base::Value(base::Array()));
    // Installed before the base class handles the reply, so whatever that sets off already finds
    // the new sections.
    install(std::move(persons));
    KNModel::didFinishLoad(reply);
}

void KNFriendsModel::didFailLoadWithError(const KCError& error) {
    // A failed load also drops friends installed earlier from the stored list.
    chatPersons_.clear();
    chatPersonsCount_ = 0;
    chatSectionPersons_.clear();
    KNModel::didFailLoadWithError(error);
}

void KNFriendsModel::search(const std::optional<std::string>& text) {
    // Without a text nothing changes and no observer is told; the sections of the last search stay
    // until they are built again.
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
    // Observers detach their tables first because the sections are emptied and refilled below.
    attach(false);
    base::Array matches;
    // Each search goes through the full list, not the last result, so a shorter text can find more
    // again. Matches keep the list's order.
    for (const base::Value& person : chatPersons_) {
        if (personMatches(person, *text)) {
            matches.push_back(person);
        }
    }
    chatSectionPersons_.clear();
    // No match leaves no section at all, rather than a titled empty one.
    if (!matches.empty()) {
        KNFriendsSection section;
        section.sectionInfo = std::make_shared<KNFriendsSectionInfo>();
        section.sectionInfo->letter = std::string(kSearchLetter);
        section.personsInfo = std::move(matches);
        chatSectionPersons_.push_back(std::move(section));
    }
    attach(true);
    // Told last, so an observer that reloads its table now finds it attached and the sections
    // complete.
    tellDelegates([this](KNModelDelegate& delegate) { delegate.modelDidFinishLoad(*this); });
}
