/*
 * Loads the styles of a folder into a map when constructed, then answers lookups in two steps:
 * feed type to style name by a fixed table, and name to style through the map. The two meet by
 * text alone, so a loaded style is found only if its root's name attribute equals a name in the
 * table.
 */
#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MGFeedStyleManager.h"

#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MGFeedStyleFactory.h"

#include "KLBaseLibs/KLBundle.h"

#include "platform/base/SharedInstance.h"

#include <algorithm>
#include <system_error>
#include <vector>

MGFeedStyleManager::MGFeedStyleManager(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // The error_code overloads keep a missing or unreadable folder from throwing; the map is then
    // left empty.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() == ".xml" && it->is_regular_file(error)) {
            files.push_back(it->path());
        }
    }
    // Directory order is unspecified, so sorting makes duplicates predictable: if a.xml and b.xml
    // share a name, the style of b.xml stays.
    std::sort(files.begin(), files.end());
    const auto& factory = MGFeedStyleFactory::sharedInstance();
    for (const auto& file : files) {
        auto style = factory->loadFeedStyleFromFile(file);
        if (style && style->name()) {
            // The key is read before the assignment empties style, since std::move by itself moves
            // nothing.
            feedStyles_[*style->name()] = std::move(style);
        }
    }
}

std::shared_ptr<MGFeedStyleManager> MGFeedStyleManager::sharedInstance() {
    return base::SharedInstance<MGFeedStyleManager>::get(
        [] { return std::make_shared<MGFeedStyleManager>(KLBundle::resourcePath()); });
}

std::optional<std::string_view> MGFeedStyleManager::styleNameForFeedType(int feedType) {
    switch (feedType) {
    case 103:
    case 111:
        return "PhotoContainerFeed";
    case 701:
    case 702:
    case 709:
    case 710:
    case 65529:
        return "PhotoFeed";
    case 501:
    case 503:
    case 504:
    case 580:
    case 601:
        return "TextFeed";
    default:
        return std::nullopt;
    }
}

std::shared_ptr<MGFeedStyle> MGFeedStyleManager::getFeedStyleByFeedType(int feedType) const {
    const auto name = styleNameForFeedType(feedType);
    if (!name) {
        return nullptr;
    }
    const auto found = feedStyles_.find(*name);
    return found == feedStyles_.end() ? nullptr : found->second;
}
