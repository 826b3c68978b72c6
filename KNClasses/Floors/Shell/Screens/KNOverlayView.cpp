/*
 * Shows one screen state at a time with a spinner, a picture and a text. suitForStatus is the
 * entry point: it sets the parts through accessors that build and attach each one on first call.
 * Texts are read when a state is applied, so they must be set before it to be seen.
 */
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"

#include "core/Skin/KCResManager.h"

std::shared_ptr<KNOverlayView> KNOverlayView::create(const gfx::Rect& frame) {
    return std::make_shared<KNOverlayView>(frame);
}

KNOverlayView::KNOverlayView(const gfx::Rect& frame) : ui::View(frame) {}

void KNOverlayView::suitForStatus(int32_t status) {
    overlayStatus_ = status;
    if (status == kStatusLoading) {
        indicatorView()->startAnimating();
        resetImgWithName(std::nullopt);
        label()->setText(loadingText_);
        return;
    }
    // Tests the member rather than calling indicatorView(), which would build a spinner only to
    // stop it.
    if (indicatorView_ && indicatorView_->isAnimating()) {
        indicatorView_->stopAnimating();
    }
    switch (status) {
    case kStatusNone:
        label()->setText({});
        resetImgWithName(std::nullopt);
        break;
    case kStatusEmpty:
        label()->setText(emptyText_);
        resetImgWithName(kEmptyImage);
        break;
    case kStatusError:
        label()->setText(errorText_);
        resetImgWithName(kErrorImage);
        break;
    case kStatusForbidden:
        label()->setText(forbitText_);
        resetImgWithName(kForbiddenImage);
        break;
    default:
        break;
    }
}

// label() builds the label if there is none yet, whereas the spinner is restyled only if it
// already exists.
void KNOverlayView::changeSkinAction() {
    KCResManager::sharedInstance()->setLabel(label().get(), kLabelStyle);
    applySpinnerStyle();
}

void KNOverlayView::resetImgWithName(std::optional<std::string_view> name) {
    gfx::ImagePtr image;
    if (name) {
        image =
            supportSkin_ ? KCResManager::sharedInstance()->imageForKey(*name) : KCResManager::bundleImageNamed(*name);
    }
    imgView()->setImage(std::move(image));
}

const std::shared_ptr<ui::ImageView>& KNOverlayView::imgView() {
    if (!imgView_) {
        imgView_ = ui::ImageView::create({0, 0, bounds().width(), kImageHeight});
        addSubview(imgView_);
    }
    return imgView_;
}

const std::shared_ptr<ui::Label>& KNOverlayView::label() {
    if (!label_) {
        const double width = bounds().width();
        // Measured from the bounds at the first call: with a width of 320 the label starts at x
        // 25, y 125 and is 270 wide.
        label_ = ui::Label::create({kLabelInset, kImageHeight, width - 2 * kLabelInset, kLabelHeight});
        label_->setNumberOfLines(0);
        label_->setTextAlignment(gfx::TextAlignment::Center);
        KCResManager::sharedInstance()->setLabel(label_.get(), kLabelStyle);
        addSubview(label_);
    }
    return label_;
}

const std::shared_ptr<ui::ActivityIndicator>& KNOverlayView::indicatorView() {
    if (!indicatorView_) {
        indicatorView_ = ui::ActivityIndicator::create();
        applySpinnerStyle();
        // With a width of 320 the spinner spans x 145 to 175 and y 95 to 125, ending where the
        // label begins.
        indicatorView_->setFrame({(bounds().width() - kSpinnerSide) / 2, kSpinnerTop, kSpinnerSide, kSpinnerSide});
        addSubview(indicatorView_);
    }
    return indicatorView_;
}

void KNOverlayView::applySpinnerStyle() {
    if (!indicatorView_) {
        return;
    }
    const bool light = KCResManager::sharedInstance()->skinType() == KCResManager::kSkinTypeLight;
    // Saved before the style changes, because setStyle may alter the size.
    const gfx::Rect frame = indicatorView_->frame();
    indicatorView_->setStyle(light ? ui::ActivityIndicator::Style::Gray : ui::ActivityIndicator::Style::White);
    // The style brings its own size; the overlay keeps the spinner where it put it.
    indicatorView_->setFrame(frame);
}
