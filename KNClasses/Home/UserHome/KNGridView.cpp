#include "KNClasses/Home/UserHome/KNGridView.h"

#include "platform/ui/TapGestureRecognizer.h"

KNGridView::KNGridView(const gfx::Rect& frame) : ui::View(frame) {}

gfx::Rect KNGridView::frameForIndex(size_t index) const {
    const auto columns = static_cast<size_t>(colCount_);
    const double x = rowMargin_ + static_cast<double>(index % columns) * (cellWidth_ + rowMargin_);
    const double y = colMargin_ + static_cast<double>(index / columns) * (cellHeight_ + colMargin_);
    return gfx::Rect(x, y, cellWidth_, cellHeight_);
}

void KNGridView::load(const std::vector<std::any>& rows) {
    for (const auto& cell : cells_) {
        cell->removeFromSuperview();
    }
    cells_.clear();
    itemCount_ = 0;
    loadNextPageData(rows);
}

void KNGridView::loadNextPageData(const std::vector<std::any>& rows) {
    for (size_t i = itemCount_; i < rows.size(); ++i) {
        addCell(rows[i]);
    }
    itemCount_ = std::max(itemCount_, rows.size());
}

void KNGridView::addCell(const std::any& data) {
    const auto source = dataSource_.lock();
    const size_t index = itemCount_++;
    ui::ViewPtr cell = source ? source->instanceGridCellWithFrame(frameForIndex(index), data) : nullptr;
    if (!cell) {
        return;
    }
    cell->setUserInteractionEnabled(true);
    const auto selfIndex = static_cast<int32_t>(index);
    std::weak_ptr<KNGridView> weak = std::static_pointer_cast<KNGridView>(shared_from_this());
    cell->addGestureRecognizer(ui::TapGestureRecognizer::create([weak, selfIndex, data](ui::TapGestureRecognizer&) {
        const auto grid = weak.lock();
        if (const auto delegate = grid ? grid->delegate_.lock() : nullptr) {
            delegate->gridViewItemSelected(selfIndex, data);
        }
    }));
    addSubview(cell);
    cells_.push_back(std::move(cell));
}
