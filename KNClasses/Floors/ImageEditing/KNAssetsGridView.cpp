/*
 * Keeps the selection state and the thumbnail of one photo. A tap goes through toggle to
 * setSelected, which asks the delegate, announces the change, updates veil, mark and shared
 * counter, and then reports it. The thumbnail is requested on the main thread, read on the worker
 * pool and shown on the main thread again, carrying the number of its request so that an outdated
 * answer is ignored. Destroying a selected view does not lower the counter;
 * resetNumberOfSelections brings it back in line.
 */
#include "KNClasses/Floors/ImageEditing/KNAssetsGridView.h"

#include "KNClasses/Floors/ImageEditing/KNImagePickerConstants.h"
#include "KNClasses/Floors/ImageEditing/KNImagePickerToolBar.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace {

// The cells selected in the picker now, across its grids.
unsigned& selections() {
    static base::NoDestructor<unsigned> count{0u};
    // Registered once, on first use, so that a run of the registry's resets puts the counter back
    // to 0.
    static const base::ResetRegistry::Registration reset("KNAssetsGridView selections", [] { *count = 0; });
    return *count;
}

} // namespace

std::shared_ptr<KNAssetsGridView> KNAssetsGridView::initWithAsset(device::PhotoAsset asset,
                                                                  std::weak_ptr<KNAssetsGridViewDelegate> delegate) {
    auto view = std::make_shared<KNAssetsGridView>(std::move(asset), std::move(delegate));
    // The view owns the recogniser and with it this closure, so a shared_ptr here would form a
    // cycle and keep the view alive.
    std::weak_ptr<KNAssetsGridView> weak = view;
    const auto toggle = [weak](ui::TapGestureRecognizer&) {
        if (const auto self = weak.lock()) {
            self->toggle();
        }
    };
    // The mark lies inside the view, so this one recogniser also takes its taps.
    view->addGestureRecognizer(ui::TapGestureRecognizer::create(toggle));
    return view;
}

// date_ is read from the member asset_, since the parameter has been moved from by then; asset_
// must stay declared before date_.
KNAssetsGridView::KNAssetsGridView(device::PhotoAsset asset, std::weak_ptr<KNAssetsGridViewDelegate> delegate)
    : ui::View(gfx::Rect(0, 0, kItemSide, kItemSide)), asset_(std::move(asset)), delegate_(std::move(delegate)),
      date_(device::PhotoLibrary::date(asset_)) {
    setBackgroundColor(gfx::Color::white(0.2));
    setClipsToBounds(true);
    thumbnailView_ = ui::ImageView::create(gfx::Rect(0, 0, kItemSide, kItemSide));
    thumbnailView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    thumbnailView_->setClipsToBounds(true);
    addSubview(thumbnailView_);
    selectionOverlay_ = ui::View::create(gfx::Rect(0, 0, kItemSide, kItemSide));
    selectionOverlay_->setBackgroundColor(gfx::Color::whiteColor());
    selectionOverlay_->setAlpha(kSelectionAlpha);
    selectionOverlay_->setHidden(true);
    addSubview(selectionOverlay_);
    checkView_ = ui::ImageView::create(imageForCheckMarkImageView());
    checkView_->setFrame(KNImagePickerConstants::checkmarkFrameUsingItemFrame(KNImagePickerConstants::itemRect()));
    addSubview(checkView_);
}

void KNAssetsGridView::toggle() {
    setSelected(!selected_);
}

void KNAssetsGridView::loadAssetThumbnailImage() {
    // A row laid out again keeps the picture it holds or has on its way; a reused row dropped both.
    if (thumbnailView_->image() || thumbnailComing_) {
        return;
    }
    thumbnailComing_ = true;
    // Read and decoded on the worker pool, so a page of the grid shows at once and fills as its photos come.
    const uint64_t asked = ++thumbnailAsks_;
    auto show = base::bindWeak(this, [asked](KNAssetsGridView& self, const gfx::ImagePtr& image) {
        // Say a load asks as number 1, a drop raises the counter to 2 and a new load asks as 3:
        // the answer to 1 finds 3 and is ignored, and the answer to 3 is shown. A null picture
        // also ends the wait, so the next layout may ask again.
        if (self.thumbnailAsks_ == asked) {
            self.thumbnailComing_ = false;
            self.thumbnailView_->setImage(image);
        }
    });
    // The job works on its own copy of the asset and does not touch the view; show holds the view
    // weakly, so an answer for a destroyed view does nothing.
    base::DispatchQueue::global().async([asset = asset_, show = std::move(show)] {
        base::mainQueue().async([show, image = device::PhotoLibrary::thumbnail(asset)] { show(image); });
    });
}

void KNAssetsGridView::dropThumbnailImage() {
    // Outdates a read still under way, which would otherwise fill the view again after this call.
    ++thumbnailAsks_;
    thumbnailComing_ = false;
    thumbnailView_->setImage(nullptr);
}

gfx::ImagePtr KNAssetsGridView::imageForCheckMarkImageView() const {
    return KCResManager::sharedInstance()->imageForKey(selected_ ? "imagepicker_checkmark_hl"
                                                                 : "imagepicker_checkmark");
}

std::shared_ptr<ui::KeyframeAnimation> KNAssetsGridView::animationForCheckmarkImageView() {
    // The same pop as the bar's count badge.
    return KNImagePickerToolBar::animationForRightBadgeButton();
}

void KNAssetsGridView::setSelected(bool selected, bool animated) {
    if (selected == selected_) {
        return;
    }
    const auto delegate = delegate_.lock();
    // Only selecting can be refused; deselecting goes ahead unasked, and so does selecting once
    // the delegate is gone.
    if (selected && delegate && !delegate->knAssetsGridViewCanSelect(*this)) {
        return;
    }
    if (delegate) {
        delegate->knAssetsGridViewWillChangeSelectionState(*this);
    }
    selected_ = selected;
    selectionOverlay_->setHidden(!selected);
    if (selected && animated) {
        checkView_->layer()->addAnimation(animationForCheckmarkImageView(), std::string(kCheckmarkAnimationKey));
    }
    // The image is chosen from selected_, so this has to follow the assignment above.
    checkView_->setImage(imageForCheckMarkImageView());
    unsigned& count = selections();
    // Stops at 0, because an unsigned 0 - 1 would wrap to the largest value. That case arises when
    // the counter was reset while a view stayed selected and is then deselected.
    count = selected ? count + 1 : (count > 0 ? count - 1 : 0);
    // The flag silences this report alone; the question, the announcement and the count have
    // already happened.
    if (delegate && !forbidNotification_) {
        delegate->knAssetsGridViewDidChangeSelectionState(*this, selected);
    }
}

unsigned KNAssetsGridView::numberOfSelections() {
    return selections();
}

void KNAssetsGridView::resetNumberOfSelections(unsigned count) {
    selections() = count;
}
