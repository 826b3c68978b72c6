/*
 * Lays out cells by position and reports taps on them. Both load calls fix the cell width first
 * and then pass each row to addCell, which takes the next position, asks the data source for a
 * view and attaches a tap handler. itemCount_ is the shared position counter: it decides the next
 * cell's frame and where the next page starts.
 */
#include "KNClasses/Home/UserHome/KNGridView.h"

#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>

KNGridView::KNGridView(const gfx::Rect& frame) : ui::View(frame) {}

// With 3 columns, margins of 5 and cells 100 x 80, index 4 is column 1, row 1: x = 5 * 2 + 100 =
// 110 and y = 5 * 2 + 80 = 90.
gfx::Rect KNGridView::frameForIndex(size_t index) const {
    const auto i = static_cast<int32_t>(index);
    const int32_t column = i % colCount_;
    const int32_t row = i / colCount_;
    return gfx::Rect(rowMargin_ * (column + 1) + column * cellWidth_, colMargin_ * (row + 1) + row * cellHeight_,
                     cellWidth_, cellHeight_);
}

void KNGridView::reportSelection(int32_t index, const std::any& data) const {
    if (const auto delegate = delegate_.lock()) {
        delegate->gridViewItemSelected(index, data);
    }
}

void KNGridCell::tappedCell() {
    if (const auto grid = std::dynamic_pointer_cast<KNGridView>(superview())) {
        grid->reportSelection(index_, dataItem_);
    }
}

void KNGridView::computeCellWidth() {
    // A margin stands on both sides of every column, hence colCount_ + 1: a width of 320 with 3
    // columns and margin 4 gives (320 - 16) / 3, cut to 101.
    const double width = (frame().width() - rowMargin_ * (colCount_ + 1)) / colCount_;
    cellWidth_ = static_cast<int32_t>(width);
}

void KNGridView::load(const std::vector<std::any>& rows, int64_t limit) {
    // Walks a copy, since removing a subview changes the grid's own list.
    for (const auto& subview : std::vector<ui::ViewPtr>(subviews())) {
        subview->removeFromSuperview();
    }
    cells_.clear();
    itemCount_ = 0;
    computeCellWidth();
    const size_t end = limit < 0 ? rows.size() : std::min(rows.size(), static_cast<size_t>(limit));
    for (size_t i = 0; i < end; ++i) {
        addCell(rows[i]);
    }
}

void KNGridView::loadNextPageData(const std::vector<std::any>& rows) {
    if (itemCount_ == 0) {
        load(rows);
        return;
    }
    computeCellWidth();
    // The rows are the whole list, not just the new page: with 20 positions filled and 40 rows, 20
    // to 39 are added.
    for (size_t i = itemCount_; i < rows.size(); ++i) {
        addCell(rows[i]);
    }
}

void KNGridView::addCell(const std::any& data) {
    const auto source = dataSource_.lock();
    if (!source) {
        // Without a factory the entry is skipped and its position not counted.
        return;
    }
    const size_t index = itemCount_++;
    ui::ViewPtr cell = source->instanceGridCellWithFrame(frameForIndex(index), data);
    if (!cell) {
        return;
    }
    const auto selfIndex = static_cast<int32_t>(index);
    if (const auto gridCell = std::dynamic_pointer_cast<KNGridCell>(cell)) {
        gridCell->setIndex(selfIndex);
        gridCell->setDataItem(data);
    }
    cell->setUserInteractionEnabled(true);
    // Held weakly because the grid owns the cell and the cell its recognizer; a strong pointer
    // would form a cycle.
    std::weak_ptr<KNGridView> weak = std::static_pointer_cast<KNGridView>(shared_from_this());
    cell->addGestureRecognizer(ui::TapGestureRecognizer::create([weak, selfIndex, data](ui::TapGestureRecognizer&) {
        if (const auto grid = weak.lock()) {
            grid->reportSelection(selfIndex, data);
        }
    }));
    addSubview(cell);
    cells_.push_back(std::move(cell));
}
