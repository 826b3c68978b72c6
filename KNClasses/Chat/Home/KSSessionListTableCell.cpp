#include "KNClasses/Chat/Home/KSSessionListTableCell.h"
#include "KNClasses/Chat/Home/KNChatMucGroupItemCell.h"

#include "KNClasses/Chat/Home/KSGroupImageView.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucService.h"

#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KLBaseLibs/Categories/NSDateExt.h"
#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include <cmath>

namespace {

constexpr std::string_view kSessionCellKeys[] = {"userName",           "userHeadUrls", "messageContent", "uploadStatus",
                                                 "unreadMessageCount", "timeStamp",    "inBlackList"};

gfx::ImagePtr sessionCellImage(std::string_view key) {
    return KCResManager::sharedInstance()->imageForKey(key);
}

gfx::ImagePtr sessionCellCapped(std::string_view key) {
    const auto image = sessionCellImage(key);
    return image ? image->stretchable(10, 10) : nullptr;
}

} // namespace

KSSessionListTableCell::KSSessionListTableCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
    : KSTableViewCell(style, reuseIdentifier) {
    setAccessoryType(ui::TableViewCellAccessoryType::None);
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setBackgroundColor(gfx::Color::rgb255(234, 236, 237));
    contentView()->setFrame(bounds());
    textLabel()->setFont(gfx::Font::systemFont(16));
    textLabel()->setTextColor(gfx::Color::blackColor());
    textLabel()->setNumberOfLines(1);

    portraitBGImageview_ = ui::ImageView::create(gfx::Rect(38, 8, 50, 50));
    portraitBGImageview_->setImage(sessionCellImage("chat_userhead"));
    contentView()->addSubview(portraitBGImageview_);
    userHeadImgView_ = ui::ImageView::create(gfx::Rect(42, 11, 42, 42));
    userHeadImgView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    userHeadImgView_->setClipsToBounds(true);
    userHeadImgView_->setBackgroundColor(gfx::Color::clearColor());
    userHeadImgView_->setImage(sessionCellImage("room_default_pic"));
    contentView()->addSubview(userHeadImgView_);

    chatMessageLabel_ = ui::Label::create(gfx::Rect(103, 35, 140, 16));
    chatMessageLabel_->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    chatMessageLabel_->setBackgroundColor(gfx::Color::clearColor());
    styleMessageLabel();
    contentView()->addSubview(chatMessageLabel_);
    uploadStatusImageView_ = ui::ImageView::create(gfx::Rect(103, 36, 15, 15));
    uploadStatusImageView_->setHidden(true);
    contentView()->addSubview(uploadStatusImageView_);
    timeLabel_ = ui::Label::create(gfx::Rect(233, 13, 72, 14));
    timeLabel_->setFont(gfx::Font::systemFont(12));
    timeLabel_->setTextAlignment(gfx::TextAlignment::Right);
    timeLabel_->setBackgroundColor(gfx::Color::clearColor());
    KCResManager::sharedInstance()->setLabel(timeLabel_.get(), "chattime");
    contentView()->addSubview(timeLabel_);
    pushOnView_ = ui::ImageView::create(gfx::Rect(280, 33, 14, 15));
    pushOnView_->setImage(sessionCellImage("chat_pushonicon1"));
    pushOnView_->setHidden(true);
    contentView()->addSubview(pushOnView_);
    relationShipTagImageView_ = ui::ImageView::create(gfx::Rect(85, 42, 11, 11));
    relationShipTagImageView_->setImage(sessionCellImage("blacklist_contact_icon"));
    relationShipTagImageView_->setBackgroundColor(gfx::Color::clearColor());
    relationShipTagImageView_->setHidden(true);
    contentView()->addSubview(relationShipTagImageView_);
    tipImageView_ = ui::ImageView::create(gfx::Rect(63, 25, 18, 18));
    tipImageView_->setImage(sessionCellCapped("chat_tip_bg"));
    tipImageView_->setHidden(true);
    contentView()->addSubview(tipImageView_);
    tipLabel_ = ui::Label::create(gfx::Rect(63, 24, 40, 30));
    tipLabel_->setTextColor(gfx::Color::whiteColor());
    tipLabel_->setTextAlignment(gfx::TextAlignment::Center);
    tipLabel_->setFont(gfx::Font::systemFont(12));
    tipLabel_->setShadowColor(gfx::Color::blackColor().withAlpha(0.5));
    tipLabel_->setShadowOffset(gfx::Size(0, 1));
    tipLabel_->setBackgroundColor(gfx::Color::clearColor());
    tipLabel_->setHidden(true);
    contentView()->addSubview(tipLabel_);
    tipEmptyImageView_ = ui::ImageView::create(gfx::Rect(76, 42, 15, 15));
    tipEmptyImageView_->setImage(sessionCellCapped("chat_tip_empty"));
    tipEmptyImageView_->setHidden(true);
    contentView()->addSubview(tipEmptyImageView_);
}

std::shared_ptr<KSChatSessionItem> KSSessionListTableCell::item() const {
    return std::dynamic_pointer_cast<KSChatSessionItem>(object());
}

void KSSessionListTableCell::styleMessageLabel() {
    chatMessageLabel_->setFont(gfx::Font::systemFont(14));
    if (const auto color = KCResManager::sharedInstance()->colorForKey("90DedidTextLabel")) {
        chatMessageLabel_->setTextColor(*color);
    }
}

void KSSessionListTableCell::setObject(const KSObjectPtr& object) {
    KSTableViewCell::setObject(object);
    const auto row = item();
    if (!row) {
        return;
    }
    textLabel()->setText(row->userName());
    chatMessageLabel_->setText(row->messageContent());
    updateUploadStatus(row->uploadStatus());
    updateTimeStamp();
    updateUserHeadImageWithUrls(row->userHeadUrls());
    updateBlacklistStatus();
    styleMessageLabel();
    if (const auto& session = row->session();
        session && session->isLastElementAudio && !session->bRead && !session->fromSelf) {
        // An unheard voice message from the peer.
        chatMessageLabel_->setTextColor(gfx::Color::redColor());
    }
    bool pushOff = false;
    if (const auto& session = row->session()) {
        pushOff = !KSChatNotices::get()->isPushOn(session->targetUserId, row->isGroup()).value_or(true);
    }
    pushOnView_->setHidden(!pushOff);
    updateBadgeWithCount(static_cast<int>(row->unreadMessageCount()));
}

void KSSessionListTableCell::startObserveObjectProperty() {
    for (const auto key : kSessionCellKeys) {
        addObservedProperty(key);
    }
}

void KSSessionListTableCell::finishObserveObjectProperty() {
    for (const auto key : kSessionCellKeys) {
        removeObservedProperty(key);
    }
}

void KSSessionListTableCell::objectPropertyChanged(std::string_view keyPath) {
    const auto row = item();
    if (!row) {
        return;
    }
    if (keyPath == "userName") {
        textLabel()->setText(row->userName());
    } else if (keyPath == "userHeadUrls") {
        updateUserHeadImageWithUrls(row->userHeadUrls());
    } else if (keyPath == "messageContent") {
        chatMessageLabel_->setText(row->messageContent());
        // The time shows only beside a message.
        updateTimeStamp();
    } else if (keyPath == "uploadStatus") {
        updateUploadStatus(row->uploadStatus());
    } else if (keyPath == "timeStamp") {
        updateTimeStamp();
    } else if (keyPath == "unreadMessageCount") {
        updateBadgeWithCount(static_cast<int>(row->unreadMessageCount()));
    } else if (keyPath == "inBlackList") {
        updateBlacklistStatus();
    }
}

void KSSessionListTableCell::updateBadgeWithCount(int count) {
    badgeCount_ = count;
    if (count < 1) {
        tipLabel_->setHidden(true);
        tipImageView_->setHidden(true);
        tipEmptyImageView_->setHidden(true);
        return;
    }
    if (!pushOnView_->isHidden()) {
        // Pushes off: a dot without a number.
        tipLabel_->setHidden(true);
        tipImageView_->setHidden(true);
        tipEmptyImageView_->setHidden(false);
        return;
    }
    tipEmptyImageView_->setHidden(true);
    tipLabel_->setHidden(false);
    tipImageView_->setHidden(false);
    tipLabel_->setText(std::to_string(std::min(count, kMaxShownCount)));
    if (count < 10) {
        tipImageView_->setImage(sessionCellCapped("chat_tip_bg"));
        tipImageView_->setFrame(gfx::Rect(73, 41, 18, 18));
        tipLabel_->setFrame(gfx::Rect(73, 40, 18, 18));
    } else {
        tipImageView_->setImage(sessionCellCapped("ellipse_tip_bg"));
        tipImageView_->setFrame(gfx::Rect(73, 41, 23, 18));
        tipLabel_->setFrame(gfx::Rect(75.5, 40, 18, 18));
    }
}

void KSSessionListTableCell::updateUserHeadImageWithUrls(const std::vector<std::string>& urls) {
    const auto old = userHeadImgView_->subviews();
    for (const auto& view : old) {
        view->removeFromSuperview();
    }
    const auto row = item();
    if (row && row->isGroup()) {
        const auto signedIn = KCUserSession::current();
        const auto room =
            signedIn && row->session() ? signedIn->rooms().loadMucRoom(row->session()->targetUserId, false) : nullptr;
        if (room && room->roomType() == KNChatMucRoom::kLocationGroupType) {
            UIImageViewWebCache::setImageWithURL(userHeadImgView_, room->headUrl(),
                                                 sessionCellImage("room_default_pic"));
        } else if (room && room->roomType() == 1) {
            UIImageViewWebCache::setImageWithURL(userHeadImgView_, "", nullptr);
            auto heads = KSGroupImageView::create(userHeadImgView_->bounds());
            heads->setHeadUrls(urls, gfx::Rect(0, 0, 42, 42));
            userHeadImgView_->addSubview(heads);
        } else {
            UIImageViewWebCache::setImageWithURL(userHeadImgView_, "", sessionCellImage("room_default_pic"));
        }
        return;
    }
    if (urls.empty()) {
        UIImageViewWebCache::setImageWithURL(userHeadImgView_, "", sessionCellImage("chat_main_head_profile"));
    } else if (urls.front() == KSChatSessionItem::kSystemHeadImage) {
        UIImageViewWebCache::cancelCurrentImageLoad(*userHeadImgView_);
        userHeadImgView_->setImage(sessionCellImage("chatqunmessage"));
    } else {
        UIImageViewWebCache::setImageWithURL(userHeadImgView_, urls.front(),
                                             sessionCellImage("chat_main_head_profile"));
    }
}

void KSSessionListTableCell::updateTimeStamp() {
    const auto row = item();
    if (!row) {
        return;
    }
    // No last message, no time.
    if (row->messageContent().empty() && row->timeStamp() <= 0) {
        timeLabel_->setText("");
        return;
    }
    timeLabel_->setText(NSDateExt::stringForSectionTitle5(base::Date(row->timeStamp())).value_or(""));
    timeLabel_->setHidden(false);
}

void KSSessionListTableCell::updateUploadStatus(int status) {
    if (status == 1 || status == 2) {
        uploadStatusImageView_->setImage(sessionCellImage(status == 2 ? "dedid_sending" : "dedid_send_error"));
        uploadStatusImageView_->setHidden(false);
        messageLeft_ = uploadStatusImageView_->frame().maxX() + 5;
    } else if (status == 0) {
        uploadStatusImageView_->setImage(nullptr);
        uploadStatusImageView_->setHidden(true);
        messageLeft_ = uploadStatusImageView_->frame().x();
    } else {
        return;
    }
    auto frame = chatMessageLabel_->frame();
    chatMessageLabel_->setFrame(gfx::Rect(messageLeft_, frame.y(), 140, frame.height()));
}

void KSSessionListTableCell::updateBlacklistStatus() {
    const auto row = item();
    relationShipTagImageView_->setHidden(!row || !row->inBlackList());
}

void KSSessionListTableCell::layoutSubviews() {
    KSTableViewCell::layoutSubviews();
    setBackgroundColor(gfx::Color::clearColor());
    contentView()->setBackgroundColor(gfx::Color::clearColor());
    textLabel()->setAdjustsFontSizeToFitWidth(false);
    KCResManager::sharedInstance()->setLabel(textLabel().get(), "chatusername");
    KCResManager::sharedInstance()->setLabel(timeLabel_.get(), "chattime");
    textLabel()->setBackgroundColor(gfx::Color::clearColor());
    textLabel()->setFrame(gfx::Rect(103, 10, 140, 19));
    timeLabel_->setFrame(gfx::Rect(233, 13, 72, 14));
}

void KSSessionListTableCell::setHighlighted(bool highlighted, bool animated) {
    KSTableViewCell::setHighlighted(highlighted, animated);
    KNSettingCellBackground::setRowHighlighted(*this, highlighted);
}

void KSSessionListTableCell::changeSkinAction(KCResManager& manager) {
    KSTableViewCell::changeSkinAction(manager);
    portraitBGImageview_->setImage(manager.imageForKey("chat_userhead"));
    pushOnView_->setImage(manager.imageForKey("chat_pushonicon1"));
}
