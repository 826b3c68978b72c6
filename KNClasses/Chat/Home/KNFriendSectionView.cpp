#include "KNClasses/Chat/Home/KNFriendSectionView.h"

#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

KNFriendSectionView::KNFriendSectionView(const gfx::Rect& frame) : KNView(frame) {
    background_ = ui::ImageView::create(gfx::Rect(0, 0, frame.width(), frame.height()));
    addSubview(background_);
    title_ = ui::Label::create(gfx::Rect(43, 2, 200, 20));
    title_->setBackgroundColor(gfx::Color::clearColor());
    addSubview(title_);
    number_ = ui::Label::create(gfx::Rect(frame.width() - 70, 2, 40, 20));
    number_->setBackgroundColor(gfx::Color::clearColor());
    number_->setTextAlignment(gfx::TextAlignment::Right);
    addSubview(number_);
    changeSkinAction(*KCResManager::getInstance());
}

void KNFriendSectionView::setTitle(const std::string& title, const std::string& number) {
    title_->setText(title);
    number_->setText(number);
}

void KNFriendSectionView::changeSkinAction(KCResManager& manager) {
    background_->setBackgroundColor(manager.colorForKey("38aFriendListBackgroundColor"));
    manager.setLabel(title_.get(), "38FriendListSectionZhIndex");
    manager.setLabel(number_.get(), "37FriendListSectionCount");
}
