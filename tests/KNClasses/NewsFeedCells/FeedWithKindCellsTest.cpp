// The feed screen against the stand-in world with the kind cells installed: statuses and photo uploads show
// in their own cells at their measured heights, and the photos load once the list rests.

#include "KNClasses/Floors/NewsFeedModel/KNNBlogFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSimpleFeedItem.h"
#include "KNClasses/Floors/RichText/KNNElementAt.h"
#include "KNClasses/Floors/RichText/KNNElementEmotion.h"
#include "KNClasses/Floors/RichText/KNNPieceElement.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"
#include "KNClasses/NewsFeed/KNNewsFeedNativeViewController.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNAppsRecommendView.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNBlogNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNPhotoNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNSharePhotosNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNSimpleNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNSocialGraphicCell.h"
#include "KNClasses/NewsFeedCells/Module/NewsFeedCellsModule.h"
#include "KNClasses/Tessel/TesselRoutes.h"
#include "core/Picwell/PicwellManager.h"
#include "platform/device/UrlOpener.h"
#include "platform/ui/Snapshot.h"
#include "tests/KNClasses/NewsFeed/FeedScreenFixture.h"
#include "tests/KNClasses/NewsFeedCells/FeedCellsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A screen that keeps the parameters it was opened with.
class FeedWithKindCellsOpened : public KNBaseViewController, public KNNavigationViewControllerDelegate {
public:
    void initWithParams(const base::Value& params) override { opened = params; }
    base::Value opened;
};

class FeedWithKindCellsTest : public feedtest::FeedScreenTest {
protected:
    FeedWithKindCellsTest() {
        NewsFeedCellsModule::registerCells();
        NewsFeedCellsModule::registerTailCells();
    }
    ~FeedWithKindCellsTest() override {
        testsupport::unregisterFeedKindCells();
        for (const auto name : NewsFeedCellsModule::tailCellClassNames()) {
            KNNNewsFeedCell::unregisterCellClass(name);
        }
    }

    // The feed screen with its first page loaded.
    std::shared_ptr<KNNewsFeedNativeViewController> loadedFeed(std::shared_ptr<ui::NavigationController>& navigation) {
        auto screen = KNBaseViewController::make<KNNewsFeedNativeViewController>();
        screen->initWithParams(base::Value());
        navigation = show(screen);
        // The first load may wait on the header's timers as well as on the server: step the clock while waiting.
        bool loaded = false;
        for (int step = 0; step < 40 && !loaded; ++step) {
            loaded = runUntil([&] { return !screen->isFirstTime() && !screen->feedModel()->isLoadingData(); }, 2.0);
            settle();
            advanceBy(0.25);
        }
        EXPECT_TRUE(loaded);
        advanceBy(2);
        return screen;
    }

    // Flings down the list until a row of the cell class rests wholly on screen.
    template <class Cell>
    std::shared_ptr<Cell> flingTo(ui::TableView& table, const std::function<bool(const Cell&)>& wanted) {
        // The world's feed runs to several pages, which load as the list reaches its end.
        for (int step = 0; step < 120; ++step) {
            const double top = table.contentOffset().y;
            const double height = table.bounds().height();
            double shift = 0;
            for (const auto& cell : visible<Cell>(table)) {
                if (!wanted(*cell)) {
                    continue;
                }
                const gfx::Rect frame = cell->convertRectTo(cell->bounds(), &table);
                if (frame.y() >= top && frame.maxY() <= top + height) {
                    return cell;
                }
                if (shift == 0 && frame.height() <= height) {
                    shift = frame.y() < top ? frame.y() - top : frame.maxY() - (top + height);
                }
            }
            if (shift != 0) {
                // A fling can pass the row by with only part of it showing at each rest: pull it into view and
                // hold before letting go, so the list stops where the finger does (quickly, so the hold is no
                // long press on the row).
                const double pull = shift + (shift > 0 ? 24 : -24);
                input().drag({160, 300}, {160, 300 - pull}, 0.25, 10, 0.3);
            } else {
                input().drag({160, 450}, {160, 250}, 0.3);
            }
            settle();
            comeToRest(table);
            // A look before the next fling: what the rest set moving (the publish bar's snap) ends first, as
            // the list takes no touch while it is animated.
            advanceBy(0.5);
            settle();
        }
        return nullptr;
    }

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
    std::shared_ptr<ui::NavigationController> navigation;
    const auto screen = loadedFeed(navigation);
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
    // The client name beside the time fits there in the line's own font: laid out whole on that one line.
    const auto& clientLine = statuses.front()->cellTitleControl()->terminalButton();
    ASSERT_TRUE(clientLine && clientLine->richData());
    std::string shown;
    std::optional<double> lineTop;
    for (const auto& element : *clientLine->richData()) {
        const auto* pieces = dynamic_cast<const KNNPieceElement*>(element.get());
        ASSERT_TRUE(pieces);
        for (const auto& piece : pieces->textEleArray()) {
            EXPECT_EQ(piece.frame.y(), lineTop.value_or(piece.frame.y())) << "wrapped after " << shown;
            lineTop = piece.frame.y();
            shown += piece.text;
        }
    }
    EXPECT_EQ(shown, "凯沃iPhone客户端");
    ui::Snapshot::writePng(ui::Snapshot::screen(2), "feed_kind_cells_top.png");

    const auto photoCell = flingTo<KNNPhotoNewsFeedCell>(
        *table, [](const KNNPhotoNewsFeedCell& cell) { return cell.photoLayer()->photoCount() > 0; });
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

TEST_F(FeedWithKindCellsTest, PhotosOfTheRowsJustBelowTheScreenArriveBeforeTheyShow) {
    std::shared_ptr<ui::NavigationController> navigation;
    const auto screen = loadedFeed(navigation);
    const auto table = screen->tableView();
    ASSERT_TRUE(table);
    // Where the list comes to rest after a fling: the rows that came in while the page loaded may have been laid
    // out after a programmed move of the list (the header closing, the adverts' slide), which preloads nothing.
    input().drag({160, 450}, {160, 350}, 0.3);
    settle();
    comeToRest(*table);
    settle();
    const auto shown = table->indexPathsForVisibleRows();
    ASSERT_FALSE(shown.empty());
    const auto feeds = screen->feedModel();
    std::vector<std::string> below;
    const int64_t last = shown.back().row;
    for (int64_t row = last + 1; row <= last + 6 && row < static_cast<int64_t>(feeds->rowCount()); ++row) {
        const auto item = feeds->feedAtIndex(row);
        const auto cell = std::dynamic_pointer_cast<KNNPhotoNewsFeedCell>(KNNNewsFeedCell::cellWithObject(
            item, KNNewsFeedNativeViewController::kCellType, KNNNewsFeedCell::cellIdentifier(item).value_or("")));
        if (!cell) {
            continue;
        }
        cell->setObject(item);
        if (cell->photoLayer()->photoCount() > 0) {
            below.push_back(cell->photoLayer()->photoUrls().front());
        }
    }
    ASSERT_GE(below.size(), 2u) << "the world's first page has photo uploads under the first screen";
    // Every one of them, not only the last asked: a preloading row must outlive its downloads.
    EXPECT_TRUE(runUntil([&] {
        return std::all_of(below.begin(), below.end(), [](const std::string& url) {
            return PicwellManager::sharedManager()->imageWithURL(url) != nullptr;
        });
    }));
}

TEST_F(FeedWithKindCellsTest, BlogRowsShowTitleAndTextAndOpenTheReader) {
    KNControllerFactory::registerControllerWithURL(
        std::string(TesselRoutes::kBlog.name),
        KNControllerClass::of<FeedWithKindCellsOpened>("FeedWithKindCellsOpened"));
    std::shared_ptr<ui::NavigationController> navigation;
    const auto screen = loadedFeed(navigation);
    const auto table = screen->tableView();
    ASSERT_TRUE(table);
    const auto cell = flingTo<KNNBlogNewsFeedCell>(*table, [](const KNNBlogNewsFeedCell& row) {
        return row.blogTitle() && row.blogTitle()->superview() && row.blogContent() && row.blogContent()->superview();
    });
    ASSERT_TRUE(cell) << "the world's feed has blog posts with title and text";
    const auto item = std::dynamic_pointer_cast<KNNBlogFeedItem>(cell->newsFeedItem());
    ASSERT_TRUE(item);
    EXPECT_EQ(cell->frame().height(), KNNNewsFeedCell::cellHeight(table.get(), item, cell->newsFeedCellType()));
    EXPECT_EQ(cell->blogTitle()->frame().origin, gfx::Point(46, 51));
    writePicture(*window, "feed_blog_row");

    // A tap on the title opens the blog reader with the post's blog.
    const gfx::Rect title = cell->blogTitle()->convertRectTo(cell->blogTitle()->bounds(), window.get());
    input().tap({title.x() + 10, title.midY()});
    settle();
    advanceBy(1);
    const auto reader = std::dynamic_pointer_cast<FeedWithKindCellsOpened>(navigation->topViewController());
    ASSERT_TRUE(reader) << "the title opens the reader";
    EXPECT_EQ(reader->opened["blogId"].asInt64(), item->sourceID());
    EXPECT_EQ(reader->opened["type"].asInt64(), item->type());
}

TEST_F(FeedWithKindCellsTest, SharedPhotoRowsShowTheSourceAndLoadThePhotoAtRest) {
    std::shared_ptr<ui::NavigationController> navigation;
    const auto screen = loadedFeed(navigation);
    const auto table = screen->tableView();
    ASSERT_TRUE(table);
    const auto cell = flingTo<KNNSharePhotosNewsFeedCell>(*table, [](const KNNSharePhotosNewsFeedCell& row) {
        return row.photoDescription() && row.photoDescription()->superview() && row.alumNameBtn() &&
               row.alumNameBtn()->superview();
    });
    ASSERT_TRUE(cell) << "the world's feed shares photos with a description and an album";
    EXPECT_EQ(cell->frame().height(),
              KNNNewsFeedCell::cellHeight(table.get(), cell->newsFeedItem(), cell->newsFeedCellType()));
    EXPECT_EQ(cell->photoLayer()->frame().x(), 57);
    ASSERT_TRUE(runUntil([&] { return cell->photoLayer()->imageViewAtIndex(0)->image() != nullptr; }))
        << "the shared photo loads once the list rests";
    advanceBy(0.6);
    settle();
    writePicture(*window, "feed_shared_photo_row");
}

TEST_F(FeedWithKindCellsTest, AppsCardGetButtonHandsTheDownloadToTheSystem) {
    device::UrlOpener::reset();
    std::shared_ptr<ui::NavigationController> navigation;
    const auto screen = loadedFeed(navigation);
    const auto table = screen->tableView();
    ASSERT_TRUE(table);
    const auto card = flingTo<KNNSocialGraphicCell>(*table, [](const KNNSocialGraphicCell& row) {
        for (const auto& page : row.newsFeedView()->subviews()) {
            if (std::dynamic_pointer_cast<KNNAppsRecommendView>(page)) {
                return true;
            }
        }
        return false;
    });
    ASSERT_TRUE(card) << "the world's feed recommends apps";
    std::shared_ptr<KNNAppsRecommendView> first;
    for (const auto& page : card->newsFeedView()->subviews()) {
        first = first ? first : std::dynamic_pointer_cast<KNNAppsRecommendView>(page);
    }
    ASSERT_TRUE(runUntil([&] { return first->appIconView()->image() != nullptr; }));
    writePicture(*window, "feed_apps_card");

    input().tap(first->downloadButton()->convertPointTo({32, 14}, nullptr));
    settle();
    const auto opened = device::UrlOpener::opened();
    ASSERT_FALSE(opened.empty()) << "the get button hands the download address to the system";
    EXPECT_NE(opened.back().find("/app/map/download&sid="), std::string::npos) << opened.back();
    device::UrlOpener::reset();
}

} // namespace
