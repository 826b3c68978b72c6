// The blog cell: feed posts and a home page's posts lay out to the row height measured for them in every cell
// type, the blog sub-page moves the time under the texts, a private home post carries a lock (on a line of its
// own when its title's last line is full) and no footer, and the title and the row open the blog.

#include "KNClasses/NewsFeedCells/Kinds/KNNBlogNewsFeedCell.h"
#include "KNClasses/Floors/NewsFeedModel/KNNBlogFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/Neighbours/KNNUserHomeFeedItems.h"
#include "KNClasses/Floors/NewsFeedModel/Parts/KNNTimeLabel.h"
#include "tests/KNClasses/NewsFeedCells/FeedCellsTailFixture.h"

#include <string>

namespace {

constexpr const char* kBlogHead = R"("id": 87, "user_id": 200000002, "user_name": "李娜", "time": 1700000000)";

class KNNBlogNewsFeedCellTest : public testsupport::FeedCellsTailTest {
protected:
    KNNFeedItemPtr blog(int type, const std::string& fields, int cellType = 2) {
        const std::string body =
            R"({"type": )" + std::to_string(type) + ", " + kBlogHead + (fields.empty() ? "" : ", " + fields) + "}";
        auto item = KNNBlogFeedItem::getNewsFeedWithData(json(body), cellType);
        EXPECT_TRUE(item) << body;
        return item;
    }
    std::shared_ptr<KNNUserHomeBlogFeedItemClass> homePost(const std::string& title, int visible, int cellType,
                                                           const std::string& extra = "") {
        const std::string body = R"({"id": 5, "user_id": 200000001, "time": 1700000000, "title": ")" + title +
                                 R"(", "description": "写在春天", "visible": )" + std::to_string(visible) + extra + "}";
        auto item = KNNUserHomeBlogFeedItemClass::getNewsFeedWithData(json(body), cellType);
        EXPECT_TRUE(item) << body;
        return item;
    }
    // Home posts come without a type the factory knows; the home page makes their cell itself.
    std::shared_ptr<KNNBlogNewsFeedCell> homeCell(const KNNFeedItemPtr& item, int cellType) {
        auto cell = KNNBlogNewsFeedCell::create("blogFeedCell");
        cell->setNewsFeedCellType(cellType);
        cell->setFrame({0, 0, kWidth, 44});
        cell->setNewsFeedTableCellDelegate(screen);
        cell->setUserHomeObject(item);
        return cell;
    }
    std::shared_ptr<KNNBlogNewsFeedCell> blogCell(const KNNFeedItemPtr& item, int cellType) {
        auto cell = std::dynamic_pointer_cast<KNNBlogNewsFeedCell>(fill(item, cellType));
        EXPECT_TRUE(cell) << "the blog type is not drawn by the blog cell";
        return cell;
    }
};

constexpr const char* kBlogEverything =
    R"("title": "我的毕业论文致谢", "description": "感谢我的导师，感谢我的同学们，四年时光转瞬即逝。", )"
    R"("like": {"gid": "g1", "like_count": 3, "is_like": 1}, "comment_count": 2, "origin_title": "手机客户端")";

TEST_F(KNNBlogNewsFeedCellTest, EveryPostFillsToTheHeightMeasuredForIt) {
    const std::vector<std::tuple<std::string, int, std::string>> cases = {
        {"blog with everything", 601, kBlogEverything},
        {"page blog", 2012, R"("title": "新闻", "description": "今天的头条")"},
        {"no title", 601, R"("description": "只有正文")"},
        {"no text", 601, R"("title": "只有标题")"},
        {"page post", 8906, std::string(kBlogEverything) + R"(, "share": {"url": "http://x"})"},
    };
    for (int cellType : {0, 1, 2, 3}) {
        for (const auto& [name, type, fields] : cases) {
            SCOPED_TRACE(name + " in cell type " + std::to_string(cellType));
            const auto item = blog(type, fields, cellType);
            const auto cell = blogCell(item, cellType);
            ASSERT_TRUE(cell);
            EXPECT_EQ(cell->frame().height(), KNNNewsFeedCell::cellHeight(nullptr, item, cellType));
            EXPECT_EQ(shows(*cell, cell->operation()), cellType != 3 && type != 8906);
        }
        for (int visible : {0, 4, -1}) {
            SCOPED_TRACE("home post of visibility " + std::to_string(visible) + " in cell type " +
                         std::to_string(cellType));
            const auto item = homePost("春天的第一篇", visible, cellType, R"(, "comment_count": 1)");
            const auto cell = homeCell(item, cellType);
            EXPECT_EQ(cell->frame().height(), KNNBlogNewsFeedCell::cellHeight(nullptr, item, cellType));
            EXPECT_EQ(shows(*cell, cell->operation()), cellType != 3 && visible == 0);
            EXPECT_EQ(shows(*cell, cell->lockIcon()), visible != 0);
        }
    }
    EXPECT_EQ(KNNBlogNewsFeedCell::cellHeight(nullptr, nullptr, 2), 6);
}

TEST_F(KNNBlogNewsFeedCellTest, BlogSubPageMovesTheTimeUnderTheTexts) {
    const auto item = blog(601, kBlogEverything, 1);
    const auto cell = blogCell(item, 1);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->blogTitle()->frame().origin, gfx::Point(5, 16));
    const auto& time = cell->cellTitleControl()->timeLabel();
    ASSERT_TRUE(shows(*cell, time));
    EXPECT_EQ(time->frame().origin, gfx::Point(5, cell->blogContent()->frame().maxY() + 7));

    const auto feed = blogCell(blog(601, kBlogEverything), 2);
    EXPECT_EQ(feed->blogTitle()->frame().origin, gfx::Point(46, 51));
    EXPECT_EQ(feed->blogContent()->frame().y(), 51 + feed->blogTitle()->frame().height() + 7);
    EXPECT_FALSE(shows(*feed, feed->cellTitleControl()->timeLabel()));
    // A post without title starts its text where the title would; the reused cell shows no title.
    feed->setObject(blog(601, R"("description": "只有正文")"));
    EXPECT_FALSE(shows(*feed, feed->blogTitle()));
    EXPECT_EQ(feed->blogContent()->frame().y(), 51);
}

TEST_F(KNNBlogNewsFeedCellTest, PrivateHomePostCarriesTheLockAndNoFooter) {
    // The shortest title whose last line ends past 250 points leaves no room for the lock after it.
    std::string title;
    std::shared_ptr<KNNUserHomeBlogFeedItemClass> full;
    while (title.size() < 300) {
        title += "春";
        full = homePost(title, 4, 3);
        if (full->title()->lastLineTopRight().x >= 250) {
            break;
        }
    }
    ASSERT_GE(full->title()->lastLineTopRight().x, 250);
    const auto cell = homeCell(full, 3);
    const double titleHeight = full->title()->height();
    EXPECT_EQ(cell->lockIcon()->frame(), gfx::Rect(46, std::trunc(51 + titleHeight + 2), 12, 12));
    EXPECT_EQ(cell->blogContent()->frame().y(), 51 + titleHeight + 7 + 14);
    const auto open = homePost(title, 0, 3);
    EXPECT_EQ(KNNBlogNewsFeedCell::cellHeight(nullptr, full, 3),
              KNNBlogNewsFeedCell::cellHeight(nullptr, open, 3) + 14);

    // A short title keeps the lock on its line; the more button goes with the footer.
    const auto shortPost = homePost("春", -1, 0, R"(, "like": {"like_count": 2})");
    const auto shortCell = homeCell(shortPost, 0);
    const gfx::Point end = shortPost->title()->lastLineTopRight();
    EXPECT_EQ(shortCell->lockIcon()->frame().origin, gfx::Point(std::trunc(11 + end.x), std::trunc(51 + end.y + 3)));
    EXPECT_FALSE(shortCell->commentList() && shows(*shortCell, shortCell->commentList()->imgBackGround()));
    EXPECT_TRUE(!shortCell->plusButton() || shortCell->plusButton()->isHidden());

    // The same cell reused for a public post shows no lock and the summary of its like.
    shortCell->setUserHomeObject(homePost("春", 0, 0, R"(, "like": {"like_count": 2})"));
    EXPECT_FALSE(shows(*shortCell, shortCell->lockIcon()));
    ASSERT_TRUE(shortCell->commentList());
    EXPECT_TRUE(shows(*shortCell, shortCell->commentList()->imgBackGround()));
    EXPECT_TRUE(shows(*shortCell, shortCell->operation()));
}

TEST_F(KNNBlogNewsFeedCellTest, TitleAndRowOpenTheBlog) {
    const auto item = blog(601, kBlogEverything);
    const auto cell = blogCell(item, 2);
    ASSERT_TRUE(cell);
    cell->cellDidSelected();
    cell->setAttributeElementClicked(true);
    cell->cellDidSelected();
    cell->commentListClickAction();
    EXPECT_EQ(screen->codes, (std::vector<int32_t>{18, 17}));
    EXPECT_EQ(screen->last, item);
    // A home post reaches only the home fill.
    const double height = cell->frame().height();
    cell->setObject(homePost("春", 0, 2));
    EXPECT_EQ(cell->frame().height(), height);
    EXPECT_EQ(cell->blogFeedItem(), item);
}

TEST_F(KNNBlogNewsFeedCellTest, HomeBlogPageTakesFeedPostsAsInTheFeed) {
    const auto item = blog(601, kBlogEverything, 1);
    auto cell = KNNBlogNewsFeedCell::create("blogFeedCell");
    cell->setNewsFeedCellType(1);
    cell->setFrame({0, 0, kWidth, 44});
    cell->setUserHomeObject(item);
    EXPECT_EQ(cell->blogFeedItem(), item);
    EXPECT_EQ(cell->blogTitle()->frame().origin, gfx::Point(5, 16));
    EXPECT_EQ(cell->frame().height(), KNNBlogNewsFeedCell::cellHeight(nullptr, item, 1));
}

} // namespace
