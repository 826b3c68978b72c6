// The comment summary under a feed: its like sentence, and a height that equals what the layout takes for
// no, one, two and more comments.

#include "KNClasses/NewsFeedModel/Cell/KNNNewsFeedCommentList.h"

#include "KNClasses/RichText/KNNCustomRichText.h"

#include "tests/KNClasses/RichText/RichTextFixture.h"

#include <gtest/gtest.h>

namespace {

class KNNNewsFeedCommentListTest : public testsupport::RichTextTest {
protected:
    // The content gets its font key before its text, and the text is set with a width of 280, so
    // each comment arrives with its rich text ready for the list to measure.
    static std::shared_ptr<KNNNewsFeedComment> comment(const std::string& text) {
        auto made = std::make_shared<KNNNewsFeedComment>();
        auto content = std::make_shared<KNNCustomRichText>();
        content->setFontKey(std::string("_newsFeedComment"));
        content->setRichText(text, 280);
        made->setContent(content);
        made->setTimeString("刚刚更新");
        return made;
    }
};

TEST_F(KNNNewsFeedCommentListTest, LikeSentences) {
    EXPECT_EQ(KNNNewsFeedCommentList::getLikeLabel(1, 1), "我觉得赞!");
    // The first argument says whether the member likes the feed and the second is the whole count,
    // the member included: 5 likes with one's own leave 4 others.
    EXPECT_EQ(KNNNewsFeedCommentList::getLikeLabel(1, 5), "我和4个人觉得赞!");
    EXPECT_EQ(KNNNewsFeedCommentList::getLikeLabel(0, 5), "5个人觉得赞!");
    // From ten thousand on the count is written in units of 万: 15000 / 10000 gives 1.5.
    EXPECT_EQ(KNNNewsFeedCommentList::getLikeLabel(0, 15000), "1.5万个人觉得赞!");
}

TEST_F(KNNNewsFeedCommentListTest, HeightEqualsTheLayoutForZeroToThreeComments) {
    const KNNFeedComments all = {comment("第一条"), comment(std::string(90, 'a')), comment("第三条"),
                                 comment(std::string(200, 'b'))};
    auto cell = ui::View::create({0, 0, 320, 600});
    for (size_t n = 0; n <= 3; ++n) {
        SCOPED_TRACE(n);
        const KNNFeedComments shown(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n));
        const int32_t count = static_cast<int32_t>(n);
        // The list starts with height 0, so the height compared below can come only from
        // setObject.
        auto list = KNNNewsFeedCommentList::create({10, 50, 300, 0});
        list->setObject(shown, count, 2, 0, cell.get());
        // Mind the argument order: setObject takes the comment count before the like count,
        // cellHeightWithData the like count first. Swapped, the two would describe different
        // summaries.
        const int32_t expected = KNNNewsFeedCommentList::cellHeightWithData(shown, 2, count, 300);
        EXPECT_EQ(list->frame().height(), expected);
        EXPECT_EQ(list->imgBackGround()->frame(), gfx::Rect(10, 50, 300, list->frame().height()));
    }
    // Nothing at all: no height, and only the panel placed.
    auto empty = KNNNewsFeedCommentList::create({10, 50, 300, 0});
    empty->setObject({}, 0, 0, 0, cell.get());
    EXPECT_EQ(KNNNewsFeedCommentList::cellHeightWithData({}, 0, 0, 300), 0);
    // With nothing to show the static height is 0 while the view itself keeps 8 points, so the two
    // agree only when there is content.
    EXPECT_EQ(empty->frame().height(), 8);
    EXPECT_FALSE(empty->likeCountLabel());
}

TEST_F(KNNNewsFeedCommentListTest, CountRightAlignedAndAPanelTapReported) {
    struct Listener : KNNNewsFeedCommentListDelegate {
        void commentListClickAction() override { ++taps; }
        int taps = 0;
    };
    auto listener = std::make_shared<Listener>();
    auto cell = ui::View::create({0, 0, 320, 600});
    auto list = KNNNewsFeedCommentList::create({10, 50, 300, 0});
    list->setDelegate(listener);
    list->setObject({}, 3, 0, 0, cell.get());
    ASSERT_TRUE(list->commentCnt());
    EXPECT_EQ(list->commentCnt()->text(), "3条评论");
    // The left edge is rounded down, so the right edge can fall short of 299 by less than a point:
    // a width of 40.5 gives floor(258.5) = 258 and a right edge of 298.5.
    EXPECT_EQ(list->commentCnt()->frame().maxX(),
              std::floor(10 + 300 - 11 - list->commentCnt()->frame().width()) + list->commentCnt()->frame().width());
    EXPECT_FALSE(list->likeCountLabel());
    EXPECT_FALSE(list->separateLine());
    list->bodyClicked();
    EXPECT_EQ(listener->taps, 1);
}

} // namespace
