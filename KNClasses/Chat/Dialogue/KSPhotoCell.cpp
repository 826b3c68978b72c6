/*
 * Measures, fills and lays out photo rows. The static functions work out a size from the message
 * alone, and the cell uses the same rule for its content. setObject hands the row to the base
 * class and starts loading the thumbnail; layoutSubviews then spreads the photo over the content
 * view, and each direction adds its own sending display on top. Taps leave through the delegate,
 * and the outgoing row rebuilds its progress caption on each layout pass.
 */
#include "KNClasses/Chat/Dialogue/KSPhotoCell.h"

#include "KNClasses/Chat/Dialogue/KSChatDialogueMessageGroup.h"

#include "KCCommon/SocketCenter/KSBasicContentElements.h"
#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"
#include "platform/base/Text.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>

namespace {

// The pointer is the subclass's own rowHeight, so both directions share this check. An object that
// is not a chat row, or a row without a message, gets the height of an empty cell instead of a
// null dereference.
double KSPhotoCellRowHeight(const KSObjectPtr& object, double (*height)(const KSChatMessage&, bool)) {
    const auto row = std::dynamic_pointer_cast<KSChatMessageRow>(object);
    return row && row->message() ? height(*row->message(), false) : KSBaseCell::cellHeight({}, {}, false);
}

} // namespace

// The longer side becomes 100 and the other follows in proportion, then each side is raised to at
// least 60. A 400 x 300 picture gives 100 x 75; a 300 x 600 one gives 50 x 100 and ends as 60 x
// 100, where the photo view's aspect-fill mode crops instead of distorting.
gfx::Size KSPhotoCell::imageSizeForElement(const KSPhotoElement* element) {
    if (!element || !element->imageUrl()) {
        return {kMaxSide, kMaxSide};
    }
    const auto [w, h] = element->imageOriginalSize();
    // Both sides serve as divisors below, so an unknown size falls back to the full square.
    if (w <= 0 || h <= 0) {
        return {kMaxSide, kMaxSide};
    }
    gfx::Size size =
        kMaxSide * h / w <= kMaxSide ? gfx::Size{kMaxSide, kMaxSide * h / w} : gfx::Size{kMaxSide * w / h, kMaxSide};
    size.width = std::max(size.width, kMinSide);
    size.height = std::max(size.height, kMinSide);
    return size;
}

// A first element that is missing or of another type casts to null and measures as the 100 x 100
// square.
gfx::Size KSPhotoCell::internalContentSizeForMessage(const KSChatMessage& message) {
    const auto first = message.firstElement();
    return imageSizeForElement(dynamic_cast<const KSPhotoElement*>(first.get()));
}

KSPhotoCell::KSPhotoCell(ui::TableViewCellStyle /*style*/, const std::string& reuseIdentifier)
    : KSBaseCell(ui::TableViewCellStyle::Default, reuseIdentifier), photoView_(ui::ImageView::create()),
      label_(ui::Label::create()) {
    photoView_->layer()->setCornerRadius(5);
    // Aspect fill can draw beyond the view, so without the mask the picture would cover the
    // rounded corners and spill out.
    photoView_->layer()->setMasksToBounds(true);
    photoView_->layer()->setBorderColor(gfx::Color::blackColor());
    photoView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    photoView_->setUserInteractionEnabled(true);
    internalContentView()->addSubview(photoView_);
    // The recogniser lives in the cell's own view; the destructor takes the action away.
    photoView_->addGestureRecognizer(
        ui::TapGestureRecognizer::create([this](ui::TapGestureRecognizer&) { gotoOriginalPicture(); }));
    label_->setTextColor(gfx::Color::whiteColor());
    label_->setTextAlignment(gfx::TextAlignment::Center);
    label_->setBackgroundColor(gfx::Color::clearColor());
    label_->setFont(gfx::Font::systemFont(14));
    label_->setHidden(true);
    internalContentView()->addSubview(label_);
}

// The tap action holds a bare this, while the image view is shared and could outlive the cell. The
// list is copied before the loop because removing a recogniser changes the view's own list.
KSPhotoCell::~KSPhotoCell() {
    const auto recognizers = photoView_->gestureRecognizers();
    for (const auto& recognizer : recognizers) {
        photoView_->removeGestureRecognizer(recognizer);
    }
}

std::shared_ptr<KSPhotoElement> KSPhotoCell::element() const {
    const auto message = item();
    return message ? std::dynamic_pointer_cast<KSPhotoElement>(message->firstElement()) : nullptr;
}

// A key for which the skin has no picture clears that image, so neither state keeps an old bubble.
void KSPhotoCell::applyBubble(std::string_view image, std::string_view pressed) {
    const auto manager = KCResManager::sharedInstance();
    const auto normal = manager->imageForKey(image);
    const auto highlighted = manager->imageForKey(pressed);
    bubbleImageView()->setImage(normal ? normal->stretchable(18, 29) : nullptr);
    bubbleImageView()->setHighlightedImage(highlighted ? highlighted->stretchable(18, 29) : nullptr);
}

void KSPhotoCell::prepareForReuse() {
    KSBaseCell::prepareForReuse();
    // A recycled cell would otherwise still show the previous row's photo.
    photoView_->setImage(nullptr);
}

void KSPhotoCell::setObject(const KSObjectPtr& object) {
    // The base goes first because element() reads the message through item().
    KSBaseCell::setObject(object);
    const auto photo = element();
    if (!photo) {
        return;
    }
    const auto placeholder = KCResManager::sharedInstance()->imageForKey("chat_defaultpic");
    // mainUrl stands in only when imageUrl is absent. An empty result shows the placeholder and
    // starts no load.
    const std::string url = photo->imageUrl().value_or(photo->mainUrl().value_or(""));
    if (url.empty()) {
        photoView_->setImage(placeholder);
    } else {
        UIImageViewWebCache::setImageWithURL(photoView_, url, placeholder);
    }
}

void KSPhotoCell::layoutSubviews() {
    KSBaseCell::layoutSubviews();
    photoView_->setFrame(internalContentView()->bounds());
}

void KSPhotoCell::setEditing(bool editing, bool animated) {
    KSBaseCell::setEditing(editing, animated);
    // While the table is being edited, a tap on the photo must not open the large picture.
    photoView_->setUserInteractionEnabled(!editing);
}

void KSPhotoCell::gotoOriginalPicture() {
    const auto photo = element();
    if (photo) {
        tellDelegate([&](KSBaseCellDelegate& d) { d.messageCellRequestToShowLargePhoto(*this, photo); });
    }
}

// Photo and label are siblings in the content view, so the centre can be copied as it is. Set the
// caption before calling this: changeCaption resizes the label, which can put it off centre.
void KSPhotoCell::startLoadingAnimation() {
    label_->setHidden(false);
    label_->setCenter(photoView_->center());
    internalContentView()->bringSubviewToFront(label_);
}

void KSPhotoCell::stopLoadingAnimation() {
    label_->setHidden(true);
}

void KSPhotoCell::changeCaption(const std::string& text) {
    label_->setText(text);
    label_->sizeToFit();
}

// --- Incoming

double KSPhotoReceiveCell::tableViewRowHeightForObject(ui::TableView& /*tableView*/, const KSObjectPtr& object) {
    return KSPhotoCellRowHeight(object, &rowHeight);
}

KSPhotoReceiveCell::KSPhotoReceiveCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
    : KSPhotoCell(style, reuseIdentifier) {
    applyBubble("chat_cell_receive", "chat_cell_receive_press");
}

void KSPhotoReceiveCell::layoutSubviews() {
    KSPhotoCell::layoutSubviews();
    const gfx::Rect bubble = bubbleImageView()->frame();
    gfx::Rect spinner = activityView()->frame();
    // Centres the spinner 10 points right of the bubble at mid-height. A bubble at x 50 and 113
    // wide with a 20-point spinner gives 50 + 113 + 10 - 10 = 163.
    spinner.origin = {bubble.origin.x + bubble.size.width + 10 - spinner.size.width / 2,
                      bubble.origin.y + bubble.size.height / 2 - spinner.size.height / 2};
    activityView()->setFrame(spinner);
    const auto message = item();
    if (message && message->messageState() == static_cast<uint32_t>(KSMessageState::Sending)) {
        startActivityViewAnimation();
    } else {
        stopActivityViewAnimation();
    }
}

// --- Outgoing

double KSPhotoSendCell::tableViewRowHeightForObject(ui::TableView& /*tableView*/, const KSObjectPtr& object) {
    return KSPhotoCellRowHeight(object, &rowHeight);
}

KSPhotoSendCell::KSPhotoSendCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
    : KSPhotoCell(style, reuseIdentifier) {
    applyBubble("chat_cell_send", "chat_cell_send_press");
    resendButton_ = loadResendButton();
}

void KSPhotoSendCell::layoutSubviews() {
    KSPhotoCell::layoutSubviews();
    layoutSendState();
    const auto photo = element();
    const auto message = item();
    const float progress = photo ? photo->imageUploadingProgress() : 0;
    // The value is printed as a percentage without scaling, so 37.5 reads 37.5％. It is set in
    // every state, but the label shows only while sending.
    changeCaption(base::text::format("%.1f％", static_cast<double>(progress)));
    const uint32_t state = message ? message->messageState() : 0;
    if (state == static_cast<uint32_t>(KSMessageState::Sending)) {
        startLoadingAnimation();
        // A finished upload hides the caption even though the message still counts as sending.
        if (progress >= 100) {
            label()->setHidden(true);
        }
    } else {
        stopLoadingAnimation();
    }
}

void KSPhotoSendCell::reSend() {
    askToResend(std::string(kResendTitle));
}
