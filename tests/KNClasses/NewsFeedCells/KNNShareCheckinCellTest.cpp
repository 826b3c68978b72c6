// The shared check-in cell: shared and recommended check-ins reach it, every item lays out to the row height
// measured for it, the shared part stands behind the share line, and a shared check-in's photo shows full-size
// while a recommendation's never reaches the screen.

#include "KNClasses/NewsFeedCells/Kinds/KNNShareCheckinCell.h"
#include "KNClasses/Floors/Audio/FeedVoice/KNNNewsFeedAudioStateControl.h"
#include "KNClasses/Floors/NewsFeedModel/KNNShareCheckInFeedItem.h"
#include "tests/KNClasses/NewsFeedCells/FeedCellsTailFixture.h"

#include <string>

namespace {

// Builds check-in items of two types from JSON, 8025 for shared and 8027 for recommended ones, and
// fills the feed's cell with them. The tests compare the laid-out height with the measured one,
// check where the shared part stands, and refill the same cell to see that nothing of the earlier
// item remains. Taps are read from the fixture's screen, which records album codes and photo
// popups separately; a recommendation must add to neither.
class KNNShareCheckinCellTest : public testsupport::FeedCellsTailTest {
protected:

    KNNFeedItemPtr checkIn(int type, const std::string& fields, int cellType = 2) {
        const std::string body = R"({"type": )" + std::to_string(type) +
                                 R"(, "id": 97, "user_id": 200000002, "user_name": "李娜", "time": 1700000000)" +
                                 (fields.empty() ? "" : ", " + fields) + "}";
        auto item = KNNShareCheckInFeedItem::getNewsFeedWithData(json(body), cellType);
        EXPECT_TRUE(item) << body;
        return item;
    }
    // A null result means that the feed chose another cell class, so callers assert the cell
    // before using it.
    std::shared_ptr<KNNShareCheckinCell> checkInCell(const KNNFeedItemPtr& item, int32_t cellType) {
        auto cell = std::dynamic_pointer_cast<KNNShareCheckinCell>(fill(item, cellType));
        EXPECT_TRUE(cell) << "the check-in type is not drawn by the shared check-in cell";
        return cell;
    }
};

// A fragment with a sharer's comment, photo, voice, likes and album title at once. It has no outer
// braces because checkIn appends it to the fixed fields. The 600 by 100 photo is chosen as a long
// shape.
constexpr const char* kShareCheckinEverything =
    R"("share": {"forward_comment": "一起去", "owner_name": "王伟", "owner_id": 200000003, "source_id": 7}, )"
    R"("description": "海边的小店", "title": "夏天", "attachement_list": [{"url": "http://img/s.jpg", )"
    R"("main_url": "http://img/a/m1.jpg", "big_width": 600, "big_height": 100, "owner_id": 200000003}], )"
    R"("voice": {"voice_id": 9, "voice_url": "http://v/9.mp3", "voice_count": 2}, )"
    R"("like": {"gid": "g1", "like_count": 3, "is_like": 0}, "comment_count": 1, )"
    R"("origin_title": "手机客户端", "origin_type": 1)";

TEST_F(KNNShareCheckinCellTest, EveryItemFillsToTheHeightMeasuredForIt) {
    const std::vector<std::tuple<std::string, int, std::string>> cases = {
        {"shared with everything", 8025, kShareCheckinEverything},
        {"shared bare", 8025, R"("share": {"owner_name": "王伟"})"},
        {"empty voice url", 8025, R"("voice": {"voice_id": 8, "voice_url": ""})"},
        {"recommended", 8027, R"("proposal": "凯沃商家", "merchant": {"imageUrl": "http://m/1"})"},
    };
    // Item and cell are made with the same cell type that is passed to the measurement: sixteen
    // combinations in all.
    for (int cellType : {0, 1, 2, 3}) {
        for (const auto& [name, type, fields] : cases) {
            SCOPED_TRACE(name + " in cell type " + std::to_string(cellType));
            const auto item = checkIn(type, fields, cellType);
            const auto cell = checkInCell(item, cellType);
            ASSERT_TRUE(cell);
            EXPECT_EQ(cell->frame().height(), KNNNewsFeedCell::cellHeight(nullptr, item, cellType));
            // Cell type 3 has neither comment summary nor operation row.
            EXPECT_EQ(shows(*cell, cell->operation()), cellType != 3);
        }
    }
    // A null item measures 16 and must not be dereferenced.
    EXPECT_EQ(KNNShareCheckinCell::cellHeight(nullptr, nullptr, 2), 16);
}

TEST_F(KNNShareCheckinCellTest, SharedPartStandsBehindTheShareLine) {
    const auto item = checkIn(8025, kShareCheckinEverything);
    const auto cell = checkInCell(item, 2);
    ASSERT_TRUE(cell);
    // The sharer's comment starts at 51 under the header, and the share line follows 7 points
    // below it. Without a comment the gap goes too, so the refilled cell further down has its line
    // at 51.
    const double top = 51 + cell->commentFromSharePerson()->frame().height() + 7;
    EXPECT_EQ(cell->shareLineView()->frame().origin, gfx::Point(46, top));
    EXPECT_EQ(cell->photoDescription()->frame().x(), 57);
    // The address asks for 300 by 90, twice the 150 by 45 that the photo layer gives to long
    // shapes.
    EXPECT_NE(cell->photoUrl().find("m3w300h90"), std::string::npos) << cell->photoUrl();
    EXPECT_EQ(cell->photoLayer()->frame().x(), 57);
    ASSERT_TRUE(cell->audioStateControl());
    EXPECT_EQ(cell->audioStateControl()->frame().x(), 51);
    // The play count may be off the cell or on it and hidden; both count as not visible.
    EXPECT_TRUE(!shows(*cell, cell->playCountLable()) || cell->playCountLable()->isHidden());
    EXPECT_EQ(cell->alumNameBtn()->currentTitle(), "[夏天]");
    // The album name is the lowest block of the shared part, so the share line has to end with it.
    EXPECT_EQ(cell->shareLineView()->frame().maxY(), cell->alumNameBtn()->frame().maxY());

    // A reused cell drops what the next item lacks.
    cell->setObject(checkIn(8025, R"("share": {"owner_name": "王伟"})"));
    EXPECT_EQ(cell->shareLineView()->frame().y(), 51);
    EXPECT_FALSE(shows(*cell, cell->photoLayer()));
    EXPECT_FALSE(shows(*cell, cell->alumNameBtn()));
    // The audio control may be gone or merely off the cell. It is tested for null first, so shows
    // is never handed an empty pointer.
    EXPECT_FALSE(cell->audioStateControl() && shows(*cell, cell->audioStateControl()));
}

TEST_F(KNNShareCheckinCellTest, TapsOfSharedAndRecommendedCheckIns) {
    const auto shared = checkIn(8025, kShareCheckinEverything);
    const auto cell = checkInCell(shared, 2);
    ASSERT_TRUE(cell);
    // Without the element flag, selecting the row pops up the shared photo and sends no code.
    cell->cellDidSelected();
    ASSERT_EQ(screen->popups.size(), 1u);
    EXPECT_EQ(screen->popups[0], cell->photoLayer()->imageViewAtIndex(0));
    cell->alumNameBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // With the flag set the row selection adds nothing: the one code 15 comes from the album
    // button.
    cell->setAttributeElementClicked(true);
    cell->cellDidSelected();
    EXPECT_EQ(screen->codes, std::vector<int32_t>{15});

    // A recommendation's album and photo never reach the screen; without its page nothing opens.
    screen->codes.clear();
    cell->setObject(checkIn(8027, R"("proposal": "凯沃商家", "title": "店铺相册")"));
    // The album action is called directly, so the refusal has to come from the action itself and
    // not from a hidden button.
    cell->shareAlbumClickAction();
    cell->cellDidSelected();
    EXPECT_TRUE(screen->codes.empty());
    EXPECT_EQ(screen->popups.size(), 1u);

    // Not a favourites entry: the user-home fill leaves the cell as it was.
    const double height = cell->frame().height();
    // The shared item has many more parts than the recommendation now in the cell, so taking it
    // over would show in the height.
    cell->setUserHomeObject(shared);
    EXPECT_EQ(cell->frame().height(), height);
}

} // namespace
