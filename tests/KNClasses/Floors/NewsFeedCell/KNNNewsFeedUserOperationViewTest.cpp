// The like, share and comment row of a feed cell: its geometry, the one like tap it serves and what its
// delegate hears after the bounce.

#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedUserOperationView.h"

#include "KNClasses/Floors/NewsFeedModel/Parts/KNCommentToolBarAnimation.h"

#include "core/Skin/KCResManager.h"
#include "tests/KNClasses/Floors/RichText/RichTextFixture.h"

#include <gtest/gtest.h>

namespace {

// One list for the four callbacks, so a test sees their order across buttons as well as their
// number.
class OperationListener : public KNNNewsFeedUserOperationDelegate {
public:
    void praiseButtonPraiseAction() override { heard.push_back("like"); }
    void praiseButtonCancelPraiseAction() override { heard.push_back("unlike"); }
    void shareButtonClickAction() override { heard.push_back("share"); }
    void commentButtonAction() override { heard.push_back("comment"); }
    std::vector<std::string> heard;
};

class KNNNewsFeedUserOperationViewTest : public testsupport::RichTextTest {
protected:
    std::shared_ptr<OperationListener> listener = std::make_shared<OperationListener>();
};

TEST_F(KNNNewsFeedUserOperationViewTest, RowGeometry) {
    auto row = KNNNewsFeedUserOperationView::create({0, 100, 300, 25}, 0, listener);
    // The row grows from 25 to 43 points around its centre: the 18 extra points split into 9 above
    // and 9 below, so y goes from 100 to 91.
    EXPECT_EQ(row->frame(), gfx::Rect(0, 91, 300, 43));
    EXPECT_EQ(row->praiseButton()->frame(), gfx::Rect(-9, 0, 78, 43));
    EXPECT_EQ(row->shareButton()->frame().x(), 163);
    EXPECT_EQ(row->commentButton()->frame().x(), 231);

    auto commentOnly = KNNNewsFeedUserOperationView::withoutLike({0, 100, 300, 25}, listener, true);
    EXPECT_FALSE(commentOnly->praiseButton());
    EXPECT_FALSE(commentOnly->shareButton());
    EXPECT_EQ(commentOnly->isPraised(), 0);
    commentOnly->setCommentButtonHidden();
    EXPECT_TRUE(commentOnly->commentButton()->isHidden());
    // Has no expectation after it: the call only has to get by without a like button.
    commentOnly->refreshLikeButton(1);
}

TEST_F(KNNNewsFeedUserOperationViewTest, ALikeTapSwapsAtOnceAndReportsAfterTheBounceOnce) {
    // The 1 starts the row as liked, so the tap below takes the like back.
    auto row = KNNNewsFeedUserOperationView::create({0, 100, 300, 25}, 1, listener);
    auto& like = *row->praiseButton();
    EXPECT_EQ(like.imageForState(ui::ControlStateNormal),
              KCResManager::sharedInstance()->imageForKey("user_operation_praised_icon"));
    like.sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // The icon changes within the tap, before any time has passed, while the delegate still waits
    // for the bounce to end.
    EXPECT_EQ(like.imageForState(ui::ControlStateNormal),
              KCResManager::sharedInstance()->imageForKey("user_operation_praise_icon"));
    EXPECT_TRUE(listener->heard.empty());
    // A second tap during the bounce must be swallowed. Were it served, the list below would hold
    // a second entry.
    like.sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    advanceBy(KNCommentToolBarAnimation::kDuration + 0.05);
    EXPECT_EQ(listener->heard, std::vector<std::string>{"unlike"});

    // Share and comment have no bounce to wait for: both are heard without advancing the clock.
    row->shareButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    row->commentButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"unlike", "share", "comment"}));
}

} // namespace
