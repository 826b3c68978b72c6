/*
 * Shows an animated emoticon row and chooses between its two pictures. Setting a message loads the
 * still picture from the element's file, puts up a loading picture and asks the delegate for the
 * animation, which is either returned at once or delivered later through a notification that ends
 * in loadGifOK. Both pictures take the hidden bubble's frame, and the element's played flag
 * decides which is visible. The flag is set when the cell is recycled out of sight; it belongs to
 * the element, so it outlives the cell.
 */
#include "KNClasses/Chat/Dialogue/KSGifEmotionCell.h"

#include "KNClasses/Chat/Dialogue/KSChatDialogueMessageGroup.h"
#include "KNClasses/Floors/Components/Gif/KNGifImage.h"

#include "KCCommon/SocketCenter/KSBasicContentElements.h"
#include "core/Skin/KCResManager.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace {

// The incoming and outgoing classes pass their own rowHeight. An object that carries no message
// gets the base height for empty insets and content.
double KSGifEmotionCellRowHeight(const KSObjectPtr& object, double (*height)(const KSChatMessage&, bool)) {
    const auto row = std::dynamic_pointer_cast<KSChatMessageRow>(object);
    return row && row->message() ? height(*row->message(), false) : KSBaseCell::cellHeight({}, {}, false);
}

gfx::ImagePtr KSGifEmotionCellSkin(std::string_view key) {
    return KCResManager::sharedInstance()->imageForKey(key);
}

void KSGifEmotionCellBubble(KSBaseCell& cell, std::string_view key) {
    const auto image = KSGifEmotionCellSkin(key);
    cell.bubbleImageView()->setImage(image ? image->stretchable(18, 18) : nullptr);
}

} // namespace

KSGifEmotionCell::KSGifEmotionCell(ui::TableViewCellStyle /*style*/, const std::string& reuseIdentifier)
    : KSBaseCell(ui::TableViewCellStyle::Default, reuseIdentifier), gifImageView_(KNGifImageView::create()),
      staticGif_(std::make_shared<KSGifEmotionCellStaticImageView>()) {
    gifImageView_->setUserInteractionEnabled(true);
    contentView()->addSubview(gifImageView_);
    contentView()->addSubview(staticGif_);
    // The recognisers live in the cell's own views; the destructor takes them away.
    for (const ui::ViewPtr& picture : {ui::ViewPtr(gifImageView_), ui::ViewPtr(staticGif_)}) {
        picture->addGestureRecognizer(
            ui::TapGestureRecognizer::create([this](ui::TapGestureRecognizer&) { playGifInFullScreen(); }));
    }
}

// The tap callbacks hold a bare pointer to the cell, and the accessors share the picture views
// with others, so the recognisers must go with the cell. The loop walks a copy of the list because
// removal changes the original.
KSGifEmotionCell::~KSGifEmotionCell() {
    for (const ui::ViewPtr& picture : {ui::ViewPtr(gifImageView_), ui::ViewPtr(staticGif_)}) {
        const auto recognizers = picture->gestureRecognizers();
        for (const auto& recognizer : recognizers) {
            picture->removeGestureRecognizer(recognizer);
        }
    }
}

// Null when there is no message or its first element is of another kind; the callers here test for
// that.
std::shared_ptr<KSGifEmotionElement> KSGifEmotionCell::element() const {
    const auto message = item();
    return message ? std::dynamic_pointer_cast<KSGifEmotionElement>(message->firstElement()) : nullptr;
}

void KSGifEmotionCell::setObject(const KSObjectPtr& object) {
    const auto row = std::dynamic_pointer_cast<KSChatMessageRow>(object);
    // Setting the message already shown changes nothing, so a running animation isn't thrown back
    // to the loading picture.
    if (row && row->message() && row->message() == item()) {
        return;
    }
    KSBaseCell::setObject(object);
    // Dropped before the new element is looked at, so a late animation for the previous message
    // can't land in this row.
    update_ = {};
    const auto gif = element();
    if (!gif) {
        return;
    }
    const std::string file = gif->gifFilePath().value_or("");
    gfx::ImagePtr still;
    if (!file.empty()) {
        if (const auto bytes = base::AtomicFile::read(file)) {
            still = gfx::ImageDecoder::decode(*bytes);
        }
    }
    staticGif_->setImage(still ? still : KSGifEmotionCellSkin("chat_emotion_error"));

    // The loading picture goes in before the request, because requestAnimation may replace it
    // straight away with a cached animation.
    gifImageView_->setImage(KSGifEmotionCellSkin("chat_emotion_loading"));
    animationRequested_ = false;
    requestAnimation();
}

void KSGifEmotionCell::requestAnimation() {
    const auto gif = element();
    // setObject can run before the cell has a delegate; the flag then stays false and the call
    // from layoutSubviews tries again.
    if (animationRequested_ || !gif || delegate().expired()) {
        return;
    }
    animationRequested_ = true;
    const std::string file = gif->gifFilePath().value_or("");
    std::shared_ptr<KNGifImage> animation;
    tellDelegate(
        [&](KSBaseCellDelegate& d) { animation = d.messageCellGetGifImageView(*this, file, gif->elementId()); });
    if (animation) {
        gifImageView_->setImage(animation);
        return;
    }
    std::weak_ptr<KSGifEmotionCell> weak = std::static_pointer_cast<KSGifEmotionCell>(shared_from_this());
    update_ = base::NotificationCenter::defaultCenter().addObserver(
        std::string(kUpdateNotificationPrefix) + gif->elementId(),
        base::bindWeak(weak, [](KSGifEmotionCell& cell, const base::Notification& notification) {
            cell.loadGifOK(notification.objectAs<KNGifImage>());
        }));
}

void KSGifEmotionCell::loadGifOK(const std::shared_ptr<KNGifImage>& image) {
    if (image) {
        gifImageView_->setImage(image);
    } else {
        // The notification carried no animation, so the default picture ends the loading state.
        gifImageView_->setImage(KSGifEmotionCellSkin("chat_emotion_default"));
    }
    setNeedsLayout();
}

void KSGifEmotionCell::layoutSubviews() {
    // The base layout comes first because both pictures copy the bubble's frame.
    KSBaseCell::layoutSubviews();
    requestAnimation();
    bubbleImageView()->setHidden(true);
    const gfx::Rect bubble = bubbleImageView()->frame();
    gifImageView_->setFrame(bubble);
    staticGif_->setFrame(bubble);
    const auto gif = element();
    const bool played = gif && gif->isPlayed();
    staticGif_->setHidden(!played);
    gifImageView_->setHidden(played);
}

void KSGifEmotionCell::prepareForReuse() {
    // A row that has left the table's sight has been seen: it shows its still picture from now on.
    if (const auto* table = dynamic_cast<const ui::TableView*>(superview().get())) {
        const gfx::Rect frame = this->frame();
        const double offset = table->contentOffset().y;
        const double height = table->bounds().size.height;
        const auto gif = element();
        // A row counts as gone when about 10 points or less still show. In a table 400 high
        // scrolled to 200, a row 122 high at y 80 ends at 202, below 210, and is marked; one at y
        // 590 starts 390 down, reaches the limit of 390, and is marked too.
        if (gif && (frame.origin.y + frame.size.height < offset + 10 || frame.origin.y - offset >= height - 10)) {
            gif->setIsPlayed(true);
        }
    }
    KSBaseCell::prepareForReuse();
}

void KSGifEmotionCell::setEditing(bool editing, bool animated) {
    KSBaseCell::setEditing(editing, animated);
    // While rows are being edited, a tap on either picture must not open the emoticon full screen.
    gifImageView_->setUserInteractionEnabled(!editing);
    staticGif_->setUserInteractionEnabled(!editing);
}

void KSGifEmotionCell::playGifInFullScreen() {
    tellDelegate([this](KSBaseCellDelegate& d) { d.messageCellRequestToShowFullGifEmotion(*this); });
}

// --- Incoming

double KSGifEmotionReceiveCell::tableViewRowHeightForObject(ui::TableView& /*tableView*/, const KSObjectPtr& object) {
    return KSGifEmotionCellRowHeight(object, &rowHeight);
}

KSGifEmotionReceiveCell::KSGifEmotionReceiveCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
    : KSGifEmotionCell(style, reuseIdentifier) {
    KSGifEmotionCellBubble(*this, "chat_cell_receive");
}

// --- Outgoing

double KSGifEmotionSendCell::tableViewRowHeightForObject(ui::TableView& /*tableView*/, const KSObjectPtr& object) {
    return KSGifEmotionCellRowHeight(object, &rowHeight);
}

KSGifEmotionSendCell::KSGifEmotionSendCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
    : KSGifEmotionCell(style, reuseIdentifier) {
    KSGifEmotionCellBubble(*this, "chat_cell_send");
    resendButton_ = loadResendButton();
}

void KSGifEmotionSendCell::layoutSubviews() {
    KSGifEmotionCell::layoutSubviews();
    layoutSendState();
}

void KSGifEmotionSendCell::reSend() {
    askToResend("信息尚未发送，请按“重试”来重新发送此信息。");
}
