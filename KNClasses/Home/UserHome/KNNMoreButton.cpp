/*
 * Shows a title button or a spinner in the same place, one hidden while the other is visible.
 * create builds both subviews, so showIndicator and hideIndicator need a view made through it; the
 * constructor alone leaves the two pointers null.
 */
#include "KNClasses/Home/UserHome/KNNMoreButton.h"

#include "core/Skin/KCResManager.h"

KNNMoreButton::KNNMoreButton(const gfx::Rect& frame) : KNView(frame) {}

std::shared_ptr<KNNMoreButton> KNNMoreButton::create(const gfx::Rect& frame, const std::string& title) {
    auto view = KNView::make<KNNMoreButton>(frame);
    view->setBackgroundColor(gfx::Color::clearColor());
    const double width = frame.width();
    const double height = frame.height();
    // Centred by halving the space left over: in a 320 by 44 view the button starts at 110, 10 and
    // the spinner below at 144, 6.
    view->title_ = ui::Button::create(gfx::Rect((width - 100) / 2, (height - 24) / 2, 100, 24));
    view->title_->setTitle(title, ui::ControlStateNormal);
    view->title_->titleLabel()->setFont(gfx::Font::boldSystemFont(15));
    view->title_->titleLabel()->setTextAlignment(gfx::TextAlignment::Center);
    view->title_->titleLabel()->setBackgroundColor(gfx::Color::clearColor());
    view->title_->setTitleColor(
        KCResManager::sharedInstance()->colorForKey("_newsFeedLookForMore").value_or(gfx::Color::white(0.4)),
        ui::ControlStateNormal);
    view->addSubview(view->title_);
    view->indicator_ = ui::ActivityIndicator::create(ui::ActivityIndicator::Style::Gray);
    view->indicator_->setFrame(gfx::Rect((width - 32) / 2, (height - 32) / 2, 32, 32));
    view->indicator_->setHidden(true);
    view->addSubview(view->indicator_);
    return view;
}

void KNNMoreButton::showIndicator() {
    title_->setHidden(true);
    indicator_->setHidden(false);
    indicator_->startAnimating();
}

void KNNMoreButton::hideIndicator() {
    indicator_->stopAnimating();
    title_->setHidden(false);
    // isLoading reads this flag, so hiding the spinner, not stopping it, ends the loading state.
    indicator_->setHidden(true);
}
