/*
 * Makes a button of the item's size and covers it with that person's head picture, so the button
 * gets the tap and the picture only shows.
 */
#include "KNClasses/Floors/Heads/KNChatMucSelectedFriendView.h"

#include "core/Skin/KCResManager.h"

std::shared_ptr<KNChatMucSelectedFriendView>
KNChatMucSelectedFriendView::selectedFriendViewWithItem(KNChatMucSelectedFriendItemPtr item) {
    // The item is copied here, not moved, because the lines below still read it. It must not be
    // null.
    auto view = std::make_shared<KNChatMucSelectedFriendView>(item);
    view->headImageView_ = KNUserHead::create(gfx::Rect(0, 0, item->size.width, item->size.height));
    // The tile takes the touches, not its picture.
    view->headImageView_->setUserInteractionEnabled(false);
    view->headImageView_->setImageWithResetURL(item->imageUrl, item->size,
                                               KCResManager::sharedInstance()->imageForKey("main_head_profile"));
    view->addSubview(view->headImageView_);
    return view;
}

// The base class is initialised first, so the size is read before the item is moved away.
KNChatMucSelectedFriendView::KNChatMucSelectedFriendView(KNChatMucSelectedFriendItemPtr item)
    : ui::Button(gfx::Rect(0, 0, item->size.width, item->size.height)), item_(std::move(item)) {}
