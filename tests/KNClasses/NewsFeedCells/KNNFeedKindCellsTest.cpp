// The status and photo upload cells: every fixture item in every cell type lays out to exactly the row height
// the table measured, the blocks an item lacks stay out of a reused cell, and taps reach the screen as codes.

#include "KNClasses/Floors/Audio/FeedVoice/KNNAudioPlayListManager.h"
#include "KNClasses/Floors/Audio/FeedVoice/KNNNewsFeedAudioStateControl.h"
#include "KNClasses/Floors/NewsFeedModel/KNNAdvertFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNCheckInFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPubPageAttentionFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedBlogFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedLinkFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedStatusFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedVideoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSimpleFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNUpdateFeedItem.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNAdvertNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNCheckInFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNPhotoNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNPubPageAttentionNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNShareBlogNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNShareLinkNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNShareStatusNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNShareVideoNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNSimpleNewsFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNUpdateHeadNewsFeedCell.h"
#include "tests/KNClasses/NewsFeedCells/FeedCellsFixture.h"

#include <string>
#include <vector>

namespace {

// Builds feed items from JSON, fills cells with them and checks geometry, reuse and taps. The
// tests share one supply, a list of named items laid out for a cell type, from which they pick by
// position. Layout tests compare a filled cell with the static height measurement, which has to
// agree without seeing the cell. Reuse tests call setObject again on the same cell and look for
// remains of the earlier item. Tap tests call actions or send control events and read the codes
// and popups that the fixture's screen has collected.
constexpr const char* kLongPlace = "北京市海淀区中关村大街一号海龙大厦地下一层美食广场东侧第三家";

class KNNFeedKindCellsTest : public testsupport::FeedCellsTest {
protected:
    // Parses the body as a status for one cell type. A body that gives no item is reported with
    // its text, but the null pointer is still returned and the test goes on. The helpers below do
    // the same for the other item classes.
    KNNFeedItemPtr status(const std::string& body, int cellType = 2) {
        auto item = KNNSimpleFeedItem::getNewsFeedWithData(json(body), cellType);
        EXPECT_TRUE(item) << body;
        return item;
    }
    KNNFeedItemPtr photo(const std::string& body, int cellType = 2) {
        auto item = KNNPhotoFeedItem::getNewsFeedWithData(json(body), cellType);
        EXPECT_TRUE(item) << body;
        return item;
    }
    // The helper chooses the class, not the JSON type: 502 is used for plain statuses and also
    // here, where status_forward carries the quoted text.
    KNNFeedItemPtr share(const std::string& body, int cellType = 2) {
        auto item = KNNSharedStatusFeedItem::getNewsFeedWithData(json(body), cellType);
        EXPECT_TRUE(item) << body;
        return item;
    }
    KNNFeedItemPtr update(const std::string& body, int cellType = 2) {
        auto item = KNNUpdateFeedItem::getNewsFeedWithData(json(body), cellType);
        EXPECT_TRUE(item) << body;
        return item;
    }
    KNNFeedItemPtr page(const std::string& body, int cellType = 2) {
        auto item = KNNPubPageAttentionFeedItem::getNewsFeedWithData(json(body), cellType);
        EXPECT_TRUE(item) << body;
        return item;
    }
    KNNFeedItemPtr link(const std::string& body, int cellType = 2) {
        auto item = KNNSharedLinkFeedItem::getNewsFeedWithData(json(body), cellType);
        EXPECT_TRUE(item) << body;
        return item;
    }
    KNNFeedItemPtr video(const std::string& body, int cellType = 2) {
        auto item = KNNSharedVideoFeedItem::getNewsFeedWithData(json(body), cellType);
        EXPECT_TRUE(item) << body;
        return item;
    }
    KNNFeedItemPtr checkIn(const std::string& body, int cellType = 2) {
        auto item = KNNCheckInFeedItem::getNewsFeedWithData(json(body), cellType);
        EXPECT_TRUE(item) << body;
        return item;
    }
    KNNFeedItemPtr blog(const std::string& body, int cellType = 2) {
        auto item = KNNSharedBlogFeedItem::getNewsFeedWithData(json(body), cellType);
        EXPECT_TRUE(item) << body;
        return item;
    }
    // Makes a JSON array of photos with small, main and large addresses numbered from 0, each
    // photo 800 x 300. The extra text goes into each entry right after the sizes, so it has to
    // begin with a comma.
    static std::string photos(size_t count, const std::string& extra = "") {
        std::string list = "[";
        for (size_t i = 0; i < count; ++i) {
            list += (i ? "," : "") + std::string(R"({"url": "http://img/a/s)") + std::to_string(i) +
                    R"(.jpg", "main_url": "http://img/a/m)" + std::to_string(i) +
                    R"(.jpg", "large_url": "http://img/a/l)" + std::to_string(i) +
                    R"(.jpg", "big_width": 800, "big_height": 300)" + extra + "}";
        }
        return list + "]";
    }

    // Every fixture kind, laid out for the cell type.
    std::vector<std::pair<std::string, KNNFeedItemPtr>> fixtures(int cellType) {
        // These four texts are bare JSON members that the bodies below join with commas. Their
        // values come back in the expectations, such as the 4 plays of the voice.
        const std::string head = R"("id": 91, "user_id": 200000002, "user_name": "李娜", "time": 1700000000)";
        const std::string like = R"("like": {"gid": "g1", "like_count": 3, "is_like": 1}, "comment_count": 2)";
        const std::string voice = R"("voice": {"voice_id": 7, "voice_url": "http://v/7.mp3", "voice_count": 4})";
        const std::string place = std::string(R"("place": {"pname": ")") + kLongPlace + R"("})";
        // Tests refer to these items by index, for instance 6 for the album with a voice and 24
        // for the bare blog share. Inserting or moving an entry shifts those numbers, so additions
        // belong at the end.
        return {
            {"text likes", status(R"({"type": 502, "title": "今天天气很好", )" + head + ", " + like + "}", cellType)},
            {"text voice place likes",
             status(R"({"type": 504, "title": "听听这个", )" + head + ", " + voice + ", " + place + ", " + like + "}",
                    cellType)},
            {"voice only", status(R"({"type": 504, )" + head + ", " + voice + "}", cellType)},
            {"empty voice url",
             status(R"({"type": 504, "title": "a", )" + head + R"(, "voice": {"voice_id": 8, "voice_url": ""}})",
                    cellType)},
            {"check-in place",
             status(R"({"type": 1101, )" + head + R"(, "place": {"pname": "西单", "comment": "到了"}})", cellType)},
            {"single photo", photo(R"({"type": 701, "source_id": 5, )" + head + R"(, "attachement_list": )" +
                                       photos(1, R"(, "digest": "海边")") + ", " + place + "}",
                                   cellType)},
            {"four photos voice album",
             photo(R"({"type": 709, "source_id": 5, "photo_count": 4, "title": "旅行", )" + head +
                       R"(, "attachement_list": )" + photos(4) + ", " + voice + ", " + place + ", " + like + "}",
                   cellType)},
            {"twelve photos", photo(R"({"type": 709, "source_id": 5, "photo_count": 12, )" + head +
                                        R"(, "attachement_list": )" + photos(12) + "}",
                                    cellType)},
            {"album page",
             photo(
                 R"({"type": 8905, "title": "车展", )" + head +
                     R"(, "attachement_list": [{"url": "http://img/a.jpg"}, {"url": ""}, {"url": "http://img/c.jpg", "is_gif": true}]})",
                 cellType)},
            {"no photo", photo(R"({"type": 701, "source_id": 5, )" + head + R"(, "attachement_list": []})", cellType)},
            {"photo empty voice url",
             photo(R"({"type": 709, "source_id": 5, )" + head + R"(, "attachement_list": )" + photos(2) +
                       R"(, "voice": {"voice_id": 9, "voice_url": ""}, "title": "x"})",
                   cellType)},
            {"shared blog",
             blog(
                 R"({"type": 102, "title": "我的毕业论文致谢", )" + head + ", " + like +
                     R"(, "share": {"comment": "推荐一读", "owner_id": 5, "owner_name": "王强"}, "description": "感谢导师和同学们这四年的陪伴"})",
                 cellType)},
            {"shared status",
             share(R"({"type": 502, "title": "说得好", )" + head + ", " + like +
                       R"(, "status_forward": {"owner_id": 9, "owner_name": "张伟", "status": "周末一起去爬香山吧"}})",
                   cellType)},
            {"shared status nameless",
             share(R"({"type": 2008, )" + head + R"(, "status_forward": {"status": "转发的内容"}})", cellType)},
            {"head photo",
             update(
                 R"({"type": 501, )" + head +
                     R"(, "attachement_list": [{"main_url": "http://img/h/m.jpg", "big_width": 300, "big_height": 800, "is_gif": true}]})",
                 cellType)},
            {"head photo without address", update(R"({"type": 2015, "id": 3, "attachement_list": [{}]})", cellType)},
            {"page follow",
             page(R"({"type": 2002, "source_id": 600000003, "title": "北京美食", )" + head +
                      R"(, "attachement_list": [{"url": "http://img/pg/s.jpg", "main_url": "http://img/pg/m.jpg"}]})",
                  cellType)},
            {"page follow bare", page(R"({"type": 2002, "id": 4})", cellType)},
            {"shared link",
             link(
                 R"({"type": 107, "title": "一篇好文章", "description": "关于城市和树的一些想法，值得一读", )" + head +
                     ", " + like +
                     R"(, "share": {"forward_comment": "推荐", "url": "http://x"}, "attachement_list": [{"url": "http://img/l/s.jpg", "large_url": "http://img/l/l.jpg"}]})",
                 cellType)},
            {"shared link bare", link(R"({"type": 2005, "title": "只有标题"})", cellType)},
            {"link 8002",
             link(
                 R"({"type": 8002, "title": "站外链接", "url": "http://u", "description": "说明", "comment_count": 3})",
                 cellType)},
            {"link 8001",
             link(R"({"type": 8001, "title": "推广链接", "url": "http://u", "like": {"gid": "g", "like_count": 1}})",
                  cellType)},
            {"shared video",
             video(
                 R"({"type": 110, "title": "小猫弹琴", )" + head + ", " + like +
                     R"(, "share": {"forward_comment": "太可爱了", "owner_name": "赵敏", "owner_id": 7}, "attachement_list": [{"url": "http://img/v/t.jpg"}]})",
                 cellType)},
            {"shared video bare", video(R"({"type": 2006, "share": {"owner_id": 7}})", cellType)},
            {"shared blog bare", blog(R"({"type": 2003, )" + head + R"(, "share": {"owner_id": 5}})", cellType)},
            {"check-in photos voice place",
             checkIn(R"({"type": 8024, "source_id": 5, "title": "签到", )" + head + R"(, "attachement_list": )" +
                         photos(3, R"(, "digest": "老地方")") + ", " + voice + ", " + place + ", " + like + "}",
                     cellType)},
            {"check-in empty voice url",
             checkIn(R"({"type": 8024, )" + head + R"(, "voice": {"voice_id": 8, "voice_url": ""}})", cellType)},
            {"promoted check-in",
             checkIn(
                 R"({"type": 8026, "source_id": 6, "content": 12, "imageSrc": "http://img/m/1.jpg", )" + head +
                     R"(, "merchant": {"name": "店", "promotionType": 1, "actionType": 2, "orderNum3G": "1"}, )" +
                     R"("ss_click_url": "http://127.0.0.1:1/c?", "imageUrl": "http://m/1", "place": {"pname": "西单"}})",
                 cellType)},
        };
    }

    // The bottom of the lowest block. The header's block ends at 51; the operation row reserves 9 points above
    // and below its strip; the place line ends with its tap area; a photo cell's grid block (also an empty
    // one) ends 8 below the grid.
    static double lastBlockBottom(const KNNNewsFeedCell& cell) {
        // A cell with no block under its header ends with the header, so the search starts from
        // 51.
        double bottom = 51;
        // The body pointer is used below without a check, so the cell passed in must derive from
        // KNNFeedBodyCell. The photo and link pointers are null for other kinds, which switches
        // their special cases off.
        const auto* body = dynamic_cast<const KNNFeedBodyCell*>(&cell);
        const auto* photos = dynamic_cast<const KNNPhotoNewsFeedCell*>(&cell);
        // A link's description block counts whole points: its share line marks where the block ends.
        const auto* link = dynamic_cast<const KNNShareLinkNewsFeedCell*>(&cell);
        for (const auto& view : cell.contentView()->subviews()) {
            if (link && view == link->linkDescription()) {
                continue;
            }
            // Left out are the separator, which hangs from the row's bottom, hidden views, the
            // header, and the place label, whose tap area already marks the end of the place line.
            if (view == cell.separateLineIconView() || view->isHidden() || view == body->locationLable() ||
                view == cell.cellTitleControl()) {
                continue;
            }
            // The strip's frame includes the 9 points reserved below it. Taking them off gives a
            // bottom like that of the other blocks, to which the caller adds its closing gap.
            const bool row = view == body->operation();
            bottom = std::max(bottom, view->frame().maxY() - (row ? 9 : 0));
        }
        // The page's picture block is 127 high under the name line, the row's bottom gap included.
        if (const auto* page = dynamic_cast<const KNNPubPageAttentionNewsFeedCell*>(&cell)) {
            // The name button still exists when a page has no name. A missing superview is the
            // sign that the line is absent, and the picture block then starts at 51.
            const auto& name = page->pubPageTitle() ? page->pubPageTitle()->nameBtn() : nullptr;
            const double top = name && name->superview() ? name->frame().maxY() + 8 : 51;
            // An assignment and not a maximum, because the block keeps its height with no picture
            // in it. For the bare page 51 + 127 - 8 = 170, and the caller's 9 points make a row of
            // 179.
            bottom = top + KNNPubPageAttentionNewsFeedCell::kPictureBlock - 8;
        }
        if (photos) {
            const bool grid = photos->photoLayer()->superview() != nullptr;
            const bool text = photos->desLabel() && photos->desLabel()->superview();
            // Without a grid the block starts 8 points under the text, or at 51 if there is no
            // text either. Its own 8 points follow in each case, so a photo item with nothing to
            // show ends at 59.
            const double top =
                grid ? photos->photoLayer()->frame().maxY() : (text ? photos->desLabel()->frame().maxY() + 8 : 51);
            bottom = std::max(bottom, top + 8);
        }
        return bottom;
    }
};

// Measuring and filling are separate paths, so each fixture goes through both in cell types 0 to
// 4. The measured height is checked against the cell's frame and also against its lowest block,
// which catches a measurement and a frame that agree with each other but not with the content.
TEST_F(KNNFeedKindCellsTest, EveryKindFillsToTheHeightTheTableMeasured) {
    for (int cellType = 0; cellType <= 4; ++cellType) {
        for (const auto& [name, item] : fixtures(cellType)) {
            ASSERT_TRUE(item) << name;
            auto cell = fill(item, cellType);
            const float measured = KNNNewsFeedCell::cellHeight(nullptr, item, cellType);
            EXPECT_EQ(cell->frame().height(), measured) << name << " in cell type " << cellType;
            // The usual gap is 8 points plus 1 for the separator. Cell type 3 goes without that
            // last point, and the separator's place is not checked for it.
            const double closing = cellType == 3 ? 8 : 9;
            EXPECT_EQ(lastBlockBottom(*cell) + closing, measured) << name << " in cell type " << cellType;
            if (cellType != 3) {
                EXPECT_EQ(cell->separateLineIconView()->frame().y(), measured - 1) << name;
            }
        }
    }
}

TEST_F(KNNFeedKindCellsTest, StatusBlocksStackAsLaidOut) {
    const auto items = fixtures(2);
    auto cell = std::dynamic_pointer_cast<KNNSimpleNewsFeedCell>(fill(items[1].second, 2));
    ASSERT_TRUE(cell);
    const auto item = std::dynamic_pointer_cast<KNNSimpleFeedItem>(items[1].second);
    EXPECT_EQ(cell->simpleContent()->frame().origin, gfx::Point(46, 51));
    // The time line under the name shows whole, even where it runs past the header's bottom.
    const auto& header = cell->cellTitleControl();
    EXPECT_TRUE(!header->clipsToBounds() || header->timeLabel()->frame().maxY() <= header->bounds().height());
    // The blocks follow each other with gaps of 7 points: text from 51, then the voice, then the
    // place line. With a text 20 high the voice would start at 78 and the place at 78 + 36 + 7 =
    // 121.
    const double voiceTop = 51 + item->content()->height() + 7;
    ASSERT_TRUE(cell->audioStateControl());
    EXPECT_EQ(cell->audioStateControl()->frame(), gfx::Rect(46, voiceTop, 124, 36));
    // The count stands 5 points to the right of the voice control, which ends at 46 + 124.
    EXPECT_EQ(cell->playCountLable()->frame().x(), 46 + 129);
    EXPECT_EQ(cell->playCountLable()->text(), "4次播放");
    EXPECT_EQ(cell->locationLable()->frame().y(), voiceTop + 36 + 7);
    EXPECT_TRUE(shows(*cell, cell->commentList()->imgBackGround()));
    // The JSON said 504; the item itself turns a status with a playable voice into 580.
    EXPECT_EQ(items[1].second->type(), 580);
    EXPECT_FALSE(cell->operation()->shareButton()) << "a voice status cannot be shared";

    auto text = std::dynamic_pointer_cast<KNNSimpleNewsFeedCell>(fill(items[0].second, 2));
    EXPECT_TRUE(text->operation()->shareButton() && text->operation()->praiseButton()) << "503 with a gid";

    // A voice status without text starts its voice at 51.
    auto voiceOnly = std::dynamic_pointer_cast<KNNSimpleNewsFeedCell>(fill(items[2].second, 2));
    EXPECT_EQ(voiceOnly->audioStateControl()->frame().y(), 51);
    // This item has neither likes nor comments. The list object may be missing or merely hidden,
    // and either counts as not shown.
    EXPECT_FALSE(shows(*voiceOnly, voiceOnly->commentList() ? voiceOnly->commentList()->imgBackGround() : nullptr));
}

TEST_F(KNNFeedKindCellsTest, ClientLineKeepsToOneLineUnderTheName) {
    // The 60 letters are wider than the line, so a layout that wrapped them would make the button
    // taller than one line.
    const std::string title = "来自" + std::string(60, 'c');
    auto item = status(R"({"type": 502, "title": "a", "id": 9, "user_id": 5, "user_name": "b", "time": 1700000000,
                          "origin_title": ")" +
                       title + R"("})");
    auto cell = fill(item, 2);
    const auto& client = cell->cellTitleControl()->terminalButton();
    ASSERT_TRUE(client);
    const auto font = KCResManager::sharedInstance()->fontForKey("_newsFeedTimeAndDeviceDescribe");
    ASSERT_TRUE(font);
    // One line height is the limit here, and the check after it keeps the line's bottom above 51,
    // where the body begins.
    EXPECT_LE(client->frame().height(), font->lineHeight());
    EXPECT_LT(client->frame().maxY(), 51) << "a 480-point client name would wrap into the body";
}

TEST_F(KNNFeedKindCellsTest, ReusedCellsDropTheBlocksTheNextItemLacks) {
    const auto items = fixtures(2);
    auto status = std::dynamic_pointer_cast<KNNSimpleNewsFeedCell>(fill(items[1].second, 2));
    // An empty voice_url counts as no voice. The voice control and its count must be gone as
    // objects, while the place label and the comment list's background merely have to stay out of
    // view.
    status->setObject(items[3].second); // text and a voice without address
    EXPECT_FALSE(status->audioStateControl());
    EXPECT_FALSE(status->playCountLable());
    EXPECT_FALSE(shows(*status, status->locationLable()));
    EXPECT_FALSE(shows(*status, status->commentList()->imgBackGround()));

    auto photoCell = std::dynamic_pointer_cast<KNNPhotoNewsFeedCell>(fill(items[6].second, 2));
    EXPECT_EQ(items[6].second->type(), 710) << "photos with a voice show large";
    // The album has four photos, but its voice has turned type 709 into 710, and that layout shows
    // a single large one.
    EXPECT_EQ(photoCell->photoLayer()->photoCount(), 1u);
    photoCell->setObject(items[9].second); // no photo
    EXPECT_EQ(photoCell->photoLayer()->photoCount(), 0u) << "the earlier item's photos must not show";
    EXPECT_FALSE(shows(*photoCell, photoCell->photoLayer()));
    EXPECT_FALSE(shows(*photoCell, photoCell->albumNameButton()));
    EXPECT_FALSE(photoCell->audioStateControl());

    // Another kind's item leaves the cell as it was.
    const double height = photoCell->frame().height();
    // A status handed to a photo cell is ignored, so the row keeps the height of the item before.
    photoCell->setObject(items[0].second);
    EXPECT_EQ(photoCell->frame().height(), height);
    // Asked directly about an item of another kind, these two classes answer a small fixed height,
    // 6 for photos and 16 for statuses. The real measurement goes through
    // KNNNewsFeedCell::cellHeight, which finds the right kind itself.
    EXPECT_EQ(KNNPhotoNewsFeedCell::cellHeight(nullptr, items[0].second, 2), 6);
    EXPECT_EQ(KNNSimpleNewsFeedCell::cellHeight(nullptr, items[6].second, 2), 16);
}

TEST_F(KNNFeedKindCellsTest, PhotoGridAddresses) {
    const auto items = fixtures(2);
    auto single = std::dynamic_pointer_cast<KNNPhotoNewsFeedCell>(fill(items[5].second, 2));
    // 800 x 300 is wider than 10/3? No: 2.67 keeps the square code, shown 150 x 45 at the body edge.
    EXPECT_EQ(single->photoLayer()->frame(), gfx::Rect(46, 51 + single->desLabel()->frame().height() + 8, 150, 45));
    // The photo entry has three addresses; the large one, l0, is reduced and gets .webp added.
    EXPECT_EQ(single->photoLayer()->photoUrls(),
              std::vector<std::string>{"http://img/a/p/m2w300h300q70lt_l0.jpg.webp"});

    auto twelve = std::dynamic_pointer_cast<KNNPhotoNewsFeedCell>(fill(items[7].second, 2));
    // The grid stops at 9 photos, while its label still gives the full number, 12.
    EXPECT_EQ(twelve->photoLayer()->photoCount(), 9u);
    EXPECT_EQ(twelve->photoLayer()->photoNumLabel()->text(), "上传12张");

    auto page = std::dynamic_pointer_cast<KNNPhotoNewsFeedCell>(fill(items[8].second, 2));
    // The entry with the blank address is dropped, and the other two are used as they stand, with
    // no size code.
    EXPECT_EQ(page->photoLayer()->photoUrls(), (std::vector<std::string>{"http://img/a.jpg", "http://img/c.jpg"}));
    EXPECT_FALSE(page->albumNameButton()->isUserInteractionEnabled());
    EXPECT_FALSE(shows(*page, page->operation()));
}

TEST_F(KNNFeedKindCellsTest, TapsReachTheScreenAsCodes) {
    const auto items = fixtures(2);
    auto status = std::dynamic_pointer_cast<KNNSimpleNewsFeedCell>(fill(items[1].second, 2));
    status->cellDidSelected();
    status->locationButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    status->commentButtonAction();
    status->shareButtonClickAction();
    status->commentListClickAction();
    status->setAttributeElementClicked(true);
    status->cellDidSelected(); // a link took this tap
    // In order: row 17, place 2, comment button 4, share button 5, comment list 17. The sixth call
    // leaves no code because the flag was set, and it clears the flag.
    EXPECT_EQ(screen->codes, (std::vector<int32_t>{17, 2, 4, 5, 17}));
    EXPECT_EQ(screen->lastFrame, status->frame());
    EXPECT_FALSE(status->attributeElementClicked());

    screen->codes.clear();
    auto grid = std::dynamic_pointer_cast<KNNPhotoNewsFeedCell>(fill(items[7].second, 2));
    // For this grid, selecting the row opens its first photo as a popup. A tap on the fourth photo
    // stores index 3 in the item.
    grid->cellDidSelected();
    ASSERT_EQ(screen->popups.size(), 1u);
    EXPECT_EQ(screen->popups[0], grid->photoLayer()->imageViewAtIndex(0));
    grid->photoLayerDidClick(grid->photoLayer()->imageViewAtIndex(3));
    EXPECT_EQ(items[7].second->clickedPhotoIndex(), 3);
    auto album = std::dynamic_pointer_cast<KNNPhotoNewsFeedCell>(fill(items[6].second, 2));
    album->albumNameButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // The codes were cleared before the grid was used, so 15 as the sole entry also shows that
    // opening its photos sends no code.
    EXPECT_EQ(screen->codes, std::vector<int32_t>{15});

    // The album page left out its second photo: its grid photo 1 is the item's photo 2.
    screen->codes.clear();
    auto page = std::dynamic_pointer_cast<KNNPhotoNewsFeedCell>(fill(items[8].second, 2));
    page->photoLayerDidClick(page->photoLayer()->imageViewAtIndex(1));
    EXPECT_EQ(items[8].second->clickedPhotoIndex(), 2);
    page->cellDidSelected();
    // The photo tap sends 34 and the row 15, the code that the album name sent above.
    EXPECT_EQ(screen->codes, (std::vector<int32_t>{34, 15}));
}

TEST_F(KNNFeedKindCellsTest, SharedBlogIndentsTheSourceBehindTheShareLine) {
    const auto items = fixtures(2);
    const auto item = std::dynamic_pointer_cast<KNNSharedBlogFeedItem>(items[11].second);
    auto cell = std::dynamic_pointer_cast<KNNShareBlogNewsFeedCell>(fill(item, 2));
    ASSERT_TRUE(cell);
    // The sharer's comment stands at the body edge of 46. The source starts 7 points under it and
    // is indented by 11, to 57.
    const double top = 51 + item->forwardComments()->height() + 7;
    EXPECT_EQ(cell->commentFromSharePerson()->frame().origin, gfx::Point(46, 51));
    EXPECT_EQ(cell->sourceTitleCtl()->nameBtn()->frame().origin, gfx::Point(57, top));
    EXPECT_EQ(cell->blogTitle()->frame().x(), 57);
    // The line begins beside the source, not beside the comment, and runs to the end of the blog
    // text, so its height is the distance between those two.
    EXPECT_EQ(cell->shareLineView()->frame(), gfx::Rect(46, top, 0.5, cell->blogContent()->frame().maxY() - top));

    // The owner's name reaches the base's name handler: another member is 1.
    cell->sourceTitleCtl()->nameBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    cell->cellDidSelected();
    EXPECT_EQ(screen->codes, (std::vector<int32_t>{1, 18}));

    // A bare share: no comment, no name, the share line from 51 with no height, and nothing left over.
    cell->setObject(items[24].second);
    EXPECT_FALSE(shows(*cell, cell->commentFromSharePerson()));
    EXPECT_FALSE(shows(*cell, cell->blogTitle()));
    // The button object is kept and taken out of its superview, so its absence is tested by the
    // superview and not by null.
    EXPECT_FALSE(cell->sourceTitleCtl()->nameBtn()->superview());
    EXPECT_EQ(cell->shareLineView()->frame(), gfx::Rect(46, 51, 0.5, 0));
}

TEST_F(KNNFeedKindCellsTest, SharedStatusNameLineIsMeasuredAsItIsLaidOut) {
    const auto items = fixtures(2);
    auto cell = std::dynamic_pointer_cast<KNNShareStatusNewsFeedCell>(fill(items[12].second, 2));
    ASSERT_TRUE(cell);
    const auto& name = cell->sourceTitleCtl()->nameBtn()->frame();
    // The quoted text sits 4 points below the name and is indented to 57, as a shared blog's
    // source is.
    EXPECT_EQ(cell->statusContent()->frame().origin, gfx::Point(57, name.maxY() + 4));
    cell->cellDidSelected();
    EXPECT_EQ(screen->codes, std::vector<int32_t>{17});

    // Without a name the text moves up to where the name line would be; a long name stays on one line, cut.
    cell->setObject(items[13].second);
    EXPECT_EQ(cell->statusContent()->frame().y(), 51);
    EXPECT_FALSE(cell->sourceTitleCtl()->nameBtn()->superview());
    const auto longName =
        share(R"({"type": 502, "status_forward": {"owner_name": ")" + std::string(80, 'W') + R"(", "status": "x"}})");
    cell->setObject(longName);
    // The 80 wide letters would run past the cell; the cut leaves at least 10 points free at the
    // right. The height comparison that follows shows that the measurement does not count a second
    // line for them.
    EXPECT_LE(cell->sourceTitleCtl()->nameBtn()->frame().maxX(), kWidth - 10);
    EXPECT_EQ(cell->frame().height(), KNNNewsFeedCell::cellHeight(nullptr, longName, 2));
}

TEST_F(KNNFeedKindCellsTest, HeadPhotoShowsLargeAndNeverThePreviousMembers) {
    const auto items = fixtures(2);
    auto cell = std::dynamic_pointer_cast<KNNUpdateHeadNewsFeedCell>(fill(items[14].second, 2));
    ASSERT_TRUE(cell);
    // A picture of 300 x 800 is shown upright at 45 x 150. Its ratio of 0.375 still gets the
    // square size code in the address below. With 8 points under it and 1 for the separator the
    // row is 210 high.
    EXPECT_EQ(cell->photoLayer()->frame(), gfx::Rect(46, 51, 45, 150));
    EXPECT_EQ(cell->frame().height(), 51 + 150 + 8 + 1);
    EXPECT_EQ(cell->photoLayer()->photoUrls(), std::vector<std::string>{"http://img/h/p/m2w300h300q70lt_m.jpg"});
    cell->cellDidSelected();
    ASSERT_EQ(screen->popups.size(), 1u);
    EXPECT_EQ(screen->popups[0], cell->photoLayer()->imageViewAtIndex(0));

    cell->setObject(items[15].second);
    // The item does have an attachment entry, but one without an address. It must neither count as
    // a photo nor leave the previous picture up.
    EXPECT_EQ(cell->photoLayer()->photoCount(), 0u);
    EXPECT_FALSE(shows(*cell, cell->photoLayer()));
    EXPECT_EQ(cell->frame().height(), 51 + 8 + 1) << "no name and no photo: the header alone";
}

TEST_F(KNNFeedKindCellsTest, AdvertStripShowsOnePictureAndItsCloseButton) {
    // The item with data_type 1 can be closed and the one with 3 cannot. Their picture views are
    // set by hand, and the top one is kept in a variable so that the cell's view can be compared
    // by identity.
    auto advert = std::make_shared<KNNAdvertFeedItem>(json(R"({"data_type": 1})"));
    auto bar = std::make_shared<KNNAdvertFeedItem>(json(R"({"data_type": 3})"));
    const auto top = ui::ImageView::create();
    advert->setTopAdvertView(top);
    advert->setBottomAdvertView(ui::ImageView::create());
    bar->setBottomAdvertView(ui::ImageView::create());

    auto cell = std::dynamic_pointer_cast<KNNAdvertNewsFeedCell>(fill(advert, 2));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->advertView(), top) << "the top view wins";
    EXPECT_EQ(top->frame(), gfx::Rect(0, 0, kWidth, 50));
    EXPECT_EQ(cell->closeBtn()->frame().maxX(), kWidth);
    EXPECT_EQ(cell->frame().height(), 50);
    EXPECT_EQ(KNNNewsFeedCell::cellHeight(nullptr, advert, 2), 50);
    cell->cellDidSelected();
    cell->closeBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);

    cell->setObject(bar);
    EXPECT_FALSE(shows(*cell, cell->closeBtn())) << "a relation bar cannot be closed";
    EXPECT_FALSE(shows(*cell, top));
    cell->cellDidSelected();
    // The advert's row sends 19 and its close button 21; the same cell, now holding the bar, sends
    // 20 for its row.
    EXPECT_EQ(screen->codes, (std::vector<int32_t>{19, 21, 20}));
    EXPECT_EQ(screen->last, bar);
}

TEST_F(KNNFeedKindCellsTest, PageFollowShowsTheNameLineAndThePicture) {
    const auto items = fixtures(2);
    auto cell = std::dynamic_pointer_cast<KNNPubPageAttentionNewsFeedCell>(fill(items[16].second, 2));
    ASSERT_TRUE(cell);
    // The name's height is taken from the cell's own measuring function, so the expected picture
    // top, 51 + height + 8, does not depend on the font in use.
    const double nameHeight = KNNPubPageAttentionNewsFeedCell::pageNameSize("北京美食").height;
    EXPECT_EQ(cell->photoLayer()->frame(), gfx::Rect(46, 51 + nameHeight + 8, 120, 120));
    // The main address is used although a small one is given as well.
    EXPECT_EQ(cell->photoLayer()->photoUrls(), std::vector<std::string>{"http://img/pg/m.jpg.webp"});
    cell->pubPageTitle()->nameBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    cell->cellDidSelected();
    // Name and row both send 1, the code that a shared blog's owner name sends too.
    EXPECT_EQ(screen->codes, (std::vector<int32_t>{1, 1}));

    // No name, no picture: the empty picture block stays under the header, and nothing of the page before.
    cell->setObject(items[17].second);
    EXPECT_EQ(cell->photoLayer()->photoCount(), 0u);
    EXPECT_FALSE(cell->pubPageTitle()->nameBtn()->superview());
    // The header's 51, the fixed picture block of 127 and 1 for the separator.
    EXPECT_EQ(cell->frame().height(), 51 + 127 + 1);
}

TEST_F(KNNFeedKindCellsTest, SharedLinkPutsTheDescriptionBesideTheThumbnail) {
    const auto items = fixtures(2);
    auto cell = std::dynamic_pointer_cast<KNNShareLinkNewsFeedCell>(fill(items[18].second, 2));
    ASSERT_TRUE(cell);
    const auto& thumb = cell->photoLayer()->frame();
    // The thumbnail is a 120-point square 7 points under the title. The description stands 7
    // points to its right, at 57 + 127 = 184, and starts 5 points lower.
    EXPECT_EQ(thumb, gfx::Rect(57, cell->linkTitle()->frame().maxY() + 7, 120, 120));
    EXPECT_EQ(cell->linkDescription()->frame().origin, gfx::Point(57 + 127, thumb.y() + 5));
    EXPECT_EQ(cell->shareLineView()->frame().maxY(), thumb.maxY());
    cell->photoLayerDidClick(cell->photoLayer()->imageViewAtIndex(0));
    cell->cellDidSelected();
    EXPECT_EQ(screen->codes, (std::vector<int32_t>{13, 13}));

    // A link without picture or description ends under its title, and shows no earlier picture.
    cell->setObject(items[19].second);
    EXPECT_FALSE(shows(*cell, cell->photoLayer()));
    // The 7-point gap under the title stays in the line's length although nothing follows it.
    EXPECT_EQ(cell->shareLineView()->frame().maxY(), cell->linkTitle()->frame().maxY() + 7);

    auto outside = std::dynamic_pointer_cast<KNNShareLinkNewsFeedCell>(fill(items[20].second, 2));
    // The item has a comment_count of 3 and still shows no row. A missing row and a hidden one are
    // both accepted.
    EXPECT_FALSE(outside->operation() && shows(*outside, outside->operation())) << "8002 has no operation row";
    auto promoted = std::dynamic_pointer_cast<KNNShareLinkNewsFeedCell>(fill(items[21].second, 2));
    ASSERT_TRUE(promoted->operation());
    EXPECT_TRUE(promoted->operation()->commentButton()->isHidden());
}

// A reused cell keeps its operation row and shows it as a new cell shows the new item's: the like flag, and every
// button back where the last item's row had hidden or moved it. A row that took its like tap, or lacks a button
// the item needs, is built anew.
TEST_F(KNNFeedKindCellsTest, AReusedCellKeepsItsOperationRowAsTheNewItemShowsIt) {
    const auto items = fixtures(2);
    // Compares a kept row with one that a new cell shows for the same item. A difference means
    // that something of the previous item has stayed behind.
    const auto sameRow = [](const KNNNewsFeedUserOperationView& kept, const KNNNewsFeedUserOperationView& fresh) {
        EXPECT_EQ(kept.frame(), fresh.frame());
        EXPECT_EQ(kept.isPraised(), fresh.isPraised());
        const auto buttons = [](const KNNNewsFeedUserOperationView& row) {
            return std::vector{row.praiseButton(), row.shareButton(), row.commentButton()};
        };
        const auto mine = buttons(kept), theirs = buttons(fresh);
        for (size_t i = 0; i < mine.size(); ++i) {
            const auto& a = mine[i];
            const auto& b = theirs[i];
            // Both rows must have the button, or both must lack it, before it is dereferenced. A
            // failed assertion leaves this lambda alone; the test itself goes on.
            ASSERT_EQ(bool(a), bool(b)) << "button " << i;
            if (a) {
                EXPECT_EQ(a->frame(), b->frame());
                EXPECT_EQ(a->isHidden(), b->isHidden());
                EXPECT_EQ(a->imageForState(ui::ControlStateNormal), b->imageForState(ui::ControlStateNormal));
                EXPECT_EQ(a->titleColorForState(ui::ControlStateNormal), b->titleColorForState(ui::ControlStateNormal));
            }
        }
    };
    // A promoted link (no like: a link feed has no sharer) hides its comment button and moves its share button.
    auto cell = std::dynamic_pointer_cast<KNNShareLinkNewsFeedCell>(fill(items[21].second, 2));
    // The row is held so that the comparison after setObject is by identity: the same object must
    // still serve the cell.
    const auto bare = cell->operation();
    // The starting state is checked first. The hidden comment button and the moved share button
    // are what must not carry over to the next item.
    ASSERT_TRUE(bare && bare->commentButton()->isHidden() && !bare->praiseButton());
    cell->setObject(items[19].second);
    EXPECT_EQ(cell->operation(), bare);
    EXPECT_TRUE(shows(*cell, bare));
    sameRow(*bare, *std::dynamic_pointer_cast<KNNShareLinkNewsFeedCell>(fill(items[19].second, 2))->operation());
    // Back to the promoted link: the kept row has to take on the hidden button and the moved one
    // again, just as a new row shows them.
    cell->setObject(items[21].second);
    sameRow(*bare, *std::dynamic_pointer_cast<KNNShareLinkNewsFeedCell>(fill(items[21].second, 2))->operation());

    // A liked link's row is kept for a link not liked, and shows it so.
    const auto unliked =
        link(R"({"type": 107, "title": "另一篇", "like": {"gid": "g2", "like_count": 0, "is_like": 0}})");
    cell = std::dynamic_pointer_cast<KNNShareLinkNewsFeedCell>(fill(items[18].second, 2));
    const auto row = cell->operation();
    // This item is liked and the next one is not, but both have a gid. Each needs a like button,
    // so the row can stay and has to change its flag.
    ASSERT_TRUE(row && row->praiseButton() && row->isPraised());
    cell->setObject(unliked);
    EXPECT_EQ(cell->operation(), row);
    EXPECT_FALSE(row->isPraised());
    sameRow(*row, *std::dynamic_pointer_cast<KNNShareLinkNewsFeedCell>(fill(unliked, 2))->operation());
    cell->setObject(items[18].second);
    sameRow(*row, *std::dynamic_pointer_cast<KNNShareLinkNewsFeedCell>(fill(items[18].second, 2))->operation());

    row->praiseAction();
    // The same item is set again, so nothing in the data asks for a new row; the like tap alone
    // does.
    cell->setObject(items[18].second);
    EXPECT_NE(cell->operation(), row) << "a row serves one like tap";

    // A status without a like group has no like button: the row with one is not kept for it.
    auto status = std::dynamic_pointer_cast<KNNSimpleNewsFeedCell>(fill(items[0].second, 2));
    // Holding the old row keeps it alive, so a new one cannot come to lie at the same address and
    // pass for it.
    const auto liked = status->operation();
    ASSERT_TRUE(liked->praiseButton());
    status->setObject(items[2].second);
    EXPECT_NE(status->operation(), liked);
    EXPECT_FALSE(status->operation()->praiseButton());
    sameRow(*status->operation(),
            *std::dynamic_pointer_cast<KNNSimpleNewsFeedCell>(fill(items[2].second, 2))->operation());
}

TEST_F(KNNFeedKindCellsTest, SharedVideoCentresThePlayButtonOnItsArea) {
    const auto items = fixtures(2);
    auto cell = std::dynamic_pointer_cast<KNNShareVideoNewsFeedCell>(fill(items[22].second, 2));
    ASSERT_TRUE(cell);
    // The play area is a 120-point square 7 points under the title, with its centre 60 points in
    // and 60 down. The bare video has no title, so its area starts at 51 and the centre lies at
    // 117, 111.
    const double areaTop = cell->videoTitle()->frame().maxY() + 7;
    EXPECT_EQ(cell->photoLayer()->frame().origin, gfx::Point(57, areaTop));
    EXPECT_EQ(cell->startPlayBtn()->center(), gfx::Point(57 + 60, areaTop + 60));
    EXPECT_EQ(cell->shareLineView()->frame().maxY(), areaTop + 120);
    cell->startPlayBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    cell->cellDidSelected();
    // The play button and the row both send 16.
    EXPECT_EQ(screen->codes, (std::vector<int32_t>{16, 16}));

    cell->setObject(items[23].second);
    EXPECT_FALSE(shows(*cell, cell->photoLayer())) << "no thumbnail: none of the video before";
    EXPECT_TRUE(shows(*cell, cell->startPlayBtn()));
    EXPECT_EQ(cell->startPlayBtn()->center(), gfx::Point(57 + 60, 51 + 60));
}

TEST_F(KNNFeedKindCellsTest, PlayNoticeRaisesTheCountOfItsOwnVoice) {
    auto item =
        status(R"({"type": 504, "id": 5, "user_id": 3, "voice": {"voice_id": 7, "voice_url": "http://v/7.mp3"}})");
    auto cell = std::dynamic_pointer_cast<KNNSimpleNewsFeedCell>(fill(item, 2));
    ASSERT_TRUE(cell->playCountLable());
    EXPECT_TRUE(cell->playCountLable()->isHidden()) << "a count of 0 is hidden";
    // Posts the notice that a voice begins to load. The ownerId has to equal the item's id, 5
    // here, and not its user_id of 3; the audioId has to equal the voice_id.
    const auto notice = [](int64_t owner, int64_t audio) {
        base::Value info;
        info.set("ownerId", base::Value(owner));
        info.set("audioId", base::Value(audio));
        base::NotificationCenter::defaultCenter().post(KNNAudioPlayListManager::kBeginDownLoadingNotification,
                                                       std::make_shared<const base::Value>(std::move(info)));
    };
    notice(0, 7);
    notice(5, 8);
    // Pending work is run before looking, so a label still hidden means that the notices did not
    // apply and not that they are still waiting. The first had the right voice but owner 0, the
    // second the right owner but voice 8.
    runUntilIdle();
    EXPECT_TRUE(cell->playCountLable()->isHidden());
    notice(5, 7);
    runUntilIdle();
    EXPECT_FALSE(cell->playCountLable()->isHidden());
    // With both numbers matching, the count goes from 0 to 1, which also brings the label into
    // view.
    EXPECT_EQ(cell->playCountLable()->text(), "1次播放");

    // In the recommended feeds the photo cell keeps its count hidden.
    auto photoItem = photo(
        R"({"type": 701, "id": 6, "voice": {"voice_id": 9, "voice_url": "http://v/9.mp3", "voice_count": 3}})", 4);
    auto photoCell = std::dynamic_pointer_cast<KNNPhotoNewsFeedCell>(fill(photoItem, 4));
    // Cell type 4 hides the label even with 3 plays. The matching notice below still raises its
    // text to 4, so a hidden count is kept up to date all the same.
    EXPECT_TRUE(photoCell->playCountLable()->isHidden());
    notice(6, 9);
    runUntilIdle();
    EXPECT_EQ(photoCell->playCountLable()->text(), "4次播放");
    EXPECT_TRUE(photoCell->playCountLable()->isHidden());
}

} // namespace
