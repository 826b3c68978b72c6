/*
 * Turns menu definitions into item objects in three ways: from a pair of bundle paths, from a pair
 * of skin keys, or from a key-value dictionary. The first two set one icon pair and the title. The
 * dictionary form sets keys, URLs, action, log code and ID, and leaves the paths, the count and
 * the order flags at their defaults.
 */
#include "KNClasses/Floors/Shell/Screens/KNNavigationExtendItem.h"

#include "KNClasses/Floors/Shell/KSAppContext.h"

namespace {

// A value that is not a string reads as "", so callers test for empty instead of handling a
// missing optional.
std::string text(const base::Value& dictionary, std::string_view key) {
    return std::string(dictionary[key].asString().value_or(""));
}

} // namespace

KNNavigationExtendItemPtr KNNavigationExtendItem::itemWithIconPath(std::string iconPath, std::string hightLightIconPath,
                                                                   std::string title) {
    auto item = std::make_shared<KNNavigationExtendItem>();
    item->iconPath = std::move(iconPath);
    item->hightLightIconPath = std::move(hightLightIconPath);
    item->title = std::move(title);
    return item;
}

KNNavigationExtendItemPtr KNNavigationExtendItem::itemWithIconKey(std::string iconKey, std::string hightLightIconKey,
                                                                  std::string title) {
    auto item = std::make_shared<KNNavigationExtendItem>();
    item->iconKey = std::move(iconKey);
    item->hightLightIconKey = std::move(hightLightIconKey);
    item->title = std::move(title);
    return item;
}

KNNavigationExtendItemPtr KNNavigationExtendItem::itemWithDictionary(const base::Value& dictionary) {
    auto item = std::make_shared<KNNavigationExtendItem>();
    // With a localisation of "en" this reads "title_en"; an empty title there counts as missing
    // and falls back to "title".
    item->title = text(dictionary, "title_" + std::string(KSAppContext::preferredLocalizationName()));
    if (item->title.empty()) {
        item->title = text(dictionary, "title");
    }
    const base::Value& id = dictionary["id"];
    // The id may be a number or text: 12 and "12" both give 12, text without leading digits gives
    // 0, and any other type leaves ID at 0.
    if (const auto number = id.asInt64()) {
        item->ID = static_cast<int32_t>(*number);
    } else if (const auto digits = id.asString()) {
        item->ID = static_cast<int32_t>(std::strtol(std::string(*digits).c_str(), nullptr, 10));
    }
    item->iconKey = text(dictionary, "iconKey");
    item->hightLightIconKey = text(dictionary, "hlIconKey");
    item->iconURL = text(dictionary, "iconURL");
    item->hightLightIconURL = text(dictionary, "hlIconURL");
    item->actionURL = text(dictionary, "actionURL");
    item->htf = text(dictionary, "htf");
    return item;
}
