/*
 * Finds the cell class and reuse identifier for a feed item by searching two constant tables, one
 * keyed by item type and one by the kind of a collected entry. cellKindFor settles the two types
 * that need more than their code, then hands the rest to lookUp. A code found in neither place
 * ends as the base cell, so there is no failure to handle.
 */
#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedCellTable.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace {

// Keep this a plain aggregate. An initializer_list only points at its numbers, and brace
// initialisation of the static tables keeps those numbers alive as long as the tables; a
// constructor taking the list would leave it dangling.
struct Row {
    std::initializer_list<uint32_t> codes;
    KNNFeedCellKind kind;
};

const std::array<Row, 18>& typeRows() {
    static const std::array<Row, 18> rows = {{
        {{102, 2003, 2032}, {"KNNShareBlogNewsFeedCell", "shareBlogCell"}},
        {{103, 111, 2004, 2036, 8022}, {"KNNSharePhotosNewsFeedCell", "sharePhotosCell"}},
        {{104, 2009, 2035, 8020}, {"KNNShareAlbumNewsFeedCell", "shareAlbumCell"}},
        {{107, 2005, 8002, 8001}, {"KNNShareLinkNewsFeedCell", "shareLinkCell"}},
        {{110, 2006, 3802}, {"KNNShareVideoNewsFeedCell", "shareVideoCell"}},
        {{411}, {"KNNActivityNewsFeedCell", "activityCell"}},
        {{501, 2015}, {"KNNUpdateHeadNewsFeedCell", "updateHeadCell"}},
        {{503, 580, 1101, 1104, 1105, 2108}, {"KNNSimpleNewsFeedCell", "simpleFeedCell"}},
        {{504, 2109}, {"KNNShareStatusNewsFeedCell", "shareStatusCell"}},
        {{601, 2012, 8906}, {"KNNBlogNewsFeedCell", "blogFeedCell"}},
        {{701, 709, 710, 2013, 2038, 8905, 65529}, {"KNNPhotoNewsFeedCell", "photoFeedCell"}},
        {{1209, 1213, 1215, 1216, 1221, 8198}, {"KNNSocialGraphicCell", "socialgraphiccell"}},
        {{2002}, {"KNNPubPageAttentionNewsFeedCell", "pubPageAttentionCell"}},
        {{8024, 8026, 8028}, {"KNNCheckInFeedCell", "checkinPhotoFeedCell"}},
        {{8025, 8027, 8029}, {"KNNShareCheckinCell", "shareCheckinCell"}},
        {{8197}, {"KNNPlayingApplicationsNewsFeedCell", "playingApplication"}},
        {{8201}, {"KNNGameDefineNewsFeedCell", "GameDefine"}},
        {{65530}, {"KNNAdvertNewsFeedCell", "advertFeedCell"}},
    }};
    return rows;
}

const std::array<Row, 5>& collectionRows() {
    static const std::array<Row, 5> rows = {{
        {{1, 20}, {"KNNShareBlogNewsFeedCell", "collectionBlogCell"}},
        {{2, 22}, {"KNNSharePhotosNewsFeedCell", "collectionPhotoCell"}},
        {{6, 21}, {"KNNShareLinkNewsFeedCell", "collectionLinkCell"}},
        {{8, 136}, {"KNNShareAlbumNewsFeedCell", "collectionAlbumCell"}},
        {{10, 23}, {"KNNShareVideoNewsFeedCell", "collectionVideoCell"}},
    }};
    return rows;
}

// The first matching row wins, so a code must stand in one row of a table only.
template <size_t N> KNNFeedCellKind lookUp(const std::array<Row, N>& rows, uint32_t code) {
    for (const Row& row : rows) {
        if (std::find(row.codes.begin(), row.codes.end(), code) != row.codes.end()) {
            return row.kind;
        }
    }
    return {KNNFeedCellKind::kBaseCellClass, KNNFeedCellKind::kBaseCellIdentifier};
}

} // namespace

KNNFeedCellKind KNNNewsFeedCellTable::cellKindFor(uint32_t type, int32_t renderType,
                                                  std::optional<int32_t> collectionType) {
    // Must come before the table search, because 8001 is listed there too: render type 4 gives the
    // download cell, any other the share link cell.
    if (type == kShareLinkType && renderType == kDownloadRenderType) {
        return {"KNNEdmDownloadNewsFeedCell", "EdmDownloadCell"};
    }
    if (type == kCollectionType) {
        if (!collectionType || *collectionType < 0) {
            return {KNNFeedCellKind::kBaseCellClass, KNNFeedCellKind::kBaseCellIdentifier};
        }
        // Kind 22 gives KNNSharePhotosNewsFeedCell as "collectionPhotoCell", while item type 103
        // gives the same class as "sharePhotosCell".
        return lookUp(collectionRows(), static_cast<uint32_t>(*collectionType));
    }
    return lookUp(typeRows(), type);
}
