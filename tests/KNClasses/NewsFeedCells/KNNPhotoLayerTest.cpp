// The photo block: grid and large-photo geometry, the marks on photos, and taps.

#include "KNClasses/NewsFeedCells/Kinds/KNNPhotoLayer.h"
#include "KNClasses/Floors/Settings/KNNImageDownloadFailLog.h"

#include "KCCommon/KCMainUser.h"

#include "core/Picwell/PWImageCache.h"
#include "core/Picwell/PicwellManager.h"
#include "server/StandInServer.h"
#include "tests/KNClasses/Floors/RichText/RichTextFixture.h"
#include "tests/support/ClientReset.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

class Clicks : public KNNPhotoLayerClickDelegate {
public:
    void photoLayerDidClick(const ui::ImageViewPtr& photo) override { tags.push_back(photo ? photo->tag() : -1); }
    std::vector<int> tags;
};

class KNNPhotoLayerTest : public testsupport::RichTextTest {
protected:
    static std::vector<std::string> urls(size_t count) {
        std::vector<std::string> list;
        for (size_t i = 0; i < count; ++i) {
            list.push_back("http://img/p" + std::to_string(i) + ".jpg");
        }
        return list;
    }
    // Counts the layer's direct subviews that are untagged square image views of the given side.
    // The side has to differ from the photos' own, or a photo with tag 0 would be counted as a
    // mark; the cast leaves out labels and plain views.
    static size_t marks(const KNNPhotoLayer& layer, double side) {
        size_t found = 0;
        for (const auto& view : layer.subviews()) {
            if (view->tag() == 0 && view->frame().width() == side && view->frame().height() == side &&
                dynamic_cast<ui::ImageView*>(view.get())) {
                ++found;
            }
        }
        return found;
    }

    std::shared_ptr<KNNPhotoLayer> layer = KNNPhotoLayer::create();
    std::shared_ptr<Clicks> clicks = std::make_shared<Clicks>();
};

TEST_F(KNNPhotoLayerTest, GridGeometryByPhotoCount) {
    // One, two and four photos are 120 points wide, three and nine are 72, with gaps of 3. Two
    // photos give 120 + 3 + 120 = 243, and a row of three gives 3 * 72 + 2 * 3 = 222. Twelve
    // addresses are cut to nine photos.
    const struct {
        size_t count;
        size_t shown;
        double side;
        double width;
        double height;
    } cases[] = {{1, 1, 120, 120, 120}, {2, 2, 120, 243, 120}, {3, 3, 72, 222, 72},
                 {4, 4, 120, 243, 243}, {9, 9, 72, 222, 222},  {12, 9, 72, 222, 222}};
    for (const auto& c : cases) {
        layer->resetWithPhotoURLS(urls(c.count), "上传12张", 46, 60, clicks);
        EXPECT_EQ(KNNPhotoLayer::getHeightWithPhotoCount(c.count), c.height) << c.count;
        EXPECT_EQ(layer->frame(), gfx::Rect(46, 60, c.width, c.height)) << c.count;
        ASSERT_EQ(layer->photoCount(), c.shown) << c.count;
        // The shown counts fill their last row, so the last photo must touch the layer's right and
        // bottom edges. A count that leaves a row part empty would not suit this check.
        const auto last = layer->imageViewAtIndex(c.shown - 1);
        EXPECT_EQ(last->frame().size, gfx::Size(c.side, c.side)) << c.count;
        EXPECT_EQ(last->frame().maxX(), c.width) << c.count;
        EXPECT_EQ(last->frame().maxY(), c.height) << c.count;
        EXPECT_FALSE(layer->imageViewAtIndex(c.shown));
    }
    EXPECT_EQ(KNNPhotoLayer::getHeightWithPhotoCount(0), 0);
}

TEST_F(KNNPhotoLayerTest, LargePhotoKeepsItsShape) {
    // The longer side becomes 150 and the other follows in proportion, cut to whole points: 700 by
    // 400 gives 150 * 400 / 700 = 85.7, so 85. By that rule 800 by 300 would give 56, but such a
    // long shape gets 45 instead. A zero or negative side falls back to 120 by 120.
    const struct {
        double width;
        double height;
        gfx::Size shown;
    } cases[] = {{800, 300, {150, 45}},  {300, 800, {45, 150}}, {600, 400, {150, 100}}, {400, 600, {100, 150}},
                 {500, 500, {150, 150}}, {0, 0, {120, 120}},    {-3, 40, {120, 120}},   {700, 400, {150, 85}}};
    for (const auto& c : cases) {
        EXPECT_EQ(KNNPhotoLayer::getLargePhotoLayerHeightWith(c.width, c.height), c.shown) << c.width;
        layer->resetWithLargeUrls(urls(3), 46, 51, {c.width, c.height}, clicks);
        EXPECT_EQ(layer->frame(), gfx::Rect(46, 51, c.shown.width, c.shown.height));
        EXPECT_EQ(layer->getLayerHeight(), c.shown.height);
        EXPECT_EQ(layer->photoCount(), 1u) << "only the first address shows";
    }
}

TEST_F(KNNPhotoLayerTest, CountLabelOnTheLastOfSeveralAndGifMarks) {
    // The flags are handed over before the fill they belong to. Two of these three are true, so
    // two marks are expected although nine photos show.
    layer->isAllowedAddGifIcon({true, false, true});
    layer->resetWithPhotoURLS(urls(12), "上传12张", 0, 0, clicks);
    const auto& label = layer->photoNumLabel();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->superview().get(), layer.get());
    EXPECT_EQ(label->text(), "上传12张");
    // The label is 71 by 21 at (151, 189): flush with the grid's right edge and 12 points above
    // its bottom, since 189 + 21 = 210 of 222.
    EXPECT_EQ(label->frame(), gfx::Rect(222 - 71, 222 - 33, 71, 21));
    EXPECT_EQ(marks(*layer, KNNPhotoLayer::kGridGifSide), 2u) << "flags shorter than the photos mark no more";

    layer->isAllowedAddGifIcon({true});
    layer->resetWithLargeUrls(urls(1), 0, 0, {800, 300}, clicks);
    EXPECT_FALSE(label->superview()) << "a single photo never shows the count";
    EXPECT_EQ(marks(*layer, KNNPhotoLayer::kSingleGifSide), 1u);

    layer->isAllowedAddGifIcon({});
    layer->resetWithPhotoURLS(urls(2), "", 0, 0, clicks);
    EXPECT_FALSE(label->superview()) << "no text, no label";
}

TEST_F(KNNPhotoLayerTest, TapReportsThePhotoByItsTagAndPressDarkens) {
    auto window = showKeyWindow();
    layer->resetWithPhotoURLS(urls(9), "", 10, 100, clicks);
    window->addSubview(layer);
    // Photo 5 is row 1, column 2: (150 + 36, 75 + 36) inside the layer.
    input().down({10 + 150 + 36, 100 + 75 + 36});
    runUntilIdle();
    // The press view is a child of the photo's cover and exists while the finger is down. The
    // cover is kept in a local so that the check after the release looks at the same view.
    const auto cover = layer->imageViewAtIndex(5)->viewWithTag(KNNPhotoLayer::kCoverTag);
    ASSERT_TRUE(cover);
    EXPECT_TRUE(cover->viewWithTag(KNNPhotoLayer::kPressTag));
    input().up();
    runUntilIdle();
    EXPECT_FALSE(cover->viewWithTag(KNNPhotoLayer::kPressTag));
    EXPECT_EQ(clicks->tags, std::vector<int>{5});
}

TEST_F(KNNPhotoLayerTest, EmptyAddressesKeepTheLayerAndClearEmptiesIt) {
    layer->resetWithPhotoURLS(urls(4), "", 0, 0, clicks);
    // An empty address list is ignored by both fills and the four earlier photos stay. Emptying
    // the layer takes clearOldData.
    layer->resetWithPhotoURLS({}, "", 0, 0, clicks);
    layer->resetWithLargeUrls({}, 0, 0, {1, 1}, clicks);
    EXPECT_EQ(layer->photoCount(), 4u);
    layer->clearOldData();
    EXPECT_EQ(layer->photoCount(), 0u);
    EXPECT_EQ(layer->getLayerHeight(), 0);
    EXPECT_TRUE(layer->subviews().empty());
    // With no photos left, asking for a load and cancelling it must simply run through.
    layer->photoLazyLoad();
    layer->cancelPhotoLoad();
}

// Loads against the stand-in's image host, through a fresh image cache.
class KNNPhotoLayerLoadTest : public KNNPhotoLayerTest {
protected:
    // The server has to run before a test builds addresses from it, and the cache must exist
    // before the manager created over it. EXPECT is used because gtest's ASSERT macros return from
    // the function, which a constructor does not allow.
    KNNPhotoLayerLoadTest() {
        EXPECT_TRUE(server.start());
        cache = PWImageCache::create(folder / "images");
        PWImageCache::setSharedImageCache(cache);
        PicwellManager::setSharedManager(PicwellManager::create(cache));
    }
    // The shared manager and cache are taken away first, so later code cannot pick them up. The
    // queues are drained here, while the image folder still exists.
    ~KNNPhotoLayerLoadTest() override {
        PicwellManager::setSharedManager(nullptr);
        PWImageCache::setSharedImageCache(nullptr);
        cache->drainQueues();
    }
    std::vector<std::string> hosted(size_t count) const {
        std::vector<std::string> list;
        for (size_t i = 0; i < count; ++i) {
            list.push_back(server.imageUrl() + "/grid/p" + std::to_string(i) + ".jpg");
        }
        return list;
    }
    // A photo view that does not exist yet counts as not shown, so this can be polled at any
    // moment.
    bool allShown(size_t count) const {
        for (size_t i = 0; i < count; ++i) {
            const auto view = layer->imageViewAtIndex(i);
            if (!view || !view->image()) {
                return false;
            }
        }
        return true;
    }

    // Members are destroyed in reverse order: the cache reference goes first, then the server, and
    // the folder holding the image files last.
    testsupport::TempDir folder;
    server::StandInServer server;
    std::shared_ptr<PWImageCache> cache;
};

TEST_F(KNNPhotoLayerLoadTest, ALoadAskedBeforeTheFillShowsThePhotosOnceFilled) {
    // The layer is still empty here. The request has to be remembered, as the fill below is not
    // followed by a second one.
    layer->photoLazyLoad();
    layer->resetWithPhotoURLS(hosted(3), "", 0, 0, clicks);
    EXPECT_TRUE(runUntil([&] { return allShown(3); }));
}

TEST_F(KNNPhotoLayerLoadTest, ACancelledEarlyLoadStaysCancelled) {
    layer->photoLazyLoad();
    layer->cancelPhotoLoad();
    layer->resetWithPhotoURLS(hosted(2), "", 0, 0, clicks);
    // A neighbour asked at the same moment: once it shows, the cancelled photos would have too.
    auto other = KNNPhotoLayer::create();
    other->resetWithPhotoURLS({server.imageUrl() + "/grid/other.jpg"}, "", 0, 0, clicks);
    other->photoLazyLoad();
    ASSERT_TRUE(runUntil([&] { return other->imageViewAtIndex(0)->image() != nullptr; }));
    EXPECT_FALSE(layer->imageViewAtIndex(0)->image());
    // The missing picture could also mean a slow load; a request count of 0 shows that none was
    // started.
    EXPECT_EQ(server.imageHost().requestCount("/grid/p0.jpg"), 0u);
}

TEST_F(KNNPhotoLayerLoadTest, APhotoThatFailsIsToldToThePictureFailureLog) {
    KCMainUser::sharedInstance()->setUserId(int64_t{200000001});
    auto& log = KNNImageDownloadFailLog::sharedInstance();
    // Restarted before and after, because the wait below expects exactly one record. The reference
    // above is taken before the restart and read after it, so a restart must leave the instance in
    // place.
    testsupport::restart<KNNImageDownloadFailLog>();
    server.imageHost().failAlways("/grid/p1.jpg", server::ImageFault::NotFound);
    const auto photos = hosted(2);
    layer->resetWithPhotoURLS(photos, "", 0, 0, clicks);
    layer->photoLazyLoad();
    const auto records = [&] { return log.logDic()[KNNImageDownloadFailLog::kRecordsKey]; };
    // Waits for both outcomes: the failed photo p1 is logged, and its neighbour p0 still shows.
    // The dictionary is fetched anew at each poll.
    ASSERT_TRUE(runUntil([&] { return records().size() == 1 && layer->imageViewAtIndex(0)->image(); }));
    EXPECT_EQ(records()[0]["extra5"].asString(), photos[1]);
    EXPECT_TRUE(records()[0]["expand"].asString().value_or("").starts_with("404,"));
    testsupport::restart<KNNImageDownloadFailLog>();
}

} // namespace
