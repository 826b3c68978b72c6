/*
 * Keeps a two-layer header in step with scrolling. setFixedHeaderView places the clipping mask and
 * both layers. From then on contentOffsetDidChange corrects each offset through adjustedOffsetY
 * and recentres the stretchable view. The pull limit is computed from the mask's height, so a new
 * cover height takes effect only through setFixedHeaderView.
 */
#include "KNClasses/Floors/Main/KNCoverTableView.h"

#include "platform/base/WeakCallback.h"

#include <algorithm>

std::shared_ptr<KNCoverTableView> KNCoverTableView::create(const gfx::Rect& frame, ui::TableViewStyle style) {
    auto table = std::make_shared<KNCoverTableView>(frame, style);
    // The tap needs a weak reference to a finished shared object, which the constructor cannot
    // give. A table built without create has no tap recognizer.
    const std::weak_ptr<KNCoverTableView> weak = table;
    table->tap_ = ui::TapGestureRecognizer::create(
        base::bindWeak(weak, [](KNCoverTableView& self, ui::TapGestureRecognizer&) { self.tapAction(); }));
    table->headerView_->addGestureRecognizer(table->tap_);
    return table;
}

KNCoverTableView::KNCoverTableView(const gfx::Rect& frame, ui::TableViewStyle style)
    : ui::TableView(frame, style), stretchableMaskView_(ui::View::create()), headerView_(ui::View::create()) {
    headerView_->addSubview(stretchableMaskView_);
}

void KNCoverTableView::setFixedHeaderView(const ui::ViewPtr& fixedHeaderView,
                                          const ui::ViewPtr& stretchableHeaderView) {
    fixedHeaderView_ = fixedHeaderView;
    stretchableHeaderView_ = stretchableHeaderView;
    if (!fixedHeaderView_ || !stretchableHeaderView_) {
        return;
    }
    const gfx::Rect fixedBounds = fixedHeaderView_->bounds();
    headerView_->setFrame(fixedBounds);
    const gfx::Rect stretchBounds = stretchableHeaderView_->bounds();
    // The mask's bottom meets the header's bottom.
    stretchableMaskView_->setFrame(
        {0, fixedBounds.height() - stretchBounds.height(), stretchBounds.width(), stretchBounds.height()});
    stretchableMaskView_->setClipsToBounds(true);
    gfx::Rect stretchFrame = stretchableHeaderView_->frame();
    // With heights 300 and 130 the mask starts at -170 and this gives 85, so the view's middle
    // lies at -170 + 85 + 150 = 65, the middle of the fixed part.
    stretchFrame.origin.y = (stretchBounds.height() - fixedBounds.height()) * 0.5;
    stretchableHeaderView_->setFrame(stretchFrame);
    stretchableMaskView_->addSubview(stretchableHeaderView_);
    fixedHeaderView_->setFrame({0, 0, fixedBounds.width(), fixedBounds.height()});
    headerView_->addSubview(fixedHeaderView_);
    setTableHeaderView(headerView_);
}

double KNCoverTableView::adjustedOffsetY(double y) const {
    if (y >= -1.0 && y <= 0.0) {
        return 0.0;
    }
    const double maskHeight = stretchableMaskView_->frame().height();
    if (y < 0 && maskHeight > 0) {
        // A stretchable part lower than the fixed one leaves nothing to uncover: no pull at all.
        const double limit = std::min(0.0, kFixedHeaderHeight - maskHeight);
        // A mask of 300 gives a limit of 130 - 300 = -170: -200 becomes -170, while -100 passes
        // unchanged.
        if (y <= limit) {
            return limit;
        }
    }
    return y;
}

void KNCoverTableView::contentOffsetDidChange() {
    ui::TableView::contentOffsetDidChange();
    if (adjusting_) {
        return;
    }
    gfx::Point offset = contentOffset();
    const double adjusted = adjustedOffsetY(offset.y);
    if (adjusted != offset.y) {
        // A nested call made while setContentOffset runs returns at the check above, so the
        // correction cannot recurse.
        adjusting_ = true;
        offset.y = adjusted;
        setContentOffset(offset);
        adjusting_ = false;
    }
    if (adjusted <= 0.0 && stretchableHeaderView_) {
        const auto& header = tableHeaderView();
        const double headerHeight = header ? header->frame().height() : 0;
        gfx::Rect frame = stretchableHeaderView_->frame();
        // At offset -100 with heights 300 and 130, 230 points are visible and the result is 35. At
        // the limit of -170 it is 0.
        frame.origin.y = (frame.height() - (headerHeight - adjusted)) * 0.5;
        stretchableHeaderView_->setFrame(frame);
    }
}

void KNCoverTableView::tapAction() {
    if (const auto delegate = headDelegate()) {
        delegate->headViewDidTapAction();
    }
}
