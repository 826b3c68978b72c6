/*
 * Builds the last row of a list and switches it between a button and a spinner. A tap goes through
 * getMoreButtonClicked to showIndicator, which shows the spinner and then calls the delegate; the
 * row stays in that state until hideIndicator is called. No separate flags are kept: the existence
 * of the spinner means active, and its visibility means loading.
 */
#include "KNClasses/Floors/NewsFeedCell/KNNGetMoreTableViewCell.h"

#include "core/Skin/KCResManager.h"
#include "platform/base/WeakCallback.h"

// The tap is connected here and not in the constructor, because a weak pointer to the cell exists
// only once a shared_ptr owns it. A cell constructed directly has a button that does nothing.
std::shared_ptr<KNNGetMoreTableViewCell> KNNGetMoreTableViewCell::create(const std::string& identifier,
                                                                         const std::string& title) {
    auto cell = std::make_shared<KNNGetMoreTableViewCell>(identifier, title);
    if (cell->isActive()) {
        cell->button_->addTarget(
            cell.get(), ui::ControlEventTouchUpInside,
            base::bindWeak(std::weak_ptr<KNNGetMoreTableViewCell>(cell),
                           [](KNNGetMoreTableViewCell& self, ui::Control&) { self.getMoreButtonClicked(); }));
    }
    return cell;
}

KNNGetMoreTableViewCell::KNNGetMoreTableViewCell(const std::string& identifier, const std::string& title)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, identifier) {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    const bool active = identifier == kIdentifier;
    setUserInteractionEnabled(active);
    button_ = ui::Button::create();
    button_->setFrame({0, 0, frame().width(), kHeight});
    button_->setTitle(title, ui::ControlStateNormal);
    button_->titleLabel()->setFont(gfx::Font::boldSystemFont(15));
    button_->titleLabel()->setTextAlignment(gfx::TextAlignment::Center);
    contentView()->addSubview(button_);
    // Must come before changeSkin, which asks isActive, and so looks for the spinner, to choose
    // the title colour.
    if (active) {
        indicator_ = ui::ActivityIndicator::create(ui::ActivityIndicator::Style::Gray);
        indicator_->setHidden(true);
        contentView()->addSubview(indicator_);
    }
    changeSkin();
}

void KNNGetMoreTableViewCell::changeSkin() {
    auto manager = KCResManager::sharedInstance();
    button_->titleLabel()->setBackgroundColor(gfx::Color::clearColor());
    const gfx::Color title = isActive() ? manager->colorForKey(kTitleColorKey).value_or(gfx::Color::grayColor())
                                        : gfx::Color::lightGrayColor();
    button_->setTitleColor(title, ui::ControlStateNormal);
    if (const auto colour = manager->colorForKey("38aFriendListBackgroundColor")) {
        setBackgroundColor(*colour);
    }
}

void KNNGetMoreTableViewCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    const gfx::Rect bounds = contentView()->bounds();
    button_->setFrame({0, 0, bounds.width(), kHeight});
    if (indicator_) {
        // Centred in the row: at 320 by 50 the spinner's origin is (320 - 32) / 2 = 144 and (50 -
        // 32) / 2 = 9.
        indicator_->setFrame({(bounds.width() - kIndicatorSize) / 2, (bounds.height() - kIndicatorSize) / 2,
                              kIndicatorSize, kIndicatorSize});
    }
}

void KNNGetMoreTableViewCell::showIndicator() {
    // A second call while the page loads would ask for the same page again.
    if (!indicator_ || isLoading()) {
        return;
    }
    button_->setHidden(true);
    // Shown before the delegate is called, so a showIndicator made from within startLoadingAction
    // is already ignored, and a hideIndicator made there is not undone afterwards.
    indicator_->setHidden(false);
    indicator_->startAnimating();
    if (auto delegate = delegate_.lock()) {
        delegate->startLoadingAction();
    }
}

void KNNGetMoreTableViewCell::hideIndicator() {
    if (!indicator_) {
        return;
    }
    indicator_->stopAnimating();
    // Hiding the spinner is what ends the loading state. Call this after a failed load too, or the
    // button stays hidden and showIndicator keeps returning early.
    indicator_->setHidden(true);
    button_->setHidden(false);
}
