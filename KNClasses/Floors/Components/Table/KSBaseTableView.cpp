/*
 * Extends the platform table with a guarded scroll offset and gradient shadows. Offset changes
 * pass through contentOffsetDidChange, which either records the new offset as accepted or puts the
 * last accepted one back. Layout and reloads raise the content height again where the origin needs
 * it, and layout also creates, moves or drops the shadows. The shadows therefore follow the table
 * only as often as it is laid out.
 */
#include "KNClasses/Floors/Components/Table/KSBaseTableView.h"

#include "platform/ui/Responder.h"
#include "platform/ui/Transaction.h"

#include <algorithm>

KSBaseTableView::KSBaseTableView(const gfx::Rect& frame, ui::TableViewStyle style) : ui::TableView(frame, style) {
    // Virtual calls made by the base constructor do not reach this class, so the starting offset
    // is recorded here.
    acceptedOffset_ = contentOffset();
}

void KSBaseTableView::setContentOrigin(float origin) {
    contentOrigin_ = origin;
    holdContentOrigin();
}

void KSBaseTableView::setShowShadows(bool show) {
    if (show == showShadows_) {
        return;
    }
    showShadows_ = show;
    // Layout only draws shadows while the flag is set and never clears them, so they are taken
    // away here.
    if (!show) {
        removeShadows();
    }
    setNeedsLayout();
}

void KSBaseTableView::contentOffsetDidChange() {
    // The flag lets the offset that is being put back pass; without it, a table with scrolling off
    // would refuse its own correction and recurse.
    if (!restoringOffset_) {
        const gfx::Point offset = contentOffset();
        // Only a direct jump from the origin to 0 is refused. With an origin of 44, going from 44
        // to 0 is undone, but going from 44 to 10 is accepted, and from 10 the table may then
        // reach 0.
        const bool dropsOrigin = contentOrigin_ != 0 && acceptedOffset_.y == contentOrigin_ && offset.y == 0;
        if (!isScrollEnabled() || dropsOrigin) {
            restoringOffset_ = true;
            setContentOffset(acceptedOffset_);
            restoringOffset_ = false;
            return;
        }
    }
    acceptedOffset_ = contentOffset();
    ui::TableView::contentOffsetDidChange();
}

void KSBaseTableView::holdContentOrigin() {
    if (contentOrigin_ == 0) {
        return;
    }
    // With a frame 480 high and an origin of 44 the content must be at least 524 high, as 524 -
    // 480 = 44 is then the furthest offset. Taller content is left alone, and a smaller origin set
    // later does not lower a height raised here.
    const double least = frame().height() + contentOrigin_;
    const gfx::Size size = contentSize();
    if (size.height < least) {
        // Read before the size changes, so that the same offset can be set again afterwards.
        const double y = contentOffset().y;
        setContentSize({size.width, least});
        setContentOffset({contentOffset().x, y});
    }
}

void KSBaseTableView::reloadData() {
    // The text field that has the keyboard is put back after its cell was rebuilt.
    std::shared_ptr<ui::Responder> editing;
    if (auto current = std::dynamic_pointer_cast<ui::View>(ui::Responder::currentFirstResponder())) {
        if (current->isDescendantOfView(this)) {
            editing = current;
        }
    }
    const double y = contentOffset().y;
    ui::TableView::reloadData();
    if (contentOrigin_ != 0) {
        // The height comes first: the rebuilt content may be too short for the saved offset.
        holdContentOrigin();
        setContentOffset({contentOffset().x, y});
    }
    if (editing && !editing->isFirstResponder()) {
        editing->becomeFirstResponder();
    }
}

void KSBaseTableView::layoutSubviews() {
    ui::TableView::layoutSubviews();
    holdContentOrigin();
    if (showShadows_ && style() == ui::TableViewStyle::Plain) {
        // Actions are off so that the shadows jump to their new frames instead of animating behind
        // the scroll.
        ui::Transaction::begin();
        ui::Transaction::setDisableActions(true);
        layoutShadows();
        ui::Transaction::commit();
    }
}

std::shared_ptr<ui::GradientLayer> KSBaseTableView::makeShadow(bool inverted) const {
    auto shadow = ui::GradientLayer::create();
    // The background is read only when a shadow is made; a later change of colour shows once the
    // shadow is made anew.
    const gfx::Color background = backgroundColor().value_or(gfx::Color::clearColor());
    if (inverted) {
        shadow->setColors({background.withAlpha(0), gfx::Color::blackColor().withAlpha(kInvertedShadowAlpha)});
    } else {
        shadow->setColors({gfx::Color::blackColor().withAlpha(kShadowAlpha), background.withAlpha(0)});
    }
    return shadow;
}

void KSBaseTableView::layoutShadows() {
    const double width = frame().width();
    if (!originShadow_) {
        originShadow_ = makeShadow(false);
    }
    const auto& sublayers = layer()->sublayers();
    // Checked on every layout, since another layer may have been inserted below the shadow in the
    // meantime.
    if (sublayers.empty() || sublayers.front() != originShadow_) {
        layer()->insertSublayer(originShadow_, 0);
    }
    originShadow_->setFrame({0, contentOffset().y, width, kShadowHeight});

    const auto visible = indexPathsForVisibleRows();
    const int lastSection = numberOfSections() - 1;
    const auto first = ui::IndexPath::forRow(0, 0);
    // Without sections this is row 0 of section -1, and with an empty last section it is row -1.
    // Neither is among the visible rows, so the bottom shadow is dropped.
    const auto last = ui::IndexPath::forRow(lastSection >= 0 ? numberOfRowsInSection(lastSection) - 1 : 0, lastSection);
    auto place = [&](std::shared_ptr<ui::GradientLayer>& shadow, const ui::IndexPath& path, bool inverted) {
        const auto cell =
            std::find(visible.begin(), visible.end(), path) != visible.end() ? cellForRowAtIndexPath(path) : nullptr;
        // Dropping the shadow when its row leaves the screen also keeps a reused cell from
        // carrying it to another row.
        if (!cell) {
            if (shadow) {
                shadow->removeFromSuperlayer();
                shadow.reset();
            }
            return;
        }
        if (!shadow) {
            shadow = makeShadow(inverted);
        }
        const auto& cellLayers = cell->layer()->sublayers();
        if (cellLayers.empty() || cellLayers.front() != shadow) {
            cell->layer()->insertSublayer(shadow, 0);
        }
        const double cellWidth = cell->frame().width();
        // Both frames lie outside the cell: for a cell 44 high, the upper shadow spans -10 to 0
        // and the lower one 44 to 64.
        shadow->setFrame(inverted ? gfx::Rect{0, -kInvertedShadowHeight, cellWidth, kInvertedShadowHeight}
                                  : gfx::Rect{0, cell->frame().height(), cellWidth, kShadowHeight});
    };
    place(topShadow_, first, true);
    place(bottomShadow_, last, false);
}

void KSBaseTableView::removeShadows() {
    // Pointers to the members, so that the reset empties the members themselves and not copies.
    for (auto* shadow : {&originShadow_, &topShadow_, &bottomShadow_}) {
        if (*shadow) {
            (*shadow)->removeFromSuperlayer();
            shadow->reset();
        }
    }
}
