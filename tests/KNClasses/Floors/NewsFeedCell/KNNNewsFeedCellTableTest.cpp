// The one type-to-cell table: classes, reuse identifiers, the download variant of link feeds and favourites.

#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedCellTable.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

// Calls cellKindFor with a feed type, a render type and an optional collection class, and compares
// the class name and reuse identifier it returns. The first test walks a table of chosen rows,
// down to the inputs that fall back to KNNNewsFeedCell. The second sweeps a whole range of types
// and collection classes and groups the returned class names by identifier. The lookup is called
// on the class itself and each test keeps its results in locals, so neither test depends on the
// other.
struct Case {
    uint32_t type;
    int32_t renderType;
    std::optional<int32_t> collectionType;
    std::string className;
    std::string identifier;
};

TEST(KNNNewsFeedCellTableTest, TypesMapToTheirCellAndIdentifier) {
    // The render type matters for 8001 alone: with 4 it gives EdmDownloadCell, with 3
    // shareLinkCell, while 107 with 4 stays shareLinkCell.
    const Case cases[] = {
        {102, 0, {}, "KNNShareBlogNewsFeedCell", "shareBlogCell"},
        {2032, 0, {}, "KNNShareBlogNewsFeedCell", "shareBlogCell"},
        {8022, 0, {}, "KNNSharePhotosNewsFeedCell", "sharePhotosCell"},
        {8020, 0, {}, "KNNShareAlbumNewsFeedCell", "shareAlbumCell"},
        {8001, 4, {}, "KNNEdmDownloadNewsFeedCell", "EdmDownloadCell"},
        {8001, 3, {}, "KNNShareLinkNewsFeedCell", "shareLinkCell"},
        // Only 8001 has a download form.
        {107, 4, {}, "KNNShareLinkNewsFeedCell", "shareLinkCell"},
        {3802, 0, {}, "KNNShareVideoNewsFeedCell", "shareVideoCell"},
        {411, 0, {}, "KNNActivityNewsFeedCell", "activityCell"},
        {2015, 0, {}, "KNNUpdateHeadNewsFeedCell", "updateHeadCell"},
        {2108, 0, {}, "KNNSimpleNewsFeedCell", "simpleFeedCell"},
        {2109, 0, {}, "KNNShareStatusNewsFeedCell", "shareStatusCell"},
        {8906, 0, {}, "KNNBlogNewsFeedCell", "blogFeedCell"},
        {65529, 0, {}, "KNNPhotoNewsFeedCell", "photoFeedCell"},
        {1215, 0, {}, "KNNSocialGraphicCell", "socialgraphiccell"},
        {1221, 0, {}, "KNNSocialGraphicCell", "socialgraphiccell"},
        {2002, 0, {}, "KNNPubPageAttentionNewsFeedCell", "pubPageAttentionCell"},
        {8028, 0, {}, "KNNCheckInFeedCell", "checkinPhotoFeedCell"},
        {8027, 0, {}, "KNNShareCheckinCell", "shareCheckinCell"},
        {8197, 0, {}, "KNNPlayingApplicationsNewsFeedCell", "playingApplication"},
        {8201, 0, {}, "KNNGameDefineNewsFeedCell", "GameDefine"},
        {65530, 0, {}, "KNNAdvertNewsFeedCell", "advertFeedCell"},
        {65531, 0, 136, "KNNShareAlbumNewsFeedCell", "collectionAlbumCell"},
        {65531, 0, 22, "KNNSharePhotosNewsFeedCell", "collectionPhotoCell"},
        {65531, 0, 21, "KNNShareLinkNewsFeedCell", "collectionLinkCell"},
        {65531, 0, 10, "KNNShareVideoNewsFeedCell", "collectionVideoCell"},
        {65531, 0, 1, "KNNShareBlogNewsFeedCell", "collectionBlogCell"},
        // Unlisted kinds, unlisted types and a favourites type without its entry class: the base cell.
        {65531, 0, 3, "KNNNewsFeedCell", "newsFeedCell"},
        {65531, 0, {}, "KNNNewsFeedCell", "newsFeedCell"},
        {1214, 0, {}, "KNNNewsFeedCell", "newsFeedCell"},
        {1217, 0, {}, "KNNNewsFeedCell", "newsFeedCell"},
        {65532, 0, {}, "KNNNewsFeedCell", "newsFeedCell"},
        {static_cast<uint32_t>(-102), 0, {}, "KNNNewsFeedCell", "newsFeedCell"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const KNNFeedCellKind kind = KNNNewsFeedCellTable::cellKindFor(c.type, c.renderType, c.collectionType);
        EXPECT_EQ(kind.className, c.className);
        EXPECT_EQ(kind.identifier, c.identifier);
        // The flag has to agree both ways: true for a row such as 1214, false for one such as 102.
        EXPECT_EQ(kind.isBaseCell(), c.className == "KNNNewsFeedCell");
    }
}

// Reused cells come out of a pool by identifier, so one identifier must never name two classes.
TEST(KNNNewsFeedCellTableTest, EveryIdentifierNamesOneClass) {
    // The set folds repeats, so its size is the number of different classes: 102 and 2032 both add
    // KNNShareBlogNewsFeedCell under shareBlogCell, which still counts as one.
    std::map<std::string, std::set<std::string>> classesOf;
    for (uint32_t type = 0; type <= 70000; ++type) {
        // Without render type 4 the sweep would never reach EdmDownloadCell.
        for (const int32_t render : {0, 4}) {
            const auto kind = KNNNewsFeedCellTable::cellKindFor(type, render, 0);
            classesOf[std::string(kind.identifier)].insert(std::string(kind.className));
        }
    }
    // The favourites type is swept by its collection class, as the loop above passes only 0. The
    // range takes in the listed 1, 10, 21, 22 and 136.
    for (int32_t collection = -1; collection < 200; ++collection) {
        const auto kind = KNNNewsFeedCellTable::cellKindFor(65531, 0, collection);
        classesOf[std::string(kind.identifier)].insert(std::string(kind.className));
    }
    // The table above names 19 identifiers for plain types, 5 for collections and newsFeedCell, 25
    // together. A new identifier within the swept ranges has to raise this number.
    EXPECT_EQ(classesOf.size(), 25u);
    for (const auto& [identifier, classes] : classesOf) {
        EXPECT_EQ(classes.size(), 1u) << identifier;
    }
}

} // namespace
