#pragma once
// The feed styles of the process, by name, and the style each feed type gets. The styles are read once from
// every file with the extension "xml" at the top of a folder (the application's resources for the shared
// manager), in file-name order; a file without a usable style is skipped, a later file with a name already
// seen replaces the earlier one.
//
// Any thread once made: after loading the styles are only read.

#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MGFeedStyle.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class MGFeedStyleManager {
public:
    using Styles = std::map<std::string, std::shared_ptr<MGFeedStyle>, std::less<>>;

    // Loads the styles of the folder.
    explicit MGFeedStyleManager(const std::filesystem::path& folder);

    // Made and loaded from the application's resources on first use.
    static std::shared_ptr<MGFeedStyleManager> sharedInstance();

    // The style name of a feed type: 103 and 111 "PhotoContainerFeed"; 701, 702, 709, 710 and 65529
    // "PhotoFeed"; 501, 503, 504, 580 and 601 "TextFeed"; nothing for any other type.
    static std::optional<std::string_view> styleNameForFeedType(int feedType);
    // The loaded style of that name; nothing when the type has no name or no such style was loaded.
    std::shared_ptr<MGFeedStyle> getFeedStyleByFeedType(int feedType) const;

    const Styles& feedStyles() const { return feedStyles_; }
    void setFeedStyles(Styles styles) { feedStyles_ = std::move(styles); }

private:
    Styles feedStyles_;
};
