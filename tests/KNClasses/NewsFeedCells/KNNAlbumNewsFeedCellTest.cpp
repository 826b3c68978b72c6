// The album cell: every item in every cell type lays out to the row height measured for it, the grid takes
// only photos with an address and keeps their GIF marks and tapped indices on the right photo, and every tap
// opens the album or the place.

#include "KNClasses/NewsFeedCells/Kinds/KNNAlbumNewsFeedCell.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSimpleFeedItem.h"
#include "tests/KNClasses/NewsFeedCells/FeedCellsFixture.h"

#include <cmath>
#include <set>
#include <string>

namespace {

constexpr const char* kAlbumLongPlace = "北京市海淀区中关村大街一号海龙大厦地下一层美食广场东侧第三家";

class KNNAlbumNewsFeedCellTest : public testsupport::FeedCellsTest {
protected:
    // Photos numbered from 0; `kinds` gives each one's addresses: 'm' main and plain, 'u' plain only, '-' none,
    // 'g' main and plain of a GIF.
    static std::string albumPhotos(const std::string& kinds, const std::string& digest = "") {
        std::string list = "[";
        for (size_t i = 0; i < kinds.size(); ++i) {
            const std::string n = std::to_string(i);
            list += i ? "," : "";
            list += R"({"big_width": 400, "big_height": 400)";
            if (i == 0 && !digest.empty()) {
                list += R"(, "digest": ")" + digest + "\"";
            }
            if (kinds[i] != '-') {
                list += R"(, "url": "http://img/s)" + n + ".jpg\"";
            }
            if (kinds[i] == 'm' || kinds[i] == 'g') {
                list += R"(, "main_url": "http://img/m)" + n + ".jpg\"";
            }
            if (kinds[i] == 'g') {
                list += R"(, "is_gif": 1)";
            }
            list += "}";
        }
        return list + "]";
    }
    KNNFeedItemPtr album(const std::string& fields, int cellType = 2) {
        const std::string body = R"({"type": 709, "source_id": 5, "id": 92, "user_id": 200000002, )"
                                 R"("user_name": "李娜", "time": 1700000000, )" +
                                 fields + "}";
        auto item = KNNPhotoFeedItem::getNewsFeedWithData(json(body), cellType);
        EXPECT_TRUE(item) << body;
        return item;
    }
    std::shared_ptr<KNNAlbumNewsFeedCell> albumCell(const KNNFeedItemPtr& item, int32_t cellType) {
        auto cell = KNNAlbumNewsFeedCell::create("album");
        cell->setNewsFeedCellType(cellType);
        cell->setFrame({0, 0, kWidth, 44});
        cell->setNewsFeedTableCellDelegate(screen);
        cell->setObject(item);
        return cell;
    }
    // The grid photos that carry a GIF mark on their top-right corner.
    static std::set<size_t> markedPhotos(const KNNPhotoLayer& layer) {
        std::set<size_t> marked;
        for (size_t i = 0; i < layer.photoCount(); ++i) {
            const auto photo = layer.imageViewAtIndex(i);
            for (const auto& view : layer.subviews()) {
                const gfx::Rect f = view->frame();
                if (view != photo && f.maxX() == photo->frame().maxX() && f.y() == photo->frame().y() &&
                    f.width() < photo->frame().width()) {
                    marked.insert(i);
                }
            }
        }
        return marked;
    }
};

TEST_F(KNNAlbumNewsFeedCellTest, EveryItemFillsToTheHeightMeasuredForIt) {
    const std::string place = std::string(R"("place": {"pname": ")") + kAlbumLongPlace + R"("})";
    const std::string terminal = R"("origin_title": "手机客户端", "origin_type": 1)";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"everything", R"("photo_count": 11, "title": "夏天的旅行相册名字很长很长很长很长很长很长很长", )"
                       R"("attachement_list": )" +
                           albumPhotos("mmmmmmmmmmm", "海边的傍晚") + ", " + place + ", " + terminal},
        {"bare grid", R"("attachement_list": )" + albumPhotos("mu")},
        {"no photos", R"("title": "空相册", "attachement_list": [])"},
        {"short place", R"("attachement_list": )" + albumPhotos("m") + R"(, "place": {"pname": "西单"})"},
    };
    for (int cellType : {0, 1, 2, 3, 4}) {
        for (const auto& [name, fields] : cases) {
            SCOPED_TRACE(name + " in cell type " + std::to_string(cellType));
            const auto item = album(fields, cellType);
            const auto cell = albumCell(item, cellType);
            EXPECT_EQ(cell->frame().height(), KNNAlbumNewsFeedCell::cellHeight(nullptr, item, cellType));
            const double edge = cellType == 0 ? 11 : cellType == 1 ? 5 : 46;
            EXPECT_TRUE(shows(*cell, cell->photos()));
            EXPECT_EQ(cell->photos()->frame().x(), edge);
            // No voice, comment summary or operation row in an album entry.
            EXPECT_FALSE(cell->audioStateControl());
            EXPECT_FALSE(shows(*cell, cell->commentList()));
            EXPECT_FALSE(shows(*cell, cell->operation()));
        }
    }
}

TEST_F(KNNAlbumNewsFeedCellTest, BlocksStackUnderTheHeader) {
    const auto item =
        album(R"("photo_count": 11, "title": "旅行", "attachement_list": )" + albumPhotos("mmmmmmmmmmm", "海边") +
              std::string(R"(, "place": {"pname": ")") + kAlbumLongPlace + R"("})");
    const auto cell = albumCell(item, 2);
    const double gridTop = 51 + cell->desLabel()->frame().height() + 8;
    EXPECT_EQ(cell->desLabel()->frame().y(), 51);
    EXPECT_EQ(cell->photos()->frame().y(), gridTop);
    EXPECT_EQ(cell->photos()->photoCount(), 9u);
    EXPECT_EQ(cell->photos()->photoNumLabel()->text(), "上传11张");
    const double albumTop = gridTop + cell->photos()->getLayerHeight() + 8;
    EXPECT_EQ(cell->albumNameButton()->frame().y(), albumTop);
    EXPECT_EQ(cell->albumNameButton()->currentTitle(), "[旅行]");
    // The place line starts right under the album's gap.
    const double placeTop = albumTop + cell->albumNameButton()->frame().height() + 7;
    EXPECT_EQ(cell->locationLable()->frame().y(), placeTop);

    // A name whose last line leaves no room for the icon puts it under the name and makes the row 14 taller.
    bool wrapped = false;
    for (size_t letters = 20; letters < 120 && !wrapped; ++letters) {
        const auto full =
            album(R"("attachement_list": [], "place": {"pname": ")" + std::string(letters, 'a') + R"("})");
        cell->setObject(full);
        const auto label = cell->locationLable()->frame();
        if (cell->locationImage()->frame().x() == 46) {
            wrapped = true;
            EXPECT_EQ(cell->locationImage()->frame().y(), std::trunc(label.maxY() + 2));
            EXPECT_EQ(cell->locationButton()->frame().height(), std::trunc(label.height()) + 14);
            EXPECT_EQ(cell->frame().height(), KNNAlbumNewsFeedCell::cellHeight(nullptr, full, 2));
        }
    }
    EXPECT_TRUE(wrapped);

    // Without description, album or place the grid sits at 51 and a reused cell drops the old blocks.
    const auto bare = album(R"("attachement_list": )" + albumPhotos("mm"));
    cell->setObject(bare);
    EXPECT_EQ(cell->photos()->frame().y(), 51);
    EXPECT_FALSE(shows(*cell, cell->desLabel()));
    EXPECT_FALSE(shows(*cell, cell->albumNameButton()));
    EXPECT_FALSE(shows(*cell, cell->locationButton()));
    EXPECT_EQ(cell->frame().height(), KNNAlbumNewsFeedCell::cellHeight(nullptr, bare, 2));

    // An item of another kind leaves the layout as it was and measures 6.
    const double height = cell->frame().height();
    const auto status =
        KNNSimpleFeedItem::getNewsFeedWithData(json(R"({"type": 502, "id": 1, "user_id": 2, "title": "今天"})"), 2);
    cell->setObject(status);
    EXPECT_EQ(cell->newsFeedItem(), bare);
    EXPECT_EQ(cell->frame().height(), height);
    EXPECT_EQ(KNNAlbumNewsFeedCell::cellHeight(nullptr, status, 2), 6);
}

TEST_F(KNNAlbumNewsFeedCellTest, GridTakesOnlyPhotosWithAnAddress) {
    // Photo 1 has no address: the grid shows 0, 2 and 3, with the GIF mark still on the item's GIF (photo 3).
    const auto item = album(R"("photo_count": 4, "attachement_list": )" + albumPhotos("m-ug"));
    const auto cell = albumCell(item, 2);
    EXPECT_EQ(cell->photos()->photoUrls(),
              (std::vector<std::string>{"http://img/m0.jpg.webp", "http://img/s2.jpg", "http://img/m3.jpg.webp"}));
    EXPECT_EQ(markedPhotos(*cell->photos()), std::set<size_t>{2});
    EXPECT_EQ(cell->frame().height(), KNNAlbumNewsFeedCell::cellHeight(nullptr, item, 2));

    // A tap on grid photo 1 names the item's photo 2.
    cell->photoLayerDidClick(cell->photos()->imageViewAtIndex(1));
    EXPECT_EQ(item->clickedPhotoIndex(), 2);
    EXPECT_EQ(screen->codes, std::vector<int32_t>{15});
}

TEST_F(KNNAlbumNewsFeedCellTest, TapsOpenTheAlbumOrThePlace) {
    const auto item =
        album(R"("title": "旅行", "attachement_list": )" + albumPhotos("mmm") + R"(, "place": {"pname": "西单"})");
    const auto cell = albumCell(item, 2);
    item->setClickedPhotoIndex(2);
    cell->cellDidSelected();
    EXPECT_EQ(item->clickedPhotoIndex(), 0);
    cell->albumNameButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    cell->locationButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    cell->commentButtonAction();
    cell->shareButtonClickAction();
    cell->commentListClickAction();
    cell->setAttributeElementClicked(true);
    cell->cellDidSelected(); // a link in the description took this tap
    EXPECT_FALSE(cell->attributeElementClicked());
    EXPECT_EQ(screen->codes, (std::vector<int32_t>{15, 15, 2}));
    EXPECT_TRUE(screen->popups.empty());
    EXPECT_EQ(screen->last, item);
}

} // namespace
