/*
 * Lays out cells in columns, shows the ones that meet the visible band and keeps the rest for
 * reuse. A reload recycles the shown cells, works out the column width, stores a frame for each
 * item in arrCellFrame_ and then places the visible cells. Scrolling reuses those stored frames:
 * it recycles the cells that left the band, then asks the delegate for the missing ones.
 * arrVisibleCells_ stays sorted by top and then left, because a shown cell is looked up by its
 * position and not by its index.
 */
#include "KNClasses/Photos/KNWaterFlowView.h"

#include "core/Skin/KCResManager.h"

#include "platform/ui/Layer.h"

#include <algorithm>
#include <cmath>

namespace {

// Whole points; a view's frame may come back a hair below the value it was given.
int64_t waterFlowTrunc(double value) {
    // Adding 1e-9 before the cut turns 99.9999999999 into 100, so a frame that lost a hair on its
    // way through a view still compares equal to the stored one.
    return static_cast<int64_t>(value + 1e-9);
}

} // namespace

// --- Cell

std::shared_ptr<KNWaterFlowCell> KNWaterFlowCell::create(std::string reuseIdentifier) {
    // Cells have to come from here: changeSubviewsFrame uses the picture view, which only build()
    // makes.
    auto cell = std::make_shared<KNWaterFlowCell>(std::move(reuseIdentifier));
    cell->build();
    return cell;
}

KNWaterFlowCell::KNWaterFlowCell(std::string reuseIdentifier) : reuseIdentifier_(std::move(reuseIdentifier)) {}

void KNWaterFlowCell::build() {
    setUserInteractionEnabled(true);
    if (const gfx::ImagePtr ground = KCResManager::sharedInstance()->imageForKey("album_cell_bg")) {
        setImage(ground->stretchable(8, 8));
    }
    // Starts with an empty frame; pageChanged sizes it through changeSubviewsFrame once the cell
    // has its own frame.
    imageView_ = ui::ImageView::create(gfx::Rect());
    imageView_->layer()->setCornerRadius(1.0);
    addSubview(imageView_);
    lableIndex_ = ui::Label::create(gfx::Rect(0, 0, 80, 30));
    lableIndex_->setHidden(true);
    lableIndex_->setFont(gfx::Font::systemFont(14));
    lableIndex_->setBackgroundColor(gfx::Color::grayColor());
    lableIndex_->setTextColor(gfx::Color::blackColor());
    addSubview(lableIndex_);
}

void KNWaterFlowCell::changeSubviewsFrame() {
    // Reads the cell's own frame, so it must run after each setFrame. A cell of 100 by 150 gets a
    // picture of 90 by 140.
    const gfx::Rect frame = this->frame();
    imageView_->setFrame(gfx::Rect(5, 5, frame.width() - 10, frame.height() - 10));
}

// Reports the index the delegate gave the cell, not one derived from its position. A cell outside
// a grid, or in a grid whose delegate is gone, passes the touch along the responder chain.
void KNWaterFlowCell::touchesBegan(const ui::TouchSet& touches, const ui::Event& event) {
    const auto grid = std::dynamic_pointer_cast<KNWaterFlowView>(superview());
    if (const auto delegate = grid ? grid->flowDelegate() : nullptr) {
        delegate->didSelectCellAtIndex(*grid, index_);
        return;
    }
    if (const auto next = nextResponder()) {
        next->touchesBegan(touches, event);
    }
}

// --- Grid

std::shared_ptr<KNWaterFlowView> KNWaterFlowView::create(const gfx::Rect& frame) {
    auto grid = std::make_shared<KNWaterFlowView>(frame);
    // Must follow make_shared: shared_from_this works only once a shared pointer owns the grid, so
    // the constructor could not do this.
    grid->ensureOwnDelegate();
    return grid;
}

KNWaterFlowView::KNWaterFlowView(const gfx::Rect& frame) : ui::ScrollView(frame) {}

// A flow delegate takes the touch over completely; the scroll view's own handling runs only
// without one.
void KNWaterFlowView::ownTouchesBegan(const ui::TouchSet& touches, const ui::Event& event) {
    if (const auto delegate = flowDelegate()) {
        delegate->touchesBegan(*this);
        return;
    }
    ui::ScrollView::ownTouchesBegan(touches, event);
}

// The flag limits this to one time, so a later reload does not replace a delegate set since. The
// grid refers to itself weakly, which avoids an ownership cycle.
void KNWaterFlowView::ensureOwnDelegate() {
    if (!ownDelegateSet_) {
        ownDelegateSet_ = true;
        setDelegate(
            std::weak_ptr<ui::ScrollViewDelegate>(std::static_pointer_cast<KNWaterFlowView>(shared_from_this())));
    }
}

void KNWaterFlowView::reloadData() {
    ensureOwnDelegate();
    // Runs from the back because recycle() erases the entry, which shifts the later ones. It comes
    // before the layout so that the delegate can dequeue these cells while the new ones are
    // placed.
    for (size_t i = arrVisibleCells_.size(); i-- > 0;) {
        recycle(i);
    }
    didInit();
    if (const auto delegate = flowDelegate()) {
        delegate->reloadFinish(*this);
    }
}

void KNWaterFlowView::didInit() {
    const auto delegate = flowDelegate();
    if (!delegate) {
        return;
    }
    const double width = frame().width();
    // With 0 columns the unsigned columns - 1 would wrap around and the width would be divided by
    // zero.
    const uint32_t columns = std::max<uint32_t>(delegate->numberOfColumnsInFlowView(*this), 1);
    const uint32_t span = delegate->columsSpan(*this);
    // The gaps lie only between columns: a width of 320 with 3 columns and a span of 10 gives (320
    // - 20) / 3 = 100.
    cellWidth_ = (width - static_cast<double>((columns - 1) * span)) / static_cast<double>(columns);
    nColumns_ = columns;
    arrVisibleCells_.clear();
    arrColumsMaxHeight_.assign(columns, 0.0);
    // Offset, size and count have to be read before buildCells, which overwrites the content size
    // and refills the frames. Growth is judged by count and height alone.
    const gfx::Point offset = contentOffset();
    const gfx::Size oldSize = contentSize();
    const size_t oldCount = arrCellFrame_.size();
    arrCellFrame_.clear();
    buildCells();
    // A page appended below leaves the member where they were.
    if (arrCellFrame_.size() > oldCount && waterFlowTrunc(contentSize().height) >= waterFlowTrunc(oldSize.height)) {
        setContentOffset(offset);
    }
}

// Relies on didInit having checked the delegate, set cellWidth_ and reset the column bottoms to 0.
void KNWaterFlowView::buildCells() {
    const auto delegate = flowDelegate();
    const double width = frame().width();
    const uint32_t span = delegate->columsSpan(*this);
    const double rowSpan = static_cast<double>(delegate->rowSpan(*this));
    for (uint32_t i = 0; i < delegate->numberofCellsInFlowView(*this); ++i) {
        const double rate = delegate->cellWHRateAtIndex(*this, static_cast<int32_t>(i));
        // At a cell width of 100 a rate of 0.5 gives a height of 200. The negated test below also
        // catches NaN, for which every ordered comparison is false.
        double height = cellWidth_ / rate;
        // A rate that is no positive finite number gives a square cell rather than an endless one.
        if (!(rate > 0) || !std::isfinite(height)) {
            height = cellWidth_;
        }
        // Applied last, so it holds for square cells too: width 100 at rate 4 gives 25, which is
        // raised to 35.
        height = std::max(height, kMinimumCellHeight);
        // The leftmost of the columns whose bottoms are equal in whole points.
        size_t column = 0;
        // The strict comparison keeps the earlier column on a tie: bottoms of 120.4 and 120.0 both
        // count as 120, so column 0 stays chosen.
        for (size_t c = 1; c < arrColumsMaxHeight_.size(); ++c) {
            if (waterFlowTrunc(arrColumsMaxHeight_[c]) < waterFlowTrunc(arrColumsMaxHeight_[column])) {
                column = c;
            }
        }
        // Bottoms start at 0, so the first cell of a column also has the row gap above it.
        const double y = arrColumsMaxHeight_[column] + rowSpan;
        arrColumsMaxHeight_[column] = y + height;
        int64_t lowest = 0;
        for (const double bottom : arrColumsMaxHeight_) {
            lowest = std::max(lowest, waterFlowTrunc(bottom));
        }
        setContentSize(gfx::Size(width, static_cast<double>(lowest)));
        // Column 2 with a cell width of 100 and a span of 10 starts at 200 + 20 = 220.
        const double x = static_cast<double>(column) * cellWidth_ + static_cast<double>(column * span);
        arrCellFrame_.emplace_back(x, y, cellWidth_, height);
    }
    pageChanged();
}

// Looks at every frame, because bottoms do not rise with the index: a tall cell can reach further
// down than later cells in other columns. Both edges count, so a cell that only touches the band
// is included.
std::vector<int32_t> KNWaterFlowView::visibleCellsIndex() const {
    std::vector<int32_t> indexes;
    const int64_t top = waterFlowTrunc(contentOffset().y);
    const int64_t bottom = waterFlowTrunc(contentOffset().y + frame().height());
    for (size_t i = 0; i < arrCellFrame_.size(); ++i) {
        const gfx::Rect& cell = arrCellFrame_[i];
        const int64_t y = waterFlowTrunc(cell.y());
        if (y <= bottom && (y >= top || waterFlowTrunc(cell.y() + cell.height()) >= top)) {
            indexes.push_back(static_cast<int32_t>(i));
        }
    }
    return indexes;
}

void KNWaterFlowView::pageChanged() {
    const auto delegate = flowDelegate();
    if (!delegate) {
        return;
    }
    // Cells already in place are skipped, so this can be called on every scroll step. An index for
    // which the delegate returns null is asked for again at the next call.
    for (const int32_t index : visibleCellsIndex()) {
        if (cellForIndex(index)) {
            continue;
        }
        const auto cell = delegate->cellForIndex(*this, index);
        if (!cell) {
            continue;
        }
        // The frame comes first: changeSubviewsFrame reads it, and addCellToVisibleQueue sorts by
        // it.
        cell->setFrame(arrCellFrame_[static_cast<size_t>(index)]);
        cell->changeSubviewsFrame();
        addSubview(cell);
        addCellToVisibleQueue(cell);
    }
}

void KNWaterFlowView::addCellToVisibleQueue(const std::shared_ptr<KNWaterFlowCell>& cell) {
    arrVisibleCells_.push_back(cell);
    // This order and its whole-point comparison must match the binary search in cellForIndex, or
    // shown cells would not be found and would be requested twice.
    std::stable_sort(arrVisibleCells_.begin(), arrVisibleCells_.end(), [](const auto& a, const auto& b) {
        const int64_t ay = waterFlowTrunc(a->frame().y());
        const int64_t by = waterFlowTrunc(b->frame().y());
        return ay != by ? ay < by : waterFlowTrunc(a->frame().x()) < waterFlowTrunc(b->frame().x());
    });
}

std::shared_ptr<KNWaterFlowCell> KNWaterFlowView::cellForIndex(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= arrCellFrame_.size() || arrVisibleCells_.empty()) {
        return nullptr;
    }
    const gfx::Rect& target = arrCellFrame_[static_cast<size_t>(index)];
    const int64_t tx = waterFlowTrunc(target.x());
    const int64_t ty = waterFlowTrunc(target.y());
    int64_t lo = 0;
    // Signed, because hi becomes -1 when the target lies before the first cell.
    int64_t hi = static_cast<int64_t>(arrVisibleCells_.size()) - 1;
    while (lo <= hi) {
        const int64_t mid = (lo + hi) / 2;
        const auto& cell = arrVisibleCells_[static_cast<size_t>(mid)];
        const int64_t cx = waterFlowTrunc(cell->frame().x());
        const int64_t cy = waterFlowTrunc(cell->frame().y());
        if (cx == tx && cy == ty) {
            return cell;
        }
        if (cy > ty || (cy == ty && cx > tx)) {
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
    }
    return nullptr;
}

std::shared_ptr<KNWaterFlowCell> KNWaterFlowView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
    if (identifier.empty()) {
        return nullptr;
    }
    const auto queue = dicReuseCells_.find(identifier);
    if (queue == dicReuseCells_.end() || queue->second.empty()) {
        return nullptr;
    }
    // The queue gives up its hold on the cell. Its index is -1 by now, but its picture and label
    // are as they were, so the delegate has to fill them again.
    auto cell = std::move(queue->second.back());
    queue->second.pop_back();
    return cell;
}

void KNWaterFlowView::addCellToReuseQueue(const std::shared_ptr<KNWaterFlowCell>& cell) {
    // A cell without an identifier could never be dequeued, so it is not kept.
    if (!cell || cell->strReuseIndentifier().empty()) {
        return;
    }
    cell->setIndex(-1);
    dicReuseCells_[cell->strReuseIndentifier()].push_back(cell);
}

// Takes a position in arrVisibleCells_, not an item index.
void KNWaterFlowView::recycle(size_t visibleIndex) {
    const auto cell = arrVisibleCells_[visibleIndex];
    addCellToReuseQueue(cell);
    cell->removeFromSuperview();
    arrVisibleCells_.erase(arrVisibleCells_.begin() + static_cast<std::ptrdiff_t>(visibleIndex));
}

void KNWaterFlowView::removeCellOutofVisibleView() {
    const double top = contentOffset().y;
    const double bottom = top + frame().height();
    // Pulled beyond its top edge, the grid keeps its cells.
    if (top < 0 || top > contentSize().height) {
        return;
    }
    for (size_t i = arrVisibleCells_.size(); i-- > 0;) {
        const gfx::Rect cell = arrVisibleCells_[i]->frame();
        // With an offset of 100 and a height of 400, a cell ending at 100 or starting at 500 goes,
        // and one starting at 499 stays.
        if (cell.y() + cell.height() <= top || cell.y() >= bottom) {
            recycle(i);
        }
    }
}

void KNWaterFlowView::scrollToCellAtIndex(int32_t index, bool animated) {
    if (index < 0 || static_cast<size_t>(index) >= arrCellFrame_.size()) {
        return;
    }
    const double contentHeight = contentSize().height;
    const double height = frame().height();
    if (contentHeight <= height) {
        setContentOffset(gfx::Point(0, 0));
        return;
    }
    double y = arrCellFrame_[static_cast<size_t>(index)].y();
    // Stops at the end of the content: with 1000 points of content in a view of 400, a cell at 700
    // scrolls to 600.
    if (y + height >= contentHeight) {
        y = contentHeight - height;
    }
    setContentOffset(gfx::Point(0, y), animated);
}

ui::ScrollViewDelegate* KNWaterFlowView::forwardTarget() const {
    // Null when the delegate is gone or handles no scroll events. The pointer does not keep the
    // delegate alive, so use it at once and do not store it.
    return dynamic_cast<ui::ScrollViewDelegate*>(flowdelegate_.lock().get());
}

void KNWaterFlowView::scrollViewDidScroll(ui::ScrollView& scrollView) {
    // Removal comes first so that pageChanged can reuse the cells it frees.
    removeCellOutofVisibleView();
    pageChanged();
    if (auto* target = forwardTarget()) {
        target->scrollViewDidScroll(scrollView);
    }
}

void KNWaterFlowView::scrollViewWillBeginDragging(ui::ScrollView& scrollView) {
    if (auto* target = forwardTarget()) {
        target->scrollViewWillBeginDragging(scrollView);
    }
}

void KNWaterFlowView::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) {
    removeCellOutofVisibleView();
    if (auto* target = forwardTarget()) {
        target->scrollViewDidEndDragging(scrollView, decelerate);
    }
}

void KNWaterFlowView::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    removeCellOutofVisibleView();
    if (auto* target = forwardTarget()) {
        target->scrollViewDidEndDecelerating(scrollView);
    }
}

void KNWaterFlowView::scrollViewDidEndScrollingAnimation(ui::ScrollView&) {
    removeCellOutofVisibleView();
}
