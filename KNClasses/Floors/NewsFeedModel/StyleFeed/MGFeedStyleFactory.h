#pragma once
// Reads one style file into a feed style. A file that cannot be read, is not well-formed XML or has no root
// element gives no style; nothing is reported. Entities are not expanded and nothing is fetched from the
// network while parsing.

#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MGFeedStyle.h"

#include <filesystem>
#include <memory>
#include <string_view>

class MGFeedStyleFactory {
public:
    // The one factory of the process.
    static std::shared_ptr<MGFeedStyleFactory> sharedInstance();

    std::shared_ptr<MGFeedStyle> loadFeedStyleFromFile(const std::filesystem::path& path) const;
    // The same for a file's contents.
    std::shared_ptr<MGFeedStyle> loadFeedStyleFromData(std::string_view xml) const;
};
