// The activity cell: the feed's activity type reaches it through the factory, every item lays out to the row
// height measured for it, the content text stays beside the picture within five lines, and the row opens
// the activity whatever took the touch first.

#include "KNClasses/NewsFeedCells/Kinds/KNNActivityNewsFeedCell.h"
#include "KNClasses/Floors/NewsFeedModel/KNNActivityFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSimpleFeedItem.h"
#include "tests/KNClasses/NewsFeedCells/FeedCellsTailFixture.h"

#include <string>

namespace {

class KNNActivityNewsFeedCellTest : public testsupport::FeedCellsTailTest {
protected:
    KNNFeedItemPtr activity(const std::string& fields, int cellType = 2) {
        const std::string body = R"({"type": 411, "id": 93, "user_id": 600000001, "user_name": "凯沃活动", )"
                                 R"("time": 1700000000, "url": "http://act/1")" +
                                 (fields.empty() ? "" : ", " + fields) + "}";
        auto item = KNNActivityFeedItem::getNewsFeedWithData(json(body), cellType);
        EXPECT_TRUE(item) << body;
        return item;
    }
    std::shared_ptr<KNNActivityNewsFeedCell> activityCell(const KNNFeedItemPtr& item, int32_t cellType) {
        auto cell = std::dynamic_pointer_cast<KNNActivityNewsFeedCell>(fill(item, cellType));
        EXPECT_TRUE(cell) << "the activity type is not drawn by the activity cell";
        return cell;
    }
};

constexpr const char* kActivityPicture = R"("attachement_list": [{"url": "http://img/act.jpg"}])";
const std::string kActivityLongContent =
    R"("description": ")" + std::string(400, 'a') + " " + std::string(300, 'b') + R"(")";

TEST_F(KNNActivityNewsFeedCellTest, EveryItemFillsToTheHeightMeasuredForIt) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"everything", R"("title": "周末一起去爬山吧，报名从今天开始", "description": "山顶见", )" +
                           std::string(kActivityPicture) + R"(, "origin_title": "活动中心", "origin_type": 1)"},
        {"picture only", kActivityPicture},
        {"long content without picture", kActivityLongContent},
        {"long content beside picture", kActivityLongContent + ", " + kActivityPicture},
        {"nothing", ""},
    };
    for (int cellType : {0, 1, 2, 3, 4}) {
        for (const auto& [name, fields] : cases) {
            SCOPED_TRACE(name + " in cell type " + std::to_string(cellType));
            const auto item = activity(fields, cellType);
            const auto cell = activityCell(item, cellType);
            ASSERT_TRUE(cell);
            EXPECT_EQ(cell->frame().height(), KNNNewsFeedCell::cellHeight(nullptr, item, cellType));
            EXPECT_EQ(cell->frame().height(), KNNActivityNewsFeedCell::cellHeight(nullptr, item, cellType));
            if (cell->content() && shows(*cell, cell->content())) {
                // The content never reaches below the row's last block.
                EXPECT_LE(cell->content()->frame().maxY() + 8, cell->frame().height());
            }
        }
    }
    // A row without anything is the header and its gap, with the separator.
    EXPECT_EQ(KNNActivityNewsFeedCell::cellHeight(nullptr, activity(""), 2), 51 + 8 + 1);
}

TEST_F(KNNActivityNewsFeedCellTest, ContentStandsBesideThePicture) {
    const auto item = activity(kActivityLongContent + ", " + kActivityPicture);
    const auto cell = activityCell(item, 2);
    ASSERT_TRUE(cell);
    // Without description the picture and the text start under the header.
    EXPECT_EQ(cell->photo()->frame(), gfx::Rect(46, 51, 120, 120));
    EXPECT_EQ(cell->photo()->photoUrls(), std::vector<std::string>{"http://img/act.jpg"});
    EXPECT_FALSE(cell->photo()->isUserInteractionEnabled());
    EXPECT_EQ(cell->content()->frame().origin, gfx::Point(46 + 120 + 7, 51));
    EXPECT_LE(cell->content()->frame().maxX(), kWidth - 10);
    EXPECT_LE(cell->content()->frame().height(), 100);
    EXPECT_EQ(cell->content()->numberOfLines(), 5u);
    EXPECT_EQ(cell->content()->lineBreakMode(), gfx::LineBreakMode::TruncateTail);
    EXPECT_FALSE(shows(*cell, cell->activityDescription()));

    // A description pushes both down by its height and a gap of 7.
    const auto described = activity(R"("title": "爬山", "description": "山顶见", )" + std::string(kActivityPicture));
    cell->setObject(described);
    const gfx::Rect description = cell->activityDescription()->frame();
    EXPECT_EQ(description.origin, gfx::Point(46, 51));
    EXPECT_EQ(cell->photo()->frame().y(), std::trunc(51 + description.height() + 7));
    EXPECT_EQ(cell->content()->frame().y(), cell->photo()->frame().y());

    // A reused cell shows no earlier picture or text.
    cell->setObject(activity(R"("title": "只有标题")"));
    EXPECT_FALSE(shows(*cell, cell->photo()));
    EXPECT_FALSE(shows(*cell, cell->content()));
    EXPECT_EQ(cell->photo()->photoCount(), 0u);
}

TEST_F(KNNActivityNewsFeedCellTest, RowOpensTheActivity) {
    const auto item = activity(kActivityPicture);
    const auto cell = activityCell(item, 2);
    ASSERT_TRUE(cell);
    cell->cellDidSelected();
    cell->setAttributeElementClicked(true);
    cell->cellDidSelected();
    EXPECT_EQ(screen->codes, (std::vector<int32_t>{25, 25}));
    EXPECT_EQ(screen->last, item);

    // Another kind's item leaves the cell as it was and measures 8.
    const double height = cell->frame().height();
    const auto status =
        KNNSimpleFeedItem::getNewsFeedWithData(json(R"({"type": 502, "id": 1, "user_id": 2, "title": "今天"})"), 2);
    cell->setObject(status);
    EXPECT_EQ(cell->newsFeedItem(), item);
    EXPECT_EQ(cell->frame().height(), height);
    EXPECT_EQ(KNNActivityNewsFeedCell::cellHeight(nullptr, status, 2), 8);
}

} // namespace
