// The comment toolbar: its layout per style, the count title, and the like toggle that changes the shared like
// state at once and sends one request per toggle.

#include "KNClasses/NewsFeed/KNCommentToolBar.h"

#include "core/Skin/KCResManager.h"
#include "platform/gfx/FontRegistry.h"
#include "tests/KCCommon/ApiFixture.h"

#include <gtest/gtest.h>

namespace {

// The tests build a toolbar from a like dictionary, act on its buttons, and compare three things:
// what the buttons show, what the listener was told, and which like requests reached the server.
// State is checked straight after a tap, before any answer can matter, while requests are waited
// for by running the loop. Reported types are kept as plain integers in order of arrival, so one
// vector comparison covers both the order and the number of reports.
class Listener : public KNCommentToolBarDelegate {
public:
    void rncommentToolBar(KNCommentToolBar&, KNCommentToolBarButtonType type) override {
        types.push_back(static_cast<int>(type));
    }
    std::vector<int> types;
};

class KNCommentToolBarTest : public apitest::ApiFixture {
protected:
    std::shared_ptr<KNCommentToolBar> toolBar(int64_t count, int64_t liked, const char* gid = "g7") {
        auto bar = KNCommentToolBar::withLikeDic({0, 0, 320, 48},
                                                 base::Value(base::Dictionary{{"gid", gid},
                                                                              {"owner_id", "200000002"},
                                                                              {"like_count", base::Value(count)},
                                                                              {"is_like", base::Value(liked)}}));
        // Bars built in the same test share this listener, so their reports add up in one list.
        bar->setDelegate(listener);
        bar->layoutIfNeeded();
        return bar;
    }
    std::vector<std::string> likeCalls() {
        std::vector<std::string> calls;
        for (const auto& request : server.requests()) {
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test. The calls keep the order of the server's log.
            if (request.method.rfind("like/", 0) == 0) {
                calls.push_back(request.method + " " + request.params.value("gid_str") + " " +
                                request.params.value("owner_id"));
            }
        }
        return calls;
    }

    gfx::FontRegistry::FixedFaceScope fixedFace;
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
};

TEST_F(KNCommentToolBarTest, LayoutOfTheStyles) {
    auto bar = toolBar(3, 0);
    EXPECT_TRUE(bar->shareButton()->isHidden());
    EXPECT_TRUE(bar->moreButton()->isHidden());
    EXPECT_TRUE(bar->lineView()->isHidden());
    EXPECT_EQ(bar->likeButton()->currentTitle(), "赞");
    EXPECT_EQ(bar->commentButton()->currentTitle(), "评论");
    // Counts hidden: the pair is centred around 160 with a gap of 22 on each side.
    EXPECT_EQ(bar->likeButton()->frame(), gfx::Rect(138 - 70, 12.5, 70, 27));
    // Half of the 320 width is 160: the like button ends at 160 - 22 = 138 and this one starts at
    // 160 + 22 = 182.
    EXPECT_EQ(bar->commentButton()->frame(), gfx::Rect(182, 12.5, 70, 27));

    bar->setShowCommentAndLikeCount(true);
    // Frames are read only after a layout pass, so each change of style or setting is followed by
    // one.
    bar->layoutIfNeeded();
    EXPECT_EQ(bar->likeButton()->frame().x(), 11.5);
    EXPECT_EQ(bar->commentButton()->frame().x(), 103.5);
    // The row keeps equal margins: 11.5 on the left, and 320 - 308.5 = 11.5 on the right.
    EXPECT_EQ(bar->commentCountButton()->frame().maxX(), 308.5);
    EXPECT_FALSE(bar->commentCountButton()->isHidden());

    bar->setIsBlackStyle(true);
    bar->layoutIfNeeded();
    EXPECT_EQ(bar->likeButton()->frame().y(), 8.5);

    bar->setToolBarStyle(1);
    bar->layoutIfNeeded();
    // In this style the buttons follow each other without gaps, 45 apart: 3, 48, 93, 138.
    EXPECT_EQ(bar->likeButton()->frame(), gfx::Rect(3, 0, 45, 50));
    EXPECT_EQ(bar->commentButton()->frame().x(), 48);
    EXPECT_EQ(bar->shareButton()->frame().x(), 93);
    EXPECT_EQ(bar->moreButton()->frame().x(), 138);
    EXPECT_FALSE(bar->likeButton()->currentTitle());
    // The likes come from the dictionary's like_count of 3; no comment count was set, so it reads
    // 0. The two parts are split by a line break here, not by a space.
    EXPECT_EQ(bar->commentCountButton()->currentTitle(), "赞3\n评论0");
}

TEST_F(KNCommentToolBarTest, CountTitleCapsCommentsAndFormatsLikes) {
    auto bar = toolBar(15000, 0);
    bar->setCommentCount(120);
    // 15000 likes are written in units of 万 (10,000), giving 1.5万, and 120 comments are cut to
    // 99+.
    EXPECT_EQ(bar->commentCountButton()->currentTitle(), "赞1.5万 评论99+");
    // A long title widens the button, at most to what fits in 100.
    EXPECT_GT(bar->commentCountButton()->frame().width(), KNCommentToolBar::kCountButtonWidth);
    EXPECT_LE(bar->commentCountButton()->frame().width(), KNCommentToolBar::kCountButtonMaxWidth);
    // The dark style's 12-point title fits the least width.
    bar->setIsBlackStyle(true);
    bar->setCommentCount(2);
    bar->likeObject()->setLikeCounts(1);
    // The like count was changed on the like object, not through the bar, so the title is
    // refreshed explicitly before it is read.
    bar->updateCommentCountButton();
    EXPECT_EQ(bar->commentCountButton()->currentTitle(), "赞1 评论2");
    // The button was wider for the long title above, so this also checks that it shrinks back.
    EXPECT_EQ(bar->commentCountButton()->frame().width(), KNCommentToolBar::kCountButtonWidth);
}

TEST_F(KNCommentToolBarTest, LikeTogglesChangeStateAtOnceAndCancelTheEarlierRequest) {
    // Set before the tap, so that the like request stays unanswered and the state seen below can
    // come only from the tap itself.
    server.failNext("like/addUser", server::Fault::Stall);
    auto bar = toolBar(0, 0);
    bar->likeButtonAction();
    EXPECT_TRUE(bar->likeButton()->isSelected());
    EXPECT_EQ(bar->likeObject()->isLike(), 1);
    EXPECT_EQ(bar->likeObject()->likeCounts(), 1u);
    // The second tap must come while the first request is held by the server; without this wait it
    // could come before that request had arrived.
    ASSERT_TRUE(server.waitForStalled(1));
    bar->likeButtonAction();
    EXPECT_FALSE(bar->likeButton()->isSelected());
    EXPECT_EQ(bar->likeObject()->isLike(), 0);
    EXPECT_EQ(bar->likeObject()->likeCounts(), 0u);
    // The unlike arrives although the like is still stalled, so it does not wait for the earlier
    // answer.
    ASSERT_TRUE(runUntil([&] { return server.lastRequest("like/removeUser").has_value(); }));
    EXPECT_EQ(server.lastRequest("like/removeUser")->params.value("owner_id"), "200000002");
    EXPECT_EQ(listener->types, (std::vector<int>{1, 1}));
    // The held answer is let go and settled before the next bar is used, so it cannot land in the
    // middle of the later checks.
    server.releaseStalled();
    settle();

    // Liked with no count: the count stays 0 and the unlike still goes out.
    auto liked = toolBar(0, 1, "g8");
    liked->likeButtonAction();
    EXPECT_EQ(liked->likeObject()->likeCounts(), 0u);
    EXPECT_FALSE(liked->likeButton()->isSelected());
    // The three calls are the add and the remove for g7, then the remove for g8.
    ASSERT_TRUE(runUntil([&] { return likeCalls().size() == 3; }));
    EXPECT_EQ(likeCalls().back(), "like/removeUser g8 200000002");

    // Without a gid a tap only reports.
    auto none = toolBar(0, 0, "");
    none->likeButtonAction();
    EXPECT_FALSE(none->likeButton()->isSelected());
    // Two taps on the first bar, one on the second and one on this bar make four reports.
    EXPECT_EQ(listener->types.size(), 4u);
}

TEST_F(KNCommentToolBarTest, OtherButtonsReportTheirType) {
    auto bar = toolBar(0, 0);
    bar->setToolBarStyle(2);
    // The order of this list is what the expected 2, 3, 4, 5 relies on; type 1 belongs to the like
    // button, covered by the toggle test.
    for (const auto& button :
         {bar->commentButton(), bar->commentCountButton(), bar->shareButton(), bar->moreButton()}) {
        button->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    }
    EXPECT_EQ(listener->types, (std::vector<int>{2, 3, 4, 5}));
}

} // namespace
