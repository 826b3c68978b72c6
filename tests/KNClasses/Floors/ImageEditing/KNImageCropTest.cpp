// The crop view and screen: the crop sizes that fit above the bar, the photo laid out to cover the rectangle
// and centred under it, the result at the screen's scale, and a confirm that waits for the photo to rest.

#include "KNClasses/Floors/ImageEditing/KNImageCropViewController.h"

#include "tests/platform/ui/UiFixture.h"

#include "KLBaseLibs/KLBundle.h"
#include "tests/support/TempDir.h"

#include "platform/gfx/Context.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Drawn at scale 1, so points and pixels agree: photo(600, 800) has 600 x 800 pixels, with an
// ellipse of 300 x 400 starting at (150, 200).
gfx::ImagePtr photo(double width, double height) {
    const auto context = gfx::Context::createImage(gfx::Size(width, height), true, 1.0);
    context->setFillColor(gfx::Color::rgb255(40, 120, 200));
    context->fillRect(gfx::Rect(0, 0, width, height));
    context->setFillColor(gfx::Color::rgb255(240, 200, 40));
    context->fillEllipseInRect(gfx::Rect(width / 4, height / 4, width / 2, height / 2));
    return context->image();
}

class ImageCropTest : public testsupport::UiTest {
protected:
    ImageCropTest() { KLBundle::setResourcePath(testsupport::sourcePath("resources")); }
};

TEST_F(ImageCropTest, TheWantedSizeShrinksToFitAboveTheBar) {
    struct Case {
        gfx::Size view;
        int32_t width;
        int32_t height;
        gfx::Size crop;
    };
    // The expected sizes leave 50 points for the bar. A view 480 high has 430 free, so 320 x 426
    // fits as it is; one 460 high has 410, so the height drops to 410 and the width follows to
    // about 307.98. A wanted width of 400 is brought down to 320 first, a factor of 0.8 that turns
    // 300 into 240.
    const Case cases[] = {
        {{320, 480}, 320, 426, {320, 426}},
        {{320, 460}, 320, 426, {410.0 / 426 * 320, 410}},
        {{320, 480}, 400, 300, {320, 240}},
        {{320, 480}, 320, 320, {320, 320}},
    };
    for (const Case& c : cases) {
        const gfx::Size crop = KNImageCropViewController::cropSizeFor(c.view, c.width, c.height);
        EXPECT_NEAR(crop.width, c.crop.width, 0.01) << c.width << "x" << c.height << " in " << c.view.height;
        EXPECT_NEAR(crop.height, c.crop.height, 0.01) << c.width << "x" << c.height << " in " << c.view.height;
    }
}

TEST_F(ImageCropTest, APortraitPhotoCoversTheRectangleCentredAndTheResultHasTheScreensScale) {
    auto view = KNImageCropView::create(gfx::Rect(0, 0, 320, 430));
    view->setCropSize(gfx::Size(320, 320));
    view->setImageToCrop(photo(600, 800));
    // The square of 320 is centred in the height of 430: (430 - 320) / 2 = 55.
    EXPECT_EQ(view->scrollView()->frame(), gfx::Rect(0, 55, 320, 320));
    // The narrower side meets the rectangle: 600 becomes 320, so 800 becomes 426.67. That is
    // 106.67 more than the rectangle's height, and half of it, 53.33, is the offset that centres
    // the photo.
    EXPECT_NEAR(view->imageView()->frame().height(), 426.67, 0.01);
    EXPECT_NEAR(view->scrollView()->contentOffset().y, 53.33, 0.01);
    EXPECT_EQ(view->scrollView()->contentOffset().x, 0);
    // A square photo counts as landscape: its height meets the rectangle's.
    view->setImageToCrop(photo(500, 500));
    EXPECT_EQ(view->imageView()->frame().size, gfx::Size(320, 320));

    view->setCropSize(gfx::Size(320, 240));
    view->setImageToCrop(photo(800, 600));
    const auto cut = view->croppedImage();
    ASSERT_TRUE(cut);
    // The result follows the rectangle and the screen, not the photo's own 800 x 600 pixels: at a
    // scale of 2 it would be 640 x 480.
    EXPECT_EQ(cut->pixelWidth(), static_cast<int>(320 * gfx::Screen::scale()));
    EXPECT_EQ(cut->pixelHeight(), static_cast<int>(240 * gfx::Screen::scale()));
    // The rectangle of 240 now starts at y = 95, so this point lies above it, yet the touch must
    // still land on the scroll view.
    EXPECT_EQ(view->hitTest(gfx::Point(5, 5), nullptr), view->scrollView()) << "the dimmed part moves the photo too";
}

struct CropListener : KNImageCropViewControllerDelegate {
    void knImageCropViewControllerCancel(KNImageCropViewController&) override { ++cancelled; }
    // Keeps whatever arrives, null included, so the test checks the number of calls and the
    // picture separately.
    void knImageCropViewControllerCrop(KNImageCropViewController&, const gfx::ImagePtr& image) override {
        cut.push_back(image);
    }
    int cancelled = 0;
    std::vector<gfx::ImagePtr> cut;
};

TEST_F(ImageCropTest, TheScreenCutsWhenThePhotoRestsAndCancelsFromTheBackButton) {
    auto window = showKeyWindow();
    auto screen = KNImageCropViewController::initWithImage(photo(600, 800), 320, 426);
    auto listener = std::make_shared<CropListener>();
    screen->setDelegate(listener);
    window->setRootViewController(screen);
    window->layoutIfNeeded();
    ASSERT_TRUE(screen->cropView());
    EXPECT_EQ(screen->cropView()->cropSize(), gfx::Size(320, 426));
    EXPECT_TRUE(screen->toolBar()->rightButton()->isEnabled());
    // Shown, the screen hides the status bar and takes its height: the bar stays at the bottom, the photo centred.
    const gfx::Rect loaded = screen->view()->frame();
    // Moves the top edge up by 20 and adds 20 to the height, so the bottom edge stays where it
    // was. The bar must therefore keep to the bottom, and the crop view must take up the extra
    // height without leaving a gap above the bar.
    screen->view()->setFrame({loaded.x(), loaded.y() - 20, loaded.width(), loaded.height() + 20});
    window->layoutIfNeeded();
    EXPECT_EQ(screen->toolBar()->frame().maxY(), screen->view()->bounds().maxY());
    EXPECT_EQ(screen->cropView()->frame().maxY(), screen->toolBar()->frame().y());
    ui::Snapshot::writePng(ui::Snapshot::view(*screen->view()), std::filesystem::current_path() / "crop_screen.png");

    // Nothing touches the photo, so the cut reaches the delegate within this call, without running
    // the event loop.
    screen->toolBar()->rightButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_EQ(listener->cut.size(), 1u);
    ASSERT_TRUE(listener->cut.front());
    EXPECT_EQ(listener->cut.front()->pixelWidth(), static_cast<int>(320 * gfx::Screen::scale()));
    EXPECT_EQ(listener->cut.front()->pixelHeight(), static_cast<int>(426 * gfx::Screen::scale()));
    screen->toolBar()->leftButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(listener->cancelled, 1);

    // A finger still on the photo: the confirm waits.
    const gfx::Rect area = screen->cropView()->scrollView()->frame();
    // The finger goes down and moves 30 points but is not lifted, which keeps the scroll view
    // tracking while confirm is pressed.
    input().down(gfx::Point(area.midX(), area.midY()));
    input().move(gfx::Point(area.midX(), area.midY() + 30));
    ASSERT_TRUE(screen->cropView()->isTracking());
    screen->toolBar()->rightButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // Still the one picture from the first confirm: the press during tracking has handed over
    // nothing yet.
    EXPECT_EQ(listener->cut.size(), 1u);
    // The touch ends while the screen is still in the window, before its views are taken away.
    input().up();
    window->setRootViewController(nullptr);
}

} // namespace
