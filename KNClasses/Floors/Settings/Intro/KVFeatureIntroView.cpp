/*
 * Shows one picture on the shared dimming window and removes it on the first tap or swipe. The
 * factory finds the picture, builds the overlay and attaches the recognizers, which lead to hide.
 * An overlay serves once: hide drops the image view, and after that show and hide do nothing.
 */
#include "KNClasses/Floors/Settings/Intro/KVFeatureIntroView.h"

#include "KNClasses/Floors/Components/Alert/BlockBackground.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/MainThread.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"

gfx::ImagePtr KVFeatureIntroView::introImageNamed(std::string_view name) {
    if (auto image = KCResManager::bundleImageNamed(name)) {
        return image;
    }
    return KCResManager::sharedInstance()->imageForKey(name);
}

std::shared_ptr<KVFeatureIntroView>
KVFeatureIntroView::kvFeatureIntroViewWithImageNamed(std::string_view name, const gfx::Rect& frame, double alpha) {
    // Recognizers are added after construction because weak_from_this is still empty inside the
    // constructor. An overlay built directly with the constructor does not react to touches.
    auto overlay = std::make_shared<KVFeatureIntroView>(introImageNamed(name), frame, alpha);
    overlay->addRecognizers();
    return overlay;
}

KVFeatureIntroView::KVFeatureIntroView(gfx::ImagePtr image, const gfx::Rect& frame, double alpha)
    : imageView_(ui::ImageView::create(frame)) {
    imageView_->setImage(std::move(image));
    imageView_->setAlpha(alpha);
    imageView_->setUserInteractionEnabled(true);
}

void KVFeatureIntroView::addRecognizers() {
    // The overlay owns the image view, which holds the recognizers, so strong references in their
    // handlers would form a cycle.
    const std::weak_ptr<KVFeatureIntroView> weak = weak_from_this();
    imageView_->addGestureRecognizer(ui::TapGestureRecognizer::create(
        base::bindWeak(weak, [](KVFeatureIntroView& self, ui::TapGestureRecognizer&) { self.hide(); })));
    auto swipe = ui::SwipeGestureRecognizer::create(
        base::bindWeak(weak, [](KVFeatureIntroView& self, ui::SwipeGestureRecognizer&) { self.hide(); }));
    swipe->setDirection(ui::SwipeDirectionRight | ui::SwipeDirectionLeft | ui::SwipeDirectionUp |
                        ui::SwipeDirectionDown);
    imageView_->addGestureRecognizer(swipe);
}

void KVFeatureIntroView::show() {
    base::assertMainThread();
    if (!imageView_ || shown_) {
        return;
    }
    shown_ = true;
    const auto dimming = BlockBackground::sharedInstance();
    dimming->addToMainWindow(imageView_);
    dimming->setBackgroundColor(gfx::Color::clearColor());
    dimming->setAlpha(1);
    // Needs an overlay owned by a shared_ptr; hide releases this hold through letGo.
    dimming->keepAlive(shared_from_this());
}

void KVFeatureIntroView::hide() {
    base::assertMainThread();
    if (!imageView_) {
        return;
    }
    // The dimming window may hold the last reference.
    const auto keep = shared_from_this();
    // The delegate is told even if the overlay was never shown, and while imageView is still
    // available. The dimming window is touched only after a show.
    if (const auto listener = delegate_.lock()) {
        listener->featureDidHide();
    }
    if (shown_) {
        shown_ = false;
        const auto dimming = BlockBackground::sharedInstance();
        dimming->removeView(imageView_);
        dimming->letGo(this);
    }
    imageView_.reset();
}
