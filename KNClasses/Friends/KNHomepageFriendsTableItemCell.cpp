/*
 * Shows a friend row with the chat button or the add button, depending on the item. setObject
 * makes sure the add button exists and asks for a layout, and layoutSubviews then decides from the
 * item and the main user which button is visible. Taps go to the delegate together with the item.
 */
#include "KNClasses/Friends/KNHomepageFriendsTableItemCell.h"

#include "KNClasses/Floors/Settings/KNActionLogManager.h"

#include "KCCommon/KCMainUser.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include <cmath>

std::shared_ptr<KNHomepageFriendsTableItemCell> KNHomepageFriendsTableItemCell::create(std::string reuseIdentifier) {
    auto cell = std::make_shared<KNHomepageFriendsTableItemCell>(std::move(reuseIdentifier));
    cell->installBackground();
    return cell;
}

// Makes the button on first use. The cell must already be owned by a shared_ptr, so this cannot be
// called from a constructor.
const std::shared_ptr<ui::Button>& KNHomepageFriendsTableItemCell::addFriendButton() {
    if (!addFriendButton_) {
        addFriendButton_ = ui::Button::create(
            gfx::Rect(std::round(bounds().width() - 100), std::round((bounds().height() - 30) / 2 + 7), 65, 30));
        addFriendButton_->setBackgroundColor(gfx::Color::clearColor());
        addFriendButton_->setTitle("加为好友", ui::ControlStateNormal);
        addFriendButton_->layer()->setCornerRadius(5);
        // The cell owns the button and the button keeps this closure, so a strong pointer would
        // keep both alive for good.
        std::weak_ptr<KNHomepageFriendsTableItemCell> weak =
            std::static_pointer_cast<KNHomepageFriendsTableItemCell>(shared_from_this());
        addFriendButton_->addTarget(this, ui::ControlEventTouchUpInside, [weak](ui::Control&) {
            if (const auto cell = weak.lock()) {
                cell->addFriendButtonAction();
            }
        });
        styleAddButton();
        contentView()->addSubview(addFriendButton_);
        setNeedsLayout();
    }
    return addFriendButton_;
}

void KNHomepageFriendsTableItemCell::styleAddButton() {
    KCResManager::sharedInstance()->setButton(addFriendButton_.get(), "10ButtonLittleHightLight", false);
    const auto ground = UIImageKNAdditions::middleStretchableImageWithKey("btn_blue_30");
    for (const auto state : {ui::ControlStateNormal, ui::ControlStateSelected, ui::ControlStateHighlighted}) {
        addFriendButton_->setBackgroundImage(ground, state);
    }
}

void KNHomepageFriendsTableItemCell::setObject(const std::shared_ptr<KNFriendsTableItem>& object) {
    KNFriendsTableItemCell::setObject(object);
    if (addFriendButton_) {
        // A reused row fetches its images again; a new button is styled inside addFriendButton().
        styleAddButton();
    } else {
        addFriendButton();
    }
    setNeedsLayout();
}

void KNHomepageFriendsTableItemCell::layoutSubviews() {
    KNFriendsTableItemCell::layoutSubviews();
    const auto& item = friendItem();
    const bool self = item && KCMainUser::sharedInstance()->isMainUserId(item->uid);
    const bool isFriend = item && item->isFriend;
    chatButton()->setHidden(self || !isFriend);
    if (addFriendButton_) {
        addFriendButton_->setFrame(
            gfx::Rect(std::round(bounds().width() - 100), std::round((bounds().height() - 30) / 2 + 7), 65, 30));
        addFriendButton_->setHidden(self || isFriend);
    }
}

void KNHomepageFriendsTableItemCell::setSelected(bool selected, bool animated) {
    // Goes straight to the table cell's version, so the friends cell's own selection handling is
    // skipped.
    ui::TableViewCell::setSelected(selected, animated);
}

void KNHomepageFriendsTableItemCell::addFriendButtonAction() {
    KNActionLogManager::sharedInstance()->addAnActionWithHtf("10344");
    // Without a delegate or an item the tap is logged but nothing is sent.
    if (const auto target = delegate(); target && friendItem()) {
        target->addFriendButtonAction(*friendItem());
    }
}

void KNHomepageFriendsTableItemCell::focusFriendButtonAction(bool isFocus) {
    const auto target = delegate();
    if (!target || !friendItem()) {
        return;
    }
    if (friendItem()->isFriend) {
        target->focusFriendButtonAction(friendItem()->uid, isFocus);
    } else {
        // isFocus plays no part for somebody who is not a friend.
        target->addFriendButtonAction(*friendItem());
    }
}
