/*
 * Lays out the delegate's cells in a row and moves one shared mark behind the chosen cell. A
 * reload asks the delegate for the count, cells and widths and keeps the cells; a selection asks
 * for the widths again to place the mark, then reports back. The delegate is held weakly, and
 * without it neither does anything. Reload before selecting, since only a reload puts the mark
 * into the strip.
 */
#include "KNClasses/Floors/Components/Widgets/KNHorTableView.h"

#include "KNClasses/Floors/Components/Widgets/KNHorTableViewCell.h"

#include "core/Skin/KCResManager.h"
#include "platform/base/WeakCallback.h"

namespace {

constexpr double kFirstLeft = 10;
constexpr double kGap = 5;
constexpr double kContentTrail = 2;
constexpr double kMarkRadius = 5;
constexpr double kSelectDuration = 0.1;

} // namespace

std::shared_ptr<KNHorTableView> KNHorTableView::create(const gfx::Rect& frame) {
    return std::make_shared<KNHorTableView>(frame);
}

KNHorTableView::KNHorTableView(const gfx::Rect& frame) : ui::ScrollView(frame) {
    selCellBgImageView_ = ui::ImageView::create();
    selCellBgImageView_->layer()->setCornerRadius(kMarkRadius);
    selCellBgImageView_->setClipsToBounds(true);
    selCellBgImageView_->setImage(KCResManager::sharedInstance()->imageForKey("ep_filter_sel_bg"));
}

KNHorTableView::~KNHorTableView() = default;

// Repeats the sum made by a reload, so the two must change together or the mark misses its cell.
// With widths of 60, index 2 gives 10 + 65 + 65 = 140.
gfx::Rect KNHorTableView::cellFrame(KNHorTableViewDelegate& delegate, int index) {
    double left = kFirstLeft;
    for (int k = 0; k < index; ++k) {
        left += delegate.horTableViewWidthForIndexRow(*this, k) + kGap;
    }
    const double side = delegate.horTableViewWidthForIndexRow(*this, index);
    return {left, 0, side, side};
}

void KNHorTableView::reloadDataWithDefaultCellIndex(int index) {
    auto delegate = tableViewDelegate_.lock();
    if (!delegate) {
        return;
    }
    setContentSize({0, 0});
    // Takes the mark off along with the cells, which is why it is added again below; with no cells
    // it stays off.
    removeAllSubviews();
    cellArray_.clear();
    const int count = delegate->numberOfCellInHorTableView(*this);
    if (count < 1) {
        return;
    }
    addSubview(selCellBgImageView_); // first, so that it lies behind the cells
    double left = kFirstLeft;
    for (int k = 0; k < count; ++k) {
        auto cell = delegate->horTableViewCellForIndex(*this, k);
        const double side = delegate->horTableViewWidthForIndexRow(*this, k);
        if (!cell) {
            cell = ui::View::create(); // keeps the places of the cells after it
        }
        if (auto preview = std::dynamic_pointer_cast<KNHorTableViewCell>(cell)) {
            preview->setIndex(k);
        }
        cell->setFrame({left, 0, side, side});
        if (k == index) {
            selCellBgImageView_->setFrame(cell->frame());
        }
        addSubview(cell);
        cellArray_.push_back(cell);
        left += side + kGap;
    }
    // `left` already includes the gap after the last cell: three cells of 60 leave it at 205, so
    // the content is 207 wide.
    setContentSize({left + kContentTrail, bounds().height()});
}

std::shared_ptr<ui::View> KNHorTableView::cellForIndex(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= cellArray_.size()) {
        return nullptr;
    }
    return cellArray_[static_cast<size_t>(index)];
}

void KNHorTableView::selectCellAtIndex(int index, bool animated) {
    auto delegate = tableViewDelegate_.lock();
    // The delegate is asked before the range check, so its answer has to cope with an index
    // outside the strip.
    if (!delegate || !delegate->horTableViewCanSelectAtIndex(*this, index)) {
        return;
    }
    const int count = delegate->numberOfCellInHorTableView(*this);
    // An index past the cells would ask the delegate for widths it does not have.
    if (count < 1 || index < 0 || index >= count) {
        return;
    }
    const gfx::Rect frame = cellFrame(*delegate, index);
    if (!animated) {
        selCellBgImageView_->setFrame(frame);
        delegate->horTableViewDidSelectCellAtIndex(*this, index);
        return;
    }
    auto mark = selCellBgImageView_;
    std::weak_ptr<KNHorTableView> weakSelf = std::static_pointer_cast<KNHorTableView>(shared_from_this());
    // The animation holds the mark itself but the strip only weakly: if the strip goes away first,
    // the delegate hears nothing.
    ui::View::animate(
        kSelectDuration, 0, ui::AnimationOptionNone, [mark, frame] { mark->setFrame(frame); },
        base::bindWeak(weakSelf, [index](KNHorTableView& self, bool) {
            if (auto delegate = self.tableViewDelegate_.lock()) {
                delegate->horTableViewDidSelectCellAtIndex(self, index);
            }
        }));
}
