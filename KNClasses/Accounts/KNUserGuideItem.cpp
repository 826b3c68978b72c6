/*
 * Turns reply dictionaries into guide records, field by field, leaving a field unset when its key
 * has no value.
 */
#include "KNClasses/Accounts/KNUserGuideItem.h"

namespace {

// An empty string counts as present here; callers that mind test for it.
std::optional<std::string> textAt(const base::Value& dictionary, std::string_view key) {
    if (const auto text = dictionary[key].asString()) {
        return std::string(*text);
    }
    return std::nullopt;
}

std::optional<int64_t> numberAt(const base::Value& dictionary, std::string_view key) {
    const base::Value& value = dictionary[key];
    if (value.isNull()) {
        return std::nullopt;
    }
    return value.asInt64();
}

} // namespace

std::optional<std::string> KNUserGuideItem::phoneText(const base::Value& value) {
    if (const auto text = value.asString()) {
        // Text is kept as it stands, so "0123" keeps its leading zero, while the integer 123 gives
        // "123". Empty text becomes no number.
        return text->empty() ? std::nullopt : std::optional<std::string>(std::string(*text));
    }
    if (value.isNumber()) {
        if (const auto number = value.asInt64()) {
            return std::to_string(*number);
        }
    }
    return std::nullopt;
}

KNUserGuideItem KNUserGuideItem::initWithDic(const base::Value& dictionary) {
    KNUserGuideItem item;
    const base::Value& urls = dictionary["user_urls"];
    item.headURL = textAt(urls, "head_url");
    // The fallback covers a missing nested head_url, not an empty one, for which KNUserGuideCell
    // keeps its stock picture.
    if (!item.headURL) {
        item.headURL = textAt(dictionary, "head_url");
    }
    if (auto flex = textAt(urls, "flex_url"); flex && !flex->empty()) {
        item.flexurl = std::move(flex);
    }
    item.userId = numberAt(dictionary, "user_id");
    item.userName = textAt(dictionary, "user_name");
    item.phoneNumber = phoneText(dictionary["phone_number"]);
    return item;
}

// phoneNumber and flexurl stay unset for a page.
KNUserGuidePageItem KNUserGuidePageItem::initWithDic(const base::Value& dictionary) {
    KNUserGuidePageItem item;
    item.headURL = textAt(dictionary, "head_url");
    item.userId = numberAt(dictionary, "id");
    item.userName = textAt(dictionary, "page_name");
    return item;
}
