// The playing-apps cell and its description view: the feed's playing-apps type reaches the cell, every item
// lays out to the row height measured for it, the icon's block is never lower than the icon, summaries are
// clipped by characters, and the row opens the store page.

#include "KNClasses/NewsFeedCells/Kinds/KNNPlayingApplicationsNewsFeedCell.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPlayingApplicationFeedItem.h"
#include "tests/KNClasses/NewsFeedCells/FeedCellsTailFixture.h"

#include <string>

namespace {

// Builds playing-apps items from JSON, lets the feed's own lookup choose and fill a cell, and
// compares the result with the height measured separately for the same item and cell type. Further
// checks cover the positions of the blocks, the clipping of summaries and the code the screen
// receives when the row is selected. The description view is also tested alone, for when it
// rebuilds its text and which line frames it gives for the name.
class KNNPlayingApplicationsNewsFeedCellTest : public testsupport::FeedCellsTailTest {
protected:
    // The extra fields are appended behind the fixed ones, and the comma is added only when there
    // are some; an empty string still gives valid JSON.
    KNNFeedItemPtr playing(const std::string& fields, int cellType = 2) {
        const std::string body = R"({"type": 8197, "id": 95, "user_id": 200000002, "user_name": "李娜", )"
                                 R"("time": 1700000000)" +
                                 (fields.empty() ? "" : ", " + fields) + "}";
        auto item = KNNPlayingApplicationFeedItem::getNewsFeedWithData(json(body), cellType);
        EXPECT_TRUE(item) << body;
        return item;
    }
    // The cell comes from the feed's lookup, so the cast also proves that this type is mapped to
    // this class. With another class the result is null, which is why callers assert it before
    // use.
    std::shared_ptr<KNNPlayingApplicationsNewsFeedCell> playingCell(const KNNFeedItemPtr& item, int32_t cellType) {
        auto cell = std::dynamic_pointer_cast<KNNPlayingApplicationsNewsFeedCell>(fill(item, cellType));
        EXPECT_TRUE(cell) << "the playing-apps type is not drawn by its cell";
        return cell;
    }
};

// Repeats a whole character. The std::string fill constructor repeats a single byte, and a Chinese
// character takes three in UTF-8.
std::string KNNPlayingAppsRepeat(const std::string& character, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += character;
    }
    return text;
}

TEST_F(KNNPlayingApplicationsNewsFeedCellTest, SummariesAreClippedByCharacters) {
    using Cell = KNNPlayingApplicationsNewsFeedCell;
    // The default limit is 35 characters, and a text of exactly that length stays whole, though it
    // is 105 bytes long. One character more leaves 34 and three dots, so a clipped text keeps
    // limit - 1 characters; with a limit of 240 it keeps 239.
    const std::string han35 = KNNPlayingAppsRepeat("游", 35);
    EXPECT_EQ(Cell::clipString(han35), han35);
    EXPECT_EQ(Cell::clipString(han35 + "戏"), KNNPlayingAppsRepeat("游", 34) + "...");
    EXPECT_EQ(Cell::clipString(std::string(240, 'a'), 240), std::string(240, 'a'));
    EXPECT_EQ(Cell::clipString(std::string(241, 'a'), 240), std::string(239, 'a') + "...");
    EXPECT_EQ(Cell::clipString(""), "");
    EXPECT_EQ(Cell::downloadCountText(12345), "12345人已下载");
}

TEST_F(KNNPlayingApplicationsNewsFeedCellTest, EveryItemFillsToTheHeightMeasuredForIt) {
    const std::string icon = R"("app_icon": "http://img/app.png")";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"everything", R"("title": "在玩", "app_name": "凯沃农场", "appSummary": ")" +
                           KNNPlayingAppsRepeat("种菜", 30) + R"(", "appPlayerCount": 12345, )" + icon},
        {"short summary and count", R"("app_name": "凯沃农场", "appSummary": "种菜", "appPlayerCount": 3)"},
        {"no count", R"("title": "在玩", "appSummary": "种菜", )" + icon},
        {"nothing", ""},
    };
    for (int cellType : {0, 2, 3}) {
        for (const auto& [name, fields] : cases) {
            SCOPED_TRACE(name + " in cell type " + std::to_string(cellType));
            const auto item = playing(fields, cellType);
            const auto cell = playingCell(item, cellType);
            ASSERT_TRUE(cell);
            // Row height and layout are computed by different calls, so they must agree for each
            // mix of fields and cell type; otherwise rows would overlap or leave gaps.
            EXPECT_EQ(cell->frame().height(), KNNNewsFeedCell::cellHeight(nullptr, item, cellType));
            // The share line runs beside every block below the action words, at least the icon's height.
            EXPECT_GE(cell->shareLineView()->frame().height(), 50);
            for (const auto& block :
                 {ui::ViewPtr(cell->applicationDescription()), ui::ViewPtr(cell->downloadCountLabel())}) {
                // A block the item does not use may keep a frame without meaning, so only blocks
                // on the cell are compared with the share line.
                if (shows(*cell, block)) {
                    EXPECT_LE(block->frame().maxY(), cell->shareLineView()->frame().maxY());
                }
            }
        }
    }
}

TEST_F(KNNPlayingApplicationsNewsFeedCellTest, BlocksStandBesideTheIcon) {
    const auto cell = playingCell(playing(R"("app_name": "凯沃农场", "appSummary": "种菜", "appPlayerCount": 12345, )"
                                          R"("app_icon": "http://img/app.png")"),
                                  2);
    ASSERT_TRUE(cell);
    // Without action words the name starts under the header.
    EXPECT_EQ(cell->gameNameLabel()->frame().origin, gfx::Point(57, 51));
    // The icon stands 7 points below the name, cut to whole points: a name 17.9 high would give 51
    // + 17.9 + 7 = 75.9, so 75. The description starts at the same height, 5 points right of the
    // icon: 57 + 50 + 5 = 112.
    const double iconTop = std::trunc(51 + cell->gameNameLabel()->frame().height() + 7);
    EXPECT_EQ(cell->applicationImage()->frame(), gfx::Rect(57, iconTop, 50, 50));
    EXPECT_EQ(cell->applicationDescription()->frame().origin, gfx::Point(112, iconTop));
    // The summary goes into the description view's name slot, while the app's name has its own
    // label above.
    EXPECT_EQ(cell->applicationDescription()->gameName(), "种菜");
    EXPECT_FALSE(cell->applicationDescription()->isUserInteractionEnabled());
    EXPECT_EQ(cell->downloadCountLabel()->text(), "12345人已下载");
    EXPECT_EQ(cell->downloadCountLabel()->frame().y(), cell->applicationDescription()->frame().maxY() + 2);

    // A count of 0 and no icon: neither shows on the reused cell.
    cell->setObject(playing(R"("app_name": "凯沃农场", "appPlayerCount": 0)"));
    EXPECT_FALSE(shows(*cell, cell->downloadCountLabel()));
    EXPECT_FALSE(shows(*cell, cell->applicationImage()));
    // The picture itself must be dropped too, or the earlier app's icon could reappear when the
    // view is shown again.
    EXPECT_FALSE(cell->applicationImage()->image());

    // The element flag does not hold the row back in this cell: selecting it still reports code
    // 30, once.
    cell->setAttributeElementClicked(true);
    cell->cellDidSelected();
    EXPECT_EQ(screen->codes, std::vector<int32_t>{30});
}

TEST_F(KNNPlayingApplicationsNewsFeedCellTest, DescriptionViewBuildsItsTextOnlyOnChange) {
    auto view = KNNPlayingDescriptionView::create("凯沃", "农场游戏", {0, 0, 60, 80});
    EXPECT_EQ(view->nameAndDescription().utf8(), "凯沃农场游戏");
    // The count after creation is the baseline. Setting the same pair again must not build, and a
    // changed pair builds exactly once.
    const int built = view->buildCount();
    view->setGameName("凯沃", "农场游戏");
    EXPECT_EQ(view->buildCount(), built);
    view->setGameName("凯沃农场", "农场");
    EXPECT_EQ(view->buildCount(), built + 1);
    EXPECT_EQ(view->nameAndDescription().utf8(), "凯沃农场农场");

    // The name's lines: full-width lines while the name goes on, then the part up to its end.
    view->setUserInteractionEnabled(true);
    // Eight characters do not fit on one 60-point line, so the name wraps. Its last frame stops
    // where the name ends, and is therefore narrower than the view and lower than the first.
    view->setGameName("凯沃农场凯沃农场", "好玩");
    const auto frames = view->nameFrames();
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames.front().width(), 60);
    EXPECT_LT(frames.back().width(), 60);
    EXPECT_GT(frames.back().y(), frames.front().y());
    // The frames exist for touches on the name, so a view that takes none returns an empty list
    // although its text is unchanged.
    view->setUserInteractionEnabled(false);
    EXPECT_TRUE(view->nameFrames().empty());
}

} // namespace
