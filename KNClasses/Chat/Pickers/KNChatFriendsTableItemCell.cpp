/*
 * Draws one friend row from parts that are made on first use and join the content view at that
 * moment. The create function also installs the background, which the constructor alone leaves
 * null. Filling the row with setObject creates whatever parts are lacking, while prepareForReuse
 * throws the head away so that the next fill starts with a new one. Highlighting works by swapping
 * the background's image.
 */
#include "KNClasses/Chat/Pickers/KNChatFriendsTableItemCell.h"

#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

std::shared_ptr<KNChatFriendsTableItemCell> KNChatFriendsTableItemCell::create(std::string reuseIdentifier) {
    auto cell = std::make_shared<KNChatFriendsTableItemCell>(std::move(reuseIdentifier));
    cell->background_ = ui::ImageView::create();
    cell->background_->setImage(UIImageKNAdditions::middleStretchableImageWithKey("kn_light_contact_cell_bg"));
    cell->setBackgroundView(cell->background_);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
    return cell;
}

KNChatFriendsTableItemCell::KNChatFriendsTableItemCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}

const std::shared_ptr<ui::ImageView>& KNChatFriendsTableItemCell::headBackGroundImageView() {
    if (!headBackGroundImageView_) {
        // The frame leaves 2 points around the head on every side: 8 + 2 = 10, 9 + 2 = 11 and 39 -
        // 4 = 35, which is the head's rectangle.
        headBackGroundImageView_ = ui::ImageView::create(gfx::Rect(8, 9, 39, 39));
        headBackGroundImageView_->setImage(KCResManager::sharedInstance()->imageForKey("head_bg"));
        // Inserted at the bottom, so the frame lies behind the head and the name whichever of them
        // was made first.
        contentView()->insertSubview(headBackGroundImageView_, 0);
    }
    return headBackGroundImageView_;
}

const std::shared_ptr<KNUserHead>& KNChatFriendsTableItemCell::headImageView() {
    if (!headImageView_) {
        headImageView_ = KNUserHead::create(gfx::Rect(10, 11, 35, 35));
        headImageView_->setUserInteractionEnabled(true);
        contentView()->addSubview(headImageView_);
    }
    return headImageView_;
}

const std::shared_ptr<ui::Label>& KNChatFriendsTableItemCell::nameLabel() {
    if (!nameLabel_) {
        nameLabel_ = ui::Label::create(gfx::Rect(53, 19, 150, 19));
        nameLabel_->setBackgroundColor(gfx::Color::clearColor());
        contentView()->addSubview(nameLabel_);
    }
    return nameLabel_;
}

void KNChatFriendsTableItemCell::setObject(const std::shared_ptr<KNFriendsTableItem>& object) {
    // A null object leaves the row as it is.
    if (!object) {
        return;
    }
    friendItem_ = object->friendItem();
    auto skin = KCResManager::sharedInstance();
    nameLabel()->setText(friendItem_->userName.empty() ? std::string(kUnknownName) : friendItem_->userName);
    // The member can be used directly because the nameLabel() call above has made the label.
    skin->setLabel(nameLabel_.get(), "4ListMainLabel");
    // Called only to make sure the frame exists.
    headBackGroundImageView();
    const auto placeholder = skin->imageForKey("main_head_profile");
    // headURL wins and is requested at 35 by 35; flexUrl is used only when headURL is empty, with
    // an empty size. With neither, the head is created but given no picture here.
    if (!friendItem_->headURL.empty()) {
        headImageView()->setImageWithResetURL(friendItem_->headURL, gfx::Size(35, 35), placeholder);
    } else if (!friendItem_->flexUrl.empty()) {
        headImageView()->setImageWithResetURL(friendItem_->flexUrl, gfx::Size(), placeholder);
    } else {
        headImageView();
    }
    setNeedsLayout();
}

// Leaves out the base class on purpose of its empty body: selecting a row changes nothing, and
// only highlighting alters its look.
void KNChatFriendsTableItemCell::setSelected(bool, bool) {}

void KNChatFriendsTableItemCell::setHighlighted(bool highlighted, bool animated) {
    ui::TableViewCell::setHighlighted(highlighted, animated);
    // Null for a cell built through the constructor instead of create.
    if (!background_) {
        return;
    }
    // Highlighting takes precedence; isSearchCell_ only decides which normal background comes back
    // afterwards.
    background_->setImage(highlighted ? KCResManager::sharedInstance()->imageForKey("kn_common_cell_select_bg")
                          : isSearchCell_
                              ? UIImageKNAdditions::middleStretchableImageWithKey("kn_common_cell_bg")
                              : UIImageKNAdditions::middleStretchableImageWithKey("kn_light_contact_cell_bg"));
}

void KNChatFriendsTableItemCell::prepareForReuse() {
    ui::TableViewCell::prepareForReuse();
    // A new head per row, so a friend without a picture never shows the previous row's.
    if (headImageView_) {
        // The content view holds its own reference, so resetting the member alone would leave the
        // old head visible under the new one.
        headImageView_->removeFromSuperview();
        headImageView_.reset();
    }
}

void KNChatFriendsTableItemCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    // Applied on every layout pass, so another style or accessory set by a caller lasts only until
    // the next one.
    setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
    setAccessoryType(ui::TableViewCellAccessoryType::None);
    // Tests the member instead of calling headImageView(), which would create a head in rows that
    // have none, such as the "nothing found" row.
    if (headImageView_) {
        headImageView_->setBackgroundColor(gfx::Color::clearColor());
    }
}
