// The small views of the home's grid pages: the album and visitor cells, the title bar and the load-more view.

#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Home/UserHome/KNNMoreButton.h"
#include "KNClasses/Home/UserHome/KNNUserAlbumGridCell.h"
#include "KNClasses/Home/UserHome/KNNUserHomeTitle.h"
#include "KNClasses/Home/UserHome/KNNVisitorGridCell.h"

#include "tests/KNClasses/Home/HomeScreenFixture.h"

#include "core/Skin/KCResManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using KNHomeGridCellsTest = hometest::HomeScreenTest;

// Plays both roles for a grid: makes its cells and records its taps. The items must be std::string
// objects, since any_cast throws on another type, a plain literal included; that is why the test
// wraps its names.
class RecordingGrid : public KNGridDataSourceDelegate, public KNGridViewDelegate {
public:
    ui::ViewPtr instanceGridCellWithFrame(const gfx::Rect& frame, const std::any& data) override {
        auto cell = KNNVisitorGridCell::create(frame, "");
        cell->name()->setText(std::any_cast<std::string>(data));
        return cell;
    }
    void gridViewItemSelected(int32_t index, const std::any& data) override {
        taps.emplace_back(index, std::any_cast<std::string>(data));
    }
    std::vector<std::pair<int32_t, std::string>> taps;
};

// Three albums that differ in their photo count. The cover is requested for all of them, but it
// replaces the placeholder just for the count of 12. Each has its own file name, so the requests
// can be counted apart.
TEST_F(KNHomeGridCellsTest, AlbumCoverIsAskedSmallCutToItsFrameAndAnEmptyAlbumKeepsTheDefault) {
    const gfx::ImagePtr placeholder = skin()->imageForKey("album_default");
    struct Case {
        const char* cover;
        const char* count;
        bool cut;
    };
    const Case cases[] = {{"/albums/1/cover_a.jpg?w=400&h=300", "12", true},
                          {"/albums/1/cover_b.jpg?w=400&h=300", "0", false},
                          {"/albums/1/cover_c.jpg?w=400&h=300", "", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cover);
        const auto cell = KNNUserAlbumGridCell::create(gfx::Rect(0, 0, 134, 124), server.imageUrl() + c.cover);
        // The count is set after the cell is created and must be there before the cover arrives,
        // because it decides whether the picture is shown.
        cell->photosCount()->setText(c.count);
        EXPECT_EQ(cell->cover()->image(), placeholder);
        // Settling does not mean that the cover is shown: the wait also ends for the two albums
        // that keep the placeholder.
        ASSERT_TRUE(runUntil([&] { return cell->coverSettled(); }));
        // The image host is asked for the copy 120 points wide at the screen's scale.
        std::string target = c.cover;
        // The size goes in front of the file name and the query stays. At scale 2,
        // /albums/1/cover_a.jpg?w=400&h=300 becomes
        // /albums/1/p/m2w240hq85lt_cover_a.jpg?w=400&h=300.
        target.insert(target.find("cover_"),
                      "p/m2w" + std::to_string(static_cast<int>(120 * gfx::Screen::scale())) + "hq85lt_");
        EXPECT_EQ(server.imageHost().requestCount(target), 1u) << target;
        if (c.cut) {
            ASSERT_NE(cell->cover()->image(), nullptr);
            // The picture is 120 points wide in a view of 122, so centring leaves one point free
            // on either side.
            EXPECT_EQ(cell->cover()->image()->size(), gfx::Size(120, 100));
            EXPECT_EQ(cell->cover()->contentMode(), ui::ContentMode::Center);
        } else {
            EXPECT_EQ(cell->cover()->image(), placeholder);
        }
    }
    // No address: the placeholder stays and nothing is asked.
    const auto bare = KNNUserAlbumGridCell::create(gfx::Rect(0, 0, 134, 124), "");
    // Gives a request the time to go out, so that the unsettled cover below means that none was
    // made.
    answered();
    EXPECT_EQ(bare->cover()->image(), placeholder);
    EXPECT_FALSE(bare->coverSettled());
}

TEST_F(KNHomeGridCellsTest, AlbumCellLaysOutOverItsFrameAndFollowsTheSkin) {
    const auto cell = KNNUserAlbumGridCell::create(gfx::Rect(0, 0, 134, 124), "");
    EXPECT_EQ(cell->background()->frame(), gfx::Rect(0, 0, 134, 116));
    EXPECT_EQ(cell->cover()->frame(), gfx::Rect(6, 10, 122, 100));
    // The band covers the lowest 30 points of the cover: both end at y = 110.
    EXPECT_EQ(cell->mask()->frame(), gfx::Rect(6, 80, 122, 30));
    EXPECT_EQ(cell->name()->frame(), gfx::Rect(10, 85, 114, 15));
    // The label starts 9 points above the cover's lower edge and ends at 124, the bottom of the
    // cell, 8 points below the background.
    EXPECT_EQ(cell->infoLabel()->frame(), gfx::Rect(28, 101, 76, 23));
    EXPECT_EQ(cell->albumIcon()->superview(), cell->infoLabel());
    EXPECT_EQ(cell->photosCount()->superview(), cell->infoLabel());
    // Relative to the info label, its superview, not to the cell.
    EXPECT_EQ(cell->photosCount()->frame(), gfx::Rect(35, 3.5, 26, 15));
    EXPECT_TRUE(cell->lockIcon()->isHidden());
    // Checked on their own, because comparing a view's image with the skin's also holds when both
    // are null.
    for (const char* key : {"userhome_album_bg", "albumInfoLabel", "albumIcon", "lock_icon"}) {
        EXPECT_NE(skin()->imageForKey(key), nullptr) << key;
    }
    // A protected album: the lock right of the name, the two centred together.
    cell->setName("旅行", true);
    EXPECT_FALSE(cell->lockIcon()->isHidden());
    const gfx::Rect name = cell->name()->frame();
    const gfx::Rect lock = cell->lockIcon()->frame();
    EXPECT_DOUBLE_EQ(lock.x(), name.maxX() + 5);
    // The name's room runs from x = 10 to 124. Equal gaps at the two ends mean that name and lock
    // are centred as one; the tolerance of a point allows for rounding.
    EXPECT_NEAR(name.x() - 10, 124 - lock.maxX(), 1.0);

    // The name stands on the cover's dark band: in either skin it is light enough to read there.
    const auto light = [](const gfx::Color& colour) {
        // The weights add up to 1, so white gives 1. Green counts most: pure green reaches 0.7152
        // and fails, while yellow, at 0.9278, passes.
        return 0.2126 * colour.r() + 0.7152 * colour.g() + 0.0722 * colour.b() > 0.8;
    };
    EXPECT_TRUE(light(cell->name()->textColor()));
    // The same cell is kept across the change, so these checks show that it restyles itself
    // without being built again.
    changeSkin(2);
    EXPECT_EQ(cell->background()->image(), skin()->imageForKey("userhome_album_bg"));
    EXPECT_EQ(cell->name()->textColor(), skin()->colorForKey("_newsFeedUploadPhotoNumber"));
    EXPECT_EQ(cell->photosCount()->textColor(), skin()->colorForKey("_homePageAlbumPhotoCount"));
    EXPECT_TRUE(light(cell->name()->textColor()));
    changeSkin(1);

    // The lock stands on the same band (60 % black, over a white cover at the lightest) and, beside whispered
    // comments, on the rows of the skin (white, or nearly black at night): some part of it stands out from either.
    const auto standsOut = [](const gfx::Image& icon, double background) {
        const gfx::Bitmap& pixels = *icon.bitmap();
        double most = 0;
        for (int y = 0; y < pixels.height(); ++y) {
            for (int x = 0; x < pixels.width(); ++x) {
                const uint32_t p = pixels.pixel(x, y);
                const double alpha = (p >> 24) / 255.0;
                // The channels count as already multiplied by alpha, so just the background is
                // scaled. A half-transparent white pixel, 0x80808080, over 0.4 gives about 0.50 +
                // 0.50 * 0.4 = 0.70.
                const auto over = [&](int shift) { return ((p >> shift) & 0xff) / 255.0 + (1 - alpha) * background; };
                const double shown = 0.2126 * over(16) + 0.7152 * over(8) + 0.0722 * over(0);
                most = std::max(most, std::abs(shown - background));
            }
        }
        return most;
    };
    // Pairs each skin with the brightness of its rows. The band is the same for both: 60 % black
    // over white leaves 0.4.
    for (const auto& [skinType, row] : {std::pair{1, 1.0}, std::pair{2, 0.15}}) {
        changeSkin(skinType);
        const auto lock = skin()->imageForKey("lock_icon");
        ASSERT_NE(lock, nullptr);
        // On the band, black differs by exactly 0.4 and fails, so some pixel must be brighter than
        // 0.8. On the white rows of skin 1 one must be darker than 0.6, so that icon needs both a
        // light and a dark part.
        EXPECT_GT(standsOut(*lock, 0.4), 0.4) << "on the band, skin " << skinType;
        EXPECT_GT(standsOut(*lock, row), 0.4) << "on a row, skin " << skinType;
    }
    changeSkin(1);
}

TEST_F(KNHomeGridCellsTest, AVisitorTapReachesTheGridsDelegateOnce) {
    const auto grid = KNGridView::create(gfx::Rect(0, 0, 320, 230));
    const auto recorder = std::make_shared<RecordingGrid>();
    grid->setColCount(4);
    grid->setColMargin(10);
    grid->setRowMargin(9);
    grid->setCellHeight(96);
    grid->setDataSourceDelegate(recorder);
    grid->setDelegate(recorder);
    // The tap is sent to a point on the screen, so the grid has to be in the window to receive it.
    KSAppDelegate::sharedInstance()->window()->addSubview(grid);
    grid->load({std::string("李娜"), std::string("陈静"), std::string("张伟")});
    const auto cell = std::dynamic_pointer_cast<KNNVisitorGridCell>(grid->cells()[1]);
    ASSERT_NE(cell, nullptr);
    // The head, name and time share one centred column 50 points wide. With cells 68 wide it
    // starts at (68 - 50) / 2 = 9.
    const double x0 = (cell->frame().width() - 50) / 2;
    EXPECT_EQ(cell->background()->frame(), gfx::Rect(0, 0, cell->frame().width(), 96));
    EXPECT_EQ(cell->head()->frame(), gfx::Rect(x0, 10, 50, 50));
    EXPECT_EQ(cell->name()->frame(), gfx::Rect(x0, 65, 50, 14));
    EXPECT_EQ(cell->time()->frame(), gfx::Rect(x0, 81, 50, 12));
    EXPECT_EQ(cell->head()->image(), skin()->imageForKey("main_head_profile"));

    tap(*cell);
    ASSERT_EQ(recorder->taps.size(), 1u);
    EXPECT_EQ(recorder->taps[0], std::make_pair(1, std::string("陈静")));
    // The background button's own action reports the same way; outside a grid a cell reports nothing.
    cell->background()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(recorder->taps.size(), 2u);
    // The local pointer keeps the cell alive once it has left the grid, so it can still be told
    // that it was selected.
    cell->removeFromSuperview();
    cell->didSelectCell();
    EXPECT_EQ(recorder->taps.size(), 2u);
    grid->removeFromSuperview();
}

TEST_F(KNHomeGridCellsTest, TitleBarAndMoreButtonKeepTheirPlaces) {
    const auto bar = KNNUserHomeTitle::create(gfx::Rect(0, 0, 320, KNNUserHomeTitle::kHeight), "最近来访(5)");
    EXPECT_EQ(bar->title()->frame(), gfx::Rect(12, 0, 320, 27));
    EXPECT_EQ(bar->title()->text(), "最近来访(5)");
    changeSkin(2);
    EXPECT_EQ(bar->title()->textColor(), skin()->colorForKey("_homePageDescribeCellColor"));
    EXPECT_EQ(bar->title()->shadowColor(), skin()->shadowColorForKey("_homePageDescribeCellShadow"));
    changeSkin(1);

    const auto more = KNNMoreButton::create(gfx::Rect(0, 0, 320, 50), "点击查看更多");
    // Both are centred in 320 x 50: the title at (320 - 100) / 2 = 110 and (50 - 24) / 2 = 13, the
    // indicator at 144 and 9. They overlap, so one is hidden while the other shows.
    EXPECT_EQ(more->title()->frame(), gfx::Rect(110, 13, 100, 24));
    EXPECT_EQ(more->indicator()->frame(), gfx::Rect(144, 9, 32, 32));
    EXPECT_TRUE(more->indicator()->isHidden());
    more->showIndicator();
    EXPECT_TRUE(more->title()->isHidden());
    EXPECT_TRUE(more->indicator()->isAnimating());
    more->hideIndicator();
    EXPECT_FALSE(more->title()->isHidden());
    EXPECT_TRUE(more->indicator()->isHidden());
    EXPECT_FALSE(more->indicator()->isAnimating());
    EXPECT_FALSE(more->isLoading());
}

} // namespace
