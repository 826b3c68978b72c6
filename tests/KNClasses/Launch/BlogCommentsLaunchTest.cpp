// A blog post read in the assembled program: the comment count of its bar opens the post's comment list, and
// a like taken back there shows on the reader's bar after the list's back button.

#include "KNClasses/NewsFeed/KNNCommentListController.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"
#include "KNClasses/Tessel/KNNBlogViewController.h"
#include "KNClasses/Tessel/KNNativeBlogPlugIn.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Shell/Screens/KNBaseViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "tests/KNClasses/Launch/SignedInLaunch.h"

#include "platform/ui/NavigationController.h"

#include <gtest/gtest.h>

namespace {

class BlogCommentsLaunchTest : public launchtest::SignedInLaunchTest {};

TEST_F(BlogCommentsLaunchTest, TheCommentCountOpensThePostsCommentList) {
    signIn();
    // The first sign-in ends on the talk list: its alerts are answered and the feed's edge brings it back.
    const auto main = KNNavigation::mainViewController();
    answerAlerts();
    input.tap({10, 300});
    ASSERT_TRUE(within(2, [&] { return main->contentLeft() == 0; })) << main->contentLeft();
    const auto navigation = content();
    ASSERT_TRUE(navigation);
    const auto reader = KNBaseViewController::make<KNNBlogViewController>(880001, 200000002, "李娜", 601, false);
    navigation->pushViewController(reader, false);
    ASSERT_TRUE(soon([&] { return reader->blogData().isDictionary() && reader->plugin(); }));
    reader->plugin()->onClickCommentCountButton();
    advanceBy(1);
    settle();
    const auto list = std::dynamic_pointer_cast<KNNCommentListController>(navigation->topViewController());
    ASSERT_TRUE(list) << "the list is pushed over the reader";
    ASSERT_TRUE(list->itemBase());
    EXPECT_EQ(list->itemBase()->feedSourceId(), 880001);
    EXPECT_EQ(list->itemBase()->userId(), 200000002);

    // In the list the member takes back the like and goes back through the list's own back button.
    const auto readerBar = reader->plugin()->miniPublisher();
    ASSERT_TRUE(readerBar && readerBar->commentToolBar());
    ASSERT_TRUE(readerBar->commentToolBar()->isLike());
    advanceBy(1);
    settle();
    ASSERT_TRUE(list->miniPublisher() && list->miniPublisher()->commentToolBar());
    list->miniPublisher()->likeButtonAction();
    settle();
    ASSERT_EQ(list->itemBase()->is_like(), 0);
    const auto bar = KNNavigationController::navBarOf(*list);
    ASSERT_TRUE(bar);
    tapOn(*bar->backButton());
    advanceBy(1);
    settle();
    EXPECT_EQ(navigation->topViewController(), reader);
    ASSERT_TRUE(readerBar->commentToolBar());
    EXPECT_FALSE(readerBar->commentToolBar()->isLike());
    EXPECT_EQ(reader->plugin()->likeInfoDic().find("like_count").asInt64(), list->itemBase()->like_count());
}

} // namespace
