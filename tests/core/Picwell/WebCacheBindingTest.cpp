/*
 * Binds image views and buttons to URLs and checks what they show while a picture is slow, fails,
 * is cancelled or arrives after the view has moved on. The bindings are given no manager and use
 * the shared one that the fixture installs. Many tests first have another asker hold a slow
 * download of the same URL, so that the transfer goes on when the view drops out and the late
 * picture really does arrive. They then release the chunks, wait for that asker, let the loop go
 * idle and look at the view again.
 */
#include "tests/core/Picwell/PicwellFixture.h"
#include "tests/support/ClientReset.h"

#include "core/Picwell/UIButtonWebCache.h"
#include "core/Picwell/UIImageViewWebCache.h"

#include "platform/gfx/Screen.h"
#include "platform/ui/Application.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

namespace picwelltest {
namespace {

// One image is shared by all callers, so a test can tell the placeholder from a loaded picture by
// comparing pointers.
gfx::ImagePtr placeholder() {
    static const gfx::ImagePtr image = gfx::Image::create(gfx::Bitmap::create(3, 3, true));
    return image;
}

class WebCacheBindingTest : public PicwellFixture {
protected:
    std::shared_ptr<ui::ImageView> view = ui::ImageView::create(gfx::Rect{0, 0, 50, 50});

    // Starts a slow download of the target for another asker, so that it outlives any view's interest.
    std::shared_ptr<RecordingAsker> holdSlow(const std::string& path, const std::string& query = "") {
        // Set before the request goes out, and by path without the query, as the host matches it.
        host().failNext(path, server::ImageFault::SlowBody);
        auto holder = std::make_shared<RecordingAsker>();
        manager->downloadWithURL(url(path + query), holder);
        // Returns only once the downloader exists, so a view that asks next joins this download
        // instead of starting its own. It is an EXPECT because an ASSERT can't be used in a
        // function that returns a value.
        EXPECT_TRUE(runUntil([&] { return manager->downloaderForURL(url(path + query)) != nullptr; }));
        return holder;
    }
};

TEST_F(WebCacheBindingTest, PlaceholderFirstThenThePicture) {
    UIImageViewWebCache::setImageWithURL(view, url("/v/a.jpg?w=40&h=20"), placeholder());
    EXPECT_EQ(view->image(), placeholder());
    // Setting the placeholder may itself have marked the view for layout. The mark is cleared here
    // so that the one seen later must come from the picture.
    view->layoutIfNeeded();
    ASSERT_FALSE(view->needsLayout());
    ASSERT_TRUE(runUntil([&] { return view->image() != placeholder(); }));
    EXPECT_EQ(view->image()->pixelWidth(), 40);
    EXPECT_TRUE(view->needsLayout()) << "the picture marks the view for layout";

    // A cached picture shows in the same pass as the placeholder.
    auto other = ui::ImageView::create();
    UIImageViewWebCache::setImageWithURL(other, url("/v/a.jpg?w=40&h=20"), placeholder());
    EXPECT_EQ(other->image(), view->image());

    // No URL: the placeholder (none clears the picture), and nothing asked for.
    UIImageViewWebCache::setImageWithURL(other, "");
    EXPECT_EQ(other->image(), nullptr);
    EXPECT_EQ(manager->cacheRequestCount(), 0u);
}

TEST_F(WebCacheBindingTest, AReusedViewShowsTheNewUrlsPictureNeverTheOldOnes) {
    auto holder = holdSlow("/v/old.jpg", "?w=10&h=10");
    UIImageViewWebCache::setImageWithURL(view, url("/v/old.jpg?w=10&h=10"), placeholder());
    // Two requests are waiting, the holder's and the view's. Without this wait the view could be
    // rebound while still in its cache lookup, and the case of a shared download under way would
    // not be met.
    ASSERT_TRUE(runUntil([&] { return manager->downloadRequestCount() == 2; }));
    // The cell is reused for another URL before the old picture arrives.
    UIImageViewWebCache::setImageWithURL(view, url("/v/new.jpg?w=20&h=20"), placeholder());
    // The new picture is not slowed, so it arrives while the old one is still held. Their widths,
    // 20 and 10, tell which one the view shows.
    ASSERT_TRUE(runUntil([&] { return view->image() != placeholder(); }));
    EXPECT_EQ(view->image()->pixelWidth(), 20);

    host().releaseAllChunks();
    ASSERT_TRUE(waitForAnswers(*holder));
    runUntilIdle();
    EXPECT_EQ(view->image()->pixelWidth(), 20) << "the old URL's picture arrived, and went to the other asker only";
}

// Rows whose pictures are as wide as 10 + their row number, each cell's image view bound to its row.
class PictureRows : public ui::TableViewDataSource {
public:
    explicit PictureRows(std::function<std::string(int)> urlOfRow) : urlOfRow_(std::move(urlOfRow)) {}
    int numberOfRowsInSection(ui::TableView&, int) override { return 40; }
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override {
        auto cell = table.dequeueReusableCellWithIdentifier("picture");
        if (!cell) {
            cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, "picture");
            ++made;
        }
        // Done for new and reused cells alike. A reused cell comes with the image and the pending
        // request of its former row, and binding it again replaces both.
        UIImageViewWebCache::setImageWithURL(cell->imageView(), urlOfRow_(path.row), placeholder());
        return cell;
    }
    int made = 0;

private:
    std::function<std::string(int)> urlOfRow_;
};

TEST_F(WebCacheBindingTest, AReusedTableCellShowsItsNewRowsPicture) {
    // The width in the query ties a picture to its row: row 17 asks for w=27, so a picture shown
    // in the wrong row can be recognised by its size.
    auto rowUrl = [this](int row) {
        return url("/cell/" + std::to_string(row) + ".png?w=" + std::to_string(10 + row) + "&h=8");
    };
    // The first rows' pictures are slow, and wanted elsewhere too, so they arrive after their cells moved on.
    std::vector<std::shared_ptr<RecordingAsker>> holders;
    // The downloads have to be under way before the table loads, so that the cells of these rows
    // join them.
    for (int row = 0; row < 3; ++row) {
        holders.push_back(holdSlow("/cell/" + std::to_string(row) + ".png", "?w=" + std::to_string(10 + row) + "&h=8"));
    }
    auto rows = std::make_shared<PictureRows>(rowUrl);
    auto table = ui::TableView::create(gfx::Rect{0, 0, 320, 100});
    table->setDataSource(rows);
    table->reloadData();
    table->layoutIfNeeded();
    ASSERT_FALSE(table->visibleCells().empty());
    // A copy that also keeps the cells alive, so a cell found again after scrolling is truly the
    // same one and not a new object at an old address.
    const auto firstCells = table->visibleCells();

    // Scrolls twenty rows down, well clear of the first three; the check below accepts row 15 or
    // later.
    table->setContentOffset(gfx::Point{0, 20 * table->rowHeight()});
    table->layoutIfNeeded();
    const auto paths = table->indexPathsForVisibleRows();
    ASSERT_FALSE(paths.empty());
    ASSERT_GE(paths.front().row, 15);
    size_t reused = 0;
    for (const auto& cell : table->visibleCells()) {
        reused += std::count(firstCells.begin(), firstCells.end(), cell);
    }
    EXPECT_GT(reused, 0u) << "cells of the first rows now show later rows";

    auto showsItsRow = [&] {
        for (const auto& cell : table->visibleCells()) {
            const auto image = cell->imageView()->image();
            const auto path = table->indexPathForCell(*cell);
            // The placeholder is 3 pixels wide and the narrowest row picture 10, so a cell still
            // waiting for its picture does not pass for a finished one.
            if (!image || !path || image->pixelWidth() != 10 + path->row) {
                return false;
            }
        }
        return true;
    };
    // This can come true while the first rows' pictures are still held. The same check after their
    // release shows that the late ones changed nothing.
    ASSERT_TRUE(runUntil(showsItsRow));
    host().releaseAllChunks();
    for (const auto& holder : holders) {
        ASSERT_TRUE(waitForAnswers(*holder));
    }
    runUntilIdle();
    EXPECT_TRUE(showsItsRow()) << "the old rows' pictures went to the other asker only";
}

TEST_F(WebCacheBindingTest, ACancelledBindingNeverSetsItsImage) {
    auto holder = holdSlow("/v/slow.jpg");
    bool blockCalled = false;
    UIImageViewWebCache::setImageWithURL(
        view, url("/v/slow.jpg"), placeholder(), PicwellProgressiveDownload,
        [&](const gfx::ImagePtr&) { blockCalled = true; },
        [&](const std::optional<net::Error>&) { blockCalled = true; });
    // Makes sure the view is waiting on the download, so that the cancel meets a request in flight
    // and not one still being looked up.
    ASSERT_TRUE(runUntil([&] { return manager->downloadRequestCount() == 2; }));
    UIImageViewWebCache::cancelCurrentImageLoad(*view);
    host().releaseAllChunks();
    ASSERT_TRUE(waitForAnswers(*holder));
    runUntilIdle();
    // The holder has its picture by now, so the placeholder stays because the view was cancelled,
    // not because nothing arrived.
    EXPECT_EQ(view->image(), placeholder());
    EXPECT_FALSE(blockCalled);
}

// A card whose record lost its picture drops the view mid-load: it leaves the card, and the picture that still
// arrives for another asker never reaches it.
TEST_F(WebCacheBindingTest, ADroppedViewLeavesItsCardAndStopsAsking) {
    auto holder = holdSlow("/v/dropped.jpg");
    auto card = ui::View::create(gfx::Rect{0, 0, 100, 100});
    card->addSubview(view);
    // The drop sets the caller's pointer to null, so a second one is needed to see what the view
    // shows afterwards.
    const auto shown = view;
    UIImageViewWebCache::setImageWithURL(view, url("/v/dropped.jpg"), placeholder());
    ASSERT_TRUE(runUntil([&] { return manager->downloadRequestCount() == 2; }));

    UIImageViewWebCache::dropImageView(view);
    EXPECT_EQ(view, nullptr);
    EXPECT_TRUE(card->subviews().empty());
    EXPECT_EQ(manager->downloadRequestCount(), 1u) << "the view's interest is cancelled";
    host().releaseAllChunks();
    ASSERT_TRUE(waitForAnswers(*holder));
    runUntilIdle();
    EXPECT_EQ(shown->image(), placeholder());

    UIImageViewWebCache::dropImageView(view); // a card without a picture drops nothing
    EXPECT_EQ(view, nullptr);
}

TEST_F(WebCacheBindingTest, FailureKeepsThePlaceholderAndTellsOnlyTheBlock) {
    host().failNext("/v/missing.jpg", server::ImageFault::NotFound);
    std::optional<net::Error> failure;
    // The success block does nothing but must be passed, as the manager drops a failure block that
    // comes without one.
    UIImageViewWebCache::setImageWithURL(
        view, url("/v/missing.jpg"), placeholder(), [](const gfx::ImagePtr&) {},
        [&](const std::optional<net::Error>& error) { failure = error; });
    ASSERT_TRUE(runUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(failure->code(), 404);
    EXPECT_EQ(view->image(), placeholder());
}

TEST_F(WebCacheBindingTest, ViewsThatGoAwayHearNothing) {
    auto holder = holdSlow("/v/gone.jpg");
    UIImageViewWebCache::setImageWithURL(view, url("/v/gone.jpg"));
    ASSERT_TRUE(runUntil([&] { return manager->downloadRequestCount() == 2; }));
    // The view goes without a cancel, so its request stays counted until another binding is made.
    // After that only the holder's is left.
    view.reset();
    UIImageViewWebCache::setImageWithURL(ui::ImageView::create(), ""); // any later binding drops the gone view
    EXPECT_EQ(manager->downloadRequestCount(), 1u);
    host().releaseAllChunks();
    ASSERT_TRUE(waitForAnswers(*holder));
}

TEST_F(WebCacheBindingTest, ATouchTargetRunsOnATapOnceTouchesAreOn) {
    gfx::Screen::reset();
    testsupport::restart<ui::Application>();
    auto window = ui::Window::create();
    window->makeKeyAndVisible();
    window->addSubview(view);
    int taps = 0;
    UIImageViewWebCache::addTargetForTouch(view, [&](ui::TapGestureRecognizer&) { ++taps; });
    ui::EventInjector input;
    // The point is the middle of the 50 x 50 view, which lies at the window's origin, so both taps
    // hit it and only the interaction flag differs.
    input.tap(gfx::Point{25, 25});
    EXPECT_EQ(taps, 0) << "an image view takes no touches until the caller turns them on";
    view->setUserInteractionEnabled(true);
    input.tap(gfx::Point{25, 25});
    EXPECT_EQ(taps, 1);
    // The window is let go before the application is started afresh, so the new one does not begin
    // with this test's window.
    window.reset();
    testsupport::restart<ui::Application>();
}

TEST_F(WebCacheBindingTest, ButtonsSetTheThreeStatesForImageOrBackground) {
    const unsigned states[] = {ui::ControlStateNormal, ui::ControlStateSelected, ui::ControlStateHighlighted};
    auto button = ui::Button::create(gfx::Rect{0, 0, 40, 40});
    UIButtonWebCache::setImageWithURL(button, url("/v/button.png?w=12&h=12"), placeholder());
    // The loop has not run yet, so the placeholder must have been set in all three states inside
    // the call itself.
    for (unsigned state : states) {
        EXPECT_EQ(button->imageForState(state), placeholder()) << state << ": before any network activity";
    }
    // Waits for the normal state only and then reads all three, so they have to be set together
    // when the picture arrives.
    ASSERT_TRUE(runUntil([&] { return button->imageForState(ui::ControlStateNormal) != placeholder(); }));
    for (unsigned state : states) {
        EXPECT_EQ(button->imageForState(state)->pixelWidth(), 12) << state;
        // The foreground and background pictures are set apart: a binding for one leaves the other
        // empty in each state.
        EXPECT_EQ(button->backgroundImageForState(state), nullptr) << state;
    }

    auto background = ui::Button::create();
    UIButtonWebCache::setBackgroundImageWithURL(background, url("/v/back.png?w=14&h=14"), placeholder());
    EXPECT_EQ(background->backgroundImageForState(ui::ControlStateSelected), placeholder());
    ASSERT_TRUE(runUntil([&] { return background->backgroundImageForState(ui::ControlStateNormal) != placeholder(); }));
    for (unsigned state : states) {
        EXPECT_EQ(background->backgroundImageForState(state)->pixelWidth(), 14) << state;
        EXPECT_EQ(background->imageForState(state), nullptr) << state;
    }

    // One line of requests per button: a background request drops a foreground one still on its way.
    auto holder = holdSlow("/v/front.png");
    // Without a placeholder this clears the button's earlier picture at once, which is why the
    // normal state is expected to be null at the end and not the 12 pixel picture.
    UIButtonWebCache::setImageWithURL(button, url("/v/front.png"));
    // This picture was loaded for the other button above, so it can come from the cache while the
    // foreground one is still held by the host.
    UIButtonWebCache::setBackgroundImageWithURL(button, url("/v/back.png?w=14&h=14"));
    host().releaseAllChunks();
    ASSERT_TRUE(waitForAnswers(*holder));
    runUntilIdle();
    EXPECT_EQ(button->imageForState(ui::ControlStateNormal), nullptr);
    EXPECT_EQ(button->backgroundImageForState(ui::ControlStateNormal)->pixelWidth(), 14);
    UIButtonWebCache::cancelCurrentImageLoad(*button);
}

} // namespace
} // namespace picwelltest
