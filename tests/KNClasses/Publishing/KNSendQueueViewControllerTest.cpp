// The send-queue screen and its rows, with posts that failed for want of a network and photo upload queues.

#include "KNClasses/Publishing/KNSendQueueViewController.h"
#include "KNClasses/Publishing/KNSendQueueNotifyWindow.h"

#include "KCCommon/KCMainSendQueue.h"
#include "KCCommon/KCMainUser.h"
#include "KNClasses/Floors/ImageEditing/KNImagePickerCachManager.h"
#include "KNClasses/Floors/PhotosShared/KNPhotosUploadManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "tests/KCCommon/SendQueueTestPost.h"
#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"
#include "tests/support/ClientReset.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Clock.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/net/Reachability.h"

#include <gtest/gtest.h>

namespace sendqueuescreen {

// Fixture that keeps the network unreachable for a whole test, so queued posts fail instead of
// leaving. The helpers first fill the two sources of the list, posts through the main send queue
// and photo queues through the upload manager's archive, and only then does show() build the
// screen over them. rows() and middle() turn that screen into cells and touch points, and swipe()
// plays a finger over them. The clock moves on after each helper call, and the newest-first order
// the tests expect rests on that.
class SendQueueScreenTest : public testsupport::ScreensTest {
protected:
    SendQueueScreenTest() {
        KCMainUser::sharedInstance()->setUserId(200000001);
        net::Reachability::sharedInstance().setStatus(net::NetworkStatus::NotReachable);
    }
    // The reachability object is shared by the whole process, so the status goes back to Wi-Fi for
    // tests that run later.
    ~SendQueueScreenTest() override {
        net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
    }

    // A post that fails at once for want of a network and waits in the failed list.
    void failedPost(const std::string& title, int32_t itemType = KCPostState::kItemText) {
        SendQueueTestPost::queue("status/set", {{"status", base::Value(title)}}, title, itemType);
        // The clock has to pass the queue's own delay before the post lands in the failed list;
        // the extra 0.1 avoids sitting exactly on the boundary.
        advanceBy(KCMainSendQueue::kNotReachableDelay + 0.1);
        clock().advance(1); // a later send time for the next post
    }
    // A failed queue of three photos, or an interrupted one of two with the first sent; kept in the member's
    // archive, from which the manager reads it, with its thumbnail in the picked-image cache.
    KNPhotoQueueItemPtr photoQueue(int64_t id, int32_t state, std::string message = {}) {
        // The queue is built here only to be archived. What callers get back is the manager's own
        // entry, looked up by id after the restart.
        auto queue = std::make_shared<KNPhotoQueueItem>(id);
        const bool interrupted = state == KNPhotoQueueItem::kStateInterrupted;
        for (int32_t i = 0; i < (interrupted ? 2 : 3); ++i) {
            auto photo = std::make_shared<KNUploadPhotoItem>();
            photo->photoId = i;
            photo->queueId = id;
            photo->photoName = "p" + std::to_string(id) + "_" + std::to_string(i) + ".jpg";
            // The send time is cut to whole seconds, so two queues made within one second would
            // tie. The clock step near the end of this helper keeps them apart.
            photo->sendTime = std::to_string(static_cast<int64_t>(base::Clock::currentNow()));
            // Only the first photo of an interrupted queue counts as sent, which gives the row its
            // "1/2" and half progress. In a failed queue all three photos are failed.
            photo->state = interrupted && i == 0 ? KNUploadPhotoItem::kSent : KNUploadPhotoItem::kFailed;
            queue->uploadPhotoItems.push_back(photo);
            const auto bytes = base::AtomicFile::read(testsupport::sourcePath("resources/introduced_1.png"));
            (void)KNImagePickerCachManager::writeData(KNImagePickerCachManager::cacheFolder(), *bytes,
                                                      std::string(KNPhotoQueueItem::kThumbnailPrefix) +
                                                          photo->photoName);
        }
        queue->ServerReturnErrorMessage = std::move(message);
        // Each call writes the whole archive again, so earlier queues have to be kept in the list;
        // otherwise a second call would leave only its own queue on disk.
        queues_.push_back(queue);
        // The manager reads the signed-in member's archive.
        KCMainUser::sharedInstance()->setSessionKey("session");
        KCMainUser::sharedInstance()->setUserSecretKey("secret");
        const auto folder = KCMainUser::sharedInstance()->userDocumentPath();
        std::filesystem::create_directories(folder);
        // The archive must be on disk before the manager restarts, because the restarted manager
        // takes its queues from there.
        EXPECT_TRUE(base::AtomicFile::write(folder / KNPhotosUploadManager::kArchiveName,
                                            KNPhotoQueueItem::archivedQueues(queues_)));
        testsupport::restart<KNPhotosUploadManager>();
        clock().advance(1);
        return KNPhotosUploadManager::sharedInstance()->getQueueWithQueueId(id);
    }
    std::vector<KNPhotoQueueItemPtr> queues_;
    // A real picture for thumbnails: the first new-features page of the resources.
    static gfx::ImagePtr picture() {
        const auto bytes = base::AtomicFile::read(testsupport::sourcePath("resources/introduced_1.png"));
        // Null when the resource can't be read; otherwise the picture is decoded down to thumbnail
        // size 70.
        return bytes ? gfx::ImageDecoder::thumbnail(*bytes, 70) : nullptr;
    }
    // Fill the queues before calling this, since the tests read the rows right after it without
    // another refresh. The forced layout at the end gives the table its cells, which rows() then
    // asks for by index path.
    std::shared_ptr<KNSendQueueViewController> show() {
        auto screen = KNSendQueueViewController::create();
        navigation = KNNavigationController::create(screen);
        window->setRootViewController(navigation);
        runUntilIdle();
        screen->contentTableView()->layoutIfNeeded();
        return screen;
    }
    // The result has one entry per row of the data source, so an index here is a row number. A row
    // without a cell of the expected class gives a null entry and does not shift the others.
    static std::vector<std::shared_ptr<KNSendQueueTableCell>> rows(const KNSendQueueViewController& screen) {
        std::vector<std::shared_ptr<KNSendQueueTableCell>> cells;
        for (int row = 0; row < screen.itemList()->numberOfRowsInSection(0); ++row) {
            cells.push_back(std::dynamic_pointer_cast<KNSendQueueTableCell>(
                screen.contentTableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0))));
        }
        return cells;
    }
    static gfx::Point middle(const ui::View& view) {
        // Converting to a null view gives window coordinates, the ones the simulated touches use.
        const gfx::Rect r = view.convertRectTo(view.bounds(), nullptr);
        return {r.midX(), r.midY()};
    }

    // A leftward swipe whose pan begins past the recogniser's slop and then covers `width` points.
    void swipe(gfx::Point start, double width) {
        // The first move only gets the pan recognised, and `width` is counted from there. For a
        // width of 35 the finger ends kHysteresis + 2 + 35 points left of the start, going through
        // the halfway point, and y stays constant so the pan is purely horizontal.
        const double began = ui::PanGestureRecognizer::kHysteresis + 2;
        input().down(start);
        input().move({start.x - began, start.y});
        input().move({start.x - began - width / 2, start.y});
        input().move({start.x - began - width, start.y});
        input().up();
        runUntilIdle();
    }

    std::shared_ptr<ui::NavigationController> navigation;
};

// A hidden post is in the queue but gives no row, so the screen has to judge emptiness by its rows
// and not by the queue's size.
TEST_F(SendQueueScreenTest, OnlyHiddenPostsShowTheEmptyTextAndNoClearButton) {
    failedPost("删除", KCPostState::kItemHidden);
    const auto screen = show();
    EXPECT_EQ(screen->itemList()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(screen->overlayView()->status(), KNOverlayView::kStatusEmpty);
    EXPECT_EQ(screen->overlayView()->emptyText(), "当前无任何发送内容");
    EXPECT_FALSE(screen->navBar()->rightButton()->isEnabled());
    EXPECT_EQ(screen->navBar()->rightButton()->titleForState(ui::ControlStateNormal), "清空");
}

// Creation order is the post, queue 7, then queue 8, so the rows come out as 8, 7 and the post.
// Together they cover the three row heights: with progress, with an error text, and plain.
TEST_F(SendQueueScreenTest, RowsListPostsAndPhotoQueuesNewestFirstWithTheirHeights) {
    failedPost("第一条状态");
    photoQueue(7, KNPhotoQueueItem::kStateFailed, "相册已满");
    photoQueue(8, KNPhotoQueueItem::kStateInterrupted);
    const auto screen = show();
    ASSERT_EQ(screen->itemList()->numberOfRowsInSection(0), 3);
    EXPECT_EQ(screen->overlayView()->status(), KNOverlayView::kStatusNone);
    const auto cells = rows(*screen);
    ASSERT_EQ(cells.size(), 3u);

    EXPECT_EQ(cells[0]->uid(), "8");
    EXPECT_EQ(cells[0]->titleLabel()->text(), "上传中断");
    EXPECT_EQ(cells[0]->sendPostBtn()->titleForState(ui::ControlStateNormal), "继续");
    EXPECT_EQ(cells[0]->sendPicsCountLabel()->text(), "1/2");
    // One of two photos is sent, so the bar aims at 0.5 * 0.99 * 165 = 81.675 points; the 0.99
    // keeps it just short of its full 165 points.
    EXPECT_FLOAT_EQ(cells[0]->progressView()->targetProgress(), 0.5f * 0.99f * 165);

    EXPECT_EQ(cells[1]->titleLabel()->text(), "上传失败");
    EXPECT_EQ(cells[1]->errorLabel()->text(), "相册已满");
    EXPECT_TRUE(cells[1]->progressView()->isHidden());
    EXPECT_TRUE(cells[1]->sendPostBtn()->isEnabled());

    EXPECT_EQ(cells[2]->titleLabel()->text(), "第一条状态");
    EXPECT_EQ(cells[2]->sendTimeLabel()->text(), "刚刚更新");
    EXPECT_EQ(cells[2]->statusImageKey(), "setting_waiting") << "a network failure waits for a retry";
    EXPECT_TRUE(cells[2]->errorLabel()->isHidden());

    const auto height = [&](int row) {
        return screen->itemList()->heightForRowAtIndexPath(ui::IndexPath::forRow(row, 0));
    };
    EXPECT_EQ(height(0), 71);
    EXPECT_EQ(height(1), 68);
    EXPECT_EQ(height(2), 54);
    // There are three rows, so row 3 is out of range and gets height 0 instead of an error.
    EXPECT_EQ(height(3), 0);
    writePicture(*window, "send_queue_screen");
}

TEST_F(SendQueueScreenTest, PostRowHeightsFollowTheStateThumbnailAndVoice) {
    struct Case {
        const char* title;
        int32_t state;
        bool trying, thumbnail, voice, serverError;
        double height;
    };
    // A post being sent or retried takes 71 when it has a picture or a voice, and 54 when it is
    // text alone. A failed post takes 68 only when the server refused it, and its picture or voice
    // no longer matters. The fourth case shows that retrying wins over a server error: 71, not 68.
    const Case cases[] = {
        {"sending with a picture", KCPostState::kStateSending, false, true, false, false, 71},
        {"sending a voice", KCPostState::kStateSending, false, false, true, false, 71},
        {"sending text", KCPostState::kStateSending, false, false, false, false, 54},
        {"retrying with a picture", KCPostState::kStateFailed, true, true, false, true, 71},
        {"refused by the server", KCPostState::kStateFailed, false, true, true, true, 68},
        {"failed", KCPostState::kStateFailed, false, true, true, false, 54},
    };
    for (const Case& c : cases) {
        failedPost(c.title);
    }
    // The posts go through the real queue first and are then changed in place, matched by title,
    // so titles in the table must be unique.
    for (const auto& state : KCMainSendQueue::sharedMainQueue()->listAllPostOperations()) {
        for (const Case& c : cases) {
            if (state->title() == c.title) {
                state->setEPostState(c.state);
                state->setIsTryingSend(c.trying);
                state->setThumbnails(c.thumbnail ? picture() : nullptr);
                state->setIsVoicePost(c.voice);
                state->setIsServerError(c.serverError);
            }
        }
    }
    // The data source is used alone, without a screen, so it has to be refreshed by hand after the
    // states were changed.
    KNSendQueueDataSource rows;
    rows.refresh();
    ASSERT_EQ(rows.numberOfRowsInSection(0), 6);
    for (int row = 0; row < 6; ++row) {
        const auto state =
            std::get<std::shared_ptr<KCPostState>>(rows.itemForRowAtIndexPath(ui::IndexPath::forRow(row, 0)));
        // The cases were queued from first to last, so row 0 shows cases[5] and row 5 shows
        // cases[0].
        const Case& c = cases[5 - row]; // newest first
        SCOPED_TRACE(c.title);
        EXPECT_EQ(state->title(), c.title);
        EXPECT_EQ(rows.heightForRowAtIndexPath(ui::IndexPath::forRow(row, 0)), c.height);
    }
    EXPECT_EQ(rows.heightForRowAtIndexPath(ui::IndexPath::forRow(6, 0)), 0);
    // Deleting through the data source drops the row only, leaving 5 rows over a queue of 6 posts.
    // Removing the post itself is a separate step.
    rows.deleteItemAtIndexPath(ui::IndexPath::forRow(0, 0));
    EXPECT_EQ(rows.numberOfRowsInSection(0), 5);
    EXPECT_EQ(KCMainSendQueue::sharedMainQueue()->listAllPostOperations().size(), 6u) << "the queue keeps its posts";
}

TEST_F(SendQueueScreenTest, RetryButtonAndProgressFollowEachPostState) {
    // One cell is filled twice, as the table does when it reuses a row. The second fill must undo
    // what the first one hid or showed.
    auto cell = KNSendQueueTableCell::create("MainSendQueueCell");
    KCPostState refused;
    refused.setTitle("被拒绝的状态");
    refused.setError("内容含有不当词语");
    refused.setIsHiddenRetrySendButton(true);
    cell->fillWithPostState(refused);
    EXPECT_TRUE(cell->sendPostBtn()->isHidden()) << "the server's 20300 leaves no retry";
    EXPECT_FALSE(cell->errorLabel()->isHidden());

    KCPostState sending;
    sending.setTitle("照片");
    // Any picture will do here: its presence alone, even at 4 by 4, is what makes this a post with
    // a progress bar.
    sending.setThumbnails(gfx::Image::create(gfx::Bitmap::create(4, 4)));
    sending.setEPostState(KCPostState::kStateSending);
    sending.setIsTryingSend(true);
    cell->fillWithPostState(sending);
    EXPECT_FALSE(cell->sendPostBtn()->isHidden()) << "a reused row shows the retry button again";
    EXPECT_FALSE(cell->sendPostBtn()->isEnabled());
    EXPECT_TRUE(cell->errorLabel()->isHidden());
    EXPECT_FALSE(cell->progressView()->isHidden());
    // With no tracked progress the bar starts at one hundredth, 0.01 * 165 = 1.65 points, so it is
    // never quite empty.
    EXPECT_FLOAT_EQ(cell->progressView()->targetProgress(), 0.01f * 165) << "a photo the queue is not tracking";
    EXPECT_EQ(cell->statusImageKey(), "setting_sending");
    EXPECT_FALSE(cell->markImgView()->isHidden());
}

TEST_F(SendQueueScreenTest, ASwipeOfThirtyFivePointsShowsDeleteAndTapsBesideItOnlyHideIt) {
    photoQueue(1, KNPhotoQueueItem::kStateFailed);
    photoQueue(2, KNPhotoQueueItem::kStateFailed);
    const auto screen = show();
    auto cells = rows(*screen);
    ASSERT_EQ(cells.size(), 2u);
    // Taken once and used for all three swipes, which works because no row moves until the final
    // delete.
    const gfx::Point start = middle(*cells[0]);

    // The threshold is inclusive: 34 points leave the button hidden and 35 show it.
    swipe(start, 34);
    EXPECT_TRUE(cells[0]->deleteButton()->isHidden());
    swipe(start, 35);
    ASSERT_FALSE(cells[0]->deleteButton()->isHidden());

    // This tap is on the same row but far to the left of the delete button. It closes the button
    // and leaves both queues in place.
    input().tap({20, start.y});
    runUntilIdle();
    EXPECT_TRUE(cells[0]->deleteButton()->isHidden());
    EXPECT_EQ(KNPhotosUploadManager::sharedInstance()->uploadPhotosQueues().size(), 2u);

    // The previous tap hid the button, so the row has to be swiped open again before the button
    // can be hit.
    swipe(start, 60);
    input().tap(middle(*cells[0]->deleteButton()));
    runUntilIdle();
    EXPECT_EQ(KNPhotosUploadManager::sharedInstance()->uploadPhotosQueues().size(), 1u);
    EXPECT_EQ(screen->itemList()->numberOfRowsInSection(0), 1) << "the rows follow the deletion";
}

TEST_F(SendQueueScreenTest, ClearAllEmptiesTheListAfterAsking) {
    failedPost("等待重发");
    photoQueue(3, KNPhotoQueueItem::kStateFailed);
    const auto screen = show();
    // This step only raises the question. The lists are emptied after commonAlertViewDone(), the
    // confirming answer, called here directly in place of a tap on the alert.
    screen->onDeleteAllMessage();
    ASSERT_TRUE(screen->alertView());
    screen->commonAlertViewDone();
    runUntilIdle();
    // Posts and photo queues live in two separate singletons, so both are checked; clearing one of
    // them would still leave rows on the screen.
    EXPECT_TRUE(KCMainSendQueue::sharedMainQueue()->listAllPostOperations().empty());
    EXPECT_TRUE(KNPhotosUploadManager::sharedInstance()->uploadPhotosQueues().empty());
    EXPECT_EQ(screen->overlayView()->status(), KNOverlayView::kStatusEmpty);
    EXPECT_FALSE(screen->navBar()->rightButton()->isEnabled());
}

TEST_F(SendQueueScreenTest, ATapOnTheStripPresentsTheScreenOnce) {
    auto delegate = KSAppDelegate::create();
    app().launch(delegate);
    runUntilIdle();
    const auto root = KNNavigationController::create(std::make_shared<ui::ViewController>());
    // The delegate and the window must share the same root controller, since the strip's tap is
    // expected to present the screen on that one.
    delegate->setRootNavViewController(root);
    window->setRootViewController(root);
    KNSendQueueNotifyWindow::buttonClickd();
    runUntilIdle();
    // A second of clock time lets the presentation finish, so the next tap meets a screen that is
    // fully up.
    advanceBy(1);
    const auto shown = std::dynamic_pointer_cast<KNSendQueueViewController>(root->presentedViewController());
    ASSERT_TRUE(shown);
    KNSendQueueNotifyWindow::buttonClickd();
    advanceBy(1);
    // The pointers are compared, so a new screen of the same class put in place of the first would
    // fail too.
    EXPECT_EQ(root->presentedViewController(), shown) << "a second tap keeps the screen that shows";
}

} // namespace sendqueuescreen
