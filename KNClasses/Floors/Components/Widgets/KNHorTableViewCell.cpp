/*
 * Builds a picture, a shadow picture and a title at fixed places, and turns the start of a touch
 * into a selection in the strip that holds the cell. The strip gives the cell its index during a
 * reload, and the cell hands that index back when touched.
 */
#include "KNClasses/Floors/Components/Widgets/KNHorTableViewCell.h"

#include "KNClasses/Floors/Components/Widgets/KNHorTableView.h"

#include "core/Skin/KCResManager.h"

std::shared_ptr<KNHorTableViewCell> KNHorTableViewCell::create(const gfx::Rect& frame) {
    return std::make_shared<KNHorTableViewCell>(frame);
}

KNHorTableViewCell::KNHorTableViewCell(const gfx::Rect& frame) : ui::View(frame) {
    imageView_ = ui::ImageView::create({5, 4, 57, 57});
    imageView_->layer()->setCornerRadius(5.0);
    imageView_->setClipsToBounds(true);
    addSubview(imageView_);

    // Added after the picture so that it is drawn over it; its 66 by 67 area encloses the picture,
    // which ends at 62 across and 61 down.
    imageViewShadow_ = ui::ImageView::create({0, 0, 66, 67});
    imageViewShadow_->setImage(KCResManager::sharedInstance()->imageForKey("ep_filter_shadow"));
    addSubview(imageViewShadow_);

    titleLable_ = ui::Label::create({0, 65, 67, 20});
    titleLable_->setFont(gfx::Font::systemFont(11));
    titleLable_->setTextAlignment(gfx::TextAlignment::Center);
    titleLable_->setBackgroundColor(gfx::Color::clearColor());
    titleLable_->setTextColor(gfx::Color::whiteColor());
    addSubview(titleLable_);
}

KNHorTableViewCell::~KNHorTableViewCell() = default;

void KNHorTableViewCell::touchesBegan(const ui::TouchSet& touches, const ui::Event& event) {
    // Only a strip that is the direct superview counts; anywhere else the touch gets the plain
    // view handling.
    if (auto strip = std::dynamic_pointer_cast<KNHorTableView>(superview())) {
        strip->selectCellAtIndex(index_);
        return;
    }
    ui::View::touchesBegan(touches, event);
}
