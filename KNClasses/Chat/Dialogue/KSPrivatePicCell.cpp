/*
 * Shows a private picture's state as an icon, a text and, for the receiver, a countdown. The
 * content size is chosen from the element's state, and layoutSubviews derives the look again from
 * that state on each pass, so whatever one state hides the next pass must show again. The
 * constructors only set up what stays fixed or serves as a starting look. On the receiving side,
 * holding and letting go are passed to the delegate, which does the actual opening and closing.
 */
#include "KNClasses/Chat/Dialogue/KSPrivatePicCell.h"

#include "KNClasses/Chat/Dialogue/KSBubbleImage.h"

#include "KCCommon/SocketCenter/KSPrivatePhotoElements.h"
#include "core/Skin/KCResManager.h"

namespace {

gfx::ImagePtr KSPrivatePicImage(std::string_view key) {
    return KCResManager::sharedInstance()->imageForKey(key);
}

// An empty message and a first element of another type both give null, and callers treat that as
// state 0.
std::shared_ptr<KSPrivatePhotoElement> KSPrivatePicElementOf(const KSChatMessage& message) {
    const auto& elements = message.elements();
    return elements.empty() ? nullptr : std::dynamic_pointer_cast<KSPrivatePhotoElement>(elements.front());
}

// A skin without this colour leaves the label's present colour in place.
void KSPrivatePicColor(ui::Label& label, std::string_view key) {
    if (const auto color = KCResManager::sharedInstance()->colorForKey(key)) {
        label.setTextColor(*color);
    }
}

} // namespace

KSPrivatePicCell::KSPrivatePicCell(ui::TableViewCellStyle /*style*/, const std::string& reuseIdentifier)
    : KSBaseCell(ui::TableViewCellStyle::Default, reuseIdentifier), iconView_(ui::ImageView::create()),
      statusLabel_(ui::Label::create()) {
    statusLabel_->setBackgroundColor(gfx::Color::clearColor());
    statusLabel_->setTextAlignment(gfx::TextAlignment::Left);
    // The longer state texts need the second line at the widths the rows allow.
    statusLabel_->setNumberOfLines(2);
    statusLabel_->setFont(gfx::Font::systemFont(15));
    KSPrivatePicColor(*statusLabel_, "fontTypeA");
    internalContentView()->addSubview(iconView_);
    internalContentView()->addSubview(statusLabel_);
}

std::shared_ptr<KSPrivatePhotoElement> KSPrivatePicCell::element() const {
    const auto message = item();
    return message ? KSPrivatePicElementOf(*message) : nullptr;
}

// The frame sets the horizontal place and the size; the centre then moves the label vertically.
// With content 64 high the label is 58 high, and a centreY of 32 puts its top at 3.
void KSPrivatePicCell::placeStatus(double left, double width, double centreY) {
    const gfx::Rect content = internalContentView()->bounds();
    statusLabel_->setFrame({{left, 0}, {width, content.size.height - 6}});
    statusLabel_->setCenter({statusLabel_->center().x, centreY});
}

// --- Incoming

gfx::Size KSPrivatePicReceiveCell::internalContentSizeForMessage(const KSChatMessage& message) {
    const auto photo = KSPrivatePicElementOf(message);
    if (photo && (photo->remainSeconds() != 0 || photo->privatePhotoState() == 1)) {
        return {190, 64};
    }
    return {100, 41};
}

double KSPrivatePicReceiveCell::tableViewRowHeightForObject(ui::TableView& /*tableView*/,
                                                            const KSObjectPtr& /*object*/) {
    return cellHeightForMessage<KSPrivatePicReceiveCell>(KSChatMessage());
}

KSPrivatePicReceiveCell::KSPrivatePicReceiveCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
    : KSPrivatePicCell(style, reuseIdentifier), timeLabel_(ui::Label::create({{168.5, 32.5}, {20, 13}})) {
    KSBubbleImage::apply(*bubbleImageView(), "chat_cell_receive", "chat_cell_receive_press");
    iconView_->setImage(KSPrivatePicImage("picture_private_icon_receive_locked"));
    internalContentView()->bringSubviewToFront(statusLabel_);
    timeLabel_->setBackgroundColor(gfx::Color::clearColor());
    timeLabel_->setTextColor(gfx::Color::white(0.35));
    timeLabel_->setFont(gfx::Font::systemFont(12));
    timeLabel_->setTextAlignment(gfx::TextAlignment::Center);
    timeLabel_->setHidden(true);
    internalContentView()->addSubview(timeLabel_);
}

void KSPrivatePicReceiveCell::layoutSubviews() {
    KSPrivatePicCell::layoutSubviews();
    // Read again on each layout, replacing the general colour from the base constructor.
    KSPrivatePicColor(*statusLabel_, "colorOfChatReceiveCell");
    KSPrivatePicColor(*timeLabel_, "colorOfChatReceiveCell");
    const gfx::Rect content = internalContentView()->bounds();
    iconView_->sizeToFit();
    const gfx::Size icon = iconView_->frame().size;
    // Flush with the right edge and centred vertically: a 40 x 40 icon in 190 x 64 content lands
    // at x 150, y 12.
    iconView_->setFrame({{content.size.width - icon.width, (content.size.height - icon.height) / 2}, icon});
    // setIconForRead may have hidden the icon in an earlier pass or for another row.
    iconView_->setHidden(false);
    // The seconds under the lock, in the row's text colour: the lock picture has no room for them.
    timeLabel_->setFrame({{iconView_->center().x - 10, iconView_->frame().maxY()}, {20, 13}});
    // The text may run 5 points into the icon's area: 190 - 40 + 5 gives a width of 155 beside an
    // icon at 150.
    placeStatus(0, content.size.width - icon.width + 5, content.size.height / 2);
    const gfx::Rect bubble = bubbleImageView()->frame();
    activityView()->setCenter({bubble.maxX() + 10, bubble.y() + bubble.height() / 2});
    const auto photo = element();
    const uint32_t state = photo ? photo->privatePhotoState() : 0;
    // States 2 and 3 both show the receiver the destroyed text, and 1 means the picture is being
    // viewed. Anything else, a missing photo included, counts as unread.
    if (state == 2 || state == 3) {
        setIconForRead();
    } else if (state == 1) {
        setIconForReading();
    } else {
        setIconForUnread();
        stopActivityViewAnimation();
    }
    statusLabel_->setCenter({statusLabel_->center().x, content.size.height / 2});
}

// Seconds above zero show the open lock with the countdown. Zero, a negative value or no photo
// (taken as -1) shows the closed lock without a number.
void KSPrivatePicReceiveCell::setIconForUnread() {
    const auto photo = element();
    const int32_t left = photo ? photo->remainSeconds() : -1;
    if (left < 1) {
        iconView_->setImage(KSPrivatePicImage("picture_private_icon_receive_locked"));
        timeLabel_->setHidden(true);
    } else {
        iconView_->setImage(KSPrivatePicImage("picture_private_icon_receive_unlocked"));
        timeLabel_->setText(std::to_string(left));
        timeLabel_->setHidden(false);
    }
    statusLabel_->setText(std::string(kHoldToView));
}

// Unlike the unread look, this shows the number even when it is 0.
void KSPrivatePicReceiveCell::setIconForReading() {
    const auto photo = element();
    iconView_->setImage(KSPrivatePicImage("picture_private_icon_receive_unlocked"));
    timeLabel_->setText(std::to_string(photo ? photo->remainSeconds() : 0));
    timeLabel_->setHidden(false);
    statusLabel_->setText(std::string(kHoldToView));
}

void KSPrivatePicReceiveCell::setIconForRead() {
    const gfx::Rect content = internalContentView()->bounds();
    // With the icon hidden the text takes the full width; its vertical place from placeStatus is
    // kept.
    statusLabel_->setFrame({{0, statusLabel_->frame().y()}, {content.size.width, statusLabel_->frame().height()}});
    iconView_->setHidden(true);
    timeLabel_->setHidden(true);
    statusLabel_->setText(std::string(kDestroyed));
}

// With 0 seconds or no photo the hold goes straight to the base. Otherwise the cell must become
// first responder and the touch must lie within the bubble's left and right edges, or nothing
// happens. Seconds above zero ask for the viewer and then still reach the base; a negative value
// reaches only the base.
void KSPrivatePicReceiveCell::longPressActionBegin(gfx::Point point) {
    const auto photo = element();
    const int32_t left = photo ? photo->remainSeconds() : 0;
    if (left != 0) {
        const gfx::Rect bubble = bubbleImageView()->frame();
        if (!becomeFirstResponder() || point.x < bubble.x() || point.x > bubble.maxX()) {
            return;
        }
        if (left > 0) {
            tellDelegate([&](KSBaseCellDelegate& d) { d.messageCellRequestToViewPrivatePhoto(*this); });
        }
    }
    KSBaseCell::longPressActionBegin(point);
}

// Sent on each release, whether or not the hold opened a viewer, so the delegate can get a hide
// request without a view request before it.
void KSPrivatePicReceiveCell::longPressActionEnd(gfx::Point /*point*/) {
    tellDelegate([&](KSBaseCellDelegate& d) { d.messageCellRequestToHidePrivatePhoto(*this); });
}

// --- Outgoing

gfx::Size KSPrivatePicSendCell::internalContentSizeForMessage(const KSChatMessage& message) {
    const auto photo = KSPrivatePicElementOf(message);
    const uint32_t sendState = photo ? photo->messageState() : 0;
    const uint32_t photoState = photo ? photo->privatePhotoState() : 0;
    if (sendState == static_cast<uint32_t>(KSMessageState::Sent)) {
        if (photoState == 3) {
            return {110, 41};
        }
        if (photoState == 2) {
            return {90, 41};
        }
        return {190, 64};
    }
    if (sendState == static_cast<uint32_t>(KSMessageState::Sending) ||
        sendState == static_cast<uint32_t>(KSMessageState::Failed)) {
        return {160, 64};
    }
    return {190, 64};
}

double KSPrivatePicSendCell::tableViewRowHeightForObject(ui::TableView& /*tableView*/, const KSObjectPtr& /*object*/) {
    return cellHeightForMessage<KSPrivatePicSendCell>(KSChatMessage());
}

KSPrivatePicSendCell::KSPrivatePicSendCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
    : KSResendingCell<KSPrivatePicCell>(style, reuseIdentifier) {
    KSBubbleImage::apply(*bubbleImageView(), "chat_cell_send", "chat_cell_send_press");
    iconView_->setImage(KSPrivatePicImage("picture_private_icon_send_locked"));
    internalContentView()->bringSubviewToFront(statusLabel_);
    // Runs after the base constructor, so the outgoing colour replaces the general one if the skin
    // has it.
    KSPrivatePicColor(*statusLabel_, "colorOfChatSendCell");
    resendButton_ = loadResendButton();
}

void KSPrivatePicSendCell::layoutSubviews() {
    KSPrivatePicCell::layoutSubviews();
    layoutSendState();
    const gfx::Rect content = internalContentView()->bounds();
    iconView_->sizeToFit();
    const gfx::Size icon = iconView_->frame().size;
    iconView_->setFrame({{0, (content.size.height - icon.height) / 2}, icon});
    // The sent look below hides the icon, so a reused or resent row has to bring it back.
    iconView_->setHidden(false);
    const auto message = item();
    const auto photo = element();
    const uint32_t state = message ? message->messageState() : 0;
    const uint32_t photoState = photo ? photo->privatePhotoState() : 0;
    const double centreY = bubbleImageView()->frame().height() / 2;
    // Only these two states keep the lock beside the text, hence the early return before the icon
    // is hidden.
    if (state == static_cast<uint32_t>(KSMessageState::Failed) ||
        state == static_cast<uint32_t>(KSMessageState::Sending)) {
        statusLabel_->setText(std::string(state == static_cast<uint32_t>(KSMessageState::Failed) ? kFailed : kSending));
        // The text starts 4 points after the icon. With a 40-point icon and content 160 wide, left
        // is 44 and the width 130.
        placeStatus(icon.width + 4, content.size.width - icon.width + 10, centreY);
        return;
    }
    iconView_->setHidden(true);
    // Captured and destroyed have their own texts; any other photo state, or no photo, reads as
    // sent.
    statusLabel_->setText(std::string(photoState == 3 ? kCaptured : photoState == 2 ? kDestroyed : kSent));
    placeStatus(4, content.size.width + 5, centreY);
}
