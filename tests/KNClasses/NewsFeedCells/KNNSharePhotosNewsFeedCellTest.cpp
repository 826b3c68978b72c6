// The shared photos cell: shared photos and favourites entries lay out to the row height measured for them in
// every cell type, the source stands behind the share line with the photo always taking its room, a reused
// cell shows only its new item's owner, photo, voice and album, and the row shows the photo full-size.

#include "KNClasses/NewsFeedCells/Kinds/KNNSharePhotosNewsFeedCell.h"
#include "KNClasses/Floors/Audio/FeedVoice/KNNNewsFeedAudioStateControl.h"
#include "KNClasses/Floors/NewsFeedModel/KNNCollectionFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedPhotoFeedItem.h"
#include "tests/KNClasses/NewsFeedCells/FeedCellsTailFixture.h"

#include <string>

namespace {

// Builds shared photo and favourite entries from JSON, has the cell factory make the cell for
// them, and checks the frames, texts and addresses that filling the cell produces. The item
// helpers wrap a fragment of fields in the entry's fixed part, and cellFor turns the item into a
// framed, filled cell wired to the fixture's screen. That screen records the popups and codes the
// cell sends out, which is how the tap test sees its results. An item has to be parsed for the
// same cell type as the cell it is later put into, so the type is passed to both helpers.
class KNNSharePhotosNewsFeedCellTest : public testsupport::FeedCellsTailTest {
protected:

    // The fields are spliced in before the closing brace, so they must be bare members without
    // outer braces or a trailing comma. Empty fields add no comma, which keeps the JSON valid. A
    // failed parse is only recorded here, because a fatal gtest assertion cannot be used in a
    // function that returns a value.
    KNNFeedItemPtr shared(const std::string& fields, int cellType = 2) {
        const std::string body = R"({"type": 103, "id": 77, "user_id": 200000002, "user_name": "李娜", )"
                                 R"("time": 1700000000)" +
                                 (fields.empty() ? "" : ", " + fields) + "}";
        auto item = KNNSharedPhotoFeedItem::getNewsFeedWithData(json(body), cellType);
        EXPECT_TRUE(item) << body;
        return item;
    }
    // Type 2 goes through the other item class, and that class is what cellFor later looks at to
    // choose how to fill the cell.
    KNNFeedItemPtr favourite(const std::string& fields, int cellType = 2) {
        const std::string body = R"({"type": 2, "id": 78, "source_owner_id": 200000003, "time": 1700000000)" +
                                 (fields.empty() ? "" : ", " + fields) + "}";
        auto item = KNNCollectionFeedItem::getNewsFeedWithData(json(body), cellType);
        EXPECT_TRUE(item) << body;
        return item;
    }
    std::shared_ptr<KNNSharePhotosNewsFeedCell> cellFor(const KNNFeedItemPtr& item, int cellType) {
        // The cast gives null when the factory picked another cell class, so callers assert the
        // result before using it.
        auto cell = std::dynamic_pointer_cast<KNNSharePhotosNewsFeedCell>(
            KNNNewsFeedCell::cellWithObject(item, cellType, *KNNNewsFeedCell::cellIdentifier(item)));
        EXPECT_TRUE(cell) << "not drawn by the shared photos cell";
        if (cell) {
            // The height of 44 is only a start. Filling the cell sets the final one, which the
            // first test compares with the measured height.
            cell->setFrame({0, 0, kWidth, 44});
            // The delegate is set before the item, so the cell already has it while it is being
            // filled.
            cell->setNewsFeedTableCellDelegate(screen);
            // Favourites are filled through setUserHomeObject and shared photos through setObject,
            // so both ways into the cell are covered.
            if (std::dynamic_pointer_cast<KNNCollectionFeedItem>(item)) {
                cell->setUserHomeObject(item);
            } else {
                cell->setObject(item);
            }
        }
        return cell;
    }
};

// A fragment for shared(): the comment and owner sit inside "share", and the photo is the first
// entry of the attachment list.
constexpr const char* kSharedEverything =
    R"("share": {"forward_comment": "好看", "owner_name": "王伟", "owner_id": 200000003, "source_id": 7}, )"
    R"("description": "海边的日落", "title": "夏天", "attachement_list": [{"url": "http://img/s.jpg", )"
    R"("main_url": "http://img/a/m1.jpg", "big_width": 700, "big_height": 200, "owner_id": 200000003}], )"
    R"("voice": {"voice_id": 9, "voice_url": "http://v/9.mp3", "voice_count": 2}, )"
    R"("like": {"gid": "g1", "like_count": 3, "is_like": 0}, "comment_count": 1, "origin_title": "手机客户端")";

// The favourite counterpart is flatter: comment and owner name are top-level members, the photo is
// a plain address and the album has its own object.
constexpr const char* kFavouriteEverything =
    R"("forward_comment": "收藏了", "source_owner_name": "王伟", "description": "海边的日落", )"
    R"("photo": "http://img/f/m.jpg", "album_info": {"id": 5, "title": "夏天"}, )"
    R"("voice": {"voice_id": 9, "voice_url": "http://v/9.mp3"}, "comment_count": 2)";

TEST_F(KNNSharePhotosNewsFeedCellTest, EveryItemFillsToTheHeightMeasuredForIt) {
    for (int cellType : {0, 1, 2, 3}) {
        // Full entries are mixed with ones lacking a photo, an address or a comment, since
        // measuring and filling must agree on which parts take room.
        const std::vector<std::pair<std::string, KNNFeedItemPtr>> cases = {
            {"shared with everything", shared(kSharedEverything, cellType)},
            {"shared bare", shared(R"("share": {"owner_name": "王伟"})", cellType)},
            {"photo without address",
             shared(R"("attachement_list": [{"big_width": 300, "big_height": 300}], "title": "x")", cellType)},
            {"favourite with everything", favourite(kFavouriteEverything, cellType)},
            {"favourite without photo",
             favourite(R"("source_owner_name": "王伟", "like": {"like_count": 1})", cellType)},
        };
        for (const auto& [name, item] : cases) {
            SCOPED_TRACE(name + " in cell type " + std::to_string(cellType));
            const auto cell = cellFor(item, cellType);
            ASSERT_TRUE(cell);
            EXPECT_EQ(cell->frame().height(), KNNNewsFeedCell::cellHeight(nullptr, item, cellType));
            // Cell type 3 is the one laid out without the operation bar; types 0 to 2 show it.
            EXPECT_EQ(shows(*cell, cell->operation()), cellType != 3);
        }
    }
    // Measuring without an item still gives a height, 16, instead of failing.
    EXPECT_EQ(KNNSharePhotosNewsFeedCell::cellHeight(nullptr, nullptr, 2), 16);
}

TEST_F(KNNSharePhotosNewsFeedCellTest, SourceStandsBehindTheShareLine) {
    const auto item = shared(kSharedEverything);
    const auto cell = cellFor(item, 2);
    ASSERT_TRUE(cell);
    // The share line starts 7 below the comment, which itself begins at 51. A comment 20 high
    // would put the line at 51 + 20 + 7 = 78.
    const double top = 51 + cell->commentFromSharePerson()->frame().height() + 7;
    EXPECT_EQ(cell->shareLineView()->frame().origin, gfx::Point(46, top));
    EXPECT_EQ(cell->photoDescription()->frame().x(), 57);
    EXPECT_EQ(cell->photoLayer()->frame().x(), 57);
    // The address is rewritten to ask for a reduced picture: a "p" folder and a size prefix go in
    // before the file name m1.jpg, and ".webp" is added at the end.
    EXPECT_EQ(cell->photoUrl(), "http://img/a/p/m3w300h90q70lt_m1.jpg.webp");
    ASSERT_TRUE(cell->audioStateControl());
    EXPECT_EQ(cell->audioStateControl()->frame().x(), 51);
    EXPECT_EQ(cell->alumNameBtn()->currentTitle(), "[夏天]");
    // The line runs down to the bottom of the album name, the last part of the source, so it spans
    // the whole quoted block.
    EXPECT_EQ(cell->shareLineView()->frame().maxY(), cell->alumNameBtn()->frame().maxY());
    EXPECT_LE(cell->sourceTitleCtl()->frame().maxX(), kWidth - 10);

    // A reused cell: no comment, no owner, no voice, no album; an already reduced photo keeps its address, and
    // a share without a photo keeps the photo's room empty rather than showing the last one.
    cell->setObject(shared(R"("attachement_list": [{"main_url": "http://img/a/p/m2w300h300q70lt_x.jpg"}])"));
    // Without a comment both its height and the gap of 7 drop out, leaving the line at 51.
    EXPECT_EQ(cell->shareLineView()->frame().y(), 51);
    EXPECT_EQ(cell->photoLayer()->frame().y(), 51) << "the description's place without a name";
    EXPECT_EQ(cell->photoUrl(), "http://img/a/p/m2w300h300q70lt_x.jpg.webp");
    // The control may be absent or merely hidden after reuse; either counts as no voice.
    EXPECT_FALSE(cell->audioStateControl() && shows(*cell, cell->audioStateControl()));
    EXPECT_FALSE(shows(*cell, cell->alumNameBtn()));
    EXPECT_FALSE(shows(*cell, cell->sourceTitleCtl()->nameBtn()));
    cell->setObject(shared(R"("share": {"owner_name": "王伟"})"));
    // One empty address remains in the list, so the earlier photo's address is gone while the
    // layer stays in place.
    EXPECT_EQ(cell->photoLayer()->photoUrls(), std::vector<std::string>{""});
    // This share names an owner but gives no id, so the id must read 0 and not the 200000003 of
    // the first item.
    EXPECT_EQ(cell->sourceTitleCtl()->userId(), 0);

    // A favourite without a photo keeps the photo's room; its album comes after it.
    const auto kept = cellFor(favourite(R"("album_info": {"title": "夏天"}, "source_owner_name": "王伟")"), 2);
    ASSERT_TRUE(kept);
    EXPECT_FALSE(shows(*kept, kept->photoLayer()));
    // The album starts 4 + 127 below the source title although no photo is shown. With the title
    // ending at 80, it would start at 211.
    EXPECT_EQ(kept->alumNameBtn()->frame().y(), kept->sourceTitleCtl()->frame().maxY() + 4 + 127);
    // A favourite's line stands at 52, where a shared photo's stands at 46.
    EXPECT_EQ(kept->shareLineView()->frame().x(), 52);
}

TEST_F(KNNSharePhotosNewsFeedCellTest, RowShowsThePhotoAndTheAlbumNameOpensTheAlbum) {
    const auto item = shared(kSharedEverything);
    const auto cell = cellFor(item, 2);
    ASSERT_TRUE(cell);
    cell->cellDidSelected();
    ASSERT_EQ(screen->popups.size(), 1u);
    // The popup gets the very image view of the photo layer, compared by pointer, not a copy.
    EXPECT_EQ(screen->popups[0], cell->photoLayer()->imageViewAtIndex(0));
    // With this flag set, the next selection of the row opens nothing, so the popup count stays at
    // one.
    cell->setAttributeElementClicked(true);
    cell->cellDidSelected();
    EXPECT_EQ(screen->popups.size(), 1u) << "a link inside the text took the tap";
    cell->alumNameBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // The album button reports code 15 together with the cell's item, and the earlier row taps
    // sent no code at all.
    EXPECT_EQ(screen->codes, std::vector<int32_t>{15});
    EXPECT_EQ(screen->last, item);
}

} // namespace
