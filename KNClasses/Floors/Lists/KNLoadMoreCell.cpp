/*
 * Lays out a list's last row as a caption and a spinner sharing one centre, and swaps one for the
 * other. The constructor fixes the caption's text and colour from the reuse identifier, then calls
 * setActive(false) so that the row starts with the caption showing.
 */
#include "KNClasses/Floors/Lists/KNLoadMoreCell.h"

#include "core/Skin/KCResManager.h"

KNLoadMoreCell::KNLoadMoreCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)),
      indicatorView_(ui::ActivityIndicator::create(ui::ActivityIndicator::Style::Gray)), label_(ui::Label::create()) {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    // Measured once, from the frame the base constructor leaves; nothing here centres the views
    // again if the cell is resized later.
    const gfx::Point middle{frame().width() / 2, frame().height() / 2};
    indicatorView_->setFrame({0, 0, kIndicatorSide, kIndicatorSide});
    indicatorView_->setCenter(middle);

    label_->setFrame({0, 0, kLabelWidth, kLabelHeight});
    label_->setCenter(middle);
    label_->setBackgroundColor(gfx::Color::clearColor());
    label_->setTextAlignment(gfx::TextAlignment::Center);
    label_->setFont(gfx::Font::boldSystemFont(kFontSize));
    // The parameter of the same name was moved into the base class, so the identifier has to be
    // read back through the accessor.
    if (this->reuseIdentifier() == kNoMoreIdentifier) {
        label_->setText(std::string(kNoMoreText));
        label_->setTextColor(gfx::Color::lightGrayColor());
    } else {
        label_->setText(std::string(kLoadMoreText));
        label_->setTextColor(
            KCResManager::sharedInstance()->colorForKey(kLoadMoreColorKey).value_or(gfx::Color::grayColor()));
    }
    setActive(false);
}

void KNLoadMoreCell::setActive(bool active) {
    if (active) {
        label_->removeFromSuperview();
        indicatorView_->startAnimating();
        addSubview(indicatorView_);
    } else {
        indicatorView_->stopAnimating();
        indicatorView_->removeFromSuperview();
        addSubview(label_);
    }
}

void KNLoadMoreCell::setHighlighted(bool, bool) {}
