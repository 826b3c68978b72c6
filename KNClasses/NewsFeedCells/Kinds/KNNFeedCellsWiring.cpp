#include "KNClasses/NewsFeedCells/Kinds/KNNFeedCellsWiring.h"

#include "KNClasses/NewsFeedCells/Kinds/KNNAdvertNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNPhotoNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNPubPageAttentionNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNShareBlogNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNShareLinkNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNShareStatusNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNShareVideoNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNSimpleNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNUpdateHeadNewsFeedCell.h"

namespace {

template <class Cell> void KNNFeedCellsWiringRegister() {
    KNNNewsFeedCell::registerCellClass(Cell::kClassName,
                                       {[](const std::string& identifier) {
                                            return std::static_pointer_cast<KNNNewsFeedCell>(Cell::create(identifier));
                                        },
                                        &Cell::cellHeight});
}

} // namespace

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
}
