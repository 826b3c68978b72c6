// The promotional download cell: the download links reach it through the factory, the framed block is 70
// high whatever the link holds and the row always holds it, the thumbnail narrows the title and description,
// and every tap opens the link.

#include "KNClasses/NewsFeedCells/Kinds/KNNEdmDownloadNewsFeedCell.h"
#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedCommentList.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedLinkFeedItem.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNShareLinkNewsFeedCell.h"
#include "tests/KNClasses/NewsFeedCells/FeedCellsTailFixture.h"
#include "tests/support/ClientReset.h"

#include "platform/gfx/Screen.h"
#include "platform/ui/Application.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/Window.h"

#include <string>

namespace {

// Sends promotional link items through the cell factory and checks the class, geometry and taps of
// the result. A builder makes the items from JSON fragments, fill turns an item into a cell for
// one cell type, and frames are compared as offsets from that type's left edge. The tap test also
// needs a fresh application and a key window, so that injected touches reach the cell and end as
// codes on the fixture's screen.
class KNNEdmDownloadNewsFeedCellTest : public testsupport::FeedCellsTailTest {
protected:
    // The extra fields are bare JSON members without braces; a comma is put before them unless
    // they are empty. A renderType of 4 leads to the download cell, while the same item with 3
    // gets another one.
    KNNFeedItemPtr download(const std::string& fields, int renderType = 4, int cellType = 2) {
        const std::string body = R"({"type": 8001, "id": 94, "owner_id": 600000002, "user_name": "应用推荐", )"
                                 R"("time": 1700000000, "url": "http://dl/app", "render_type": )" +
                                 std::to_string(renderType) + (fields.empty() ? "" : ", " + fields) + "}";
        auto item = KNNSharedLinkFeedItem::getNewsFeedWithData(json(body), cellType);
        EXPECT_TRUE(item) << body;
        return item;
    }
};

constexpr const char* kEdmThumbnail = R"("attachement_list": [{"url": "http://img/app.png"}])";
constexpr const char* kEdmWords = R"("title": "凯沃游戏", "description": "好玩的游戏，现在下载送礼包，快来试试吧")";

TEST_F(KNNEdmDownloadNewsFeedCellTest, OnlyDownloadLinksGetTheCell) {
    const auto item = download(kEdmWords);
    EXPECT_TRUE(std::dynamic_pointer_cast<KNNEdmDownloadNewsFeedCell>(fill(item, 2)));
    EXPECT_EQ(*KNNNewsFeedCell::cellIdentifier(item), "EdmDownloadCell");
    EXPECT_FALSE(std::dynamic_pointer_cast<KNNEdmDownloadNewsFeedCell>(fill(download(kEdmWords, 3), 2)));
}

TEST_F(KNNEdmDownloadNewsFeedCellTest, BlockIsSeventyHighWhateverTheLinkHolds) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"thumbnail and words", std::string(kEdmThumbnail) + ", " + kEdmWords},
        {"thumbnail and title", std::string(kEdmThumbnail) + R"(, "title": "凯沃游戏")"},
        {"words only", kEdmWords},
        {"nothing", ""},
    };
    for (int cellType : {0, 2, 3}) {
        for (const auto& [name, fields] : cases) {
            SCOPED_TRACE(name + " in cell type " + std::to_string(cellType));
            const auto item = download(fields, 4, cellType);
            const auto cell = std::dynamic_pointer_cast<KNNEdmDownloadNewsFeedCell>(fill(item, cellType));
            ASSERT_TRUE(cell);
            // Cell type 0 starts its content at 11, the other two tried here at 40. With 40 the
            // background begins at 45 and, being kWidth - 55 wide, ends 10 points before the right
            // edge; with 11 it ends at the same place.
            const double edge = cellType == 0 ? 11 : 40;
            EXPECT_EQ(cell->frame().height(), KNNNewsFeedCell::cellHeight(nullptr, item, cellType));
            EXPECT_EQ(cell->imgBackGround()->frame(), gfx::Rect(edge + 5, 46, kWidth - edge - 15, 80));
            // The line's 70 points run from 51 to 121, and the background around it from 46 to
            // 126, 5 more at each end.
            EXPECT_EQ(cell->shareLineView()->frame(), gfx::Rect(edge, 51, 0.5, 70));
            EXPECT_EQ(cell->downloadImageView()->frame().y(), 61);
            // The framed block and the download picture stay inside the row.
            EXPECT_LE(cell->imgBackGround()->frame().maxY(), cell->frame().height());
            EXPECT_TRUE(shows(*cell, cell->downloadImageView()));
        }
    }
}

TEST_F(KNNEdmDownloadNewsFeedCellTest, ThumbnailNarrowsTheWords) {
    const auto cell = std::dynamic_pointer_cast<KNNEdmDownloadNewsFeedCell>(
        fill(download(std::string(kEdmThumbnail) + ", " + kEdmWords), 2));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->photoLayer()->frame(), gfx::Rect(51, 51, 70, 70));
    // Both texts start at 128, 7 points after the thumbnail's end at 51 + 70. Downwards the title
    // takes 51 to 68 and the description 72 to 121, level with the thumbnail's bottom.
    EXPECT_EQ(cell->linkTitle()->frame(), gfx::Rect(128, 51, cell->linkTitle()->frame().width(), 17));
    EXPECT_EQ(cell->linkDescription()->frame().origin, gfx::Point(128, 72));
    EXPECT_EQ(cell->linkDescription()->frame().height(), 49);
    EXPECT_EQ(cell->downloadImageView()->frame().x(), 128 + cell->linkDescription()->frame().width() + 7);

    // Without a thumbnail the title takes no height and the description gets 66 from the column's top.
    cell->setObject(download(kEdmWords));
    EXPECT_FALSE(shows(*cell, cell->photoLayer()));
    EXPECT_EQ(cell->linkTitle()->frame().x(), 58);
    EXPECT_EQ(cell->linkTitle()->frame().height(), 0);
    // The title of no height keeps its 4-point gap, so the description starts at 55, and its 66
    // points again reach 121.
    EXPECT_EQ(cell->linkDescription()->frame().origin, gfx::Point(58, 55));
    EXPECT_EQ(cell->linkDescription()->frame().height(), 66);
}

TEST_F(KNNEdmDownloadNewsFeedCellTest, EveryTapOpensTheLink) {
    gfx::Screen::reset();
    // Screen and application are renewed before the window is created, so that the window is made
    // under the fresh ones.
    testsupport::restart<ui::Application>();
    auto window = ui::Window::create();
    window->makeKeyAndVisible();
    const auto item = download(std::string(kEdmThumbnail) + ", " + kEdmWords);
    const auto cell = std::dynamic_pointer_cast<KNNEdmDownloadNewsFeedCell>(fill(item, 2));
    ASSERT_TRUE(cell);
    window->addSubview(cell);
    ui::EventInjector input;
    // Frames inside the cell serve as window points, which works because the cell lies at the
    // window's origin.
    input.tap(cell->photoLayer()->frame().center());
    input.tap(cell->downloadImageView()->frame().center());
    input.tap({cell->linkTitle()->frame().x() + 4, cell->linkTitle()->frame().midY()});
    cell->cellDidSelected();
    // The flag swallows one selection and is cleared by it: five triggers, four codes, and the
    // flag false at the end.
    cell->setAttributeElementClicked(true);
    cell->cellDidSelected(); // a link in the description took this tap
    EXPECT_EQ(screen->codes, (std::vector<int32_t>{13, 13, 13, 13}));
    EXPECT_EQ(screen->last, item);
    EXPECT_FALSE(cell->attributeElementClicked());
    window.reset();
}

} // namespace
