// The publishers' emoticon keyboard, headless: the grids of the sets, a tapped emoticon reaching the host,
// the page dots, the long-press bubble, lazy pages and the memory warning.

#include "tests/KNClasses/Floors/RichText/Emoticons/EmoticonFixture.h"
#include "tests/platform/ui/UiFixture.h"

#include "KNClasses/Floors/Components/Gif/KNGifImageView.h"
#include "KNClasses/Floors/Components/Widgets/KNPageControl.h"
#include "KNClasses/Floors/RichText/Emoticons/KNEmotionView.h"

#include "platform/base/Lifecycle.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/Snapshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the shared emoticon keyboard in a test window and drives it with touches, scroll offsets
// and a memory warning. showKeyboard() attaches the host and puts the keyboard in the window; a
// tap on an emoticon button then travels through the keyboard to the host, which records the code.
// Pages are built on first use and found by tag, and the tests read their layout from the scroll
// view's children. The keyboard is one shared object, so each test sets its host again. The last
// test needs no window and checks the grid arithmetic alone.
struct Host : KNEmotionInputHost {
    void addEmotionInText(const std::string& code) override { codes.push_back(code); }
    std::vector<std::string> codes;
};

class KNEmotionKeyboardTest : public testsupport::UiTest, protected emoticontest::EmoticonWorld {
protected:
    // The shipped pictures are needed here, because the tests look at playing GIFs and at the size
    // of the previewed one.
    KNEmotionKeyboardTest() { KLBundle::setResourcePath(testsupport::sourcePath("resources")); }

    // The keyboard at the foot of a shown window, hosted by `host`.
    std::shared_ptr<KNEmotionView> showKeyboard() {
        auto keyboard = KNEmotionView::sharedInstance();
        keyboard->setParentController(host);
        window = showKeyWindow();
        keyboard->setFrame({0, 568 - KNEmotionView::kHeight, 320, KNEmotionView::kHeight});
        window->addSubview(keyboard);
        keyboard->judgeGifImageViewAnimation(); // as the publisher's bar does once it shows the keyboard
        runUntilIdle();
        return keyboard;
    }
    // Looks at direct children only and keeps their order, so index n is the nth emoticon of a
    // page. Subclasses match as well, so asking for ui::View counts every child.
    template <class T> static std::vector<std::shared_ptr<T>> viewsOf(const ui::View& parent) {
        std::vector<std::shared_ptr<T>> found;
        for (const auto& view : parent.subviews()) {
            if (auto typed = std::dynamic_pointer_cast<T>(view)) {
                found.push_back(typed);
            }
        }
        return found;
    }
    static gfx::Point centreOf(const ui::View& view) {
        // A button's frame is relative to its scroll view, while touches are given in window
        // positions, so the bounds are converted before the middle is taken.
        const auto frame = view.convertRectTo(view.bounds(), nullptr);
        return {frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
    }

    std::shared_ptr<Host> host = std::make_shared<Host>();
    std::shared_ptr<ui::Window> window;
};

TEST_F(KNEmotionKeyboardTest, DefaultGridHoldsTwentyFourAPageAndTapsReachTheHost) {
    auto keyboard = showKeyboard();
    auto page = keyboard->page(KNEmotionView::kDefaultTag);
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->isHidden());
    // 57 emoticons at 24 a page make 2.4 pages, rounded up to 3.
    EXPECT_EQ(page->numberOfPages(), 3u);
    EXPECT_EQ(page->pageControl()->numberOfPages(), 3);
    const auto buttons = viewsOf<ui::Button>(*page->scrollView());
    ASSERT_EQ(buttons.size(), 57u);
    // 6 columns, 4 rows: the 25th emoticon opens page 2, the 57th is the 9th place of page 3.
    EXPECT_EQ(buttons[5]->frame().origin, gfx::Point(16 + 5 * 51, 12));
    EXPECT_EQ(buttons[6]->frame().origin, gfx::Point(16, 12 + 45));
    EXPECT_EQ(buttons[24]->frame().origin, gfx::Point(320 + 16, 12));
    EXPECT_EQ(buttons[56]->frame().origin, gfx::Point(640 + 16 + 2 * 51, 12 + 45));
    // The button carries its code as the title of the disabled state, where it does not show while
    // the button is enabled. Index 27 is the fourth place of page 2.
    EXPECT_EQ(buttons[27]->titleForState(ui::ControlStateDisabled), "(微笑)");

    // Only the visible page plays.
    const auto gifs = viewsOf<KNGifImageView>(*page->scrollView());
    ASSERT_EQ(gifs.size(), 57u);
    // Index 1 lies on page 1 (0 to 23) and index 30 on page 2, which is off screen until scrolled
    // to.
    EXPECT_TRUE(gifs[1]->isAnimating());
    EXPECT_FALSE(gifs[30]->isAnimating());

    input().tap(centreOf(*buttons[0]));
    runUntilIdle();
    EXPECT_EQ(host->codes, std::vector<std::string>{"(谄笑)"});

    // Without a host a tap goes nowhere.
    keyboard->setParentController({});
    input().tap(centreOf(*buttons[1]));
    runUntilIdle();
    EXPECT_EQ(host->codes.size(), 1u);

    // Checks that the picture could be written; its pixels are not compared with anything.
    EXPECT_TRUE(ui::Snapshot::writePng(ui::Snapshot::window(*window), "emoticon_keyboard_default.png"));
}

TEST_F(KNEmotionKeyboardTest, TabsBuildTheirPagesOnFirstUse) {
    auto keyboard = showKeyboard();
    // Showing the keyboard builds the default page and no other.
    EXPECT_EQ(keyboard->emotionViewArray().size(), 1u);
    EXPECT_TRUE(keyboard->tab(KNEmotionView::kDefaultTag)->isSelected());

    input().tap(centreOf(*keyboard->tab(KNEmotionView::kAliTag)));
    runUntilIdle();
    auto ali = keyboard->page(KNEmotionView::kAliTag);
    ASSERT_TRUE(ali);
    EXPECT_TRUE(keyboard->tab(KNEmotionView::kAliTag)->isSelected());
    EXPECT_FALSE(keyboard->tab(KNEmotionView::kDefaultTag)->isSelected());
    // Changing tabs hides the earlier page and keeps it, so going back need not build it again.
    EXPECT_TRUE(keyboard->page(KNEmotionView::kDefaultTag)->isHidden());
    EXPECT_FALSE(ali->isHidden());
    // 4 columns, 2 rows: 36 emoticons on 5 pages, each over a backdrop of its set.
    EXPECT_EQ(ali->numberOfPages(), 5u);
    const auto buttons = viewsOf<ui::Button>(*ali->scrollView());
    ASSERT_EQ(buttons.size(), 36u);
    EXPECT_EQ(buttons[4]->frame().origin, gfx::Point(16, 23 + 78));
    EXPECT_EQ(buttons[8]->frame().origin, gfx::Point(320 + 16, 23));
    // 109 children in all: every emoticon adds three views, and the count includes the buttons
    // found above.
    EXPECT_EQ(viewsOf<ui::View>(*ali->scrollView()).size(), 1u + 36 * 3); // the line, backdrops, pictures, buttons

    // Half a page moves the dot.
    ali->scrollView()->setContentOffset({170, 0});
    EXPECT_EQ(ali->pageControl()->currentPage(), 1);
    ali->scrollView()->setContentOffset({150, 0});
    EXPECT_EQ(ali->pageControl()->currentPage(), 0);
}

TEST_F(KNEmotionKeyboardTest, MemoryWarningDropsPagesOnlyOffScreen) {
    auto keyboard = showKeyboard();
    // Builds the page without a tap on its tab, so there are two pages to drop.
    keyboard->buildPage(KNEmotionView::kJjTag);
    const auto warn = [] {
        base::NotificationCenter::defaultCenter().post(base::kApplicationDidReceiveMemoryWarningNotification);
    };
    warn();
    // While the keyboard is in a window both pages stay, including the jj page that was never
    // opened by its tab.
    EXPECT_EQ(keyboard->emotionViewArray().size(), 2u);

    // Off the window the keyboard may free its pages; the local pointer still holds the keyboard
    // itself.
    keyboard->removeFromSuperview();
    warn();
    EXPECT_TRUE(keyboard->emotionViewArray().empty());
    // page() only looks a page up. It gives nothing for a dropped one and does not build it again.
    EXPECT_FALSE(keyboard->page(KNEmotionView::kJjTag));
    EXPECT_EQ(keyboard->emotionButtonArray().size(), 3u);

    // The same object comes back, and asking for it builds the default page again. The two checks
    // below depend on this call coming first.
    EXPECT_EQ(KNEmotionView::sharedInstance(), keyboard);
    ASSERT_TRUE(keyboard->page(KNEmotionView::kDefaultTag));
    EXPECT_FALSE(keyboard->page(KNEmotionView::kDefaultTag)->isHidden());
}

TEST_F(KNEmotionKeyboardTest, LongPressPreviewsThePressedEmoticon) {
    auto keyboard = showKeyboard();
    auto page = keyboard->buildPage(KNEmotionView::kAshmaTag); // 10 emoticons, 4 x 2 a page
    keyboard->changeEmotions(*keyboard->tab(KNEmotionView::kDefaultTag));
    // The page is revealed by hand and brought forward, since the default page is the chosen one
    // and would otherwise lie in the way of the touches.
    page->setHidden(false);
    keyboard->bringSubviewToFront(page);
    ASSERT_TRUE(page->hasLongPressRecognizer());
    ASSERT_EQ(page->numberOfPages(), 2u);
    const auto origin = page->scrollView()->convertRectTo(page->scrollView()->bounds(), nullptr).origin;
    const auto at = [&](double x, double y) { return gfx::Point{origin.x + x, origin.y + y}; };

    // Lower right of the first page: index 7, in the right bubble flush with x 320.
    input().down(at(300, 150));
    // The finger has to rest until the long press is recognized; a shorter touch would count as a
    // tap.
    input().wait(1.0);
    runUntilIdle();
    EXPECT_EQ(page->currentShowIndex(), 7);
    ASSERT_TRUE(page->gifImageView()->superview());
    ASSERT_EQ(page->gifImageView()->subviews().size(), 1u);                          // the playing picture
    EXPECT_EQ(page->gifImageView()->subviews()[0]->frame().size, gfx::Size(16, 16)); // 32 pixels at scale 2
    const auto bubble = page->gifImageView()->frame();
    EXPECT_EQ(page->gifImageView()->image(), page->playBgRight());
    EXPECT_DOUBLE_EQ(bubble.origin.x, 320 - bubble.size.width);
    EXPECT_DOUBLE_EQ(bubble.origin.y, 568 - 335 + 75);

    // First column, upper row: the left bubble at x 0.
    input().move(at(10, 20));
    runUntilIdle();
    EXPECT_EQ(page->currentShowIndex(), 0);
    EXPECT_EQ(page->gifImageView()->image(), page->playBgLeft());
    EXPECT_DOUBLE_EQ(page->gifImageView()->frame().origin.x, 0);

    input().up();
    runUntilIdle();
    // -1 stands for no emoticon, as 0 is a real index.
    EXPECT_EQ(page->currentShowIndex(), -1);
    EXPECT_FALSE(page->gifImageView()->superview());
}

TEST(KNEmotionLayoutDataTest, GridsOfTheFourMetrics) {
    struct Case {
        KNEmotionLayoutData data;
        double height;
        int32_t columns;
        int32_t rows;
    };
    // The heights 188 and 176 must give the same grid for a given kind of layout, so a page holds
    // 6 * 4 = 24 small or 4 * 2 = 8 big emoticons in both.
    const Case cases[] = {
        {KNEmotionLayoutData::defaultLayoutData(57), 188, 6, 4},
        {KNEmotionLayoutData::chatDefaultLayoutData(57), 176, 6, 4},
        {KNEmotionLayoutData::buildBigEmotionLayoutData(36), 188, 4, 2},
        {KNEmotionLayoutData::buildBigEmotionStaticLayoutData(10), 176, 4, 2},
        {KNEmotionLayoutData{}, 188, 1, 1}, // no steps: still one place
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.data.columns(320), c.columns);
        EXPECT_EQ(c.data.rows(c.height), c.rows);
    }
}

} // namespace
