/*
 * Converts a page between a reply object, a flat dictionary and a keyed archive. readFrom() is the
 * single place where fields are filled: both factories use it, and the archive decoder rebuilds a
 * dictionary and passes it through the same path. Writing goes through encodeWithDictionary() for
 * both the dictionary and the archive, so its keys must agree with those that readFrom() and
 * decodePage() look for.
 */
#include "KNClasses/Floors/FriendsShared/KCPageInfo.h"

#include "platform/base/KeyedUnarchiver.h"

#include <cstdlib>

namespace {

int64_t number(const base::Value& value) {
    if (const auto text = value.asString()) {
        // Leading digits are read, so "12abc" gives 12 and "abc" gives 0; a text beyond 64 bits
        // stops at the nearest limit. The copy supplies the terminating zero that strtoll needs
        // and a string view does not promise.
        return std::strtoll(std::string(*text).c_str(), nullptr, 10);
    }
    if (const auto whole = value.asInt64()) {
        return *whole;
    }
    return value.asBool().value_or(false) ? 1 : 0;
}

std::string text(const base::Value& value) {
    // Only texts are taken: a page name sent as a number comes out empty, unlike in
    // KCFriendItem::textOf().
    return std::string(value.asString().value_or(""));
}

template <class Page> std::shared_ptr<base::Archivable> decodePage(base::KeyedUnarchiver& coder) {
    auto page = std::make_shared<Page>();
    base::Dictionary fields;
    // These must be the keys encodeWithDictionary() writes; one added there but not here would be
    // archived and then lost on reading. With no "user_urls" among them, the head is taken from
    // the top level and flexURL stays empty.
    for (const char* key :
         {"id", "page_name", "head_url", "desc", "classification", "fans_count", "is_fan", "is_checked"}) {
        if (const base::Value value = coder.decodeValueForKey(key); !value.isNull()) {
            fields.set(key, value);
        }
    }
    // Only the KCPageInfo part is assigned, so a decoded KCPageitem starts with selected false.
    static_cast<KCPageInfo&>(*page) = KCPageInfo::fromDictionary(base::Value(std::move(fields)));
    return page;
}

// The names must equal what archiveClassName() returns for each type, since they tie an archived
// object to its decoder.
const base::ArchiveRegistration pageInfoRegistration("KCPageInfo", decodePage<KCPageInfo>);
const base::ArchiveRegistration pageItemRegistration("KCPageitem", decodePage<KCPageitem>);

} // namespace

void KCPageInfo::readFrom(const base::Value& page) {
    const base::Value& urls = page["user_urls"];
    // Presence of the key decides, not its content: an empty head under "user_urls" still wins
    // over the one at the top.
    headURL = text(urls.isDictionary() && urls.contains("head_url") ? urls["head_url"] : page["head_url"]);
    flexURL = urls.isDictionary() ? text(urls["flex_url"]) : std::string();
    pageId = number(page["id"]);
    pageName = text(page["page_name"]);
    desc = text(page["desc"]);
    classiFication = text(page["classification"]);
    fansNumber = number(page["fans_count"]);
    isFan = number(page["is_fan"]) != 0;
    thepageChecked = number(page["is_checked"]) != 0;
}

KCPageInfo KCPageInfo::fromDictionary(const base::Value& page) {
    KCPageInfo info;
    info.readFrom(page);
    return info;
}

KCPageitem KCPageitem::fromDictionary(const base::Value& page) {
    KCPageitem item;
    item.readFrom(page);
    return item;
}

base::Value KCPageInfo::encodeWithDictionary() const {
    // Flags are written as 0 or 1, which number() reads back. The head goes to the top level even
    // if it came from "user_urls".
    return base::Value(base::Dictionary{{"id", base::Value(pageId)},
                                        {"page_name", base::Value(pageName)},
                                        {"head_url", base::Value(headURL)},
                                        {"desc", base::Value(desc)},
                                        {"classification", base::Value(classiFication)},
                                        {"fans_count", base::Value(fansNumber)},
                                        {"is_fan", base::Value(int64_t{isFan ? 1 : 0})},
                                        {"is_checked", base::Value(int64_t{thepageChecked ? 1 : 0})}});
}

void KCPageInfo::encodeWithCoder(base::KeyedArchiver& coder) const {
    for (const auto& [key, value] : encodeWithDictionary().asDictionary()) {
        coder.encodeValue(value, key);
    }
}

bool KCPageInfo::operator==(const KCPageInfo& other) const {
    // flexURL is compared too, so a page with a link differs from its own archived copy. The
    // selected mark of a KCPageitem plays no part.
    return pageId == other.pageId && pageName == other.pageName && fansNumber == other.fansNumber &&
           classiFication == other.classiFication && thepageChecked == other.thepageChecked &&
           headURL == other.headURL && desc == other.desc && isFan == other.isFan && flexURL == other.flexURL;
}
