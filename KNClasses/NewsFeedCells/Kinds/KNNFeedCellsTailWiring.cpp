/*
 * Registers nine feed cell classes with the cell factory, each under its own class name with a
 * maker and a height function. install() does the registering, while cellClassNames() returns a
 * separate hand-written list that is available even before install() has run. The two must be
 * changed together, because nothing here derives one from the other.
 */
#include "KNClasses/NewsFeedCells/Kinds/KNNFeedCellsTailWiring.h"

#include "KNClasses/NewsFeedCells/Kinds/KNNActivityNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNAlbumNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNBlogNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNEdmDownloadNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNGameDefineNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNPlayingApplicationsNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNShareAlbumNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNShareCheckinCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNSharePhotosNewsFeedCell.h"

namespace {

// Cell has to offer a static kClassName, create and cellHeight; a class lacking one of them fails
// to compile here. The returned name is not used by install().
template <class Cell> std::string_view KNNFeedCellsTailWiringRegister() {
    KNNNewsFeedCell::registerCellClass(Cell::kClassName,
                                       {[](const std::string& identifier) {
                                            // The upcast gives the maker the base pointer type, so
                                            // one factory signature serves each class.
                                            return std::static_pointer_cast<KNNNewsFeedCell>(Cell::create(identifier));
                                        },
                                        &Cell::cellHeight});
    return Cell::kClassName;
}

} // namespace

const std::vector<std::string_view>& KNNFeedCellsTailWiring::cellClassNames() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The order differs from that of install(); only the set of names matches.
    static const std::vector<std::string_view> names{
        KNNAlbumNewsFeedCell::kClassName,       KNNActivityNewsFeedCell::kClassName,
        KNNEdmDownloadNewsFeedCell::kClassName, KNNPlayingApplicationsNewsFeedCell::kClassName,
        KNNGameDefineNewsFeedCell::kClassName,  KNNShareCheckinCell::kClassName,
        KNNBlogNewsFeedCell::kClassName,        KNNShareAlbumNewsFeedCell::kClassName,
        KNNSharePhotosNewsFeedCell::kClassName};
    return names;
}

void KNNFeedCellsTailWiring::install() {
    KNNFeedCellsTailWiringRegister<KNNAlbumNewsFeedCell>();
    KNNFeedCellsTailWiringRegister<KNNActivityNewsFeedCell>();
    KNNFeedCellsTailWiringRegister<KNNEdmDownloadNewsFeedCell>();
    KNNFeedCellsTailWiringRegister<KNNPlayingApplicationsNewsFeedCell>();
    KNNFeedCellsTailWiringRegister<KNNGameDefineNewsFeedCell>();
    KNNFeedCellsTailWiringRegister<KNNShareCheckinCell>();
    KNNFeedCellsTailWiringRegister<KNNShareAlbumNewsFeedCell>();
    KNNFeedCellsTailWiringRegister<KNNBlogNewsFeedCell>();
    KNNFeedCellsTailWiringRegister<KNNSharePhotosNewsFeedCell>();
}
