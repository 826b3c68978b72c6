// The shared album cell: shared albums reach it and lay out to the row height measured for them, several
// photos show as a grid whose taps name the right attachment, one photo shows large, and the album name, the
// row and a lone photo open the album.

#include "KNClasses/NewsFeedCells/Kinds/KNNShareAlbumNewsFeedCell.h"
#include "KNClasses/Floors/NewsFeedModel/KNNCollectionFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedPhotoFeedItem.h"
#include "tests/KNClasses/NewsFeedCells/FeedCellsTailFixture.h"

#include "platform/ui/Snapshot.h"

#include <algorithm>

#include <string>

namespace {

// Builds shared albums with a chosen number of photos, some without an address, and checks that
// the filled cell has the height measured for it. Taps are then called directly on the cell, and
// the fixture's screen records them as popups, for a photo in a grid, or as codes, for whatever
// opens the album. Collected albums use the same cell class but another item class and another
// fill call, so they are set up by hand.
class KNNShareAlbumNewsFeedCellTest : public testsupport::FeedCellsTailTest {
protected:
    // A shared album with `photos` attachments; the ones listed in `without` have no address.
    std::shared_ptr<KNNSharedPhotoFeedItem> album(int photos, const std::string& extra = "",
                                                  std::vector<int> without = {}, int cellType = 2) {
        std::string list;
        for (int i = 0; i < photos; ++i) {
            // A photo without an address stays in the list with its media id, 500 + i, so the ones
            // behind it keep their attachment index. The grid leaves it out, which is how slot and
            // attachment come to differ.
            const bool bare = std::find(without.begin(), without.end(), i) != without.end();
            list += (i ? ", " : "") + std::string(R"({"media_id": )") + std::to_string(500 + i) +
                    (bare ? "" : R"(, "main_url": "http://img/album/m_)" + std::to_string(i) + R"(.jpg")") +
                    R"(, "big_width": 400, "big_height": 300})";
        }
        const std::string body =
            R"({"type": 104, "id": 98, "user_id": 200000002, "user_name": "李娜", "time": 1700000000, )"
            R"("share": {"owner_name": "王伟", "owner_id": 200000003, "source_id": 77}, )"
            R"("attachement_list": [)" +
            list + "]" + (extra.empty() ? "" : ", " + extra) + "}";
        auto item = KNNSharedPhotoFeedItem::getNewsFeedWithData(json(body), cellType);
        EXPECT_TRUE(item) << body;
        return item;
    }
    std::shared_ptr<KNNShareAlbumNewsFeedCell> albumCell(const KNNFeedItemPtr& item, int32_t cellType = 2) {
        auto cell = std::dynamic_pointer_cast<KNNShareAlbumNewsFeedCell>(fill(item, cellType));
        EXPECT_TRUE(cell) << "shared albums are not drawn by the shared album cell";
        return cell;
    }
};

TEST_F(KNNShareAlbumNewsFeedCellTest, EveryAlbumFillsToTheHeightMeasuredForIt) {
    // The address gaps matter for the height: five photos without 0 and 3 leave three to show, and
    // the last case has one photo and no address, so no picture is left.
    const std::vector<std::tuple<std::string, int, std::string, std::vector<int>>> cases = {
        {"one photo", 1, R"("title": "西湖")", {}},
        {"a grid", 4, R"("title": "一个很长很长很长很长很长很长很长很长很长很长很长的相册名字")", {}},
        {"twelve photos", 12, R"("share": {"forward_comment": "好看", "owner_name": "王伟"})", {}},
        {"photos without address", 5, "", {0, 3}},
        {"nothing shown", 1, "", {0}},
    };
    for (int cellType : {0, 2, 3}) {
        for (const auto& [name, photos, extra, without] : cases) {
            SCOPED_TRACE(name + " in cell type " + std::to_string(cellType));
            const auto item = album(photos, extra, without, cellType);
            const auto cell = albumCell(item, cellType);
            ASSERT_TRUE(cell);
            EXPECT_EQ(cell->frame().height(), KNNNewsFeedCell::cellHeight(nullptr, item, cellType));
        }
    }
    // Twelve photos: a grid of nine.
    const auto twelve = albumCell(album(12));
    EXPECT_EQ(twelve->photoLayer()->photoCount(), 9u);
    EXPECT_EQ(twelve->photoLayer()->getLayerHeight(), KNNPhotoLayer::getHeightWithPhotoCount(9));
    // An item that is not a shared album must still give a height, 16, instead of failing on its
    // class.
    EXPECT_EQ(KNNShareAlbumNewsFeedCell::cellHeight(nullptr, std::make_shared<KNNNewsFeedItemBase>(701), 2), 16);
}

TEST_F(KNNShareAlbumNewsFeedCellTest, ACollectedAlbumKeepsItsPictureRoomAndOpensTheAlbum) {
    for (const std::string& fields :
         {std::string(R"("forward_comment": "收藏了", "source_owner_name": "王伟", "photo": "http://img/f/m.jpg", )"
                      R"("album_info": {"id": 5, "title": "夏天"}, "comment_count": 2)"),
          std::string(R"("source_owner_name": "王伟")")}) {
        for (int cellType : {0, 1}) {
            SCOPED_TRACE(fields + " in cell type " + std::to_string(cellType));
            auto item = KNNCollectionFeedItem::getNewsFeedWithData(
                json(R"({"type": 8, "id": 79, "source_owner_id": 200000003, "time": 1700000000, )" + fields + "}"),
                cellType);
            ASSERT_TRUE(item);
            auto cell = std::dynamic_pointer_cast<KNNShareAlbumNewsFeedCell>(
                KNNNewsFeedCell::cellWithObject(item, cellType, *KNNNewsFeedCell::cellIdentifier(item)));
            ASSERT_TRUE(cell) << "collected albums are not drawn by the shared album cell";
            // The height of 44 is just a start; the user-home fill has to replace it with the
            // measured one. The delegate is set before the fill and the taps.
            cell->setFrame({0, 0, kWidth, 44});
            cell->setNewsFeedTableCellDelegate(screen);
            cell->setUserHomeObject(item);
            EXPECT_EQ(cell->frame().height(), KNNNewsFeedCell::cellHeight(nullptr, item, cellType));
            // The second item has no photo address, yet the click must open the album there as
            // well.
            cell->photoLayerDidClick(cell->photoLayer()->imageViewAtIndex(0));
            cell->cellDidSelected();
        }
    }
    // Two items, two cell types and two actions make eight codes. The parentheses matter: with
    // braces the vector would hold the two values 8 and 15.
    EXPECT_EQ(screen->codes, (std::vector<int32_t>(8, 15))) << "photo and row open the album";
    EXPECT_TRUE(screen->popups.empty());
}

TEST_F(KNNShareAlbumNewsFeedCellTest, GridPhotosPopUpAsTheirAttachmentAndEverythingElseOpensTheAlbum) {
    // The first photo has no address: the grid's first slot is the second attachment.
    const auto item = album(4, R"("title": "西湖")", {0});
    const auto cell = albumCell(item);
    ASSERT_TRUE(cell);
    // This list leads from grid slot to attachment index. With attachment 0 left out, slot 2 holds
    // attachment 3, and the pop-up must be told 3 and not 2.
    ASSERT_EQ(cell->shownPhotos(), (std::vector<size_t>{1, 2, 3}));
    const auto third = cell->photoLayer()->imageViewAtIndex(2);
    ASSERT_TRUE(third);
    cell->photoLayerDidClick(third);
    EXPECT_EQ(item->clickedPhotoIndex(), 3) << "the tapped photo's attachment";
    ASSERT_EQ(screen->popups.size(), 1u);
    EXPECT_EQ(screen->popups.front(), third);

    // The action is sent to the button directly, so no window or touch is needed. Together with
    // the row selection it gives the two codes below.
    cell->albumName()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    cell->cellDidSelected();
    EXPECT_EQ(screen->codes, (std::vector<int32_t>{15, 15}));
    EXPECT_EQ(cell->albumName()->currentTitle(), "[西湖]");

    // One photo shows large, and a tap on it opens the album, not the pop-up.
    const auto single = album(1);
    // The same cell is refilled with an album that has no title, after one that had.
    cell->setObject(single);
    EXPECT_FALSE(shows(*cell, cell->albumName())) << "the reused row shows no earlier album name";
    cell->photoLayerDidClick(cell->photoLayer()->imageViewAtIndex(0));
    // The count still includes the pop-up from the grid above, so 1 means that this tap added
    // none.
    EXPECT_EQ(screen->popups.size(), 1u);
    EXPECT_EQ(screen->codes.back(), 15);
    const auto grid = albumCell(album(6, R"("title": "春天的相册")"));
    EXPECT_TRUE(ui::Snapshot::writePng(ui::Snapshot::view(*grid, 2), "share_album_cell.png"));
}

} // namespace
