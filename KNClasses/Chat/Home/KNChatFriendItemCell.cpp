/*
 * Draws one friend row from a copy of the friend's record. setObject fills the labels, makes or
 * drops the head picture and asks for layout; layoutSubviews then places everything from the left
 * padding that setObject chose. The head view exists just for friends with a picture address, so
 * the other methods test it before use. A tap on it travels through headImageClicked to the weakly
 * held delegate.
 */
#include "KNClasses/Chat/Home/KNChatFriendItemCell.h"
#include "KNClasses/Chat/Home/KNChatMucGroupItemCell.h"

#include "KNClasses/Chat/Home/KNChatFriendsModel.h"
#include "KNClasses/Floors/Heads/KNUserHead.h"

#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

KNChatFriendItemCell::KNChatFriendItemCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
    : KSTableViewCell(style, reuseIdentifier) {
    setBackgroundColor(gfx::Color::rgb255(234, 236, 237));
    setOpaque(true);
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    for (auto* label : {&nameLabel_, &detailLabel_}) {
        *label = ui::Label::create();
        (*label)->setBackgroundColor(gfx::Color::clearColor());
        (*label)->setShadowColor(gfx::Color::whiteColor().withAlpha(0.8));
        (*label)->setShadowOffset(gfx::Size(0, 1));
        (*label)->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
        contentView()->addSubview(*label);
    }
    // The skin styles go on after the loop because the labels must exist first.
    KCResManager::sharedInstance()->setLabel(nameLabel_.get(), "chatusername");
    KCResManager::sharedInstance()->setLabel(detailLabel_.get(), "5ListViceLabel");
}

void KNChatFriendItemCell::setObject(const KCFriendItem& item, bool isSearch) {
    cellLeftPadding_ = isSearch ? kSearchPadding : kListPadding;
    friendItem_ = item;
    if (friendItem_->userName.empty()) {
        friendItem_->userName = std::string(KNChatFriendsModel::kUnknownUser);
    }
    nameLabel_->setText(friendItem_->userName);
    detailLabel_->setText(friendItem_->networkName);
    const auto placeholder = KCResManager::sharedInstance()->imageForKey("main_head_profile");
    const bool hasHead = !friendItem_->headURL.empty() || !friendItem_->flexUrl.empty();
    if (hasHead && !headImageView_) {
        headImageView_ = KNUserHead::create(gfx::Rect(cellLeftPadding_, 8, 35, 35));
        headImageView_->setUserInteractionEnabled(true);
        UIImageViewWebCache::addTargetForTouch(headImageView_,
                                               [this](ui::TapGestureRecognizer&) { headImageClicked(); });
        contentView()->addSubview(headImageView_);
    }
    // headURL is preferred and flexUrl used when it is empty. In both branches the view exists,
    // because hasHead was true and the block above made it.
    if (!friendItem_->headURL.empty()) {
        UIImageViewWebCache::setImageWithURL(headImageView_, friendItem_->headURL, placeholder);
    } else if (!friendItem_->flexUrl.empty()) {
        headImageView_->setImageWithResetURL(friendItem_->flexUrl, gfx::Size(0, 0), placeholder);
    } else if (headImageView_) {
        // A reused row shows no earlier friend's head.
        headImageView_->removeFromSuperview();
        headImageView_.reset();
    }
    // The padding may have changed between list (43) and search (8), and a kept head view still
    // has its old frame.
    setNeedsLayout();
}

// Does nothing when the delegate is gone or no friend has been set yet.
void KNChatFriendItemCell::headImageClicked() {
    if (const auto delegate = delegate_.lock(); delegate && friendItem_) {
        delegate->headviewButtonClicked(*friendItem_);
    }
}

void KNChatFriendItemCell::layoutSubviews() {
    KSTableViewCell::layoutSubviews();
    setAccessoryType(ui::TableViewCellAccessoryType::None);
    const double p = cellLeftPadding_;
    if (headImageView_) {
        headImageView_->setFrame(gfx::Rect(p, 8, 35, 35));
        headImageView_->setBackgroundColor(gfx::Color::clearColor());
    }
    // The text starts 43 points after the padding, which is the 35-point head and a gap of 8. In
    // search results p is 8, so the head spans 8 to 43 and the text begins at 51; in the list p is
    // 43 and the text begins at 86.
    nameLabel_->setFrame(gfx::Rect(p + 43, 8, 185, 17));
    detailLabel_->setFrame(gfx::Rect(p + 43, 35, 150, 14));
}

void KNChatFriendItemCell::prepareForReuse() {
    KSTableViewCell::prepareForReuse();
    // The head is dropped here so that the next setObject builds a new one if its friend has a
    // picture.
    if (headImageView_) {
        headImageView_->removeFromSuperview();
        headImageView_.reset();
    }
}

void KNChatFriendItemCell::setHighlighted(bool highlighted, bool animated) {
    KSTableViewCell::setHighlighted(highlighted, animated);
    KNSettingCellBackground::setRowHighlighted(*this, highlighted);
}

void KNChatFriendItemCell::changeSkinAction(KCResManager& manager) {
    KSTableViewCell::changeSkinAction(manager);
    // These keys must match the constructor's, or the labels would change style after a skin
    // change.
    manager.setLabel(nameLabel_.get(), "chatusername");
    manager.setLabel(detailLabel_.get(), "5ListViceLabel");
}
