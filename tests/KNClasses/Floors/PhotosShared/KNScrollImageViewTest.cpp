// A viewer page: fitting and centring its picture, the double tap's zoom, the single tap, and the placeholder
// of a recycled page.

#include "KNClasses/Floors/PhotosShared/KNScrollImageView.h"

#include "tests/platform/ui/UiFixture.h"

#include <gtest/gtest.h>

namespace {

gfx::ImagePtr picture(int width, int height) {
    return gfx::Image::create(gfx::Bitmap::create(width, height, true));
}

class Taps : public KNScrollImageViewDelegate {
public:
    void touchOneCountBegin(KNScrollImageView&) override { ++count; }
    int count = 0;
};

class ScrollImageViewTest : public testsupport::UiTest {
protected:
    ScrollImageViewTest() {
        window = showKeyWindow();
        page = KNScrollImageView::create();
        page->setFrame({0, 0, 320, 480});
        window->addSubview(page);
        page->setDelegate(taps);
    }
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<KNScrollImageView> page;
    std::shared_ptr<Taps> taps = std::make_shared<Taps>();
};

} // namespace

TEST_F(ScrollImageViewTest, APictureIsFittedToTheWidthAndCentredWhileSmaller) {
    struct Case {
        int width, height;
        gfx::Rect frame;
        gfx::Size content;
    };
    const Case cases[] = {
        {640, 480, {0, 120, 320, 240}, {320, 480}}, // wide: in the vertical middle
        {100, 300, {0, 0, 320, 960}, {320, 960}},   // tall: scrolls
        {0, 0, {0, 0, 320, 480}, {320, 480}},       // no picture: the page's size
    };
    for (const Case& c : cases) {
        page->setImage(c.width > 0 ? picture(c.width, c.height) : nullptr);
        EXPECT_EQ(page->imageView()->frame(), c.frame) << c.width << " x " << c.height;
        EXPECT_EQ(page->contentSize(), c.content) << c.width << " x " << c.height;
    }
}

TEST_F(ScrollImageViewTest, ADoubleTapZoomsToThreeAndBackToOne) {
    page->setImage(picture(640, 480));
    struct Case {
        double from;
        double to;
    };
    for (const Case& c : {Case{1.0, 3.0}, Case{3.0, 1.0}, Case{2.9, 3.0}, Case{0.5, 3.0}}) {
        page->setZoomScale(c.from, false);
        page->handleDoubleTap({160, 240});
        advanceBy(ui::ScrollView::kZoomAnimationDuration + 0.1);
        EXPECT_DOUBLE_EQ(page->zoomScale(), c.to) << c.from;
    }
    // Zoomed out, the picture stays in the middle.
    page->setZoomScale(0.5, false);
    EXPECT_DOUBLE_EQ(page->imageView()->center().x, page->contentSize().width / 2);
    EXPECT_DOUBLE_EQ(page->imageView()->center().y, page->contentSize().height / 2);
}

TEST_F(ScrollImageViewTest, OneTapIsToldTwoTapsAreNot) {
    page->setImage(picture(640, 480));
    input().tap({100, 100});
    advanceBy(1);
    EXPECT_EQ(taps->count, 1);
    input().doubleTap({100, 100});
    advanceBy(1);
    EXPECT_EQ(taps->count, 1);
    EXPECT_DOUBLE_EQ(page->zoomScale(), 3.0);
}

TEST_F(ScrollImageViewTest, ARecycledPageShowsThePlaceholderUntilItsNextPicture) {
    page->setPhoto(KNPagePhoto::photoWithImage(picture(640, 480)));
    EXPECT_TRUE(page->image()); // a held picture arrives at once
    page->resetDefaultStatus();
    EXPECT_FALSE(page->photo());
    EXPECT_FALSE(page->image());
    ASSERT_TRUE(page->viewWithTag(KNScrollImageView::kPlaceholderTag));
    EXPECT_EQ(page->viewWithTag(KNScrollImageView::kPlaceholderTag)->center(), gfx::Point(160, 240));

    // A load that ends with nothing and no error clears the page quietly, placeholder included.
    page->setPhoto(KNPagePhoto::photoWithURL("no address"));
    EXPECT_FALSE(page->viewWithTag(KNScrollImageView::kPlaceholderTag));
    EXPECT_FALSE(page->HUD());
    EXPECT_TRUE(ui::HUD::allHUDsForView(*page).empty());
}
