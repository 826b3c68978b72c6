#pragma once
// The one mapping of the system from a feed item's type code to the cell class that draws it and that class's
// reuse identifier. Favourites entries (type 65531) map by the kind of what they collected, under identifiers
// of their own, so every identifier names exactly one class. Codes compare as unsigned 32-bit numbers.
//
// Pure; KNNNewsFeedCell builds its factory on it.

#include <cstdint>
#include <optional>
#include <string_view>

struct KNNFeedCellKind {
    std::string_view className;
    std::string_view identifier;

    // Rows of the base cell are 44 high.
    bool isBaseCell() const { return className == kBaseCellClass; }
    friend bool operator==(const KNNFeedCellKind&, const KNNFeedCellKind&) = default;

    static constexpr std::string_view kBaseCellClass = "KNNNewsFeedCell";
    static constexpr std::string_view kBaseCellIdentifier = "newsFeedCell";
};

struct KNNNewsFeedCellTable {
    static constexpr uint32_t kShareLinkType = 8001;
    static constexpr int32_t kDownloadRenderType = 4;
    static constexpr uint32_t kCollectionType = 65531;

    // renderType counts for type 8001 only; collectionType is the favourites entry's kind (nothing when the
    // item of type 65531 is no favourites entry).
    static KNNFeedCellKind cellKindFor(uint32_t type, int32_t renderType, std::optional<int32_t> collectionType);
};
