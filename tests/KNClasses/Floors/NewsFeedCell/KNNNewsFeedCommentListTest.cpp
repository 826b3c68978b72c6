// The comment summary under a feed: its like sentence, a height that equals what the layout takes for no, one,
// two and more comments, a voice comment's play button, and the compact layouts.

#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedCommentList.h"

#include "KNClasses/Floors/Audio/FeedVoice/KNNAudioPlayListManager.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"
#include "KNClasses/Floors/RichText/KNNCustomRichText.h"

#include "tests/KNClasses/Floors/RichText/RichTextFixture.h"

#include <gtest/gtest.h>

namespace {

// Lays comment summaries into a plain 320-point view and checks that each takes the height which
// the class's measuring functions work out beforehand. Comments come either from text alone or
// from a dictionary read by the feed model, which also gives them a voice. The arguments of
// setObject choose the layout, and setObjectWithCommentCount draws the bare count badge. Lists are
// created with height 0 and size themselves when they are filled. Subviews are placed in the
// coordinates of the cell passed in, so the expected positions include the list's own origin.
class KNNNewsFeedCommentListTest : public testsupport::RichTextTest {
protected:
    // The content is laid out at width 280 here, so its height and the end of its last line can be
    // read before any list shows it.
    static std::shared_ptr<KNNNewsFeedComment> comment(const std::string& text) {
        auto made = std::make_shared<KNNNewsFeedComment>();
        auto content = std::make_shared<KNNCustomRichText>();
        content->setFontKey(std::string("_newsFeedComment"));
        content->setRichText(text, 280);
        made->setContent(content);
        made->setTimeString("刚刚更新");
        return made;
    }
    // Comments of a feed of the kind as the feed model reads them, a voice on each.
    static KNNFeedComments voiceComments(const std::shared_ptr<KNNNewsFeedItemBase>& feed,
                                         const std::vector<std::string>& texts) {
        base::Array list;
        int64_t id = 700;
        for (const std::string& text : texts) {
            // The id is raised before use, so the first comment is 701 and its voice address ends
            // in 701.mp3.
            ++id;
            list.push_back(base::Value(base::Dictionary{
                {"id", base::Value(id)},
                {"user_id", base::Value(int64_t{200000003})},
                {"user_name", base::Value("张伟")},
                {"content", base::Value(text)},
                {"voice", base::Value(base::Dictionary{
                              {"voice_url", base::Value("http://img/voice/" + std::to_string(id) + ".mp3")},
                              {"voice_length", base::Value(int64_t{6})}})}}));
        }
        // A reading without a result becomes an empty list, so callers check the size before they
        // index.
        return KNNNewsFeedItemBase::loadCommentsWithData(
                   base::Value(base::Dictionary{{"comment_list", base::Value(std::move(list))}}), 300, feed)
            .value_or(KNNFeedComments{});
    }
};

TEST_F(KNNNewsFeedCommentListTest, LikeSentences) {
    EXPECT_EQ(KNNNewsFeedCommentList::getLikeLabel(1, 1), "我觉得赞!");
    // The second argument is the total including the member's own like, so 5 likes with one's own
    // leave 4 others. Without it all 5 are named. 15000 is written in units of ten thousand, as
    // 1.5.
    EXPECT_EQ(KNNNewsFeedCommentList::getLikeLabel(1, 5), "我和4个人觉得赞!");
    EXPECT_EQ(KNNNewsFeedCommentList::getLikeLabel(0, 5), "5个人觉得赞!");
    EXPECT_EQ(KNNNewsFeedCommentList::getLikeLabel(0, 15000), "1.5万个人觉得赞!");
}

TEST_F(KNNNewsFeedCommentListTest, HeightEqualsTheLayoutForZeroToThreeComments) {
    // The 90-letter comment is there to make the text wrap, so that the heights cover more than
    // single lines.
    const KNNFeedComments all = {comment("第一条"), comment(std::string(90, 'a')), comment("第三条"),
                                 comment(std::string(200, 'b'))};
    auto cell = ui::View::create({0, 0, 320, 600});
    for (size_t n = 0; n <= 3; ++n) {
        SCOPED_TRACE(n);
        const KNNFeedComments shown(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n));
        const int32_t count = static_cast<int32_t>(n);
        auto list = KNNNewsFeedCommentList::create({10, 50, 300, 0});
        // The count comes before the likes here, while cellHeightWithData takes the likes first.
        // With 2 likes the header line is present even when no comment is shown.
        list->setObject(shown, count, 2, 0, cell.get());
        const int32_t expected = KNNNewsFeedCommentList::cellHeightWithData(shown, 2, count, 300);
        EXPECT_EQ(list->frame().height(), expected);
        // The panel takes the list's origin and final height, so it has to be sized after the
        // comments are laid out.
        EXPECT_EQ(list->imgBackGround()->frame(), gfx::Rect(10, 50, 300, list->frame().height()));
    }
    // Nothing at all: no height, and only the panel placed.
    auto empty = KNNNewsFeedCommentList::create({10, 50, 300, 0});
    empty->setObject({}, 0, 0, 0, cell.get());
    EXPECT_EQ(KNNNewsFeedCommentList::cellHeightWithData({}, 0, 0, 300), 0);
    // The laid-out frame keeps 8 points although the measured height is 0, so the two agree only
    // when there is something to show.
    EXPECT_EQ(empty->frame().height(), 8);
    EXPECT_FALSE(empty->likeCountLabel());
}

TEST_F(KNNNewsFeedCommentListTest, CountRightAlignedAndAPanelTapReported) {
    // Counts the taps that the list passes on to its delegate.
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
    // The label's left edge is rounded down to a whole point, so its right edge may fall a little
    // short of 299. A width of 40.5 would start at 258 and end at 298.5.
    EXPECT_EQ(list->commentCnt()->frame().maxX(),
              std::floor(10 + 300 - 11 - list->commentCnt()->frame().width()) + list->commentCnt()->frame().width());
    EXPECT_FALSE(list->likeCountLabel());
    EXPECT_FALSE(list->separateLine());
    // Called directly in place of a touch on the panel.
    list->bodyClicked();
    EXPECT_EQ(listener->taps, 1);
}

// A voice comment gets its play button, after a short last line or under a full one; the height counts the
// button, and a tap plays the voice from the feed.
TEST_F(KNNNewsFeedCommentListTest, AVoiceCommentCarriesItsPlayButtonAndTheHeightCountsIt) {
    auto feed = std::make_shared<KNNNewsFeedItemBase>(701);
    KNNFeedComments comments = voiceComments(feed, {"听"});
    ASSERT_EQ(comments.size(), 1u);
    // A second whose last line leaves no room for the button.
    std::shared_ptr<KNNNewsFeedComment> full;
    // Searches for a length instead of fixing one, so the test does not depend on the exact letter
    // widths. The 66 is the 5-point gap plus the 61-point button, and 284 is the comment's width,
    // so the last line must end beyond 218.
    for (size_t n = 10; n < 200 && !full; ++n) {
        auto made = comment(std::string(n, 'm'));
        if (made->content()->lastLineTopRight().x + 66 > 284) {
            full = made;
        }
    }
    ASSERT_TRUE(full);
    // A comment made from text has no voice, so it borrows the one read for the first comment.
    // Voice and feed must be set before setObject, which lays out the button.
    full->setVoice(comments[0]->voice());
    full->setFeedItem(feed);
    comments.push_back(full);
    auto cell = ui::View::create({0, 0, 320, 600});
    auto list = KNNNewsFeedCommentList::create({10, 50, 300, 0});
    list->setObject(comments, 2, 0, 0, cell.get());
    EXPECT_EQ(list->frame().height(), KNNNewsFeedCommentList::cellHeightWithData(comments, 0, 2, 300));

    // These are plain pointers into the list, so they must not be used after the list is gone.
    const auto* first = list->oldestComment();
    ASSERT_TRUE(first && first->audioStateControl());
    const auto& button = *first->audioStateControl();
    // The button hangs in the cell itself, not in the comment's view.
    EXPECT_EQ(button.superview(), cell);
    EXPECT_EQ(button.frame().size, gfx::Size(61, 22.5));
    const gfx::Rect text = first->userName()->frame();
    // Behind a short line the button starts 5 points after the end of the text, rounded down to a
    // whole point.
    EXPECT_EQ(button.frame().x(), std::floor(text.x() + comments[0]->content()->lastLineTopRight().x + 5))
        << "behind the short last line";
    EXPECT_GT(first->commentTime()->frame().y(), button.frame().y()) << "the time line under the button";
    EXPECT_EQ(button.playObject()->audioId, 701);

    const auto* second = list->newestComment();
    ASSERT_TRUE(second && second->audioStateControl());
    EXPECT_EQ(second->audioStateControl()->frame().x(), second->userName()->frame().x()) << "on a line of its own";
    // The order from top to bottom is text, button, time line, with no overlap between them.
    EXPECT_GE(second->audioStateControl()->frame().y(), second->userName()->frame().maxY());
    EXPECT_GE(second->commentTime()->frame().y(), second->audioStateControl()->frame().maxY());
    EXPECT_LE(second->frame().maxY(), list->frame().maxY());

    // The button is the feed's player: a tap starts the voice.
    first->audioStateControl()->audioStateView();
    const auto voices = KNNAudioPlayListManager::shareInstance();
    // The voice may be playing already or still be waiting, so either place counts as started.
    const auto& playing = voices->currenPlayObject() ? voices->currenPlayObject() : voices->waitingPlayObject();
    ASSERT_TRUE(playing);
    EXPECT_TRUE(playing->sameVoice(*button.playObject()));
}

// The compact layouts: a count badge, the comments alone, and count and comments by feed kind; each height
// matches its class operation.
TEST_F(KNNNewsFeedCommentListTest, CompactLayoutsAndTheirHeights) {
    auto cell = ui::View::create({0, 0, 320, 600});
    auto badge = KNNNewsFeedCommentList::create({10, 50, 300, 0});
    badge->setObjectWithCommentCount(0, cell.get());
    // With no comments the badge shrinks from the 300 points it was created with to 84, and shows
    // a dot in place of a number.
    EXPECT_EQ(badge->frame().size, gfx::Size(84, 32));
    EXPECT_EQ(badge->pointView()->frame(), gfx::Rect(51, 67, 2, 2));
    EXPECT_FALSE(badge->commentCnt());
    auto counted = KNNNewsFeedCommentList::create({10, 50, 120, 0});
    counted->setObjectWithCommentCount(7, cell.get());
    // The width becomes 299 although the list was created with 120. The number still aligns to the
    // created width, ending at 10 + 120 - 8 = 122.
    EXPECT_EQ(counted->frame().size, gfx::Size(299, 32));
    EXPECT_EQ(counted->imgBackGround()->frame().size, gfx::Size(299, 32));
    ASSERT_TRUE(counted->commentCnt());
    EXPECT_EQ(counted->commentCnt()->text(), "7");
    EXPECT_EQ(counted->commentCnt()->frame().maxX(), 10 + 120 - 8);
    EXPECT_EQ(counted->commentCntImage()->frame().maxX(), counted->commentCnt()->frame().x() - 2);

    const KNNFeedComments two = {comment("第一条"), comment(std::string(90, 'a'))};
    for (size_t n = 0; n <= 2; ++n) {
        SCOPED_TRACE(n);
        const KNNFeedComments shown(two.begin(), two.begin() + static_cast<std::ptrdiff_t>(n));
        auto alone = KNNNewsFeedCommentList::create({10, 50, 300, 0});
        // The count 9 differs from the comments shown on purpose: the height below is measured
        // without any count.
        alone->setObject(shown, 9, cell.get());
        EXPECT_EQ(alone->frame().height(), n == 0 ? 8 : KNNNewsFeedCommentList::cellHeightWithData(shown, 300))
            << "comments alone";
        auto byKind = KNNNewsFeedCommentList::create({10, 50, 300, 0});
        // The last argument is the feed kind; 502 gets the dot when there are no comments, 501
        // further down does not.
        byKind->setObject(shown, static_cast<int32_t>(n), cell.get(), 502);
        if (n == 0) {
            EXPECT_EQ(byKind->frame().size, gfx::Size(84, 32));
            ASSERT_TRUE(byKind->pointView());
        } else {
            EXPECT_EQ(byKind->oldestComment()->frame().y(), 50 + 38);
            // The line sits 31 points below the list's top and is inset by 8 on both sides: 10 + 8
            // = 18, and 300 - 16 = 284.
            EXPECT_EQ(byKind->separateLine()->frame(), gfx::Rect(18, 81, 284, 1));
            // The count line adds 32 points to the height of the comments alone.
            EXPECT_EQ(byKind->frame().height(), KNNNewsFeedCommentList::cellHeightWithData(shown, 300) + 32);
        }
    }
    // A plain status has no dot and a narrower badge.
    auto status = KNNNewsFeedCommentList::create({10, 50, 300, 0});
    status->setObject({}, 0, cell.get(), 501);
    EXPECT_EQ(status->frame().size, gfx::Size(41, 32));
    EXPECT_FALSE(status->pointView());

    // The counts alone: the header line or nothing.
    struct Case {
        int32_t comments;
        int64_t likes;
        int32_t height;
    };
    // One header line of 29 points serves comments and likes alike, so either is enough for it. A
    // negative number of likes counts as none.
    for (const Case& c : {Case{0, 0, 0}, Case{3, 0, 29}, Case{0, 1, 29}, Case{0, -1, 0}}) {
        EXPECT_EQ(KNNNewsFeedCommentList::cellHeightWithCommentCount(c.comments, c.likes), c.height);
        EXPECT_EQ(KNNNewsFeedCommentList::cellHeightWithData({}, c.likes, c.comments, 300), c.height);
    }
    EXPECT_EQ(KNNNewsFeedCommentList::cellHeightWithData({}, 2, 300), 29);
    // Without a count argument the result is the same as with the number of comments in the list.
    EXPECT_EQ(KNNNewsFeedCommentList::cellHeightWithData(two, 0, 300),
              KNNNewsFeedCommentList::cellHeightWithData(two, 0, 2, 300));
}

// A comment from plain texts: the name in bold before the text, at most three lines, the time as given; another
// comment laid over it keeps its place.
TEST_F(KNNNewsFeedCommentListTest, ACommentFromPlainTextsAndLaidOutAgain) {
    auto cell = ui::View::create({0, 0, 320, 600});
    const auto plain =
        KNNNewsFeedCommentContent::make({18, 60, 284, 18}, "李娜", std::string(600, 'x'), "3分钟前", false, cell.get());
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->commentTime()->text(), "3分钟前");
    const auto& data = plain->userName()->richData();
    ASSERT_TRUE(data && !data->empty());
    // The name is a run of its own with the colon and space added, so the text begins in the next
    // run.
    EXPECT_EQ(data->front()->text(), "李娜: ");
    const double line = plain->userName()->frame().height();
    EXPECT_LT(line, 4 * 20) << "three lines at the most";
    // The frame starts at 60, so this is the text's height rounded down plus 19 points for the
    // time line.
    EXPECT_EQ(plain->frame().height(), std::floor(plain->userName()->frame().maxY()) - 60 + 19);
    // Without a cell to hold the views nothing is made.
    EXPECT_EQ(KNNNewsFeedCommentContent::make({0, 0, 10, 10}, "a", "b", "c", false, nullptr), nullptr);

    const auto other = comment("另一条");
    auto relaid = KNNNewsFeedCommentContent::make({18, 60, 284, 18}, *comment("第一条"), cell.get());
    // Kept from before the second setObject, so the comparison below shows that the same label
    // object is used again.
    const auto time = relaid->commentTime();
    relaid->setObject(*other, cell.get());
    EXPECT_EQ(relaid->frame().origin, gfx::Point(18, 60));
    EXPECT_EQ(relaid->commentTime(), time) << "the time line is kept";
    EXPECT_EQ(relaid->userName()->richData()->back()->text(), "另一条");
    // The height follows the new comment's text, not the one laid out first.
    EXPECT_EQ(relaid->frame().height(), std::floor(other->content()->height()) + 19);
}

} // namespace
