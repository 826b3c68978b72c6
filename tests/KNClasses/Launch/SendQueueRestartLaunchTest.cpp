// A multi-photo publish cut short when the assembled program is killed: after the restart the send-queue screen
// lists it as a failed upload of its two photos, and its resend button carries both photos and the closing feed
// call to the stand-in, after which the row is gone.

#include "KNClasses/Floors/ImageEditing/ALAssetImage.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/PhotosShared/KNPhotosUploadManager.h"
#include "KNClasses/Floors/Publisher/KNPublisherMultiPicsContainerView.h"
#include "KNClasses/Launch/KSAppLaunch.h"
#include "KNClasses/Publishing/KNSendQueueTableCell.h"
#include "KNClasses/Publishing/KNSendQueueViewController.h"
#include "tests/KNClasses/Launch/ProgramReset.h"
#include "tests/KNClasses/Launch/SignedInLaunch.h"
#include "tests/support/ClientReset.h"

#include "platform/gfx/Context.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Draws one flat-coloured JPEG. The seed moves only the red part, 0.2 for seed 0 and 0.5 for seed
// 1, so the two photos of the send differ in content. A seed of 3 or more would take red past 1.
base::Bytes sendQueueRestartPhoto(int seed) {
    auto context = gfx::Context::createBitmap(300, 200, true, gfx::Context::Origin::TopLeft);
    context->setFillColor(gfx::Color(0.2 + 0.3 * seed, 0.5, 0.6, 1));
    context->fillRect({0, 0, 300, 200});
    return *gfx::ImageEncoder::jpeg(*context->image(), 0.9);
}

// Adds a kill and a relaunch to the signed-in launch. They work as a pair: whatever the second
// launch shows has to come from what the first one had already written down.
class SendQueueRestartLaunchTest : public launchtest::SignedInLaunchTest {
protected:
    // The process ends without saving anything: what is in memory goes, the data folder stays.
    static void kill() {
        launchtest::resetProgram();
        testsupport::restart<KCMainSendQueue, KNPhotosUploadManager>();
    }
    // Launches without typing an account, so it relies on the member that signIn() left in the
    // data folder. It waits for the main container itself, with no login guide or new-features
    // pages in between.
    void launchSignedIn() {
        const auto delegate = KSAppLaunch::prepare({});
        ASSERT_TRUE(delegate) << delegate.error();
        ui::Application::sharedInstance().launch(*delegate);
        ASSERT_TRUE(within(30, [] { return KNNavigation::mainViewController() != nullptr; }));
    }
    std::vector<server::ReceivedRequest> calls(std::string_view method) {
        return server.log().forMethod(std::string(method));
    }
};

TEST_F(SendQueueRestartLaunchTest, AKilledMultiPhotoSendWaitsOnTheSendQueueScreenAndGoesOutWhenResent) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    // Set before the send starts, so that the first upload is held open and the kill lands in the
    // middle of the queue.
    server.failNext("photos/uploadbin", server::Fault::Stall);
    base::Value media;
    media.set(std::string(kKNImagePickerControllerALAssets),
              base::Value(base::Array{ALAssetImage::assetWithData(sendQueueRestartPhoto(0)),
                                      ALAssetImage::assetWithData(sendQueueRestartPhoto(1))}));
    media.set(std::string(kKNMultiPicsImageQuality), false);
    media.set(std::string(kKNMultiPicsCaption), "两张照片");
    std::optional<int64_t> queueId;
    // The queue's id comes back through the callback, so the wait below needs both the id and a
    // stalled upload before the kill.
    KNPublisherMultiPicsContainerView::sendSelectImagesWithMediaInfo(media, [&](int64_t id) { queueId = id; });
    // The first photo is on its way when the program dies.
    ASSERT_TRUE(runUntil([&] { return queueId.has_value() && server.faults().stalledCount() > 0; }));
    ASSERT_GT(*queueId, 0);
    kill();
    // Let go only after the kill, so that the late answer cannot finish the upload in the run that
    // sent it.
    server.releaseStalled();

    ASSERT_NO_FATAL_FAILURE(launchSignedIn());
    const auto screen = KNSendQueueViewController::create();
    KNNavigation::appRootNavController()->presentModalViewController(screen, false);
    // The condition is never true, so this passes the full second and gives the screen time to
    // fill its table.
    within(1, [] { return false; });
    ASSERT_EQ(screen->contentTableView()->numberOfRowsInSection(0), 1);
    const auto row = std::dynamic_pointer_cast<KNSendQueueTableCell>(
        screen->contentTableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->titleLabel()->text(), "上传失败");
    EXPECT_TRUE(row->sendPicsCountLabel()->isHidden());
    EXPECT_FALSE(row->sendPostBtn()->isHidden());
    EXPECT_TRUE(row->sendPostBtn()->isEnabled());
    EXPECT_EQ(row->sendPostBtn()->currentTitle(), "重发");
    look("send_queue_restart_failed");

    // The log outlives the restart and still holds the upload that stalled. Only the growth
    // counts: with 1 upload logged before the tap, the resend must bring the total to 3, read at
    // positions 1 and 2.
    const size_t uploadsBefore = calls("photos/uploadbin").size();
    tapOn(*row->sendPostBtn());
    ASSERT_TRUE(within(20, [&] { return !calls("photos/sendFeed").empty(); })) << "both photos, then the feed call";
    const auto uploads = calls("photos/uploadbin");
    ASSERT_EQ(uploads.size(), uploadsBefore + 2);
    for (size_t photo = 0; photo < 2; ++photo) {
        const auto& sent = uploads[uploadsBefore + photo].params;
        // The photos go out again from number 0 and in order, under the queue id given before the
        // kill.
        EXPECT_EQ(sent.value("photo_id"), std::to_string(photo));
        EXPECT_EQ(sent.value("qid"), std::to_string(*queueId));
    }
    EXPECT_EQ(uploads[uploadsBefore].params.value("caption"), "两张照片");
    EXPECT_EQ(calls("photos/sendFeed").back().params.value("qid"), std::to_string(*queueId));
    ASSERT_TRUE(within(5, [&] { return screen->contentTableView()->numberOfRowsInSection(0) == 0; }))
        << "the finished queue leaves the list";
}

} // namespace
