#include "KNClasses/Home/UserHome/KNNUserHomeTitle.h"

#include "core/Skin/KCResManager.h"

KNNUserHomeTitle::KNNUserHomeTitle(const gfx::Rect& frame) : ui::View(frame) {}

std::shared_ptr<KNNUserHomeTitle> KNNUserHomeTitle::create(const gfx::Rect& frame, const std::string& title) {
    auto bar = std::make_shared<KNNUserHomeTitle>(frame);
    auto skin = KCResManager::getInstance();
    if (const auto stripe = skin->imageForKey("userhome_title_bg")) {
        bar->setBackgroundColor(gfx::Color::patternImage(stripe));
    }
    bar->title_ = ui::Label::create(gfx::Rect(10, 0, frame.width() - 20, frame.height()));
    bar->title_->setBackgroundColor(gfx::Color::clearColor());
    skin->setLabel(bar->title_.get(), "_homePageDescribeCellColor");
    bar->title_->setFont(gfx::Font::systemFont(13));
    bar->title_->setText(title);
    bar->addSubview(bar->title_);
    return bar;
}
