/*
 * Fills a location row with the map picture named by the message's last element and passes taps on
 * that picture to the cell delegate. The shared cell does the loading; the two direction classes
 * set their bubble pictures in the constructor, and the outgoing one also lays out its send state.
 * Row heights come from fixed sizes, so they need neither the message nor its picture.
 */
#include "KNClasses/Chat/Dialogue/KSMapCell.h"

#include "KNClasses/Chat/Dialogue/KSBubbleImage.h"

#include "KCCommon/SocketCenter/KSRichContentElements.h"
#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"
#include "platform/ui/TapGestureRecognizer.h"

KSMapCell::KSMapCell(ui::TableViewCellStyle /*style*/, const std::string& reuseIdentifier)
    : KSBaseCell(ui::TableViewCellStyle::Default, reuseIdentifier),
      mapImageView_(ui::ImageView::create({{0, 0}, {100, 100}})) {
    mapImageView_->setUserInteractionEnabled(true);
    internalContentView()->addSubview(mapImageView_);
    // The recogniser lives in the cell's own view; the destructor takes it away.
    tap_ = ui::TapGestureRecognizer::create([this](ui::TapGestureRecognizer&) { mapViewClick(); });
    mapImageView_->addGestureRecognizer(tap_);
}

KSMapCell::~KSMapCell() {
    // The callback holds a bare pointer to the cell, and mapImageView() can share the view with
    // others.
    mapImageView_->removeGestureRecognizer(tap_);
}

void KSMapCell::applyBubble(std::string_view image, std::string_view pressed) {
    KSBubbleImage::apply(*bubbleImageView(), image, pressed);
}

void KSMapCell::setObject(const KSObjectPtr& object) {
    KSBaseCell::setObject(object);
    const auto message = item();
    const auto elements = message ? message->elements() : KSElementList{};
    // The place is looked for only at the end of the list; an empty list or another kind of
    // element there leaves the picture empty.
    const auto place = elements.empty() ? nullptr : std::dynamic_pointer_cast<KSLocationElement>(elements.back());
    const std::string url = place ? place->mapUrl.value_or("") : "";
    if (url.empty()) {
        // A reused row must not show the map of the message it showed before.
        UIImageViewWebCache::cancelCurrentImageLoad(*mapImageView_);
        mapImageView_->setImage(nullptr);
    } else {
        UIImageViewWebCache::setImageWithURL(mapImageView_, url);
    }
}

void KSMapCell::mapViewClick() {
    tellDelegate([&](KSBaseCellDelegate& d) { d.messageCellRequestToShowMap(*this); });
}

// --- Incoming

double KSMapReceiveCell::tableViewRowHeightForObject(ui::TableView& /*tableView*/, const KSObjectPtr& /*object*/) {
    // An empty message is enough, because the content size ignores its argument.
    return cellHeightForMessage<KSMapReceiveCell>(KSChatMessage());
}

KSMapReceiveCell::KSMapReceiveCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
    : KSMapCell(style, reuseIdentifier) {
    applyBubble("chat_cell_mapcard_receive", "chat_cell_mapcard_receive_press");
}

// --- Outgoing

double KSMapSendCell::tableViewRowHeightForObject(ui::TableView& /*tableView*/, const KSObjectPtr& /*object*/) {
    return cellHeightForMessage<KSMapSendCell>(KSChatMessage());
}

KSMapSendCell::KSMapSendCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
    : KSResendingCell<KSMapCell>(style, reuseIdentifier) {
    applyBubble("chat_cell_mapcard_send", "chat_cell_mapcard_send_press");
    resendButton_ = loadResendButton();
}

void KSMapSendCell::layoutSubviews() {
    // The inherited layout settles the frames before the send state is placed.
    KSMapCell::layoutSubviews();
    layoutSendState();
}
