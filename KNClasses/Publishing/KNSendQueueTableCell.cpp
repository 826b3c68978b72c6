/*
 * Fills a reusable list row from a queued post or a photo upload queue, and turns taps and swipes
 * on it into calls on the manager that holds the item. fillWithDataItem records the kind in
 * isMultiPicsSend_ and the identifier, as text, in uid_; delete and retry read that pair to choose
 * between KCMainSendQueue and KNPhotosUploadManager. A photo or voice post in flight also
 * subscribes the row to progress notices until the next fill. The views a fill hides decide the
 * frames in layoutSubviews, so layout must follow it. Pans are judged here, then reported to the
 * screen through a weak delegate.
 */
#include "KNClasses/Publishing/KNSendQueueTableCell.h"

#include "KCCommon/KCMainSendQueue.h"
#include "KLBaseLibs/Categories/NSDateExt.h"
#include "KNClasses/Floors/PhotosShared/KNPhotosUploadManager.h"
#include "KNClasses/Floors/Shell/Screens/KNView.h"
#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/MainThread.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Screen.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr double kProgressShare = 0.99;
// Shown for a sending post when the queue's current progress belongs to another identifier, so the
// bar is not quite empty.
constexpr double kUntrackedProgress = 0.01;

std::shared_ptr<ui::Label> makeLabel(double size, gfx::Color color) {
    auto label = ui::Label::create();
    label->setFont(gfx::Font::systemFont(size));
    label->setTextColor(color);
    label->setBackgroundColor(gfx::Color::clearColor());
    return label;
}

gfx::ImagePtr skinImage(std::string_view key) {
    return KCResManager::sharedInstance()->imageForKey(key);
}

// The send time arrives as decimal text and is parsed to an integer before it becomes a date. When
// the formatter has no result the label gets an empty string.
std::string relativeTime(std::string_view sendTime) {
    return NSDateExt::stringForTimeRelativeForFeed(base::Date(static_cast<double>(base::text::longLongValue(sendTime))))
        .value_or("");
}

} // namespace

// Rows must be made here and not by the constructor alone: build() calls shared_from_this(), which
// works only once a shared_ptr owns the cell.
std::shared_ptr<KNSendQueueTableCell> KNSendQueueTableCell::create(std::string reuseIdentifier) {
    auto cell = std::make_shared<KNSendQueueTableCell>(ui::TableViewCellStyle::Default, std::move(reuseIdentifier));
    cell->build();
    return cell;
}

KNSendQueueTableCell::KNSendQueueTableCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {}

void KNSendQueueTableCell::build() {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    statusImgView_ = ui::ImageView::create();
    markBackgroundView_ = ui::ImageView::create();
    markBackgroundView_->setImage(skinImage("setting_photo_mark"));
    markImgView_ = ui::ImageView::create();
    titleLabel_ = makeLabel(15, gfx::Color::rgb255(40, 40, 40));
    titleLabel_->setLineBreakMode(gfx::LineBreakMode::TruncateMiddle);
    sendTimeLabel_ = makeLabel(12, gfx::Color::rgb255(80, 80, 80));
    errorLabel_ = makeLabel(12, gfx::Color::rgb255(254, 138, 138));
    sendPicsCountLabel_ = makeLabel(12, gfx::Color::rgb255(80, 80, 80));

    sendPostBtn_ = ui::Button::create();
    sendPostBtn_->setTitle(std::string("重发"));
    sendPostBtn_->titleLabel()->setFont(gfx::Font::systemFont(15));
    sendPostBtn_->titleLabel()->setShadowOffset({0, 1});
    sendPostBtn_->setTitleShadowColor(gfx::Color::white(1, 0.95));
    const auto skin = KCResManager::sharedInstance();
    sendPostBtn_->setTitleColor(skin->colorForKey("colorSendQueueSendBtn"));
    sendPostBtn_->setTitleColor(skin->colorForKey("colorSendQueueSendDisableBtn"), ui::ControlStateDisabled);
    sendPostBtn_->setBackgroundImage(skinImage("send_queue_send_btn"));
    sendPostBtn_->setBackgroundImage(skinImage("send_queue_send_btn_h"), ui::ControlStateHighlighted);
    sendPostBtn_->setBackgroundImage(skinImage("send_queue_send_btn_d"), ui::ControlStateDisabled);
    // The cell owns the button and the button holds this callback, so the binding is weak; a
    // strong one would form a cycle and keep the cell alive.
    sendPostBtn_->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNSendQueueTableCell& self, ui::Control&) { self.sendButtonClicked(); }));

    deleteButton_ = ui::Button::create();
    deleteButton_->setBackgroundColor(gfx::Color::clearColor());
    deleteButton_->setImage(skinImage("system_del_button"));
    deleteButton_->setImage(skinImage("system_del_button_hl"), ui::ControlStateHighlighted);
    deleteButton_->setHidden(true);
    deleteButton_->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNSendQueueTableCell& self, ui::Control&) { self.cancelButtonClicked(); }));

    progressView_ = KNView::make<KNUIProgressView>(gfx::Rect(35, 29, 165, 22));
    progressView_->setDefault();
    progressView_->setHidden(true);

    // Later views lie over earlier ones. The thumbnail has to come after its background, and the
    // delete button comes last because it is laid out over the retry button and must cover it when
    // shown.
    for (const ui::ViewPtr& view : std::initializer_list<ui::ViewPtr>{
             statusImgView_, markBackgroundView_, markImgView_, titleLabel_, sendTimeLabel_, errorLabel_, sendPostBtn_,
             progressView_, sendPicsCountLabel_, deleteButton_}) {
        contentView()->addSubview(view);
    }

    panGesture_ = ui::PanGestureRecognizer::create();
    panGesture_->setMinimumNumberOfTouches(1);
    panGesture_->setMaximumNumberOfTouches(1);
    panGesture_->addTarget(this, base::bindWeak(this, [](KNSendQueueTableCell& self, ui::GestureRecognizer& pan) {
                               self.handlePan(static_cast<ui::PanGestureRecognizer&>(pan));
                           }));
    panGesture_->setDelegate(std::static_pointer_cast<KNSendQueueTableCell>(shared_from_this()));
    addGestureRecognizer(panGesture_);
}

// The image is looked up before the key is moved into the member; in the other order the lookup
// would read a moved-from string.
void KNSendQueueTableCell::setStatusImage(std::string key) {
    statusImgView_->setImage(skinImage(key));
    statusImageKey_ = std::move(key);
}

// --- Filling

void KNSendQueueTableCell::fillWithDataItem(const KNSendQueueDataSource::Item& item) {
    // The kind is set before the fill because progress updates, delete and retry all branch on it.
    // An item that holds neither alternative leaves the row's content as it was.
    if (const auto* state = std::get_if<std::shared_ptr<KCPostState>>(&item)) {
        isMultiPicsSend_ = false;
        fillWithPostState(**state);
    } else if (const auto* queue = std::get_if<KNPhotoQueueItemPtr>(&item)) {
        isMultiPicsSend_ = true;
        fillWithQueueId((*queue)->queueId);
    }
    // Frames depend on whether the thumbnail and the progress bar are hidden, and a reused row may
    // just have switched either one.
    setNeedsLayout();
}

// Sets visibility both ways for the views it uses, since a reused row still carries the state of
// its previous item, possibly an upload queue with a count and a visible bar.
void KNSendQueueTableCell::fillWithPostState(const KCPostState& state) {
    uid_ = state.uniqueID();
    titleLabel_->setText(state.title());
    sendPicsCountLabel_->setHidden(true);
    errorLabel_->setText(state.error());
    errorLabel_->setHidden(state.error().empty());
    sendTimeLabel_->setText(relativeTime(state.sendTime()));

    // The bar and the observer start from off, so a row that showed a sending post stops following
    // progress when it now shows one that is waiting.
    progressView_->setHidden(true);
    progressObserver_ = {};
    if ((state.isPhotoPost() || state.isVoicePost()) && state.ePostState() == KCPostState::kStateSending) {
        // The queue exposes one progress value together with the identifier it belongs to. If that
        // is this post at 0.5, the bar starts at 0.495; for another post it starts at 0.01 and
        // moves once the queue reports this identifier.
        const auto queue = KCMainSendQueue::sharedMainQueue();
        const double progress =
            queue->uidPhoto() == uid_ ? queue->fCurrentProgress() * kProgressShare : kUntrackedProgress;
        progressView_->setHidden(false);
        progressView_->setProgress(static_cast<float>(progress), false);
        observeProgress();
    }

    const bool hasPicture = state.isPhotoPost() || !state.imageURL().empty();
    markImgView_->setHidden(!hasPicture);
    markBackgroundView_->setHidden(!hasPicture);
    // A photo post supplies its own thumbnail image, while another post with a picture has just an
    // address, which is loaded through the web image cache.
    if (state.isPhotoPost()) {
        markImgView_->setImage(state.thumbnails());
    } else if (hasPicture) {
        UIImageViewWebCache::setImageWithURL(markImgView_, state.imageURL());
    }

    setStatusImage(state.ePostState() == KCPostState::kStateSending ? "setting_sending" : "setting_waiting");
    // An error text wins over the state, so a post that is being sent but still carries an error
    // shows the error icon.
    if (!state.error().empty()) {
        setStatusImage("setting_error");
    }
    sendPostBtn_->setTitle(std::string("重发"));
    sendPostBtn_->setEnabled(!state.isTryingSend());
    sendPostBtn_->setHidden(state.isHiddenRetrySendButton());
}

// Sets up the row as a running upload first, then adjusts it for the failed and interrupted
// states. It does not set isMultiPicsSend_; fillWithDataItem does that before calling it.
void KNSendQueueTableCell::fillWithQueueId(int64_t queueId) {
    progressObserver_ = {};
    const auto queue = KNPhotosUploadManager::sharedInstance()->getQueueWithQueueId(queueId);
    // Stored as decimal text so that both kinds of row share one field; delCell and retrySend
    // parse it back to the number.
    uid_ = std::to_string(queueId);
    // The queue can be gone by the time the row is filled. The identifier is already stored by
    // then, but the views are left untouched.
    if (!queue) {
        return;
    }
    errorLabel_->setHidden(true);
    sendTimeLabel_->setText(relativeTime(queue->queueSendTime().value_or("")));
    sendPicsCountLabel_->setText(std::to_string(queue->sendSuccessCount()) + "/" + std::to_string(queue->allPhotosCount()));
    sendPicsCountLabel_->setHidden(false);
    markImgView_->setImage(queue->thumbnailImg());
    markImgView_->setHidden(false);
    markBackgroundView_->setHidden(false);
    titleLabel_->setText("上传照片");
    setStatusImage("setting_sending");
    sendPostBtn_->setHidden(false);
    // A running upload shows the retry button greyed out; the two branches below enable it again.
    sendPostBtn_->setEnabled(false);
    sendPostBtn_->setTitle(std::string("重发"));
    progressView_->setHidden(false);
    upDateQueueProgress(queueId);

    const int32_t queueState = queue->queueSendState();
    // A failed upload hides the count and the bar and shows the server's message if there is one.
    if (queueState == KNPhotoQueueItem::kStateFailed) {
        titleLabel_->setText("上传失败");
        setStatusImage("setting_waiting");
        sendPostBtn_->setEnabled(true);
        sendPicsCountLabel_->setHidden(true);
        progressView_->setHidden(true);
        errorLabel_->setText(queue->ServerReturnErrorMessage);
        // An interrupted upload keeps its count and bar, so the user sees how far it got, and the
        // same button is retitled to offer continuing.
        errorLabel_->setHidden(queue->ServerReturnErrorMessage.empty());
    } else if (queueState == KNPhotoQueueItem::kStateInterrupted) {
        titleLabel_->setText("上传中断");
        sendPostBtn_->setTitle(std::string("继续"));
        setStatusImage("setting_waiting");
        sendPostBtn_->setEnabled(true);
    }
}

// --- Progress

void KNSendQueueTableCell::observeProgress() {
    // The queue may report from its worker; the bar moves on the main loop.
    progressObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        kMainSendQueuePhotoProgressChanged, base::mainQueue(),
        [weak = std::weak_ptr<KNSendQueueTableCell>(
             std::static_pointer_cast<KNSendQueueTableCell>(shared_from_this()))](const base::Notification&) {
            // The observer holds the cell weakly, so a notice that is delivered after the row was
            // released does nothing.
            if (const auto cell = weak.lock()) {
                cell->updatePhotoProgress();
            }
        });
}

void KNSendQueueTableCell::updatePhotoProgress() {
    base::assertMainThread();
    // A hidden bar means the row shows no post in flight, and upload rows take their progress from
    // upDateQueueProgress instead.
    if (progressView_->isHidden() || isMultiPicsSend_) {
        return;
    }
    const auto queue = KCMainSendQueue::sharedMainQueue();
    // The notice does not say here whose progress changed, so the row compares identifiers and
    // leaves the bar alone when another post is in flight.
    if (queue->uidPhoto() == uid_) {
        progressView_->setProgress(static_cast<float>(queue->fCurrentProgress() * kProgressShare), false);
    }
}

void KNSendQueueTableCell::upDateQueueProgress(int64_t queueId) {
    if (const auto queue = KNPhotosUploadManager::sharedInstance()->getQueueWithQueueId(queueId)) {
        progressView_->setProgress(static_cast<float>(queue->currentProgress() * kProgressShare), false);
    }
}

// --- Actions

void KNSendQueueTableCell::delCell() {
    if (isMultiPicsSend_) {
        KNPhotosUploadManager::sharedInstance()->deleteQueueById(base::text::longLongValue(uid_));
        // The deletion of an upload queue is announced here under the send queue's status notice,
        // the one the list screen observes to refresh its rows.
        base::NotificationCenter::defaultCenter().post(kMainSendQueueStatusChanged);
    } else {
        KCMainSendQueue::sharedMainQueue()->removePostByIdentifier(uid_);
    }
}

void KNSendQueueTableCell::retrySend() {
    // Disabled before the call so that a second tap cannot start another send; a later fill sets
    // the enabled state again from the item.
    sendPostBtn_->setEnabled(false);
    if (isMultiPicsSend_) {
        KNPhotosUploadManager::sharedInstance()->retrySendQueue(base::text::longLongValue(uid_));
    } else {
        KCMainSendQueue::sharedMainQueue()->retrySend(uid_);
    }
}

void KNSendQueueTableCell::cancelButtonClicked() {
    // Removing the item can make the list drop this row, so the local reference keeps the cell
    // alive until the delegate call below is done.
    const auto keep = shared_from_this();
    delCell();
    if (const auto screen = delegate()) {
        screen->delAllDelbuttons();
    }
}

void KNSendQueueTableCell::sendButtonClicked() {
    retrySend();
}

// --- Layout and drawing

void KNSendQueueTableCell::layoutDeleteButton() {
    const gfx::Size size = bounds().size;
    // Ten points from the right edge and centred vertically: in a row 320 wide and 73 high the
    // frame is (262, 20, 48, 33).
    deleteButton_->setFrame({size.width - 10 - 48, (size.height - 33) / 2, 48, 33});
}

void KNSendQueueTableCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    const double screenWidth = gfx::Screen::size().width;
    const gfx::Size size = bounds().size;
    const bool picture = !markImgView_->isHidden();
    statusImgView_->setFrame({7.5, 7, 22, 22});
    titleLabel_->setFrame(picture ? gfx::Rect(35, 7, 140, 22) : gfx::Rect(35, 7, 215, 22));
    if (picture) {
        sendPicsCountLabel_->setFrame({120, 7, 80, 22});
        // The background is 50 points square and the thumbnail 35, inset by 7.5 on each side. On a
        // screen 320 wide the background starts at x 210 and the thumbnail at 217.5, which leaves
        // the right-hand side to the buttons.
        markBackgroundView_->setFrame({screenWidth - 6 - 49 - 5 - 50, 2, 50, 50});
        markImgView_->setFrame({screenWidth - 6 - 49 - 5 - 7.5 - 35, 9.5, 35, 35});
    }
    // The bar occupies y 29 to 51, so the time moves below it while it shows and takes its place
    // otherwise.
    sendTimeLabel_->setFrame(progressView_->isHidden() ? gfx::Rect(35, 29, 150, 15) : gfx::Rect(35, 51, 150, 15));
    errorLabel_->setFrame(picture ? gfx::Rect(35, 44, 175, 15) : gfx::Rect(35, 44, 215, 15));
    sendPostBtn_->setFrame({size.width - 10 - 49, (size.height - 34) / 2, 49, 34});
    layoutDeleteButton();
}

void KNSendQueueTableCell::drawRect(gfx::Context& context, const gfx::Rect& rect) {
    ui::TableViewCell::drawRect(context, rect);
    const gfx::Size size = bounds().size;
    context.setStrokeColor(gfx::Color::rgb255(239, 239, 239));
    context.setLineWidth(1);
    // A line one point wide is centred on its path, so the half-point offset makes it fill exactly
    // the last point of the row: at height 60 it covers 59 to 60.
    context.moveTo({1, size.height - 0.5});
    context.lineTo({size.width - 1, size.height - 0.5});
    context.strokePath();
}

// --- Swipe to delete

bool KNSendQueueTableCell::shouldBegin(ui::GestureRecognizer& recognizer) {
    // The direction test applies to the cell's own pan; other recognizers that ask here may start
    // freely.
    if (&recognizer != panGesture_.get()) {
        return true;
    }
    const gfx::Point translation = panGesture_->translationInView(this);
    // More horizontal than vertical: the swipe; anything else scrolls the list.
    if (std::abs(translation.x) > std::abs(translation.y)) {
        return true;
    }
    // The pan is refused, for instance at (10, 10) or (5, 30), and the list is likely to scroll,
    // so open delete buttons are closed.
    if (const auto screen = delegate()) {
        screen->delAllDelbuttons();
    }
    return false;
}

// Runs for each pan event. The swipe is judged at its end by the distance between the first and
// last locations: from x 200 to 160 is 40 points and shows the button, from 200 to 180 does not.
void KNSendQueueTableCell::handlePan(ui::PanGestureRecognizer& pan) {
    const auto keep = shared_from_this();
    const auto state = pan.state();
    if (state == ui::GestureRecognizerState::Began) {
        deleteButton_->setHidden(true);
        startPoint_ = pan.locationInView(this);
    } else if (state == ui::GestureRecognizerState::Ended) {
        endPoint_ = pan.locationInView(this);
        if (isSuitWidthFromPoint(startPoint_, endPoint_)) {
            layoutDeleteButton();
            deleteButton_->setHidden(false);
        }
    }
    const auto screen = delegate();
    if (!screen) {
        return;
    }
    // Rightward movement goes up to the screen. The end and a cancel go up whatever the direction,
    // so that a swipe-back which was started and then reversed still learns that the touch is
    // over.
    if (pan.translationInView(this).x >= 0 || state == ui::GestureRecognizerState::Ended ||
        state == ui::GestureRecognizerState::Cancelled) {
        screen->cellShouldNotifyToSuper(*this, pan);
    }
    screen->delCellDidAppear(*this);
}
