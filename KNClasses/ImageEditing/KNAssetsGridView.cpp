/*
 * Builds one cell of the photo grid and carries out its selection change. A tap reaches
 * setSelected, which asks the delegate, switches the overlay and check mark, moves the shared
 * count and reports the result. The count lives outside the views: one destroyed while selected
 * does not lower it, so resetNumberOfSelections is the way to set it afresh.
 */
#include "KNClasses/ImageEditing/KNAssetsGridView.h"

#include "core/Skin/KCResManager.h"

#include "platform/ui/TapGestureRecognizer.h"

namespace {
unsigned gSelections = 0;
} // namespace

std::shared_ptr<KNAssetsGridView> KNAssetsGridView::initWithAsset(device::PhotoAsset asset,
                                                                  std::weak_ptr<KNAssetsGridViewDelegate> delegate) {
    auto view = std::make_shared<KNAssetsGridView>(std::move(asset), std::move(delegate));
    // The view holds the recognizer and the recognizer holds this closure, so a strong pointer
    // here would keep the view alive for good.
    std::weak_ptr<KNAssetsGridView> weak = view;
    view->addGestureRecognizer(ui::TapGestureRecognizer::create([weak](ui::TapGestureRecognizer&) {
        if (const auto self = weak.lock()) {
            self->setSelected(!self->selected());
        }
    }));
    return view;
}

KNAssetsGridView::KNAssetsGridView(device::PhotoAsset asset, std::weak_ptr<KNAssetsGridViewDelegate> delegate)
    : ui::View(gfx::Rect(0, 0, kItemSide, kItemSide)), asset_(std::move(asset)), delegate_(std::move(delegate)),
      date_(device::PhotoLibrary::date(asset_)) {
    setBackgroundColor(gfx::Color::white(0.2));
    setClipsToBounds(true);
    thumbnailView_ = ui::ImageView::create(bounds());
    thumbnailView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    addSubview(thumbnailView_);
    selectionOverlay_ = ui::View::create(bounds());
    selectionOverlay_->setBackgroundColor(gfx::Color(1, 1, 1, 0.35));
    selectionOverlay_->setHidden(true);
    addSubview(selectionOverlay_);
    const auto skin = KCResManager::getInstance();
    checkView_ = ui::ImageView::create(skin->imageForKey("imagepicker_checkmark"));
    const gfx::Size check = checkView_->image() ? checkView_->image()->size() : gfx::Size(22, 22);
    // Three points in from the top right corner: with the 22-point fallback size, x is 75 - 22 - 3
    // = 50.
    checkView_->setFrame(gfx::Rect(kItemSide - check.width - 3, 3, check.width, check.height));
    addSubview(checkView_);
}

void KNAssetsGridView::loadThumbnailIfNeeded() {
    if (!thumbnailLoaded_) {
        // Set before the read, so a photo that yields no thumbnail is not asked for again each
        // time its row shows.
        thumbnailLoaded_ = true;
        thumbnailView_->setImage(device::PhotoLibrary::thumbnail(asset_));
    }
}

// Only selecting can be refused; deselecting goes through without asking. The "will" call comes
// while selected() still gives the old state, the "did" call after state, pictures and count have
// all changed, so a delegate may read numberOfSelections() there.
void KNAssetsGridView::setSelected(bool selected, bool animated) {
    if (selected == selected_) {
        return;
    }
    const auto delegate = delegate_.lock();
    if (selected && delegate && !delegate->knAssetsGridViewCanSelect(*this)) {
        return;
    }
    if (delegate) {
        delegate->knAssetsGridViewWillChangeSelectionState(*this);
    }
    selected_ = selected;
    selectionOverlay_->setHidden(!selected);
    const auto skin = KCResManager::getInstance();
    checkView_->setImage(skin->imageForKey(selected ? "imagepicker_checkmark_hl" : "imagepicker_checkmark"));
    (void)animated;
    // The count may have been reset while this view was still selected; stopping at 0 keeps the
    // unsigned value from wrapping to a huge number.
    gSelections = selected ? gSelections + 1 : (gSelections > 0 ? gSelections - 1 : 0);
    if (delegate) {
        delegate->knAssetsGridViewDidChangeSelectionState(*this, selected);
    }
}

unsigned KNAssetsGridView::numberOfSelections() {
    return gSelections;
}

void KNAssetsGridView::resetNumberOfSelections(unsigned count) {
    gSelections = count;
}
