/*
 * Builds and fills the rows of proposed persons and sends their requests. A row shares its item
 * with the screen: resetWithFriendItem shows it, addFriendAction starts listening and sends, and
 * addFriendSucceed marks the item when a queued request matches it, so the mark stays with the
 * person and not with the reused row. The visitor's row runs the same filling first, then places a
 * status or photo frames below the name.
 */
#include "KNClasses/Floors/FriendsShared/KNFriendForFindCell.h"

#include "KNClasses/Floors/FriendsShared/KCFriendItem.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"

#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Font.h"

// --- The row of a proposed person

std::shared_ptr<KNFriendForFindCell> KNFriendForFindCell::create(const std::string& reuseIdentifier) {
    // build runs after construction because its weak callback needs an owned cell, and because a
    // virtual call from the constructor would not reach a subclass's build.
    auto cell = std::make_shared<KNFriendForFindCell>(reuseIdentifier);
    cell->build();
    return cell;
}

KNFriendForFindCell::KNFriendForFindCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {}

KNFriendForFindCell::~KNFriendForFindCell() = default;

void KNFriendForFindCell::build() {
    background_ = ui::ImageView::create(KCResManager::sharedInstance()->imageForKey("kn_common_cell_bg"));
    setBackgroundView(background_);
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);

    headView_ = KNUserHead::create({5, 6, 35, 35});
    contentView()->addSubview(headView_);
    nameLabel_ = ui::Label::create({46, 3, 100, 45});
    nameLabel_->setBackgroundColor(gfx::Color::clearColor());
    nameLabel_->setFont(gfx::Font::systemFont(15));
    contentView()->addSubview(nameLabel_);

    addBtn_ = ui::Button::create({236, 15, 65, 30});
    addBtn_->setBackgroundColor(gfx::Color::clearColor());
    addBtn_->addTarget(this, ui::ControlEventTouchUpInside,
                       base::bindWeak(this, [](KNFriendForFindCell& cell, ui::Control&) { cell.addFriendAction(); }));
    contentView()->addSubview(addBtn_);
}

// No item, no id, and an id of 0 or below all count as a contact to invite.
bool KNFriendForFindCell::isMember() const {
    return item_ && item_->userId && *item_->userId > 0;
}

void KNFriendForFindCell::resetWithFriendItem(const std::shared_ptr<KNRecommendFriendsItem>& item) {
    item_ = item;
    const auto skin = KCResManager::sharedInstance();
    // Skin pictures and colours are fetched again on each filling, so a reused row picks up the
    // skin in force.
    background_->setImage(skin->imageForKey("kn_common_cell_bg"));
    skin->setLabel(nameLabel_.get(), "4ListMainLabel");
    addBtn_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_blue_30"),
                                ui::ControlStateNormal);
    addBtn_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_blue_30_hl"),
                                ui::ControlStateHighlighted);
    skin->setButton(addBtn_.get(), "10ButtonLittleHightLight", false);
    if (!item_) {
        nameLabel_->setText("");
        return;
    }
    const auto placeholder = skin->imageForKey("cell_head_bg");
    // An empty headURL counts as missing, and flexurl takes its place.
    if (item_->headURL && !item_->headURL->empty()) {
        UIImageViewWebCache::setImageWithURL(headView_, *item_->headURL, placeholder);
    } else {
        headView_->setImageWithResetURL(item_->flexurl.value_or(""), gfx::Size(), placeholder);
    }
    nameLabel_->setText(item_->userName.value_or(""));
    updateAddBtn();
}

// A contact's button ignores isAdded: it keeps reading "邀请" and stays enabled, so the same number
// can be invited again. A member's button is disabled once isAdded is set.
void KNFriendForFindCell::updateAddBtn() {
    if (!isMember()) {
        addBtn_->setTitle(std::string(kInviteTitle), ui::ControlStateNormal);
        addBtn_->setEnabled(true);
        return;
    }
    addBtn_->setTitle(std::string(item_->isAdded ? kSentTitle : kAddTitle), ui::ControlStateNormal);
    addBtn_->setEnabled(!item_->isAdded);
}

// One token is kept, so listening again after another tap replaces the earlier observation.
void KNFriendForFindCell::listenForQueuedRequest() {
    requestObservation_ = base::NotificationCenter::defaultCenter().addObserver(
        kKNNSendFriendRequestNotification,
        base::bindWeak(this, [](KNFriendForFindCell& cell, const base::Notification& notice) {
            cell.addFriendSucceed(notice.userInfo());
        }));
}

void KNFriendForFindCell::addFriendAction() {
    if (!item_) {
        return;
    }
    // Listening begins before the send, so a notice posted while the request is being queued is
    // not missed.
    listenForQueuedRequest();
    // The item's type completes the source: type "2" gives "3G_iphone_ADDRESSBOOK_addFriend_2",
    // and a missing type leaves the bare prefix.
    base::Dictionary params{{"addfriendfrom", base::Value(std::string(kAddFromFormat) + item_->type.value_or(""))}};
    if (!addFriendRequest_) {
        addFriendRequest_.emplace();
    }
    if (isMember()) {
        if (item_->userName && !item_->userName->empty()) {
            params.set("user_name", base::Value(*item_->userName));
        }
        params.set("uid", base::Value(*item_->userId));
        addFriendRequest_->sendFriendRequest(base::Value(params));
    } else if (item_->phoneNumber && !item_->phoneNumber->empty()) {
        // Any number the address book holds, "+86..." too, is worth inviting.
        params.set("phone_number", base::Value(*item_->phoneNumber));
        addFriendRequest_->sendFriendRequest(base::Value(params), false);
        // The text message comes on top of the server's invitation; if the delegate is gone, only
        // the request is made.
        if (const auto delegate = delegate_.lock()) {
            delegate->showSMSPicker(item_);
        }
    }
    // Reached by members and contacts alike. A missing id is recorded as an empty string, an id of
    // 0 as "0".
    KNStatistician::sharedStatistican()->addRecordFlushingImmediately(
        "addFriend", base::Array{base::Value("7")}, item_->userId ? std::to_string(*item_->userId) : std::string());
}

void KNFriendForFindCell::addFriendSucceed(const base::Value& params) {
    if (!item_) {
        return;
    }
    // A notice with a uid is judged by that alone: uid 42 marks only a row whose person has id 42.
    // Without one the numbers are compared as text, so "+86123" does not match "123".
    const base::Value& uid = params.find("uid");
    const bool same =
        !uid.isNull() ? item_->userId && KCFriendItem::integerOf(uid) == *item_->userId
                      : item_->phoneNumber && KCFriendItem::textOf(params.find("phone_number")) == *item_->phoneNumber;
    // Notices about other people leave the row listening.
    if (!same) {
        return;
    }
    item_->isAdded = true;
    updateAddBtn();
    requestObservation_.reset();
}

// --- Photo frames

std::shared_ptr<PhotoRect> PhotoRect::create(const gfx::Rect& frame) {
    return std::make_shared<PhotoRect>(frame);
}

// Points are taken in pairs, one pair per side, so each corner appears twice: top, right, bottom,
// left. The width follows the bounds.
void PhotoRect::drawRect(gfx::Context& context, const gfx::Rect&) {
    const double width = bounds().width();
    context.setStrokeColor(gfx::Color::rgb255(214, 218, 220));
    context.setLineWidth(2);
    context.strokeLineSegments(
        {{0, 0}, {width, 0}, {width, 0}, {width, 120}, {width, 120}, {0, 120}, {0, 120}, {0, 0}});
}

// --- The visitor's row

std::shared_ptr<KNRmdFriendsForUnRegCell> KNRmdFriendsForUnRegCell::create(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<KNRmdFriendsForUnRegCell>(reuseIdentifier);
    cell->build();
    return cell;
}

void KNRmdFriendsForUnRegCell::build() {
    KNFriendForFindCell::build();
    // The base row shows no selection; this one does, so the style set by the base build is
    // replaced after it has run.
    setSelectedBackgroundView(
        ui::ImageView::create(UIImageKNAdditions::middleStretchableImageWithKey("kn_common_cell_select")));
    setSelectionStyle(ui::TableViewCellSelectionStyle::Blue);

    statusLabel_ = ui::Label::create({46, 41, 264, 100});
    statusLabel_->setBackgroundColor(gfx::Color::clearColor());
    statusLabel_->setFont(gfx::Font::systemFont(14));
    statusLabel_->setTextColor(gfx::Color::rgb255(51, 51, 51));
    statusLabel_->setNumberOfLines(3);
    statusLabel_->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    contentView()->addSubview(statusLabel_);

    // The frames are only created here and join the row when there are photos. Their widths follow
    // from the pictures: 5 + 110 + 3 + 110 + 5 = 233 for two, 5 + 110 + 5 = 120 for one.
    imgs_ = PhotoRect::create({46, 65, 233, 120});
    img_ = PhotoRect::create({46, 65, 120, 120});
    for (const auto& frame : {imgs_, img_}) {
        frame->setBackgroundColor(gfx::Color::rgb255(246, 246, 246));
    }
    firImg_ = KNUserHead::create({5, 5, 110, 110});
    secImg_ = KNUserHead::create({118, 5, 110, 110});
}

void KNRmdFriendsForUnRegCell::resetWithFriendItem(const std::shared_ptr<KNRecommendFriendsItem>& item) {
    KNFriendForFindCell::resetWithFriendItem(item);
    if (!item) {
        return;
    }
    const double textHeight = item->heightForRmdFriendStatus();
    gfx::Rect label = statusLabel_->frame();
    statusLabel_->setFrame({label.x(), label.y(), label.width(), textHeight});
    const auto caption = item->captionForRmdFriendPhotos();
    // With a caption the frame follows the text: the label starts at y 41, so a text height of 36
    // ends at 77 and the frame starts at 36 + 49 = 85, 8 points lower. Without one the frame moves
    // up to y 55. Both positions are set each time because a reused row may hold the other.
    const auto place = [&](const std::shared_ptr<PhotoRect>& frame, double width) {
        if (caption) {
            statusLabel_->setText(*caption);
            frame->setFrame({frame->frame().x(), textHeight + 49, width, 120});
        } else {
            statusLabel_->setText("");
            frame->setFrame({46, 55, width, 120});
        }
        contentView()->addSubview(frame);
    };
    // Photos beyond the second are not shown.
    if (item->photos.size() >= 2) {
        UIImageViewWebCache::setImageWithURL(firImg_, item->photos[0].img_large.value_or(""));
        UIImageViewWebCache::setImageWithURL(secImg_, item->photos[1].img_large.value_or(""));
        // firImg_ serves both frames; adding it to one takes it out of the other, so it needs no
        // removal of its own here.
        imgs_->addSubview(firImg_);
        imgs_->addSubview(secImg_);
        img_->removeFromSuperview();
        place(imgs_, 233);
    } else if (item->photos.size() == 1) {
        UIImageViewWebCache::setImageWithURL(firImg_, item->photos[0].img_main.value_or(""));
        img_->addSubview(firImg_);
        // A reused row may still hold the pair from another person, so the second picture and the
        // wide frame are taken out.
        secImg_->removeFromSuperview();
        imgs_->removeFromSuperview();
        place(img_, 120);
    } else {
        // Without photos the label shows the status text, or nothing, and the frames and pictures
        // of an earlier person are removed.
        statusLabel_->setText(item->status ? item->status->content.value_or("") : std::string());
        for (const auto& view : std::initializer_list<ui::ViewPtr>{imgs_, img_, firImg_, secImg_}) {
            view->removeFromSuperview();
        }
    }
}
