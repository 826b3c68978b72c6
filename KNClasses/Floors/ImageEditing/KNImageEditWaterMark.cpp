/*
 * Takes the current page's photo into a watermark editor and brings the result back into that
 * page's record. A tap turns the photo, then either presents a crop screen, whose crop callback
 * pushes the editor on the same stack, or scales the photo and presents the editor directly.
 * screen_ holds whichever of the two is presented and doubles as the busy flag: it is set before
 * presenting and reset when the screen goes away, and while it is set further taps do nothing. The
 * editor's tag tells the cancel callback which route it came by.
 */
#include "KNClasses/Floors/ImageEditing/KNImageEditWaterMark.h"

#include "KNClasses/Floors/ImageEditing/KNImageEditFilterStrip.h"
#include "KNClasses/Floors/ImageEditing/KNImageEditHost.h"
#include "KNClasses/Floors/ImageEditing/KNImageEditPages.h"
#include "KNClasses/Floors/Shell/Screens/KNBaseViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"

#include "core/Skin/UIImageWBImage.h"

#include "platform/base/DispatchQueue.h"
#include "platform/gfx/ImageOps.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

#include <cmath>
#include <mutex>

bool KNImageEditWaterMark::imageNeedCutToAddWaterMark(const gfx::ImagePtr& image) {
    if (!image || image->size().width <= 0 || image->size().height <= 0) {
        return false;
    }
    const gfx::Size size = image->size();
    const double ratio = std::max(size.width, size.height) / std::min(size.width, size.height);
    return ratio - 4.0 / 3.0 > 0.01;
}

// The short side becomes 640 and the long side follows: 4000x3000 turns into 853.33x640, a square
// into 640x640, and smaller photos are enlarged. The orientation is taken out before measuring so
// that the sides compared are those seen. A null or empty picture comes back unscaled, so the
// result can be null.
gfx::ImagePtr KNImageEditWaterMark::imageScaleToWaterMarkUse(const gfx::ImagePtr& image) {
    const gfx::ImagePtr upright = gfx::ImageOps::upright(image);
    if (!upright || upright->size().width <= 0 || upright->size().height <= 0) {
        return upright;
    }
    const gfx::Size size = upright->size();
    const gfx::Size target =
        size.width > size.height
            ? gfx::Size(size.width * kWaterMarkEditShortSide / size.height, kWaterMarkEditShortSide)
            : gfx::Size(kWaterMarkEditShortSide, size.height * kWaterMarkEditShortSide / size.width);
    return gfx::ImageOps::resized(upright, target, 1.0);
}

// The width is 320 throughout and the shape picks the height: 1000x950 gives 320x320, 1200x1000
// gives 320x240, and 1000x1200 gives 320x426.6667.
gfx::Size KNImageEditWaterMark::calculateWaterMarkCropSize(const gfx::ImagePtr& image) {
    const gfx::Size size = image ? image->size() : gfx::Size();
    if (size.width <= 0 || size.height <= 0) {
        return {320, 320};
    }
    const double ratio = std::max(size.width, size.height) / std::min(size.width, size.height);
    // The ratio is at least 1, so the first test decides; at 1.1 the inverse is off by just 0.091.
    // double(0.1f) lies a hair above 0.1, so 1100x1000, whose difference computes to slightly more
    // than 0.1, still counts as square.
    if (std::abs(ratio - 1) <= double(0.1f) && std::abs(1 / ratio - 1) <= double(0.1f)) {
        return {320, 320};
    }
    return {320, size.width > size.height ? 240 : 426.6667};
}

void KNImageEditWaterMark::onClickWaterMarkButton() {
    sequence_.check();
    const uint32_t index = host_.limitPageIndex(host_.currentPageIndex());
    const auto record = host_.effectRecordFromCachDictionaryAtPageIndex(index);
    if (!host_.isSurportWatermark() || !record || screen_) {
        return;
    }
    const gfx::ImagePtr origin = host_.pages().originImageLoadingNow(record, index);
    if (!origin) {
        return;
    }
    // The record keeps the turn apart from the pixels, so it is applied before the shape is judged
    // and the editor gets the picture.
    const gfx::ImagePtr picture = UIImageWBImage::rotate(origin, gfx::ImageOrientation(record->imageOrientation));
    if (imageNeedCutToAddWaterMark(picture)) {
        showCropImageViewController();
    } else {
        showWaterMarkEditViewController(imageScaleToWaterMarkUse(picture));
    }
}

// Fetches and turns the record's origin itself, so the tap hands it no picture. Without a record
// or an origin it returns with screen_ unset, and the button keeps working.
void KNImageEditWaterMark::showCropImageViewController() {
    sequence_.check();
    const uint32_t index = host_.limitPageIndex(host_.currentPageIndex());
    const auto record = host_.effectRecordFromCachDictionaryAtPageIndex(index);
    const gfx::ImagePtr origin = record ? record->originImage() : nullptr;
    if (!origin) {
        return;
    }
    const gfx::ImagePtr picture = UIImageWBImage::rotate(origin, gfx::ImageOrientation(record->imageOrientation));
    const gfx::Size frame = calculateWaterMarkCropSize(picture);
    // The casts drop the fraction, so a height of 426.6667 reaches the crop screen as 426.
    auto crop = KNImageCropViewController::initWithImage(picture, int32_t(frame.width), int32_t(frame.height));
    // screen_ owns the presented stack, so the delegate goes in as a weak pointer and no ownership
    // cycle forms.
    crop->setDelegate(std::weak_ptr<KNImageCropViewControllerDelegate>(weak_from_this()));
    auto stack = KNNavigationController::create(crop);
    screen_ = stack;
    host_.screen().presentModalViewController(stack, true);
}

// The crop route does not fade the page before presenting, so there is no interface to recover
// here.
void KNImageEditWaterMark::knImageCropViewControllerCancel(KNImageCropViewController&) {
    sequence_.check();
    screen_.reset();
    host_.screen().dismissModalViewControllerAnimated(true);
}

void KNImageEditWaterMark::knImageCropViewControllerCrop(KNImageCropViewController& screen,
                                                         const gfx::ImagePtr& image) {
    sequence_.check();
    const auto stack = screen.navigationController();
    if (!stack || !image) {
        return;
    }
    // The cropped image goes in as it is, without imageScaleToWaterMarkUse. screen_ stays on the
    // stack, which is what gets dismissed at the end.
    auto editor = KNWaterMarkEditViewController::initWithImage(image);
    editor->setTag(KNWaterMarkEditViewController::kTagPushed);
    editor->setDelegate(std::weak_ptr<KNWaterMarkEditViewControllerDelegate>(weak_from_this()));
    stack->pushViewController(editor, true);
}

void KNImageEditWaterMark::showWaterMarkEditViewController(const gfx::ImagePtr& image) {
    sequence_.check();
    const auto record = host_.effectRecordFromCachDictionaryAtPageIndex(host_.limitPageIndex(host_.currentPageIndex()));
    auto editor = KNWaterMarkEditViewController::initWithImage(image);
    editor->setTag(KNWaterMarkEditViewController::kTagModal);
    editor->setDelegate(std::weak_ptr<KNWaterMarkEditViewControllerDelegate>(weak_from_this()));
    if (record && record->watermark) {
        // The record keeps the chosen index separately, so it is copied into the state before the
        // editor takes the state over.
        record->watermark->selectedWaterMarkIndex = record->watermarkSelectedIndex;
        editor->setWaterMarkState(record->watermark);
        editor->setInterfaceShowAnimation(false);
    }
    // Set before the fade starts: taps during the 0.35 seconds are then refused, and the
    // completion can tell whether this editor is still the one wanted.
    screen_ = editor;
    const std::weak_ptr<KNImageEditWaterMark> weak = weak_from_this();
    prepareInterfaceForWaterMarkEdit([weak, editor](bool) {
        const auto self = weak.lock();
        // Cancelled meanwhile, or another screen came first.
        if (!self || self->screen_ != editor) {
            return;
        }
        ui::Application::sharedInstance().setStatusBarHidden(true);
        self->host_.screen().presentModalViewController(editor, false);
    });
}

void KNImageEditWaterMark::prepareInterfaceForWaterMarkEdit(std::function<void(bool finished)> completion) {
    sequence_.check();
    const std::weak_ptr<KNImageEditWaterMark> weak = weak_from_this();
    ui::View::animate(
        kWaterMarkFadeDuration,
        [weak] {
            if (const auto self = weak.lock()) {
                self->host_.resetViewAlphaForWatermarkEdit(0);
            }
        },
        std::move(completion));
    // Runs right after the fade is set going, outside its animation block; the completion belongs
    // to the fade alone.
    host_.filterStrip().pullDownHorTableView();
}

void KNImageEditWaterMark::recoverInterfaceFromWaterMarkEdit() {
    sequence_.check();
    const std::weak_ptr<KNImageEditWaterMark> weak = weak_from_this();
    ui::View::animate(kWaterMarkFadeDuration, [weak] {
        if (const auto self = weak.lock()) {
            self->host_.resetViewAlphaForWatermarkEdit(1);
        }
    });
    host_.filterStrip().pushUpHorTableView();
}

// A pushed editor gives way to the crop screen, so screen_ must stay set while the stack is up. A
// modal one is the whole presentation: screen_ is reset, the page fades back in and the record's
// earlier watermark view, or null, is laid over it again.
void KNImageEditWaterMark::knWaterMarkEditViewControllerCancelEdit(KNWaterMarkEditViewController& screen) {
    sequence_.check();
    if (screen.tag() == KNWaterMarkEditViewController::kTagPushed) {
        // Back to the crop screen.
        if (const auto stack = screen.navigationController()) {
            stack->popToRootViewControllerAnimated(true);
        }
    } else {
        screen_.reset();
        host_.screen().dismissModalViewControllerAnimated(false);
        recoverInterfaceFromWaterMarkEdit();
        const auto record =
            host_.effectRecordFromCachDictionaryAtPageIndex(host_.limitPageIndex(host_.currentPageIndex()));
        host_.pages().addWaterMarkBasePageViewToCurrentPage(
            record && record->watermark ? record->watermark->waterMarkBasePageView : nullptr);
    }
    host_.setWaterMarkButtonSelectOrNot();
}

void KNImageEditWaterMark::knWaterMarkEditViewControllerFinishEdit(KNWaterMarkEditViewController&,
                                                                   const gfx::ImagePtr& image,
                                                                   const std::shared_ptr<KNWaterMarkState>& state) {
    sequence_.check();
    const uint32_t index = host_.limitPageIndex(host_.currentPageIndex());
    const auto record = host_.effectRecordFromCachDictionaryAtPageIndex(index);
    const auto page = host_.pages().zoomingPageIndex(index);
    if (!record || !image) {
        return;
    }
    {
        // The lock keeps the origin and its orientation changing together, so another holder of
        // the lock does not see the new picture with the old turn.
        std::lock_guard lock(record->lock());
        const gfx::ImagePtr origin = record->originImage();
        const bool same =
            origin && origin->size() == image->size() && record->imageOrientation == int32_t(gfx::ImageOrientation::Up);
        if (!same) {
            const gfx::Size before = origin ? origin->size() : gfx::Size();
            const gfx::Size after = image->size();
            // Compares width over height: 4:3 cut to a square goes from 1.333 to 1 and marks the
            // record as clipped, while 4000x3000 scaled to 853x640 differs by under 0.001 and does
            // not. The height checks guard both divisions.
            if (before.height > 0 && after.height > 0 &&
                std::abs(before.width / before.height - after.width / after.height) > 0.05) {
                record->isImageClipped = true;
            }
        }
        record->setOriginImage(image);
        if (!same) {
            // The picture carries the turn now.
            record->imageOrientation = int32_t(gfx::ImageOrientation::Up);
            // Queued under the lock but run on another thread, with its own copy of the record
            // pointer. An upright picture of unchanged size skips this write.
            base::DispatchQueue::global().async([record] { record->writeRecordOriginImageToDisk(); });
        }
    }
    if (page) {
        page->setDisplayImage(image);
    }
    record->setWaterMarkStateForLog(state);
    screen_.reset();
    // Either the modal editor or the crop screen's stack it was pushed on.
    host_.screen().dismissModalViewControllerAnimated(false);
    recoverInterfaceFromWaterMarkEdit();
    host_.pages().addWaterMarkBasePageViewToCurrentPage(state ? state->waterMarkBasePageView : nullptr);
    // The origin has just been replaced, so the record's chosen filter is applied to the page
    // again.
    host_.filterStrip().transformCurrentImageToFilterImage(record->filterEffectIndex, index);
    host_.setWaterMarkButtonSelectOrNot();
}
