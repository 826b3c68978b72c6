/*
 * Builds a list row for a group and fills it from a KNGroupItem. A row has to come from
 * initFromNib, which makes the object and then its views, because other methods use those views
 * without testing them. customizeCellWithItem keeps the item it shows, and a tap on the chat
 * button passes that same item to the delegate.
 */
#include "KNClasses/Floors/GroupsShared/KNGroupFriendListCell.h"

#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

std::shared_ptr<KNGroupFriendListCell> KNGroupFriendListCell::initFromNib() {
    // build() cannot run in the constructor: it calls shared_from_this(), which needs a shared_ptr
    // that already owns the object.
    auto cell = std::make_shared<KNGroupFriendListCell>(std::string(kReuseIdentifier));
    cell->build();
    return cell;
}

KNGroupFriendListCell::KNGroupFriendListCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}

// Makes a new item at each call; fields not set here keep KNGroupItem's defaults.
KNGroupItemPtr KNGroupFriendListCell::itemOf(const KCMyGroupInfo& group) {
    auto item = std::make_shared<KNGroupItem>();
    item->groupId = group.groupId;
    item->groupName = group.groupName;
    item->groupImageHeadUrl = group.headUrl;
    item->groupMemberCount = group.memberCount;
    item->groupMemberCapacity = group.memberCapacity;
    item->poiName = group.poiName;
    return item;
}

void KNGroupFriendListCell::build() {
    auto& skin = *KCResManager::sharedInstance();
    // The built-in selection look is off because setHighlighted shows the state by swapping the
    // background picture.
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    background_ = ui::ImageView::create();
    background_->setImage(UIImageKNAdditions::middleStretchableImageWithKey("kn_light_contact_cell_bg"));
    setBackgroundView(background_);

    groupHeadImage_ = ui::ImageView::create(gfx::Rect(10, 8, 35, 35));
    // Aspect fill lets a picture that is not square run past the 35-point frame, so clipping must
    // be on.
    groupHeadImage_->setContentMode(ui::ContentMode::ScaleAspectFill);
    groupHeadImage_->setClipsToBounds(true);
    contentView()->addSubview(groupHeadImage_);

    groupNameLabel_ = ui::Label::create(gfx::Rect(53, 8, 180, 17));
    groupNameLabel_->setBackgroundColor(gfx::Color::clearColor());
    groupNameLabel_->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    skin.setLabel(groupNameLabel_.get(), "4ListMainLabel");
    contentView()->addSubview(groupNameLabel_);
    groupMemberCountLabel_ = ui::Label::create(gfx::Rect(53, 35, 150, 14));
    groupMemberCountLabel_->setBackgroundColor(gfx::Color::clearColor());
    skin.setLabel(groupMemberCountLabel_.get(), "5ListViceLabel");
    contentView()->addSubview(groupMemberCountLabel_);

    groupChatButton_ = ui::Button::create();
    groupChatButton_->setBackgroundColor(gfx::Color::clearColor());
    groupChatButton_->setImage(skin.imageForKey("kn_light_contact_cell_chat"), ui::ControlStateNormal);
    groupChatButton_->setImage(skin.imageForKey("kn_light_contact_cell_chat_hl"), ui::ControlStateHighlighted);
    // The cell owns the button and the button keeps the handler, so a strong pointer here would
    // form a cycle and the row would never be freed.
    const std::weak_ptr<KNGroupFriendListCell> weak =
        std::static_pointer_cast<KNGroupFriendListCell>(shared_from_this());
    groupChatButton_->addTarget(this, ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (const auto cell = weak.lock()) {
            cell->groupChatButtonClicked();
        }
    });
    contentView()->addSubview(groupChatButton_);
}

void KNGroupFriendListCell::customizeCellWithItem(const KNGroupItemPtr& item) {
    // Stored even when null, which makes a tap do nothing; the labels and the picture then keep
    // what they showed before.
    item_ = item;
    if (!item) {
        return;
    }
    groupNameLabel_->setText(item->groupName);
    groupMemberCountLabel_->setText(std::to_string(item->groupMemberCount) + "/" +
                                    std::to_string(item->groupMemberCapacity));
    UIImageViewWebCache::setImageWithURL(groupHeadImage_, item->groupImageHeadUrl,
                                         KCResManager::sharedInstance()->imageForKey("room_default_pic"));
}

void KNGroupFriendListCell::setHighlighted(bool highlighted, bool animated) {
    ui::TableViewCell::setHighlighted(highlighted, animated);
    background_->setImage(highlighted ? KCResManager::sharedInstance()->imageForKey("kn_common_cell_select_bg")
                                      : UIImageKNAdditions::middleStretchableImageWithKey("kn_light_contact_cell_bg"));
}

void KNGroupFriendListCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    // The button ends 42 points from the right edge (100 - 58) and is centred in height: a row of
    // 320 by 55 puts it at x 220, y 5. build() gives it no frame, so it has none until this runs.
    groupChatButton_->setFrame(gfx::Rect(bounds().width() - 100, (bounds().height() - 45) / 2, 58, 45));
}

void KNGroupFriendListCell::groupChatButtonClicked() {
    if (const auto delegate = delegate_.lock(); delegate && item_) {
        delegate->groupChatButtonAction(item_);
    }
}
