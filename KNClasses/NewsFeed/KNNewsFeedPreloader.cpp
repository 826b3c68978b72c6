/*
 * Picks the feed rows around the visible ones and loads their pictures ahead of the scroll through
 * cells that are never added to the table. One call queues a main-queue task per row, and each
 * task checks the model again before it builds a cell. A set of feed ids stops repeated work, and
 * a short queue of cells keeps the loads alive; reset clears both.
 */
#include "KNClasses/NewsFeed/KNNewsFeedPreloader.h"

#include "KNClasses/Floors/NewsFeedCell/KNNGetMoreTableViewCell.h"
#include "KNClasses/NewsFeed/KNNewsFeedNativeViewController.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/WeakCallback.h"

#include <algorithm>
#include <vector>

namespace {
// Six rows above and six below the screen.
constexpr size_t kNewsFeedPreloadCellsKept = 12;
} // namespace

void KNNewsFeedPreloader::preloadNewsFeedImages(bool alsoVisible) {
    sequence_.check();
    const auto table = screen_.tableView();
    const auto feeds = screen_.feedModel();
    if (!table || !feeds) {
        return;
    }
    const auto visible = table->indexPathsForVisibleRows();
    if (visible.empty()) {
        return;
    }
    const int64_t first = visible.front().row;
    int64_t last = visible.back().row;
    // The last visible row may be the get-more cell, which has no feed, so the range ends one row
    // earlier.
    if (std::dynamic_pointer_cast<KNNGetMoreTableViewCell>(table->cellForRowAtIndexPath(visible.back()))) {
        --last;
    }
    const auto rows = static_cast<int64_t>(feeds->rowCount());
    const int64_t upper = std::min(rows - 1, last + 6);
    if (alsoVisible) {
        for (int64_t row = first; row <= last; ++row) {
            if (auto cell = std::dynamic_pointer_cast<KNNNewsFeedCell>(
                    table->cellForRowAtIndexPath(ui::IndexPath::forRow(static_cast<int>(row), 0)))) {
                cell->loadMyImage();
            }
        }
    }
    // With rows 10 to 14 visible out of 40, the order is 4 to 9, then 20 down to 15; both ends are
    // clamped to the list.
    std::vector<int64_t> order;
    for (int64_t row = std::max<int64_t>(0, first - 6); row < first; ++row) {
        order.push_back(row);
    }
    for (int64_t row = upper; row > last; --row) {
        order.push_back(row);
    }
    for (const int64_t row : order) {
        // One task per row lets the main queue handle other work between cells.
        base::postWeak(base::mainQueue(), this, [row](KNNewsFeedPreloader& self) { self.preloadRow(row); });
    }
}

void KNNewsFeedPreloader::preloadRow(int64_t row) {
    const auto list = screen_.feedModel();
    // The list may have been replaced or shortened since the task was queued.
    if (!list || row >= static_cast<int64_t>(list->rowCount())) {
        return;
    }
    const auto item = list->feedAtIndex(row);
    // The id is recorded before loading, so a second task for the same feed stops here.
    if (!item || !preloadedFeeds_.insert(item->feedId()).second) {
        return;
    }
    // A cell that is never shown starts the downloads; the real row finds them in the image cache.
    auto cell = KNNNewsFeedCell::cellWithObject(item, KNNewsFeedNativeViewController::kCellType,
                                                KNNNewsFeedCell::cellIdentifier(item).value_or(""));
    cell->setObject(item);
    cell->loadMyImage();
    preloadCells_.push_back(std::move(cell));
    if (preloadCells_.size() > kNewsFeedPreloadCellsKept) {
        preloadCells_.pop_front();
    }
}

void KNNewsFeedPreloader::reset() {
    sequence_.check();
    preloadedFeeds_.clear();
    preloadCells_.clear();
}
