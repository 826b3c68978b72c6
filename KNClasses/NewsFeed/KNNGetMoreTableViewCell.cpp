/*
 * Shows either a title or a spinner in the same row, and the spinner's hidden flag is the whole
 * loading state, which isLoading reads. showIndicator swaps the spinner in and notifies the weakly
 * held delegate; the row stays in that state until hideIndicator is called. Skin colours are
 * applied at construction and again by changeSkin.
 */
#include "KNClasses/NewsFeed/KNNGetMoreTableViewCell.h"

#include "core/Skin/KCResManager.h"

std::shared_ptr<KNNGetMoreTableViewCell> KNNGetMoreTableViewCell::create(const std::string& identifier,
                                                                         const std::string& title) {
    return std::make_shared<KNNGetMoreTableViewCell>(identifier, title);
}

KNNGetMoreTableViewCell::KNNGetMoreTableViewCell(const std::string& identifier, const std::string& title)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, identifier) {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    button_ = ui::Button::create();
    button_->setTitle(title, ui::ControlStateNormal);
    button_->titleLabel()->setFont(gfx::Font::systemFont(15));
    // Taps go to the row, which the list handles.
    button_->setUserInteractionEnabled(false);
    contentView()->addSubview(button_);
    indicator_ = ui::ActivityIndicator::create(ui::ActivityIndicator::Style::Gray);
    indicator_->setHidden(true);
    contentView()->addSubview(indicator_);
    // Must follow the creation of the button, which changeSkin colours.
    changeSkin();
}

void KNNGetMoreTableViewCell::changeSkin() {
    auto manager = KCResManager::getInstance();
    button_->titleLabel()->setBackgroundColor(gfx::Color::clearColor());
    button_->setTitleColor(manager->colorForKey(kTitleColorKey).value_or(gfx::Color::grayColor()),
                           ui::ControlStateNormal);
    if (const auto colour = manager->colorForKey("38aFriendListBackgroundColor")) {
        setBackgroundColor(*colour);
    }
}

void KNNGetMoreTableViewCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    // The button fills the row and the spinner keeps its own size in the centre: 20 by 20 in a 320
    // by 50 row lands at (150, 15).
    const gfx::Rect bounds = contentView()->bounds();
    button_->setFrame(bounds);
    const gfx::Size size = indicator_->frame().size;
    indicator_->setFrame(
        {(bounds.width() - size.width) / 2, (bounds.height() - size.height) / 2, size.width, size.height});
}

// The spinner is up before the delegate is called, so isLoading is already true inside
// startLoadingAction, and a delegate that calls hideIndicator at once is not overridden.
void KNNGetMoreTableViewCell::showIndicator() {
    button_->setHidden(true);
    indicator_->setHidden(false);
    indicator_->startAnimating();
    if (auto delegate = delegate_.lock()) {
        delegate->startLoadingAction();
    }
}

void KNNGetMoreTableViewCell::hideIndicator() {
    indicator_->stopAnimating();
    indicator_->setHidden(true);
    button_->setHidden(false);
}
