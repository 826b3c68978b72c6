/*
 * Offers a wheel of numbers beside the pager, slides it in and out, and writes the chosen one to
 * the page selected at that moment. Row r stands for the number r + 1: showing the wheel turns the
 * page's number into a row, and a tap or a turn of the wheel makes a number of the row again. The
 * page is asked for afresh each time and never held. The wheel is built on the first call to show
 * or hide it, if build has not run before.
 */
#include "KNClasses/Floors/ImageEditing/KNWaterMarkNumberPicker.h"

#include "platform/base/MainThread.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>
#include <string>

// A second call replaces the earlier view. shared_from_this() needs the object to be held by a
// shared_ptr already.
void KNWaterMarkNumberPicker::build() {
    base::assertMainThread();
    const auto parent = pager_.superview();
    if (view_) {
        view_->removeFromSuperview();
    }
    const gfx::Rect area = parent ? parent->bounds() : pager_.bounds();
    view_ = ui::PickerView::create({0, area.height(), area.width(), kHeight});
    const auto self = shared_from_this();
    view_->setDelegate(self);
    view_->setDataSource(self);
    view_->setShowsSelectionIndicator(true);
    view_->setHidden(true);
    // The view keeps the recognizer and this object keeps the view, so a strong capture here would
    // be a cycle.
    const std::weak_ptr<KNWaterMarkNumberPicker> weak = self;
    view_->addGestureRecognizer(ui::TapGestureRecognizer::create([weak](ui::TapGestureRecognizer& tap) {
        if (const auto picker = weak.lock()) {
            picker->tap(tap.locationInView(picker->view_.get()));
        }
    }));
    if (parent) {
        parent->addSubview(view_);
    }
}

void KNWaterMarkNumberPicker::setAnimationHidden(bool hidden) {
    base::assertMainThread();
    if (!view_) {
        build();
    }
    const auto picker = view_;
    const auto parent = picker->superview();
    const double bottom = parent ? parent->bounds().height() : pager_.bounds().height();
    if (hidden) {
        // The first block borrows locals by reference, so it must run before animate returns; the
        // completion runs later and holds the picker by value. Hiding waits for it, or the slide
        // down would not be seen.
        ui::View::animate(
            0.2,
            [&] {
                gfx::Rect frame = picker->frame();
                frame.origin.y = bottom;
                picker->setFrame(frame);
            },
            [picker](bool) { picker->setHidden(true); });
        return;
    }
    picker->setHidden(false);
    const auto page = selectedPage_();
    const uint32_t number = page ? page->editNumber() : 1;
    // Number 18 selects row 17. A page without a number gives 0, which the max lifts to 1, so the
    // row is 0 and not -1.
    picker->selectRow(int(std::max<uint32_t>(number, 1)) - 1, 0, false);
    if (parent) {
        parent->bringSubviewToFront(picker);
    }
    ui::View::animate(0.2, [&] {
        gfx::Rect frame = picker->frame();
        // With a parent 600 high, the 220 high picker goes from y 600 to y 380.
        frame.origin.y = bottom - frame.height();
        picker->setFrame(frame);
    });
}

void KNWaterMarkNumberPicker::tap(gfx::Point point) {
    base::assertMainThread();
    if (!view_) {
        return;
    }
    for (int row = 0; row < view_->numberOfRowsInComponent(0); ++row) {
        const auto view = view_->viewForRow(row, 0);
        // Rows without a view at the moment cannot have been hit.
        if (!view) {
            continue;
        }
        const gfx::Point inRow = view_->convertPointTo(point, view.get());
        if (view->bounds().contains(inRow)) {
            view_->selectRow(row, 0, true);
            if (const auto page = selectedPage_()) {
                // The number is set here directly, without counting on selectRow to report through
                // didSelectRow.
                page->setEditNumber(uint32_t(row + 1));
            }
            return;
        }
    }
}

int KNWaterMarkNumberPicker::numberOfComponentsInPickerView(ui::PickerView&) {
    return 1;
}

int KNWaterMarkNumberPicker::numberOfRowsInComponent(ui::PickerView&, int) {
    return kNumberRows;
}

std::optional<double> KNWaterMarkNumberPicker::widthForComponent(ui::PickerView&, int) {
    return 120;
}

std::shared_ptr<ui::View> KNWaterMarkNumberPicker::viewForRow(ui::PickerView&, int row, int,
                                                              std::shared_ptr<ui::View>) {
    auto label = ui::Label::create({0, 0, 100, 30});
    label->setBackgroundColor(gfx::Color::clearColor());
    label->setTextColor(gfx::Color::blackColor());
    label->setFont(gfx::Font::boldSystemFont(20));
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setText(std::to_string(row + 1));
    return label;
}

void KNWaterMarkNumberPicker::didSelectRow(ui::PickerView&, int row, int) {
    base::assertMainThread();
    if (const auto page = selectedPage_()) {
        page->setEditNumber(uint32_t(row + 1));
    }
}
