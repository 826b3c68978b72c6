// A blog post read in the assembled program: the comment count of its bar opens the post's comment list.

#include "KNClasses/NewsFeed/KNNCommentListController.h"
#include "KNClasses/NewsFeedModel/KNNNewsFeedItemBase.h"
#include "KNClasses/Tessel/KNNBlogViewController.h"
#include "KNClasses/Tessel/KNNativeBlogPlugIn.h"
#include "KNClasses/Shell/Screens/KNBaseViewController.h"
#include "tests/KNClasses/Launch/SignedInLaunch.h"

#include "platform/ui/NavigationController.h"

#include <gtest/gtest.h>

namespace {

class BlogCommentsLaunchTest : public launchtest::SignedInLaunchTest {};

TEST_F(BlogCommentsLaunchTest, TheCommentCountOpensThePostsCommentList) {
    signIn();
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
}

} // namespace
