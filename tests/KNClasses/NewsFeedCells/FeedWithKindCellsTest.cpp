// The feed screen against the stand-in world with the kind cells installed: statuses and photo uploads show
// in their own cells at their measured heights, and the photos load once the list rests.

#include "KNClasses/NewsFeed/KNNewsFeedNativeViewController.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNFeedCellsWiring.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNPhotoNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNSimpleNewsFeedCell.h"
#include "KNClasses/NewsFeedModel/KNNSimpleFeedItem.h"
#include "KNClasses/RichText/KNNElementAt.h"
#include "KNClasses/RichText/KNNElementEmotion.h"
#include "platform/ui/Snapshot.h"
#include "tests/KNClasses/NewsFeed/FeedScreenFixture.h"
#include "tests/KNClasses/NewsFeedCells/FeedCellsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class FeedWithKindCellsTest : public feedtest::FeedScreenTest {
protected:
    FeedWithKindCellsTest() { KNNFeedCellsWiring::install(); }
    ~FeedWithKindCellsTest() override { testsupport::unregisterFeedKindCells(); }

    // A fling decelerates for seconds of the clock; the rows load their pictures only once it has stopped.
    void comeToRest(ui::TableView& table) {
        for (int step = 0; step < 100 && (table.isDragging() || table.isDecelerating()); ++step) {
            advanceBy(0.1);
            settle();
        }
        ASSERT_FALSE(table.isDragging() || table.isDecelerating());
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

    const auto statuses = visible<KNNSimpleNewsFeedCell>(*table);
    ASSERT_FALSE(statuses.empty()) << "the feed opens on statuses";
    // The world's first status carries a mention and an emoticon: they show as a name link and a picture.
    const auto status = std::dynamic_pointer_cast<KNNSimpleFeedItem>(statuses.front()->newsFeedItem());
    ASSERT_TRUE(status && status->content() && status->content()->richData());
    bool mention = false;
    bool emoticon = false;
    for (const auto& element : *status->content()->richData()) {
        mention = mention || std::dynamic_pointer_cast<KNNElementAt>(element) != nullptr;
        emoticon = emoticon || std::dynamic_pointer_cast<KNNElementEmotion>(element) != nullptr;
    }
    EXPECT_TRUE(mention);
    EXPECT_TRUE(emoticon);
    ui::Snapshot::writePng(ui::Snapshot::screen(2), "feed_kind_cells_top.png");

    // Fling until a photo upload rests on screen.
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
            comeToRest(*table);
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
    // Every photo row on screen loads once the list rests.
    const auto photos = visible<KNNPhotoNewsFeedCell>(*table);
    ASSERT_TRUE(runUntil([&] {
        return std::all_of(photos.begin(), photos.end(), [](const auto& cell) {
            return cell->photoLayer()->photoCount() == 0 || cell->photoLayer()->imageViewAtIndex(0)->image();
        });
    })) << "photos load once the list rests";
    advanceBy(0.6);
    settle();
    writePicture(*window, "feed_kind_cells");
}

} // namespace
