// The head picture viewer: a member's large head from "user/getInfo" type 8192 (or the head when there is no
// large one), a picture by address, the bar that a tap hides and shows, the fade back, and the alert of 20003.

#include "tests/KNClasses/Floors/Publisher/PublisherFixture.h"

#include "KNClasses/Photos/Viewer/KNUserHomeHeadViewController.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"

#include "core/Skin/KCResManager.h"

#include "platform/ui/Snapshot.h"

#include <gtest/gtest.h>

namespace {

using publishtest::PublisherTest;

// Drives the head viewer as the running app does. Each test takes a screen from the installed
// KNHeadPhotoViewing, presents it through the shared application delegate, lets requests and
// pictures arrive, and then reads the viewer's own state. The test server answers the calls. An
// answer set with failNext goes to the next call of that method, so it has to be queued before the
// viewer that should receive it is shown.
constexpr int64_t kHeadLina = 200000002;

class HeadViewerTest : public PublisherTest {
protected:
    // headViewerForUser and headViewerForURL are asked of whatever is installed here, so this must
    // happen before the first show().
    void SetUp() override {
        PublisherTest::SetUp();
        KNHeadPhotoViewing::install(std::make_shared<KNUserHomeHeadViewing>());
    }
    // The cast gives null when the screen is not the concrete viewer class, which is what
    // ASSERT_TRUE(viewer) in the first test catches.
    std::shared_ptr<KNUserHomeHeadViewController> show(const std::shared_ptr<ui::ViewController>& screen) {
        KSAppDelegate::sharedInstance()->presentModelViewController(screen, KNHeadPhotoViewing::kFadeAnimation);
        settle();
        return std::dynamic_pointer_cast<KNUserHomeHeadViewController>(screen);
    }
    // Tests compare this with the viewer's image by pointer, so they depend on the resource
    // manager returning the same object for the key each time.
    gfx::ImagePtr small() { return KCResManager::sharedInstance()->imageForKey("main_head_profile"); }
};

TEST_F(HeadViewerTest, AMembersLargeHeadReplacesTheShownOneAndATapHidesTheBar) {
    const auto viewer = show(KNHeadPhotoViewing::get()->headViewerForUser(kHeadLina, small()));
    ASSERT_TRUE(viewer);
    waitForCall("user/getInfo");
    EXPECT_EQ(sent("user/getInfo", "type"), "8192");
    EXPECT_EQ(sent("user/getInfo", "uid"), std::to_string(kHeadLina));
    EXPECT_EQ(viewer->titleLabel()->text(), "头像");
    ASSERT_TRUE(viewer->loadingURL());
    EXPECT_NE(viewer->loadingURL()->find("200000002_large"), std::string::npos);
    // The address is known before its picture has arrived, so the change of image has to be waited
    // for separately.
    ASSERT_TRUE(runUntil([&] { return viewer->imageview()->image() != small(); }));
    settle();
    ui::Snapshot::writePng(ui::Snapshot::screen(), "head_viewer.png");

    // Taps alternate the bar; the zoom stays as it was.
    const auto page = viewer->imageview();
    // A zoom other than 1 is set before the taps, so that a tap which reset it would show in the
    // check below.
    page->setZoomScale(2, false);
    viewer->touchOneCountBegin(*page);
    // The extra 0.1 s carries the clock past the end of the bar's animation before its hidden
    // state is read.
    advanceBy(KNUserHomeHeadViewController::kBarDuration + 0.1);
    EXPECT_TRUE(viewer->narBarView()->isHidden());
    viewer->touchOneCountBegin(*page);
    advanceBy(KNUserHomeHeadViewController::kBarDuration + 0.1);
    EXPECT_FALSE(viewer->narBarView()->isHidden());
    EXPECT_DOUBLE_EQ(page->zoomScale(), 2);
    EXPECT_FALSE(viewer->shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation::LandscapeLeft));

    viewer->backAction();
    advanceBy(1);
    settle();
    EXPECT_TRUE(closed());
}

TEST_F(HeadViewerTest, WithoutALargeHeadTheHeadLoadsAndA20003ShowsItsAlert) {
    // This answer has head_url and no large head, so the viewer has to fall back to the plain one.
    server.failNext("user/getInfo",
                    server::Fault::body("{\"head_url\": \"" + server.imageUrl() + "/head/only_head.jpg?w=100&h=100\"}"));
    auto viewer = show(KNHeadPhotoViewing::get()->headViewerForUser(kHeadLina, small()));
    waitForCall("user/getInfo");
    settle();
    ASSERT_TRUE(viewer->loadingURL());
    EXPECT_NE(viewer->loadingURL()->find("only_head"), std::string::npos);
    // The condition is polled while the picture loads, so it tests for null before asking the
    // size. The server draws the picture at the size in the address: w=100 gives a width of 100.
    ASSERT_TRUE(runUntil([&] { return viewer->imageview()->image() && viewer->imageview()->image()->size().width == 100; }));
    viewer->backAction();
    advanceBy(1);

    // Queued after the first viewer's request was answered, so the error goes to the second
    // viewer.
    server.failNext("user/getInfo", server::Fault::error(20003, "没有权限"));
    viewer = show(KNHeadPhotoViewing::get()->headViewerForUser(kHeadLina, small()));
    waitForCall("user/getInfo");
    settle();
    ASSERT_TRUE(viewer->errorAlert());
    EXPECT_EQ(viewer->imageview()->image(), small()) << "the shown picture stays";
}

TEST_F(HeadViewerTest, APictureByAddressLoadsItAndWithoutOneOnlyTheDefaultShows) {
    // Compared at the end: neither a viewer opened by address nor one without an address may ask
    // for the member.
    const size_t before = callsOf("user/getInfo");
    auto viewer = show(KNHeadPhotoViewing::get()->headViewerForURL(server.imageUrl() + "/group/g.jpg?w=300&h=300",
                                                                   small()));
    ASSERT_TRUE(runUntil([&] { return viewer->imageview()->image() && viewer->imageview()->image()->size().width == 300; }));
    viewer->backAction();
    advanceBy(1);

    viewer = show(KNHeadPhotoViewing::get()->headViewerForURL(std::nullopt, small()));
    advanceBy(1);
    EXPECT_FALSE(viewer->loadingURL());
    EXPECT_EQ(viewer->imageview()->image(), small());
    EXPECT_EQ(callsOf("user/getInfo"), before);
}

// Closed, the viewer gives its view up on a memory warning; shown again, it has its picture and its bar back.
TEST_F(HeadViewerTest, AViewDroppedOnAMemoryWarningIsBuiltAgainWhole) {
    const auto viewer = show(KNHeadPhotoViewing::get()->headViewerForURL(std::nullopt, small()));
    advanceBy(1);
    viewer->backAction();
    advanceBy(1);
    viewer->didReceiveMemoryWarning();
    ASSERT_FALSE(viewer->isViewLoaded());
    EXPECT_FALSE(viewer->imageview());

    // Asking for the view is what builds it again; the imageview() getter above returned null and
    // built nothing.
    const auto view = viewer->view();
    ASSERT_TRUE(viewer->imageview() && viewer->narBarView() && viewer->titleLabel());
    EXPECT_EQ(viewer->imageview()->superview(), view);
    EXPECT_EQ(viewer->narBarView()->superview(), view);
    EXPECT_EQ(viewer->titleLabel()->text(), KNUserHomeHeadViewController::kTitle);
}

} // namespace
