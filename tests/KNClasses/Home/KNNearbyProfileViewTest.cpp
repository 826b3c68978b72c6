// The nearby photo block of a home: nine photos at most in rows of three, its height by rows, the same list
// set again keeping its cells, a tap's position, and thumbnails from the page cache at once or downloaded
// (kept in that cache) with a fade.

#include "KNClasses/Home/UserHome/KNNearbyProfileView.h"

#include "tests/KNClasses/Home/HomeScreenFixture.h"

#include "KLBaseLibs/Tessel/TesselURLCache.h"

#include "platform/ui/TransitionAnimation.h"

#include <gtest/gtest.h>

namespace {

using KNNearbyProfileViewTest = hometest::HomeScreenTest;

// Each call builds a new list object, even for the same count and base, and the tap test relies on
// that. Photo i gets the address base/photo/nearby_i_tiny.jpg, so a test can name its picture on
// the image host.
std::shared_ptr<const std::vector<KNNearbyUserNewPhotoItem>> photosOf(size_t count, const std::string& base) {
    auto items = std::make_shared<std::vector<KNNearbyUserNewPhotoItem>>();
    for (size_t i = 0; i < count; ++i) {
        KNNearbyUserNewPhotoItem item;
        item.photoId = 7000000000600 + static_cast<int64_t>(i);
        item.tinyUrl = base + "/photo/nearby_" + std::to_string(i) + "_tiny.jpg";
        items->push_back(std::move(item));
    }
    return items;
}

// The cast is unchecked: the cell at index has to be a KNNearbyPhotoGirdCell, and index has to be
// below the number of cells.
ui::ImageViewPtr pictureOf(const KNNearbyProfileView& block, size_t index) {
    return std::static_pointer_cast<KNNearbyPhotoGirdCell>(block.gridView()->cells()[index])->photoImageView();
}

TEST_F(KNNearbyProfileViewTest, NinePhotosAtMostInRowsOfThreeWithTheHeightOfTheirRows) {
    struct Case {
        size_t photos;
        size_t cells;
        float height;
    };
    // Each height is rows * 93.333336 plus 9 points above, between and below the rows: one photo
    // gives 93.33 + 18, four need two rows and give 186.67 + 27, nine give 280 + 36 = 316. Twelve
    // photos are cut to nine cells and so stay at 316, and an empty list still takes a single gap
    // of 9.
    const Case cases[] = {{0, 0, 9.0f}, {1, 1, 93.333336f + 18}, {3, 3, 93.333336f + 18},
                          {4, 4, 2 * 93.333336f + 27}, {9, 9, 316.0f}, {12, 9, 316.0f}};
    for (const Case& c : cases) {
        const auto block = KNNearbyProfileView::create();
        block->setNeabyPhotoItems(photosOf(c.photos, server.imageUrl()));
        EXPECT_EQ(block->gridView()->cells().size(), c.cells) << c.photos;
        EXPECT_FLOAT_EQ(block->nearbyProfileHeightAccordingDataSource(), c.height) << c.photos;
        block->setFrame(gfx::Rect(0, 0, 320, block->nearbyProfileHeightAccordingDataSource()));
        block->layoutIfNeeded();
        EXPECT_EQ(block->gridView()->frame(), gfx::Rect(0, 0, 320, c.height));
    }
}

TEST_F(KNNearbyProfileViewTest, CellsStandInThreeColumnsAndATapGivesThePosition) {
    const auto block = KNNearbyProfileView::create();
    const auto photos = photosOf(6, server.imageUrl());
    block->setNeabyPhotoItems(photos);
    std::vector<int32_t> tapped;
    block->setPhotoClickBlock([&](int32_t index) { tapped.push_back(index); });
    const auto& cells = block->gridView()->cells();
    ASSERT_EQ(cells.size(), 6u);
    // Cell 4 is in row 1, column 1 (4 = 1 * 3 + 1), so x is 10 + 93 + 10 = 113 and y is 9 + 93 + 9
    // = 111.
    EXPECT_EQ(cells[0]->frame(), gfx::Rect(10, 9, 93, 93));
    EXPECT_EQ(cells[4]->frame(), gfx::Rect(113, 111, 93, 93));
    EXPECT_EQ(pictureOf(*block, 0)->frame(), gfx::Rect(5, 5, 83, 83)) << "inset inside the frame picture";
    block->gridView()->reportSelection(4, {});
    EXPECT_EQ(tapped, std::vector<int32_t>{4});

    // The same list again keeps the cells; another list makes new ones.
    const ui::ViewPtr first = cells[0];
    block->setNeabyPhotoItems(photos);
    EXPECT_EQ(block->gridView()->cells()[0], first);
    // Equal photos in a new list object: it is the object that counts, not its contents. The
    // pointer in first keeps the old cell alive, so a new cell cannot turn up at the same address
    // and pass for it.
    block->setNeabyPhotoItems(photosOf(6, server.imageUrl()));
    EXPECT_NE(block->gridView()->cells()[0], first);
}

TEST_F(KNNearbyProfileViewTest, ACachedThumbnailShowsAtOnceAndADownloadedOneFadesInAndIsKept) {
    const auto photos = photosOf(2, server.imageUrl());
    const auto cache = TesselURLCache::sharedURLCache();
    const auto cachedBytes = server.imageHost().picture("/photo/nearby_0_tiny.jpg");
    ASSERT_TRUE(cachedBytes);
    ASSERT_TRUE(cache->saveData(*cachedBytes, (*photos)[0].tinyUrl));
    // The cache is shared, so bytes kept from earlier would turn the second photo into a cached
    // one too.
    cache->removeCacheForURLString((*photos)[1].tinyUrl);

    const auto block = KNNearbyProfileView::create();
    block->setNeabyPhotoItems(photos);
    const auto cached = pictureOf(*block, 0);
    const auto downloaded = pictureOf(*block, 1);
    EXPECT_NE(cached->image(), nullptr) << "from the page cache, before the loop runs";
    EXPECT_EQ(cached->layer()->animationForKey("animation"), nullptr);
    EXPECT_EQ(downloaded->image(), nullptr);
    ASSERT_TRUE(runUntil([&] { return downloaded->image() != nullptr; }));
    EXPECT_NE(std::dynamic_pointer_cast<ui::TransitionAnimation>(downloaded->layer()->animationForKey("animation")),
              nullptr);
    EXPECT_TRUE(cache->getCachedDataByURLString((*photos)[1].tinyUrl)) << "the download is kept";
    // Showing a cached thumbnail must not ask the host for it as well, not even after the loop has
    // run for the other one.
    EXPECT_EQ(server.imageHost().requestCount("/photo/nearby_0_tiny.jpg"), 0u);

    // A photo that fails leaves its view empty.
    auto broken = std::make_shared<std::vector<KNNearbyUserNewPhotoItem>>(1);
    (*broken)[0].tinyUrl = server.imageUrl() + "/photo/missing.txt";
    block->setNeabyPhotoItems(broken);
    // The view is empty before the answer too, so the check means something only once the failed
    // download has been dealt with.
    settle();
    EXPECT_EQ(pictureOf(*block, 0)->image(), nullptr);
}

} // namespace
