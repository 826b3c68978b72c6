// The game-defined cell: the feed's game type reaches it, its blocks stack under the name and every item
// lays out to the row height measured for it, and the row opens the game.

#include "KNClasses/NewsFeedCells/Kinds/KNNGameDefineNewsFeedCell.h"
#include "KNClasses/Floors/NewsFeedModel/KNNGameDefineFeedItem.h"
#include "tests/KNClasses/NewsFeedCells/FeedCellsTailFixture.h"

#include <cmath>
#include <string>

namespace {

// The helpers build items from JSON and draw them through the base fixture, so one test run covers
// parsing, the choice of cell by feed type and the layout.
class KNNGameDefineNewsFeedCellTest : public testsupport::FeedCellsTailTest {
protected:
    // A comma goes in front of fields only when it has text, so an empty string still gives valid
    // JSON. Callers therefore pass bare key and value pairs with no comma at either end.
    KNNFeedItemPtr game(const std::string& fields, int cellType = 2) {
        const std::string body = R"({"type": 8201, "id": 96, "user_id": 200000002, "user_name": "李娜", )"
                                 R"("time": 1700000000, "appUrl": "http://game/1")" +
                                 (fields.empty() ? "" : ", " + fields) + "}";
        auto item = KNNGameDefineFeedItem::getNewsFeedWithData(json(body), cellType);
        EXPECT_TRUE(item) << body;
        return item;
    }
    // A wrong cell class makes the cast null, and EXPECT_TRUE does not stop the test, so callers
    // assert the result before they use it.
    std::shared_ptr<KNNGameDefineNewsFeedCell> gameCell(const KNNFeedItemPtr& item, int32_t cellType) {
        auto cell = std::dynamic_pointer_cast<KNNGameDefineNewsFeedCell>(fill(item, cellType));
        EXPECT_TRUE(cell) << "the game type is not drawn by its cell";
        return cell;
    }
};

constexpr const char* kGameEverything = R"("appTitle": "邀请你一起玩", "app_name": "凯沃三国", )"
                                        R"("appDescription": "一统天下的策略游戏，和好友并肩作战", )"
                                        R"("appImage": "http://img/game.png", "appPlayerCount": 880)";

TEST_F(KNNGameDefineNewsFeedCellTest, EveryItemFillsToTheHeightMeasuredForIt) {
    // The cases leave out blocks in turn. The 300-letter description is longer than the
    // 240-character limit, so the heights are also compared for clipped text.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"everything", kGameEverything},
        {"no picture", R"("app_name": "凯沃三国", "appDescription": "策略", "appPlayerCount": 3)"},
        {"no count", R"("appDescription": ")" + std::string(300, 'a') + R"(", "appImage": "http://img/g.png")"},
        {"nothing", ""},
    };
    for (int cellType : {0, 2, 3}) {
        for (const auto& [name, fields] : cases) {
            SCOPED_TRACE(name + " in cell type " + std::to_string(cellType));
            const auto item = game(fields, cellType);
            const auto cell = gameCell(item, cellType);
            ASSERT_TRUE(cell);
            // The measurement gets no table and no cell, only the item and cell type. A block
            // counted on one side and skipped on the other shows up here as a difference.
            EXPECT_EQ(cell->frame().height(), KNNNewsFeedCell::cellHeight(nullptr, item, cellType));
        }
    }
}

TEST_F(KNNGameDefineNewsFeedCellTest, BlocksStackUnderTheName) {
    const auto item = game(kGameEverything);
    const auto cell = gameCell(item, 2);
    ASSERT_TRUE(cell);
    const gfx::Rect description = cell->applicationDescription()->frame();
    EXPECT_EQ(description.origin, gfx::Point(57, std::trunc(cell->gameNameLabel()->frame().maxY() + 7)));
    EXPECT_EQ(cell->applicationImage()->frame(), gfx::Rect(57, std::trunc(description.maxY() + 7), 150, 150));
    // No rounding is needed here: the picture starts on a whole point and is 150 high, so adding 7
    // stays whole.
    EXPECT_EQ(cell->downloadCountLabel()->frame().y(), cell->applicationImage()->frame().maxY() + 7);
    EXPECT_EQ(cell->downloadCountLabel()->text(), "880人已下载");
    EXPECT_EQ(cell->shareLineView()->frame().maxY(), std::trunc(cell->downloadCountLabel()->frame().maxY()));

    // The description is clipped at 240 characters.
    cell->setObject(game(R"("appDescription": ")" + std::string(241, 'a') + R"(")"));
    EXPECT_EQ(cell->applicationDescription()->gameName(), std::string(239, 'a') + "...");
    // The same cell was filled again with an item that has no appImage, so the picture of the
    // previous item must no longer show.
    EXPECT_FALSE(shows(*cell, cell->applicationImage()));

    // The row must report code 31 even with this flag set, and comparing the whole list rules out
    // a second report.
    cell->setAttributeElementClicked(true);
    cell->cellDidSelected();
    EXPECT_EQ(screen->codes, std::vector<int32_t>{31});
    EXPECT_EQ(KNNGameDefineNewsFeedCell::cellHeight(nullptr, nullptr, 2), 0);
}

} // namespace
