// A photo of the news feed in the assembled program, from a fresh device: a person signs in, scrolls to a
// friend's photos, taps the first one and it opens full-screen with the dark comment bar; the comment written
// there reaches the stand-in for that photo.

#include "KNClasses/NewsFeed/FeedToolBar/KNFeedCommentToolBar.h"
#include "KNClasses/NewsFeed/KNNCommentListController.h"
#include "KNClasses/NewsFeed/NewsFeedRoutes.h"
#include "KNClasses/NewsFeed/KNNewsFeedNativeViewController.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNPhotoLayer.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNPhotoNewsFeedCell.h"
#include "KNClasses/Photos/Viewer/KNAlbumWaterViewController.h"
#include "KNClasses/Photos/Viewer/KNPhotoViewController.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "tests/KNClasses/Launch/SignedInLaunch.h"

#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t kPhotoLaunchLina = 200000002;
constexpr int64_t kPhotoLaunchFirstPhoto = 6100000001;

class PhotoViewerLaunchTest : public launchtest::SignedInLaunchTest {
protected:
    static std::shared_ptr<KNNewsFeedNativeViewController> shownFeed() {
        const auto main = KNNavigation::mainViewController();
        return main && main->activeContentViewController()
                   ? std::dynamic_pointer_cast<KNNewsFeedNativeViewController>(
                         main->activeContentViewController()->topViewController())
                   : nullptr;
    }
    // A shown row of the friend's photos.
    static std::shared_ptr<KNNPhotoNewsFeedCell> photosRow(KNNewsFeedNativeViewController& feed) {
        for (const auto& cell : feed.tableView()->visibleCells()) {
            auto row = std::dynamic_pointer_cast<KNNPhotoNewsFeedCell>(cell);
            if (!row || !row->newsFeedItem() || row->newsFeedItem()->userId() != kPhotoLaunchLina ||
                !row->photoLayer() || !row->photoLayer()->imageViewAtIndex(0)) {
                continue;
            }
            // Well inside the list, where a finger reaches it.
            const auto photo = row->photoLayer()->imageViewAtIndex(0);
            const double y = photo->convertPointTo(photo->bounds().center(), nullptr).y;
            if (y > 120 && y < 400) {
                return row;
            }
        }
        return nullptr;
    }
    static std::shared_ptr<KNPhotoViewController> shownViewer() {
        const auto root = KNNavigation::appRootNavController();
        const auto wrapper =
            root ? std::dynamic_pointer_cast<ui::NavigationController>(root->presentedViewController()) : nullptr;
        return wrapper ? std::dynamic_pointer_cast<KNPhotoViewController>(wrapper->topViewController()) : nullptr;
    }
};

TEST_F(PhotoViewerLaunchTest, AFeedPhotoOpensTheViewerWhoseBarCommentsOnIt) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    std::shared_ptr<KNNewsFeedNativeViewController> feed;
    ASSERT_TRUE(within(30, [&] {
        answerAlerts();
        return (feed = shownFeed()) && feed->tableView() && feed->tableView()->visibleCells().size() > 2;
    }));
    // The first sign-in ends on the chat list; a drag on the feed's bar brings the feed back.
    input.drag({15, 30}, {300, 30}, 0.3);
    advanceBy(1);
    answerAlerts();
    // Down the feed a screen at a time until her photos show.
    std::shared_ptr<KNNPhotoNewsFeedCell> row;
    for (int screen = 0; screen < 40 && !(row = photosRow(*feed)); ++screen) {
        input.drag({160, 400}, {160, 250}, 0.5);
        ASSERT_TRUE(within(10, [&] { return !feed->tableView()->isDecelerating(); }));
    }
    ASSERT_TRUE(row) << "the feed shows 李娜's photos";
    answerAlerts();
    tapOn(*row->photoLayer()->imageViewAtIndex(0));

    std::shared_ptr<KNPhotoViewController> viewer;
    ASSERT_TRUE(within(10, [&] { return (viewer = shownViewer()) && viewer->dataLoadStatus() == KNPhotoViewController::kLoaded; }))
        << "the photo opens full-screen";
    EXPECT_EQ(server.lastRequest("photos/get")->params.value("pid"), std::to_string(kPhotoLaunchFirstPhoto));
    const auto bar = viewer->miniPublisherView();
    ASSERT_TRUE(bar);
    const auto strip = std::dynamic_pointer_cast<KNFeedCommentToolBar>(bar->commentToolBar());
    ASSERT_TRUE(strip) << "the collapsed bar shows the photo's like and comment buttons";
    // The picture comes from the image host on a worker.
    EXPECT_TRUE(soon([&] {
        const auto page = viewer->pageView(viewer->currentPhotoIndex());
        return page && page->image() && page->image()->size().width == 640;
    }));
    look("photo_launch_viewer");

    // The pill counts the photo's comments: one more once a comment is sent.
    const auto pill = [&] {
        return strip->toolBar()->commentCountButton()->titleForState(ui::ControlStateNormal).value_or("");
    };
    ASSERT_TRUE(within(10, [&] { return pill().find("评论") != std::string::npos; }));
    const auto countIn = [](const std::string& title) {
        const size_t at = title.find("评论");
        return at == std::string::npos ? -1 : std::atoi(title.c_str() + at + std::string("评论").size());
    };
    const int commentsBefore = countIn(pill());
    // Dark ground, light words: the field's placeholder can be read.
    const auto placeholderColour = bar->placeHolderLabel()->textColor();
    EXPECT_GT(placeholderColour.r() + placeholderColour.g() + placeholderColour.b(), 1.5)
        << "the placeholder on the black bar";
    tapOn(*strip->toolBar()->commentButton());
    ASSERT_TRUE(within(2, [&] { return bar->growingTextView()->isFirstResponder() && bar->isMiniPublishShow(); }));
    ui::Keyboard::sharedInstance().typeText("雪景真美");
    advanceBy(0.5);
    tapOn(*bar->sendButton());
    ASSERT_TRUE(within(10, [&] { return server.lastRequest("photos/addComment").has_value(); }));
    const auto comment = server.lastRequest("photos/addComment");
    EXPECT_EQ(comment->params.value("pid"), std::to_string(kPhotoLaunchFirstPhoto));
    EXPECT_EQ(comment->params.value("uid"), std::to_string(kPhotoLaunchLina));
    EXPECT_EQ(comment->params.value("content"), "雪景真美");

    ASSERT_TRUE(within(3, [&] { return countIn(pill()) == commentsBefore + 1; })) << pill();

    // The comment count turns the photo over to its comments, where a like given stays with the photo.
    const auto photo = viewer->currentPhotoItem();
    const int64_t likes = photo->likeInfoDic().find("like_count").asInt64().value_or(0);
    ASSERT_EQ(photo->likeInfoDic().find("is_like").asInt64().value_or(0), 0);
    advanceBy(1); // the bar goes down after sending; it takes no tap while it moves
    tapOn(*strip->toolBar()->commentCountButton());
    const auto stack = viewer->navigationController();
    std::shared_ptr<KNNCommentListController> list;
    ASSERT_TRUE(within(2, [&] {
        return (list = std::dynamic_pointer_cast<KNNCommentListController>(stack->topViewController())) != nullptr;
    }));
    EXPECT_TRUE(stack->view()->layer()->animationForKey("transition")) << "it flips";
    EXPECT_TRUE(list->noFeed()) << "the photo is behind it, not in it";
    EXPECT_EQ(list->itemBase(), viewer->itemBase());
    ASSERT_TRUE(within(10, [&] {
        return list->commentModel() && !list->commentModel()->comments().empty();
    })) << "the comment written on the photo is there";
    EXPECT_EQ(server.lastRequest("photos/getComments")->params.value("pid"), std::to_string(kPhotoLaunchFirstPhoto));
    advanceBy(KNPhotoViewController::kFlipDuration + 0.1);
    look("photo_launch_comments");
    // Under the status bar that shows again, and down to the screen's bottom.
    const gfx::Rect title = list->navBar()->convertRectTo(list->navBar()->bounds(), nullptr);
    EXPECT_EQ(title.minY(), ui::Application::sharedInstance().isStatusBarHidden() ? 0 : 20)
        << "the title under the status bar";
    const gfx::Rect shown = list->view()->convertRectTo(list->view()->bounds(), nullptr);
    EXPECT_EQ(shown.maxY(), 568) << "the last row on the screen";
    list->isLikeBackAction(true);
    tapOn(*list->navBar()->backButton());
    ASSERT_TRUE(within(2, [&] { return stack->topViewController() == viewer; })) << "back on the photo";
    advanceBy(KNPhotoViewController::kFlipDuration + 0.1);
    ASSERT_TRUE(within(5, [&] { return countIn(pill()) >= commentsBefore + 1; }))
        << "the list's comments stay counted: " << pill();
    EXPECT_EQ(photo->likeInfoDic().find("is_like").asInt64(), 1);
    EXPECT_EQ(photo->likeInfoDic().find("like_count").asInt64(), likes + 1);
    EXPECT_EQ(bar->query().find("like").find("is_like").asInt64(), 1) << "the bar shows the like";
    EXPECT_FALSE(bar->query().contains("comment_count"));

    // 查看相册 from the more sheet opens the album over the photos the viewer holds.
    viewer->onClickMoreButton();
    ASSERT_TRUE(viewer->moreSheet());
    const size_t held = viewer->model()->count();
    viewer->moreSheet()->dismissWithAnimated(false);
    for (const auto& entry : viewer->moreSheet()->blocks()) {
        if (entry.title == "查看相册" && entry.block) {
            entry.block();
        }
    }
    std::shared_ptr<KNAlbumWaterViewController> album;
    ASSERT_TRUE(within(5, [&] {
        const auto content = KNNavigation::mainViewController()->activeContentViewController();
        album = content ? std::dynamic_pointer_cast<KNAlbumWaterViewController>(content->topViewController()) : nullptr;
        return album != nullptr;
    })) << "the album lies over the feed";
    EXPECT_FALSE(KNNavigation::appRootNavController()->presentedViewController()) << "the viewer closed";
    EXPECT_EQ(album->photoCount(), held);
    EXPECT_EQ(album->listModel(), viewer->model());
    within(1, [] { return false; });
    EXPECT_FALSE(ui::Keyboard::sharedInstance().isVisible()) << "the comment's keyboard went with the viewer";
    look("photo_launch_album");
}

} // namespace
