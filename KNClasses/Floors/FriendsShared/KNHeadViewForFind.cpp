/*
 * Lays a title label over a background picture to make a section header. The look of both comes
 * from the skin, and changeSkinAction() can be run again to restyle the same two views.
 */
#include "KNClasses/Floors/FriendsShared/KNHeadViewForFind.h"

#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

std::shared_ptr<KNHeadViewForFind> KNHeadViewForFind::create(const gfx::Rect& frame) {
    auto header = std::make_shared<KNHeadViewForFind>(frame);
    header->bgView_ = ui::ImageView::create({0, 0, frame.width(), frame.height()});
    header->addSubview(header->bgView_);
    header->label_ = ui::Label::create({10, 0, frame.width(), frame.height()});
    header->label_->setText(std::string(kTitle));
    header->label_->setBackgroundColor(gfx::Color::clearColor());
    header->addSubview(header->label_);
    // Has to follow the creation of both subviews, because it dereferences bgView_ and label_.
    header->changeSkinAction();
    return header;
}

void KNHeadViewForFind::changeSkinAction() {
    bgView_->setImage(UIImageKNAdditions::middleStretchableImageWithKey("queue_section_header"));
    KCResManager::sharedInstance()->setLabel(label_.get(), "20SectionOutOfTableView");
}
