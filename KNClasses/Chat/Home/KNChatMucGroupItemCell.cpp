/*
 * Shows a group room as a row with a head picture and a name, and supplies the background helpers
 * for setting cells. The constructor makes the subviews once; setItem then moves and fills them
 * for each room, reading the room's type and members from the signed-in session's store.
 * Highlighting goes through the shared background helper, and a skin change applies the skin's
 * picture and label style again.
 */
#include "KNClasses/Chat/Home/KNChatMucGroupItemCell.h"

#include "KNClasses/Chat/Service/ChatMuc/KNChatMucService.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

KNChatMucGroupItemCell::KNChatMucGroupItemCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
    : KSTableViewCell(style, reuseIdentifier) {
    setBackgroundColor(gfx::Color::rgb255(234, 236, 237));
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    portraitBGImageview_ = ui::ImageView::create(gfx::Rect(0, 8, 50, 50));
    portraitBGImageview_->setImage(KCResManager::sharedInstance()->imageForKey("chat_userhead"));
    contentView()->addSubview(portraitBGImageview_);
    headView_ = KSGroupImageView::create(gfx::Rect(4, 11, 42, 42));
    contentView()->addSubview(headView_);
    groupName_ = ui::Label::create(gfx::Rect(100, 20, 185, 17));
    groupName_->setBackgroundColor(gfx::Color::clearColor());
    groupName_->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    KCResManager::sharedInstance()->setLabel(groupName_.get(), "chatusername");
    contentView()->addSubview(groupName_);
}

void KNChatMucGroupItemCell::setItem(const KNChatMucRoom& room, bool isSearch) {
    leftSpace_ = isSearch ? kSearchIndent : kListIndent;
    const double left = leftSpace_;
    portraitBGImageview_->setFrame(gfx::Rect(left, 8, 50, 50));
    if (!room.roomName().empty()) {
        groupName_->setText(room.roomName());
        const gfx::Size fitted = groupName_->sizeThatFits(gfx::Size(185, 17));
        // The label is as wide as its fitted text, up to 185, and starts 60 right of the row's
        // indent, clear of the 50-wide head frame.
        groupName_->setFrame(gfx::Rect(left + 60, 20, std::min(185.0, fitted.width), 17));
    }
    const auto signedIn = KCUserSession::current();
    // The stored copy of the room, not the one passed in, decides whether this is a location
    // group. With nobody signed in or no stored room, the row takes the member-heads path below.
    const auto stored = signedIn ? signedIn->rooms().loadMucRoom(room.roomId(), false) : nullptr;
    if (stored && stored->roomType() == KNChatMucRoom::kLocationGroupType) {
        headView_->setLbsHeadUrl(stored->headUrl(), gfx::Rect(left, 8, 35, 35));
        return;
    }
    std::vector<std::string> urls;
    const int64_t me = KCMainUser::sharedInstance()->userId().value_or(0);
    if (signedIn) {
        for (const auto& member : signedIn->rooms().loadMucMemebers(room.roomId())) {
            // One's own head and members without a picture are left out, so the list can be empty
            // even for a room with members.
            if (member && !member->headUrl().empty() && member->uid() != me) {
                urls.push_back(member->headUrl());
            }
        }
    }
    headView_->setHeadUrls(urls, gfx::Rect(left + 4, 11, 42, 42));
}

void KNChatMucGroupItemCell::setHighlighted(bool highlighted, bool animated) {
    KSTableViewCell::setHighlighted(highlighted, animated);
    KNSettingCellBackground::setRowHighlighted(*this, highlighted);
}

void KNChatMucGroupItemCell::changeSkinAction(KCResManager& manager) {
    KSTableViewCell::changeSkinAction(manager);
    // Uses the same skin keys as the constructor; a key changed in one place must be changed in
    // the other, or the row's look would shift at the next skin change.
    portraitBGImageview_->setImage(manager.imageForKey("chat_userhead"));
    manager.setLabel(groupName_.get(), "chatusername");
}

void KNSettingCellBackground::setRowHighlighted(ui::TableViewCell& cell, bool highlighted) {
    // Unpressed rows keep the list's own light colour: the skin's plain cell picture is the menu's dark one.
    if (!highlighted) {
        cell.setBackgroundView(nullptr);
        return;
    }
    auto background = ui::ImageView::create(cell.bounds());
    background->setImage(KCResManager::sharedInstance()->imageForKey("sessioncellbg"));
    cell.setBackgroundView(background);
}

void KNSettingCellBackground::setBackgroundImage(ui::TableViewCell& cell, int position) {
    std::string_view key;
    switch (position) {
    case 0:
        key = "chatSetting_background_Top";
        break;
    case 1:
        key = "chatSetting_background";
        break;
    case 2:
        key = "chatSetting_background_buttom";
        break;
    // Leaves the key empty, so the cell gets an image view without a picture, which still replaces
    // any earlier background. An unlisted position, such as 3, takes the default picture instead.
    case 4:
        break;
    default:
        key = "chat_name_Setting_background";
        break;
    }
    auto background = ui::ImageView::create(cell.bounds());
    if (!key.empty()) {
        background->setImage(UIImageKNAdditions::middleStretchableImageWithKey(key));
    }
    cell.setBackgroundView(background);
}
