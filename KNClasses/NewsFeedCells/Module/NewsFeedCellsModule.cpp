#include "KNClasses/NewsFeedCells/Module/NewsFeedCellsModule.h"

#include "KNClasses/NewsFeedCells/Kinds/KNNFeedCellsTailWiring.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNFeedCellsWiring.h"

void NewsFeedCellsModule::install() {
    KNNFeedCellsWiring::install();
    KNNFeedCellsTailWiring::install();
}
