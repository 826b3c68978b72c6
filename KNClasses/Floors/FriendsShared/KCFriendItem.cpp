/*
 * Turns one loosely typed entry of a reply into a typed friend record. The two factories choose
 * which keys feed which fields, and the coercion helpers below them absorb the differences between
 * numbers and texts. Ids go through uidOf(), which is stricter than integerOf(), because a
 * half-read id would point at another person.
 */
#include "KNClasses/Floors/FriendsShared/KCFriendItem.h"

#include "platform/base/NumberCast.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

int64_t KCFriendItem::integerOf(const base::Value& value) {
    if (const auto number = base::integerOf(value)) {
        return *number;
    }
    if (const auto text = value.asString()) {
        return base::text::longLongValue(*text);
    }
    return 0;
}

std::string KCFriendItem::textOf(const base::Value& value) {
    if (const auto text = value.asString()) {
        return std::string(*text);
    }
    // Whole numbers are tried before reals so that long ones keep all their digits; %g keeps six
    // significant digits, so 0.1234567 comes out as "0.123457".
    if (const auto number = value.asInt64()) {
        return std::to_string(*number);
    }
    if (const auto real = value.asDouble()) {
        return base::text::format("%g", *real);
    }
    return {};
}

int64_t KCFriendItem::uidOf(const base::Value& entry) {
    const base::Value& id = entry.find("user_id");
    if (const auto number = id.asInt64()) {
        return *number;
    }
    if (const auto text = id.asString()) {
        int64_t value = 0;
        const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
        // The whole text must be one number within 64 bits: "42" gives 42, while "42a", an empty
        // text and an overflowing one fall through to 0.
        if (error == std::errc() && end == text->data() + text->size()) {
            return value;
        }
    }
    return 0;
}

KCFriendItem KCFriendItem::itemWithDicInfo(const base::Value& entry) {
    KCFriendItem item;
    const base::Value& urls = entry.find("user_urls");
    const base::Value& urlHead = urls.find("head_url");
    // The top-level head is used only when the one under "user_urls" is null; an empty text there
    // counts as present and is kept.
    item.headURL = textOf(urlHead.isNull() ? entry.find("head_url") : urlHead);
    item.flexUrl = textOf(urls.find("flex_url"));
    item.networkName = textOf(entry.find("network"));
    item.userName = textOf(entry.find("user_name"));
    item.uid = uidOf(entry);
    item.group = textOf(entry.find("group"));
    item.gender = textOf(entry.find("gender"));
    item.status = textOf(entry.find("status"));
    item.vipIconUrl = textOf(entry.find("vip_icon_url"));
    const int64_t shared = integerOf(entry.find("shared_friends_count"));
    // Limits the count before narrowing it: 3000000000 becomes 2147483647 instead of wrapping to a
    // negative number.
    item.shareFriendsCount = static_cast<int32_t>(
        std::clamp<int64_t>(shared, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    // One non-zero flag out of the three is enough to count as online.
    item.onLine = integerOf(entry.find("is_online")) != 0 || integerOf(entry.find("online")) != 0 ||
                  integerOf(entry.find("wap_online")) != 0;
    item.alreadyAdd = integerOf(entry.find("already_add")) != 0;
    item.isFriend = integerOf(entry.find("is_friend")) != 0;
    return item;
}

KCFriendItem KCFriendItem::itemWithIntroduceFriends(const base::Value& entry) {
    // Fields not set below keep their defaults, so such an item has isFriend false and
    // shareFriendsCount 0 whatever the entry says.
    KCFriendItem item;
    item.headURL = textOf(entry.find("tiny_url"));
    item.flexUrl = item.headURL;
    item.networkName = textOf(entry.find("explain"));
    item.userName = textOf(entry.find("user_name"));
    item.uid = uidOf(entry);
    item.alreadyAdd = integerOf(entry.find("already_add")) != 0;
    return item;
}

std::string KCFriendItem::description() const {
    // The variadic format needs exact argument types, hence the cast for %lld and the c_str()
    // calls.
    return base::text::format("uid = %lld \nheadURL = %s \nuserName = %s \n 性别 = %s \nstate = %s\nfromAt = %d\n  etc "
                              "....prepare to print\n",
                              static_cast<long long>(uid), headURL.c_str(), userName.c_str(), gender.c_str(),
                              status.c_str(), fromAt ? 1 : 0);
}
