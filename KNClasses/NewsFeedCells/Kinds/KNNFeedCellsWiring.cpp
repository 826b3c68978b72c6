/*
 * Registers eleven feed cell classes with the cell factory and notes each name as it goes. The
 * list behind cellClassNames() is filled by that registration, so it is empty until install() has
 * run. Adding a line to install() is enough to extend both the factory and the list.
 */
#include "KNClasses/NewsFeedCells/Kinds/KNNFeedCellsWiring.h"

#include <algorithm>

#include "KNClasses/NewsFeedCells/Kinds/KNNAdvertNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNCheckInFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNPhotoNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNPubPageAttentionNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNShareBlogNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNShareLinkNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNShareStatusNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNShareVideoNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNSimpleNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNSocialGraphicCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNUpdateHeadNewsFeedCell.h"

namespace {

// Being local to the function, the list is constructed on first use, whatever the order in which
// other static objects start up.
std::vector<std::string_view>& KNNFeedCellsWiringNames() {
    static std::vector<std::string_view> names;
    return names;
}

template <class Cell> void KNNFeedCellsWiringRegister() {
    auto& names = KNNFeedCellsWiringNames();
    // A second install() finds the names present and adds none, so the list stays at eleven, but
    // each class is still handed to the factory again below.
    if (std::find(names.begin(), names.end(), Cell::kClassName) == names.end()) {
        names.push_back(Cell::kClassName);
    }
    KNNNewsFeedCell::registerCellClass(Cell::kClassName,
                                       {[](const std::string& identifier) {
                                            return std::static_pointer_cast<KNNNewsFeedCell>(Cell::create(identifier));
                                        },
                                        &Cell::cellHeight});
}

} // namespace

const std::vector<std::string_view>& KNNFeedCellsWiring::cellClassNames() {
    // This is the live list and no copy: a caller holding the reference sees names appear during
    // install(), while iterators taken earlier may be invalidated by the growth.
    return KNNFeedCellsWiringNames();
}

void KNNFeedCellsWiring::install() {
    KNNFeedCellsWiringRegister<KNNSimpleNewsFeedCell>();
    KNNFeedCellsWiringRegister<KNNPhotoNewsFeedCell>();
    KNNFeedCellsWiringRegister<KNNShareBlogNewsFeedCell>();
    KNNFeedCellsWiringRegister<KNNShareStatusNewsFeedCell>();
    KNNFeedCellsWiringRegister<KNNUpdateHeadNewsFeedCell>();
    KNNFeedCellsWiringRegister<KNNAdvertNewsFeedCell>();
    KNNFeedCellsWiringRegister<KNNPubPageAttentionNewsFeedCell>();
    KNNFeedCellsWiringRegister<KNNShareLinkNewsFeedCell>();
    KNNFeedCellsWiringRegister<KNNShareVideoNewsFeedCell>();
    KNNFeedCellsWiringRegister<KNNCheckInFeedCell>();
    KNNFeedCellsWiringRegister<KNNSocialGraphicCell>();
}
