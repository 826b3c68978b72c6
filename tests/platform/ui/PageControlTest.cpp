// The page control: the current page kept within the count, taps on either half, deferred display, the
// room for N dots, hiding for one page, and dots as image views whose pictures a screen may replace.
#include "platform/ui/PageControl.h"
#include "tests/platform/ui/UiFixture.h"

#include <gtest/gtest.h>

namespace {

using ui::PageControl;

class PageControlTest : public testsupport::UiTest {
protected:
    std::shared_ptr<ui::Window> window = showKeyWindow();
    std::shared_ptr<PageControl> dots = make();
    int changes = 0;

    std::shared_ptr<PageControl> make() {
        auto p = PageControl::create({60, 300, 200, 36});
        p->addTarget(this, ui::ControlEventValueChanged, [this](ui::Control&) { ++changes; });
        window->addSubview(p);
        return p;
    }
};

TEST_F(PageControlTest, CurrentPageStaysWithinTheCount) {
    struct Case {
        int pages;
        int set;
        int expected;
    };
    const Case cases[] = {{7, 3, 3}, {7, 9, 6}, {7, -2, 0}, {0, 2, 0}, {1, 1, 0}};
    for (const Case& c : cases) {
        dots->setNumberOfPages(c.pages);
        dots->setCurrentPage(c.set);
        EXPECT_EQ(dots->currentPage(), c.expected) << c.pages << " " << c.set;
    }
    dots->setNumberOfPages(7);
    dots->setCurrentPage(6);
    dots->setNumberOfPages(3);
    EXPECT_EQ(dots->currentPage(), 2);
    dots->setNumberOfPages(-4);
    EXPECT_EQ(dots->numberOfPages(), 0);
    EXPECT_EQ(changes, 0);
}

TEST_F(PageControlTest, TapsOnEitherHalfTurnOnePage) {
    dots->setNumberOfPages(3);
    input().tap({250, 318});
    EXPECT_EQ(dots->currentPage(), 1);
    input().wait(1);
    input().tap({250, 318});
    input().wait(1);
    input().tap({250, 318}); // already the last page
    EXPECT_EQ(dots->currentPage(), 2);
    EXPECT_EQ(changes, 2);
    dots->setDefersCurrentPageDisplay(true);
    input().wait(1);
    input().tap({70, 318});
    EXPECT_EQ(dots->currentPage(), 1);
    EXPECT_EQ(dots->displayedPage(), 2);
    dots->updateCurrentPageDisplay();
    EXPECT_EQ(dots->displayedPage(), 1);
}

TEST_F(PageControlTest, DotsAreCentredImageViewsInPageOrder) {
    EXPECT_EQ(dots->sizeForNumberOfPages(7), gfx::Size(7 * 16 - 9, 36));
    EXPECT_EQ(dots->sizeForNumberOfPages(0).width, 0.0);
    dots->setNumberOfPages(4);
    dots->layoutIfNeeded();
    const auto views = dots->dots();
    ASSERT_EQ(views.size(), 4u);
    const double rowWidth = dots->sizeForNumberOfPages(4).width;
    EXPECT_EQ(views[0]->frame(), gfx::Rect((200 - rowWidth) / 2, (36 - 7) / 2.0, 7, 7));
    EXPECT_EQ(views[0]->superview().get(), dots.get());
    // The current dot has the current colour's picture; a screen's own pictures stay until the next change.
    dots->setCurrentPage(1);
    EXPECT_NE(views[1]->image(), views[0]->image());
    EXPECT_EQ(views[0]->image(), views[2]->image());
    auto active = views[0]->image(); // any picture will do
    views[3]->setImage(active);
    dots->layoutIfNeeded();
    EXPECT_EQ(views[3]->image(), active);
    // One page and hidesForSinglePage: no dot shows.
    dots->setHidesForSinglePage(true);
    dots->setNumberOfPages(1);
    ASSERT_EQ(dots->dots().size(), 1u);
    EXPECT_TRUE(dots->dots()[0]->isHidden());
}

// The feed card's dots: its own pictures for the current dot and the others, put on after every turn.
class PictureDots : public PageControl {
public:
    using PageControl::PageControl;
    gfx::ImagePtr active = gfx::Image::create(gfx::Bitmap::create(9, 9));
    gfx::ImagePtr inactive = gfx::Image::create(gfx::Bitmap::create(9, 9));
    void setCurrentPage(int page) override {
        PageControl::setCurrentPage(page);
        const auto views = dots();
        for (size_t i = 0; i < views.size(); ++i) {
            views[i]->setImage(int(i) == currentPage() ? active : inactive);
        }
    }
};

TEST_F(PageControlTest, ASubclassRestylesTheDotsOnEveryTurn) {
    auto pictures = std::make_shared<PictureDots>(gfx::Rect{60, 400, 200, 36});
    window->addSubview(pictures);
    pictures->setNumberOfPages(3);
    pictures->setCurrentPage(0);
    input().tap({250, 418}); // the tap turns through the override
    EXPECT_EQ(pictures->currentPage(), 1);
    EXPECT_EQ(pictures->dots()[1]->image(), pictures->active);
    EXPECT_EQ(pictures->dots()[0]->image(), pictures->inactive);
}

} // namespace
