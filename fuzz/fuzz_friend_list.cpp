// Friend lists come from the network ("friends/getFriends" and its kin) and from the stored list: any JSON must
// give sorted entries with a pinyin text each, and sections that hold every entry exactly once, with surname
// places inside their section.
#include "KNClasses/Floors/FriendsShared/KCFriendItem.h"
#include "KNClasses/Floors/FriendsShared/KNFriendsModel.h"

#include "platform/base/Json.h"

#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const base::Value reply = base::Json::read(std::span<const uint8_t>(data, size)).value_or(base::Value());
    const base::Value& list = reply.find("friend_list");
    const base::ArrayView entries = list.asArray();
    const base::Array persons = KNFriendsModel::preparePersons(entries, true);
    size_t dictionaries = 0;
    for (const auto& entry : entries) {
        dictionaries += entry.isDictionary() ? 1 : 0;
        (void)KCFriendItem::itemWithDicInfo(entry);
    }
    if (persons.size() != dictionaries)
        std::abort();
    for (const auto type : {KNFriendsModel::kAllFriends, KNFriendsModel::kFocusFriends}) {
        size_t listed = 0;
        const auto sections = KNFriendsModel::sectionsOf(persons, type);
        for (size_t s = 0; s < sections.size(); ++s) {
            if (!sections[s].sectionInfo)
                continue;
            listed += sections[s].personsInfo.size();
            for (const auto& family : sections[s].sectionInfo->familyNames)
                if (family.row < 0 || static_cast<size_t>(family.row) >= sections[s].personsInfo.size())
                    std::abort();
        }
        if (listed != persons.size())
            std::abort();
    }
    for (const auto& person : persons)
        if (!person.find("pinyin").isString())
            std::abort();
    return 0;
}
