#include "KNClasses/Home/UserHome/KNNMoreButton.h"

#include "KNClasses/NewsFeedModel/Cell/KNNGetMoreTableViewCell.h"

#include "core/Skin/KCResManager.h"

KNNMoreButton::KNNMoreButton(const gfx::Rect& frame) : ui::View(frame) {}

std::shared_ptr<KNNMoreButton> KNNMoreButton::create(const gfx::Rect& frame, const std::string& title) {
    auto view = std::make_shared<KNNMoreButton>(frame);
    view->title_ = ui::Button::create(gfx::Rect(0, 0, frame.width(), frame.height()));
    view->title_->setTitle(title, ui::ControlStateNormal);
    view->title_->titleLabel()->setFont(gfx::Font::systemFont(15));
    view->title_->setTitleColor(KCResManager::getInstance()
                                    ->colorForKey(std::string(KNNGetMoreTableViewCell::kTitleColorKey))
                                    .value_or(gfx::Color::white(0.4)),
                                ui::ControlStateNormal);
    view->addSubview(view->title_);
    view->indicator_ = ui::ActivityIndicator::create(ui::ActivityIndicator::Style::Gray);
    view->indicator_->setCenter(gfx::Point(frame.width() / 2, frame.height() / 2));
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
    indicator_->setHidden(true);
    title_->setHidden(false);
}
