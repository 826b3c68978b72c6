#include "KNClasses/Home/UserHome/KNNVisitorGridCell.h"

#include "core/Skin/KCResManager.h"

KNNVisitorGridCell::KNNVisitorGridCell(const gfx::Rect& frame) : KNGridCell(frame) {}

std::shared_ptr<KNNVisitorGridCell> KNNVisitorGridCell::create(const gfx::Rect& frame, std::string_view headUrl) {
    auto cell = std::make_shared<KNNVisitorGridCell>(frame);
    const double width = frame.width();
    cell->background_ = ui::ImageView::create(gfx::Rect(0, 0, width, width));
    cell->addSubview(cell->background_);
    cell->head_ = KNUserHead::create(gfx::Rect(2, 2, width - 4, width - 4));
    cell->head_->layer()->setCornerRadius(4);
    cell->head_->setClipsToBounds(true);
    cell->head_->setImageWithResetURL(headUrl, gfx::Size(width, width),
                                      KCResManager::getInstance()->imageForKey("main_head_profile"));
    cell->addSubview(cell->head_);
    auto skin = KCResManager::getInstance();
    cell->name_ = ui::Label::create(gfx::Rect(0, width + 3, width, 15));
    cell->name_->setFont(gfx::Font::systemFont(12));
    cell->name_->setTextAlignment(gfx::TextAlignment::Center);
    cell->name_->setBackgroundColor(gfx::Color::clearColor());
    skin->setLabel(cell->name_.get(), "4ListMainLabel");
    cell->name_->setFont(gfx::Font::systemFont(12));
    cell->addSubview(cell->name_);
    cell->time_ = ui::Label::create(gfx::Rect(0, width + 18, width, 13));
    cell->time_->setTextAlignment(gfx::TextAlignment::Center);
    cell->time_->setBackgroundColor(gfx::Color::clearColor());
    skin->setLabel(cell->time_.get(), "5ListViceLabel");
    cell->time_->setFont(gfx::Font::systemFont(10));
    cell->addSubview(cell->time_);
    return cell;
}
