/*
 * Lays out one visitor for the grid: a button as background, with the head picture, name and day
 * stacked over it. The constructor makes only an empty cell and create adds the parts, so name()
 * and time() are ready to be filled only on a cell that came from create. A tap on the background
 * goes to didSelectCell.
 */
#include "KNClasses/Home/UserHome/KNNVisitorGridCell.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"

KNNVisitorGridCell::KNNVisitorGridCell(const gfx::Rect& frame) : KNGridCell(frame) {}

std::shared_ptr<KNNVisitorGridCell> KNNVisitorGridCell::create(const gfx::Rect& frame, std::string_view headUrl) {
    auto cell = KNView::make<KNNVisitorGridCell>(frame);
    KCResManager& skin = *KCResManager::sharedInstance();
    const double width = frame.width();
    // Centres the head, and both labels share this left edge and width, so the three line up at
    // any cell width.
    const double x0 = (width - kHeadSide) / 2;
    cell->background_ = ui::Button::create(gfx::Rect(0, 0, width, frame.height()));
    cell->background_->setBackgroundImage(skin.imageForKey("visitor_bg"), ui::ControlStateNormal);
    cell->background_->setBackgroundImage(skin.imageForKey("visitor_bg_hl"), ui::ControlStateHighlighted);
    // The cell owns the button and the button keeps this action. A strong pointer here would close
    // a circle and the cell would never be freed.
    std::weak_ptr<KNNVisitorGridCell> weak = cell;
    cell->background_->addTarget(
        cell.get(), ui::ControlEventTouchUpInside,
        base::bindWeak(weak, [](KNNVisitorGridCell& self, ui::Control&) { self.didSelectCell(); }));
    // Added first, so it lies beneath the picture and the labels.
    cell->addSubview(cell->background_);
    cell->head_ = KNUserHead::create(gfx::Rect(x0, 10, kHeadSide, kHeadSide));
    cell->head_->setImageWithResetURL(headUrl, gfx::Size(), skin.imageForKey("main_head_profile"));
    cell->addSubview(cell->head_);
    // In the grid's 96-point cell the name runs from 65 to 79 and the day from 81 to 93, so a
    // larger font or head needs these offsets moved too.
    cell->name_ = ui::Label::create(gfx::Rect(x0, 65, kHeadSide, 14));
    skin.setLabel(cell->name_.get(), "_newsFeedShareLinkTarget");
    cell->name_->setBackgroundColor(gfx::Color::clearColor());
    cell->name_->setTextAlignment(gfx::TextAlignment::Center);
    cell->name_->setFont(gfx::Font::systemFont(11));
    cell->addSubview(cell->name_);
    cell->time_ = ui::Label::create(gfx::Rect(x0, 81, kHeadSide, 12));
    skin.setLabel(cell->time_.get(), "_newsFeedTimeAndDeviceDescribe");
    cell->time_->setBackgroundColor(gfx::Color::clearColor());
    cell->time_->setTextAlignment(gfx::TextAlignment::Center);
    cell->time_->setFont(gfx::Font::systemFont(9));
    cell->time_->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    cell->addSubview(cell->time_);
    return cell;
}
