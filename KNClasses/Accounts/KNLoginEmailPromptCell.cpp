/*
 * Builds a table row with a grey text label and a stretched one-point separator picture added to
 * the cell itself.
 */
#include "KNClasses/Accounts/KNLoginEmailPromptCell.h"

#include "core/Skin/UIImageKNAdditions.h"

KNLoginEmailPromptCell::KNLoginEmailPromptCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
    const auto& label = textLabel();
    label->setFont(gfx::Font::systemFont(19));
    label->setTextColor(gfx::Color::rgb255(87, 87, 87));
    // Text that is too long loses its beginning, so the end of it, such as the domain of an
    // address, stays readable.
    label->setLineBreakMode(gfx::LineBreakMode::TruncateHead);

    separatorView_ = ui::ImageView::create(gfx::Rect{6, 30, 246, 1});
    separatorView_->setImage(UIImageKNAdditions::middleStretchableImageWithKey("login_email_slider"));
    addSubview(separatorView_);
}

std::shared_ptr<KNLoginEmailPromptCell> KNLoginEmailPromptCell::create(std::string reuseIdentifier) {
    return std::make_shared<KNLoginEmailPromptCell>(ui::TableViewCellStyle::Default, std::move(reuseIdentifier));
}
