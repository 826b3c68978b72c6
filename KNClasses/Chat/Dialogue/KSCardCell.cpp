/*
 * Builds the card's picture and two text lines once per cell and refills them for each message, so
 * setObject must overwrite or clear every part of a reused row. A tap on the content view goes
 * through headViewClick to the cell delegate. The incoming and outgoing rows add their bubble
 * pictures, and the outgoing one also moves its resend button and spinner after the base has
 * placed them.
 */
#include "KNClasses/Chat/Dialogue/KSCardCell.h"

#include "KNClasses/Chat/Dialogue/KSChatDialogueMessageGroup.h"

#include "KNClasses/Chat/Dialogue/KSBubbleImage.h"

#include "KCCommon/SocketCenter/KSBasicContentElements.h"
#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace {

ui::LabelPtr KSCardCellLabel(const gfx::Rect& frame, double fontSize, gfx::Color color) {
    auto label = ui::Label::create(frame);
    label->setFont(gfx::Font::systemFont(fontSize));
    label->setBackgroundColor(gfx::Color::clearColor());
    label->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    label->setTextColor(color);
    return label;
}

} // namespace

// The texts start at 70, which is the picture's 10 margin, its 50 width and a 10 gap, and end at
// 180, inside the 191.5 wide content.
KSCardCell::KSCardCell(ui::TableViewCellStyle /*style*/, const std::string& reuseIdentifier)
    : KSBaseCell(ui::TableViewCellStyle::Default, reuseIdentifier),
      headView_(ui::ImageView::create({{10, 10}, {50, 50}})),
      namelabel_(KSCardCellLabel({{70, 10}, {110, 20}}, 15, gfx::Color::rgb255(40, 40, 40))),
      infolabel_(KSCardCellLabel({{70, 30}, {110, 20}}, 12, gfx::Color::rgb255(128, 128, 128))) {
    const auto& content = internalContentView();
    // The card's tap covers the picture too, so one recogniser on the card serves both.
    headView_->setUserInteractionEnabled(true);
    content->addSubview(headView_);
    content->addSubview(namelabel_);
    content->addSubview(infolabel_);
    content->setUserInteractionEnabled(true);
    // The recogniser lives in the cell's own view; the destructor takes it away.
    tap_ = ui::TapGestureRecognizer::create([this](ui::TapGestureRecognizer&) { headViewClick(); });
    content->addGestureRecognizer(tap_);
}

// The tap's action captures a raw this, so it must not stay on a content view that another holder
// keeps longer than the cell.
KSCardCell::~KSCardCell() {
    internalContentView()->removeGestureRecognizer(tap_);
}

void KSCardCell::applyBubble(std::string_view image, std::string_view pressed) {
    KSBubbleImage::apply(*bubbleImageView(), image, pressed);
}

void KSCardCell::setObject(const KSObjectPtr& object) {
    KSBaseCell::setObject(object);
    const auto message = item();
    const auto card = message ? std::dynamic_pointer_cast<KSNameCardElement>(message->firstElement()) : nullptr;
    const std::string url = card ? card->nameCardHeadUrl.value_or("") : "";
    // A reused row may still be loading the last card's picture; without the cancel it could
    // arrive late and show on a card that has none.
    if (url.empty()) {
        UIImageViewWebCache::cancelCurrentImageLoad(*headView_);
        headView_->setImage(nullptr);
    } else {
        UIImageViewWebCache::setImageWithURL(headView_, url);
    }
    namelabel_->setText(card ? card->nameCardUserName.value_or("") : "");
    infolabel_->setText(card ? card->nameCardContent.value_or("") : "");
}

void KSCardCell::headViewClick() {
    tellDelegate([&](KSBaseCellDelegate& d) { d.messageCellRequestToNameCardClick(*this); });
}

// --- Incoming

double KSCardReceiveCell::tableViewRowHeightForObject(ui::TableView& /*tableView*/, const KSObjectPtr& /*object*/) {
    // The card's size ignores the message, so an empty one is enough here; this height leaves out
    // the name line.
    return cellHeightForMessage<KSCardReceiveCell>(KSChatMessage());
}

KSCardReceiveCell::KSCardReceiveCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
    : KSCardCell(style, reuseIdentifier) {
    applyBubble("chat_cell_mapcard_receive", "chat_cell_mapcard_receive_press");
}

// --- Outgoing

double KSCardSendCell::tableViewRowHeightForObject(ui::TableView& /*tableView*/, const KSObjectPtr& /*object*/) {
    return cellHeightForMessage<KSCardSendCell>(KSChatMessage());
}

KSCardSendCell::KSCardSendCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
    : KSResendingCell<KSCardCell>(style, reuseIdentifier) {
    applyBubble("chat_cell_mapcard_send", "chat_cell_mapcard_send_press");
    resendButton_ = loadResendButton();
}

void KSCardSendCell::layoutSubviews() {
    // The shift below is relative to the frame that layoutSendState has just set; without that
    // reset each layout would push the button another 10 to the right.
    KSCardCell::layoutSubviews();
    layoutSendState();
    // A card's button touches the bubble.
    gfx::Rect button = resendButton_->frame();
    button.origin.x += kResendGap;
    resendButton_->setFrame(button);
    activityView()->setCenter({button.origin.x + button.size.width / 2, button.origin.y + button.size.height / 2});
}
