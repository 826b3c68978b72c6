/*
 * Builds the two kinds of row in the chat picker and fills the conversation row from a session
 * item. The constructors create the subviews once with fixed frames; setObject then puts an item
 * into the row and first has to undo what an earlier item left in the head view. The head is
 * either a remote picture, a composed group head laid over the image view, or a picture from the
 * skin. Both rows show a press by swapping the background picture, because their selection style
 * is None.
 */
#include "KNClasses/Chat/Muc/KSSessionFriendListTableCell.h"
#include "KCCommon/KCUserSession.h"

#include "KNClasses/Chat/Home/KSGroupImageView.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucService.h"

#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

std::shared_ptr<KSSessionFriendListTableCell> KSSessionFriendListTableCell::create() {
    return std::make_shared<KSSessionFriendListTableCell>();
}

KSSessionFriendListTableCell::KSSessionFriendListTableCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::string(kIdentifier)) {
    auto skin = KCResManager::sharedInstance();
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setBackgroundColor(gfx::Color::rgb255(234, 236, 237));
    background_ = ui::ImageView::create();
    background_->setImage(UIImageKNAdditions::middleStretchableImageWithKey("session_friend_list_cell"));
    background_->setUserInteractionEnabled(true);
    setBackgroundView(background_);
    // The 50-point backing surrounds the 42-point head: 4 points show on the left and right (24 -
    // 20 and 70 - 66), 3 above and 5 below.
    portraitBGImageview_ = ui::ImageView::create(gfx::Rect(20, 6, 50, 50));
    portraitBGImageview_->setImage(skin->imageForKey("chat_userhead"));
    contentView()->addSubview(portraitBGImageview_);
    userHeadImgView_ = ui::ImageView::create(gfx::Rect(24, 9, 42, 42));
    userHeadImgView_->setImage(skin->imageForKey("room_default_pic"));
    userHeadImgView_->setBackgroundColor(gfx::Color::clearColor());
    // Aspect fill lets a picture that is not square overflow the 42-point square, so clipping has
    // to be on to cut off the excess.
    userHeadImgView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    userHeadImgView_->setClipsToBounds(true);
    contentView()->addSubview(userHeadImgView_);
    nameLabel_ = ui::Label::create(gfx::Rect(85, 20, 140, 19));
    nameLabel_->setBackgroundColor(gfx::Color::clearColor());
    nameLabel_->setFont(gfx::Font::systemFont(16));
    nameLabel_->setTextColor(gfx::Color::blackColor());
    contentView()->addSubview(nameLabel_);
}

void KSSessionFriendListTableCell::setObject(const std::shared_ptr<KSChatSessionItem>& item) {
    auto skin = KCResManager::sharedInstance();
    // A composed group head is a subview of userHeadImgView_, so without this it would stay on top
    // of the next item's picture. The loop walks a copy of the list, so removing a child cannot
    // disturb the iteration.
    for (const auto& child : std::vector<ui::ViewPtr>(userHeadImgView_->subviews())) {
        child->removeFromSuperview();
    }
    // A null item leaves the former name and head picture in place; only a composed head is gone
    // by now.
    if (!item) {
        return;
    }
    nameLabel_->setText(item->userName());
    skin->setLabel(nameLabel_.get(), "chatusername");
    const auto& urls = item->userHeadUrls();
    if (item->isGroup()) {
        const auto member = KCUserSession::current();
        // The room is looked up only with a signed-in member and a session; otherwise it is null
        // and the last branch below shows the placeholder.
        const auto room =
            member && item->session() ? member->rooms().loadMucRoom(item->session()->targetUserId, false) : nullptr;
        const auto placeholder = skin->imageForKey("room_default_pic");
        if (room && room->roomType() == KNChatMucRoom::kLocationGroupType) {
            UIImageViewWebCache::setImageWithURL(userHeadImgView_, room->headUrl(), placeholder);
        } else if (room && room->roomType() == 1) {
            // The composed view covers the whole image view. With no urls the placeholder shows
            // under it; with urls the image is cleared, so that nothing of an earlier picture
            // stays behind the heads.
            userHeadImgView_->setImage(urls.empty() ? placeholder : nullptr);
            auto composed = KSGroupImageView::create(userHeadImgView_->bounds());
            composed->setHeadUrls(urls, gfx::Rect(0, 0, 42, 42));
            userHeadImgView_->addSubview(composed);
        } else {
            userHeadImgView_->setImage(placeholder);
        }
        return;
    }
    const auto placeholder = skin->imageForKey("chat_main_head_profile");
    // Only the first url counts for a row that is not a group. It may also be kGroupHeadMark,
    // which is no address but selects a skin picture.
    if (urls.empty()) {
        userHeadImgView_->setImage(placeholder);
    } else if (urls.front() == kGroupHeadMark) {
        userHeadImgView_->setImage(skin->imageForKey("chatqunmessage"));
    } else {
        UIImageViewWebCache::setImageWithURL(userHeadImgView_, urls.front(), placeholder);
    }
}

void KSSessionFriendListTableCell::setHighlighted(bool highlighted, bool animated) {
    ui::TableViewCell::setHighlighted(highlighted, animated);
    // The flag animated goes to the base class alone; the picture changes at once.
    background_->setImage(UIImageKNAdditions::middleStretchableImageWithKey(
        highlighted ? "session_friend_list_cell_press" : "session_friend_list_cell"));
}

void KSSessionFriendListTableCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    // Each layout pass restores the accessory type and the name's frame, so values set from
    // outside last only until the next pass.
    setAccessoryType(ui::TableViewCellAccessoryType::None);
    nameLabel_->setFrame(gfx::Rect(85, 20, 140, 19));
}

std::shared_ptr<KNChatMucCreateSessionViewCell> KNChatMucCreateSessionViewCell::create() {
    return std::make_shared<KNChatMucCreateSessionViewCell>();
}

KNChatMucCreateSessionViewCell::KNChatMucCreateSessionViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::string(kIdentifier)) {
    auto skin = KCResManager::sharedInstance();
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    background_ = ui::ImageView::create();
    background_->setImage(UIImageKNAdditions::middleStretchableImageWithKey("session_friend_list_cell"));
    setBackgroundView(background_);
    label_ = ui::Label::create(gfx::Rect(20, 23, 200, 15));
    label_->setBackgroundColor(gfx::Color::clearColor());
    label_->setFont(gfx::Font::systemFont(16));
    // A skin without this colour gives dark grey.
    label_->setTextColor(skin->colorForKey("recommendSessionListTextColor").value_or(gfx::Color::darkGrayColor()));
    // This text stays until the row's owner sets another through label().
    label_->setText("未知选项");
    contentView()->addSubview(label_);
    arrowView_ = ui::ImageView::create(gfx::Rect(290, 23, 9, 14));
    arrowView_->setImage(skin->imageForKey("friend_session_list_arrow"));
    contentView()->addSubview(arrowView_);
}

void KNChatMucCreateSessionViewCell::setHighlighted(bool highlighted, bool animated) {
    ui::TableViewCell::setHighlighted(highlighted, animated);
    background_->setImage(UIImageKNAdditions::middleStretchableImageWithKey(
        highlighted ? "session_friend_list_cell_press" : "session_friend_list_cell"));
}
