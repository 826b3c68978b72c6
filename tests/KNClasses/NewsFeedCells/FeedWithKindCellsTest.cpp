// The feed screen against the stand-in world with the kind cells installed: statuses and photo uploads show
// in their own cells at their measured heights, and the photos load once the list rests.

#include "KNClasses/NewsFeed/KNNewsFeedNativeViewController.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNFeedCellsWiring.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNPhotoNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNSimpleNewsFeedCell.h"
#include "tests/KNClasses/NewsFeed/FeedScreenFixture.h"

#include <gtest/gtest.h>

namespace {

class FeedWithKindCellsTest : public feedtest::FeedScreenTest {
protected:
    FeedWithKindCellsTest() { KNNFeedCellsWiring::install(); }
    ~FeedWithKindCellsTest() override {
        for (const auto* name :
             {"KNNSimpleNewsFeedCell", "KNNPhotoNewsFeedCell", "KNNShareBlogNewsFeedCell", "KNNShareStatusNewsFeedCell",
              "KNNUpdateHeadNewsFeedCell", "KNNAdvertNewsFeedCell", "KNNPubPageAttentionNewsFeedCell",
              "KNNShareLinkNewsFeedCell", "KNNShareVideoNewsFeedCell"}) {
            KNNNewsFeedCell::unregisterCellClass(name);
        }
    }

    template <class Cell> std::vector<std::shared_ptr<Cell>> visible(ui::TableView& table) {
        std::vector<std::shared_ptr<Cell>> cells;
        for (const auto& cell : table.visibleCells()) {
            if (auto kind = std::dynamic_pointer_cast<Cell>(cell)) {
                cells.push_back(kind);
            }
        }
        return cells;
    }
};

TEST_F(FeedWithKindCellsTest, StatusAndPhotoRowsShowInTheirCellsAndPhotosLoadAtRest) {
    auto screen = KNBaseViewController::make<KNNewsFeedNativeViewController>();
    screen->initWithParams(base::Value());
    auto navigation = show(screen);
    // The first load may wait on the header's timers as well as on the server: step the clock while waiting.
    bool loaded = false;
    for (int step = 0; step < 40 && !loaded; ++step) {
        loaded = runUntil([&] { return !screen->isFirstTime() && !screen->feedModel()->isLoadingData(); }, 2.0);
        settle();
        advanceBy(0.25);
    }
    ASSERT_TRUE(loaded);
    advanceBy(2);
    auto table = screen->tableView();
    ASSERT_TRUE(table);

    EXPECT_FALSE(visible<KNNSimpleNewsFeedCell>(*table).empty()) << "the feed opens on statuses";

    // Scroll until a photo upload is on screen, then let the list rest.
    std::shared_ptr<KNNPhotoNewsFeedCell> photoCell;
    for (int step = 0; step < 40 && !photoCell; ++step) {
        const auto photos = visible<KNNPhotoNewsFeedCell>(*table);
        for (const auto& cell : photos) {
            if (cell->photoLayer()->photoCount() > 0) {
                photoCell = cell;
            }
        }
        if (!photoCell) {
            input().drag({160, 450}, {160, 250}, 0.3);
            settle();
            advanceBy(1);
        }
    }
    ASSERT_TRUE(photoCell) << "the world's feed has photo uploads";
    for (const auto& cell : table->visibleCells()) {
        const auto feedCell = std::dynamic_pointer_cast<KNNNewsFeedCell>(cell);
        if (feedCell && feedCell->newsFeedItem()) {
            EXPECT_EQ(feedCell->frame().height(),
                      KNNNewsFeedCell::cellHeight(table.get(), feedCell->newsFeedItem(), feedCell->newsFeedCellType()))
                << feedCell->newsFeedItem()->type();
        }
    }
    const auto first = photoCell->photoLayer()->imageViewAtIndex(0);
    ASSERT_TRUE(runUntil([&] { return first->image() != nullptr; })) << "photos load once the list rests";
    advanceBy(0.6);
    settle();
    writePicture(*window, "feed_kind_cells");
}

} // namespace
