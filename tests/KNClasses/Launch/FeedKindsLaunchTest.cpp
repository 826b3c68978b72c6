// The feed's kinds in the assembled program, from a fresh device: a person signs in, scrolls the news feed
// through rows drawn by their kinds' own cells down to the hot-photos card, swipes its pages to the last one
// and taps it; the recommended feeds screen lists the card's photos, whose pictures come from the stand-in.

#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedCell.h"
#include "KNClasses/NewsFeed/KNNewsFeedNativeViewController.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNHotPhotosView.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNIntroduceFeedsViewController.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNPhotoLayer.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNPhotoNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNSocialGraphicCell.h"
#include "tests/KNClasses/Launch/SignedInLaunch.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"

#include <gtest/gtest.h>

#include <set>
#include <typeinfo>

namespace {

class FeedKindsLaunchTest : public launchtest::SignedInLaunchTest {
protected:
    static std::shared_ptr<ui::ViewController> shownContent() {
        const auto main = KNNavigation::mainViewController();
        return main && main->activeContentViewController() ? main->activeContentViewController()->topViewController()
                                                           : nullptr;
    }
    // The hot-photos card when it is on screen with its strip fully below the bar.
    static std::shared_ptr<KNNSocialGraphicCell> hotPhotosCard(ui::TableView& table) {
        for (const auto& cell : table.visibleCells()) {
            const auto card = std::dynamic_pointer_cast<KNNSocialGraphicCell>(cell);
            if (!card || !card->feedNewsItem() || card->feedNewsItem()->type() != 1213) {
                continue;
            }
            const auto& strip = *card->newsFeedView();
            const gfx::Rect shown = strip.convertRectTo(strip.bounds(), nullptr);
            if (shown.y() > 70 && shown.maxY() < 440) {
                return card;
            }
        }
        return nullptr;
    }
};

TEST_F(FeedKindsLaunchTest, TheFeedDrawsEachKindInItsCellAndTheHotPhotosCardOpensItsPhotos) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    std::shared_ptr<KNNewsFeedNativeViewController> feed;
    ASSERT_TRUE(within(30, [&] {
        answerAlerts();
        feed = std::dynamic_pointer_cast<KNNewsFeedNativeViewController>(shownContent());
        return feed && feed->tableView() && !feed->tableView()->visibleCells().empty();
    })) << "the feed shows its first rows";
    const auto table = feed->tableView();
    // The first sign-in ends on the chat list; a drag on the feed's bar brings the feed back.
    input.drag({15, 30}, {300, 30}, 0.3);
    advanceBy(1);
    answerAlerts();

    // Scrolled as a person scrolls, the rows come in the cells of their kinds.
    std::set<std::string> kinds;
    const auto noteKinds = [&] {
        for (const auto& cell : table->visibleCells()) {
            if (const auto row = std::dynamic_pointer_cast<KNNNewsFeedCell>(cell); row && row->newsFeedItem()) {
                const KNNNewsFeedCell& shown = *row;
                kinds.insert(typeid(shown).name());
            }
        }
    };
    bool lookedAtPhotos = false;
    std::shared_ptr<KNNSocialGraphicCell> card;
    for (int drag = 0; drag < 120 && !(card = hotPhotosCard(*table)); ++drag) {
        noteKinds();
        if (!lookedAtPhotos) {
            for (const auto& cell : table->visibleCells()) {
                const auto photo = std::dynamic_pointer_cast<KNNPhotoNewsFeedCell>(cell);
                if (photo && photo->photoLayer()->photoCount() > 0 && photo->convertPointTo({0, 0}, nullptr).y > 64) {
                    ASSERT_TRUE(
                        runUntil([&] { return photo->photoLayer()->imageViewAtIndex(0)->image() != nullptr; }, 30))
                        << "a photo row's picture comes from the stand-in's image host";
                    look("feed_kinds_photos");
                    lookedAtPhotos = true;
                }
            }
        }
        input.drag({160, 400}, {160, 200}, 0.5);
        ASSERT_TRUE(within(10, [&] { return !table->isDecelerating(); }));
    }
    noteKinds();
    ASSERT_TRUE(card) << "the hot-photos card comes after the other kinds";
    EXPECT_TRUE(lookedAtPhotos);
    EXPECT_GE(kinds.size(), 6u) << "statuses, shares, photos, check-ins, cards ... each in its own cell";
    look("feed_kinds_hot_photos");

    // Swiped to the card's last page, which opens the card's photos.
    const auto strip = card->newsFeedView();
    std::shared_ptr<KNNHotPhotosView> last;
    for (const auto& page : strip->subviews()) {
        if (auto hot = std::dynamic_pointer_cast<KNNHotPhotosView>(page); hot && hot->isEnd()) {
            last = hot;
        }
    }
    ASSERT_TRUE(last);
    for (int swipe = 0; swipe < 8; ++swipe) {
        const gfx::Rect shown = last->convertRectTo(last->bounds(), nullptr);
        if (shown.x() >= 0 && shown.maxX() <= 320) {
            break;
        }
        const gfx::Point from = strip->convertPointTo({strip->bounds().maxX() - 20, 45}, nullptr);
        input.drag(from, {from.x - 200, from.y}, 0.3);
        ASSERT_TRUE(within(5, [&] { return !strip->isDecelerating(); }));
        // The strip settles on its page before the next swipe.
        advanceBy(1);
    }
    look("feed_kinds_hot_photos_end");
    tapOn(*last->hotview());
    std::shared_ptr<KNNIntroduceFeedsViewController> photos;
    ASSERT_TRUE(within(10, [&] {
        return (photos = std::dynamic_pointer_cast<KNNIntroduceFeedsViewController>(shownContent())) != nullptr;
    })) << "the last page opens the recommended feeds";
    EXPECT_EQ(photos->title(), "热门图片");
    ASSERT_EQ(photos->feedModel()->rowCount(), 4u);
    std::shared_ptr<KNNPhotoNewsFeedCell> first;
    // The screen slides in; its rows load their pictures once it rests.
    advanceBy(1);
    ASSERT_TRUE(runUntil(
        [&] {
            for (const auto& cell : photos->tableView()->visibleCells()) {
                const auto row = std::dynamic_pointer_cast<KNNPhotoNewsFeedCell>(cell);
                if (row && row->photoLayer()->photoCount() > 0 && row->photoLayer()->imageViewAtIndex(0)->image()) {
                    first = row;
                }
            }
            return first != nullptr;
        },
        30))
        << "the card's photos load from the stand-in";
    look("feed_kinds_recommended_feeds");
}

} // namespace
