/*
 * Turns a status number into what the strip shows. setSendStatus is the way in: it first undoes
 * what an earlier status or fold left behind, then picks the icon, text and tap area. Sending
 * alone starts the plane, whose end comes back through animationDidStop; that folds the message
 * and leads to showUploadView. Since the fold ends later, statusGeneration_ ties its last step to
 * the status it began under.
 */
#include "KNClasses/Publishing/KNTextStatusView.h"

#include "KNClasses/Floors/Components/Gif/KVGIFImageView.h"

#include "core/Skin/KCResManager.h"

namespace {

constexpr double kStripHeight = 20;

} // namespace

KNTextStatusView::KNTextStatusView(const gfx::Rect& frame) : ui::View(frame) {}

// Building is kept out of the constructor because build() needs shared_from_this and
// weak_from_this, which work only once a shared_ptr owns the view.
std::shared_ptr<KNTextStatusView> KNTextStatusView::create(const gfx::Rect& frame) {
    auto view = std::make_shared<KNTextStatusView>(frame);
    view->build();
    return view;
}

void KNTextStatusView::build() {
    const gfx::Rect whole(0, 0, frame().width(), frame().height());
    setBackgroundColor(gfx::Color::clearColor());
    // Hidden by hand: sendStatus_ starts as kStatusNone, so setSendStatus(kStatusNone) would
    // return before hiding anything.
    setHidden(true);

    statusImage_ = ui::ImageView::create(gfx::Rect(0, 0, kStripHeight, kStripHeight));
    textLabel_ = ui::Label::create(whole);
    textLabel_->setFont(gfx::Font::boldSystemFont(11));
    textLabel_->setBackgroundColor(gfx::Color::clearColor());
    textLabel_->setTextColor(gfx::Color::rgb255(190, 190, 190));

    statusView_ = std::make_shared<ui::View>(whole);
    statusView_->setBackgroundColor(gfx::Color::blackColor());
    statusView_->addSubview(statusImage_);
    statusView_->addSubview(textLabel_);

    animateView_ = KNAnimateStatusView::create(whole);
    animateView_->setDelegate(std::static_pointer_cast<KNTextStatusView>(shared_from_this()));

    uploadView_ = std::make_shared<ui::View>(kUploadViewFrame);
    uploadView_->setBackgroundColor(gfx::Color::blackColor());
    uploadView_->setHidden(true);
    uploadView_->setAlpha(0);
    countText_ = std::make_shared<ui::TextField>(gfx::Rect(30, 0, 30, kStripHeight));
    countText_->setFont(gfx::Font::systemFont(12));
    countText_->setTextColor(gfx::Color::white(1));
    countText_->setUserInteractionEnabled(false);
    uploadView_->addSubview(countText_);

    clickToSetting_ = ui::Button::create();
    clickToSetting_->setBackgroundColor(gfx::Color::clearColor());
    // The view owns the button and the button its handler, so a strong capture would be a cycle.
    // tapAction_ is read at the tap, so it may be set later or left empty.
    clickToSetting_->addTarget(this, ui::ControlEventTouchUpInside, [weak = weak_from_this()](ui::Control&) {
        if (const auto self = std::static_pointer_cast<KNTextStatusView>(weak.lock()); self && self->tapAction_) {
            self->tapAction_();
        }
    });

    // Later subviews lie on top: the clear button comes last so that it gets the taps, not the
    // views below it.
    addSubview(statusView_);
    addSubview(animateView_);
    addSubview(uploadView_);
    addSubview(clickToSetting_);
}

// The folded frame and the indicator both end at x 320, so the message shrinks towards where the
// indicator appears. If the fold starts at generation 1 and a new status raises it to 2 within the
// 0.3 seconds, the completion stops and the new message stays.
void KNTextStatusView::animationDidStop() {
    ui::View::animate(
        kFoldDuration,
        [this] {
            statusView_->setFrame(kFoldedStatusFrame);
            statusView_->setAlpha(0);
        },
        [weak = weak_from_this(), generation = statusGeneration_](bool) {
            const auto self = std::static_pointer_cast<KNTextStatusView>(weak.lock());
            // A status that came while the message folded has restored it; the indicator stays away.
            if (!self || self->statusGeneration_ != generation) {
                return;
            }
            self->showUploadView();
        });
}

void KNTextStatusView::showUploadView() {
    clickToSetting_->setFrame(uploadView_->frame());
    // The picture is made once and kept; later showings restart it, as setSendStatus stopped it.
    // If none could be had, the indicator shows without it and the next showing tries again.
    if (!uploadingImage_) {
        uploadingImage_ = KVGIFImageView::deQueueGifImageView(kUploadingAnimation);
        if (uploadingImage_) {
            uploadingImage_->setFrame(gfx::Rect(10, 0, kStripHeight, kStripHeight));
            uploadView_->insertSubview(uploadingImage_, 0);
        }
    } else {
        uploadingImage_->startGifAnimating();
    }
    // Unhidden before the fade, as a hidden view stays invisible whatever its alpha.
    uploadView_->setHidden(false);
    ui::View::animate(kFoldDuration, [this] { uploadView_->setAlpha(1); });
}

// Callers put the label 25 to the right of the icon, the icon's width of 20 and a gap of 5: 78 and
// 103 for sending, 126 and 151 for sent.
void KNTextStatusView::layout(std::string_view iconKey, double iconX, double labelX, double labelWidth,
                              std::string_view text) {
    statusImage_->setImage(KCResManager::sharedInstance()->imageForKey(iconKey));
    statusImage_->setFrame(gfx::Rect(iconX, 0, kStripHeight, kStripHeight));
    textLabel_->setFrame(gfx::Rect(labelX, 0, labelWidth, kStripHeight));
    textLabel_->setText(std::string(text));
}

void KNTextStatusView::setSendStatus(int status) {
    if (status == sendStatus_) {
        return;
    }
    ++statusGeneration_;
    const gfx::Rect whole(0, 0, frame().width(), frame().height());
    animateView_->stopAnimate();
    statusView_->setAlpha(1);
    statusView_->setFrame(whole);
    uploadView_->setHidden(true);
    uploadView_->setAlpha(0);
    if (uploadingImage_) {
        uploadingImage_->stopGifAnimating();
    }
    // Must come before the switch, where kStatusSent replaces it with an empty frame so that the
    // success message takes no taps.
    clickToSetting_->setFrame(whole);
    if (status >= kStatusSending && status <= kStatusFailedWithoutSave) {
        setHidden(false);
    }
    switch (status) {
    case kStatusNone:
        setHidden(true);
        break;
    case kStatusSending:
    case kStatusAuto:
        layout("send_excute", 78, 103, 150, kSendingText);
        break;
    case kStatusSent:
        layout("send_success", 126, 151, 100, kSentText);
        clickToSetting_->setFrame(gfx::Rect());
        break;
    case kStatusFailed:
        layout("send_error", 70, 95, 285, kFailedText);
        break;
    case kStatusNetworkError:
        layout("send_network_error", 70, 95, 285, kFailedText);
        break;
    case kStatusHasMore:
        layout("send_error", 70, 95, 285, hasMoreText_);
        break;
    case kStatusFailedWithoutSave:
        layout("send_error", 100, 125, 285, kFailedWithoutSaveText);
        break;
    default:
        break;
    }
    sendStatus_ = status;
    // kStatusAuto shares the text and icon of sending but starts no plane here.
    if (status == kStatusSending) {
        animateView_->startAnimate();
    }
}
