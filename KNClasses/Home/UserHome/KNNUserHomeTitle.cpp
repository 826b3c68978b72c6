/*
 * Builds a one-line text bar and takes its background, text colour and shadow from the current
 * skin. The label has to exist before the skin is applied, because changeSkinAction writes to it
 * without a null check; create keeps that order.
 */
#include "KNClasses/Home/UserHome/KNNUserHomeTitle.h"

#include "core/Skin/KCResManager.h"

KNNUserHomeTitle::KNNUserHomeTitle(const gfx::Rect& frame) : KNView(frame) {}

std::shared_ptr<KNNUserHomeTitle> KNNUserHomeTitle::create(const gfx::Rect& frame, const std::string& title) {
    auto bar = KNView::make<KNNUserHomeTitle>(frame);
    bar->title_ = ui::Label::create(gfx::Rect(12, frame.y(), frame.width(), frame.height()));
    bar->title_->setBackgroundColor(gfx::Color::clearColor());
    bar->title_->setFont(gfx::Font::systemFont(12));
    bar->title_->setTextAlignment(gfx::TextAlignment::Left);
    bar->title_->setText(title);
    bar->addSubview(bar->title_);
    bar->changeSkinAction(*KCResManager::sharedInstance());
    return bar;
}

void KNNUserHomeTitle::changeSkinAction(KCResManager& manager) {
    KNView::changeSkinAction(manager);
    // A skin without the stripe leaves the background as it was, while a missing text colour falls
    // back to a fixed one.
    if (const auto stripe = manager.imageForKey("userhome_title_bg")) {
        setBackgroundColor(gfx::Color::patternImage(stripe));
    }
    title_->setTextColor(manager.colorForKey("_homePageDescribeCellColor").value_or(gfx::Color::white(0.4)));
    title_->setShadowOffset(manager.shadowOffSetForKey("_homePageDescribeCellShadow"));
    title_->setShadowColor(manager.shadowColorForKey("_homePageDescribeCellShadow"));
}
