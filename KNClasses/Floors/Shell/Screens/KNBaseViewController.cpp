/*
 * Ties a screen's skin registration, state overlay and page records to its life cycle. Loading the
 * view attaches the screen if that has not happened yet and puts a hidden overlay on top;
 * setOverlayStatus then drives that overlay until the view unloads. A skin change comes back
 * through viewWillAppear, so it runs the same path as a real appearance.
 */
#include "KNClasses/Floors/Shell/Screens/KNBaseViewController.h"

#include "KNClasses/Floors/Shell/Screens/KNPageIdentity.h"

#include "KLBaseLibs/KLTelemetry.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/MainThread.h"
#include "platform/ui/HUD.h"
#include "platform/ui/View.h"

KNBaseViewController::~KNBaseViewController() = default;

void KNBaseViewController::attachToOwner() {
    // The lock yields null while no shared_ptr owns the screen, as during its constructor.
    // attached_ then stays false, so a later call, such as the one in loadView, can still attach.
    const auto self = std::dynamic_pointer_cast<KNBaseViewController>(weak_from_this().lock());
    if (attached_ || !self) {
        return;
    }
    // Set before the calls below, so that a nested call from didAttachToOwner returns early
    // instead of registering twice.
    attached_ = true;
    skinRegistration_.registerObject(std::static_pointer_cast<KCResChangeSkinProtocol>(self));
    didAttachToOwner();
}

void KNBaseViewController::loadView() {
    KNMemoryWarningViewController::loadView();
    attachToOwner();
    const auto& root = view();
    if (!overlayView_) {
        // The overlay takes the full width and is centred vertically: in a view 480 high, an
        // overlay 200 high would start at y = 140.
        const gfx::Rect bounds = root->bounds();
        auto overlay = KNOverlayView::create(
            {0, (bounds.height() - KNOverlayView::kHeight) / 2, bounds.width(), KNOverlayView::kHeight});
        overlay->setUserInteractionEnabled(false);
        overlay->setLoadingText(std::string(kLoadingText));
        overlay->setEmptyText(std::string(kEmptyText));
        overlay->setErrorText(std::string(kErrorText));
        overlay->setForbitText(std::string(kForbiddenText));
        overlay->setSupportSkin(true);
        overlay->setAlpha(0);
        overlay->setAnimate(true);
        overlay->setStatus(KNOverlayView::kStatusNone);
        overlayView_ = std::move(overlay);
    }
    root->addSubview(overlayView_);
}

void KNBaseViewController::viewWillAppear(bool animated) {
    KNMemoryWarningViewController::viewWillAppear(animated);
    // The page id is read here, where the screen lives; only the recording goes to the background.
    base::DispatchQueue::global().async([pageId = KNPageIdentity::pageIDWithSource(*this)] {
        KLTelemetry::addRecord(kPageStatisticIdentifier, {pageId, "0", "0", "0"});
    });
}

void KNBaseViewController::kelvorViewDidUnload() {
    // The next loadView builds a new overlay only when this pointer is null; until then
    // setOverlayStatus does nothing, and a status set earlier is not restored.
    overlayView_.reset();
    KNMemoryWarningViewController::kelvorViewDidUnload();
}

void KNBaseViewController::setOverlayStatus(int32_t status) {
    base::assertMainThread();
    if (!overlayView_) {
        return;
    }
    overlayView_->suitForStatus(status);
    if (const auto superview = overlayView_->superview()) {
        superview->bringSubviewToFront(overlayView_);
    }
    const double alpha = status == KNOverlayView::kStatusNone ? 0 : 1;
    if (overlayView_->animate()) {
        // The closure holds its own reference, so the overlay outlives a reset of overlayView_
        // while the closure exists.
        ui::View::animate(kOverlayFadeDuration, [overlay = overlayView_, alpha] { overlay->setAlpha(alpha); });
    } else {
        overlayView_->setAlpha(alpha);
    }
}

void KNBaseViewController::changeSkinAction(KCResManager& manager) {
    (void)manager;
    // While the status is none, nothing is restyled and no extra page view is recorded.
    if (overlayView_ && overlayView_->supportSkin() && overlayView_->status() != KNOverlayView::kStatusNone) {
        overlayView_->changeSkinAction();
        viewWillAppear(false);
    }
}

void KNBaseViewController::showSimpleHUD(const std::string& text, double delay) {
    const auto hud = ui::HUD::showHUDAddedTo(view(), true);
    hud->setMode(ui::HUD::Mode::Text);
    hud->setLabelText(text);
    hud->setMargin(kSimpleHUDMargin);
    hud->setYOffset(0);
    hud->setRemoveFromSuperViewOnHide(true);
    hud->hide(true, delay);
}
