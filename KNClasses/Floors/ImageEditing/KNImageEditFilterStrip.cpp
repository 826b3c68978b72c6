/*
 * Runs the strip of filter previews in the photo editor and applies the chosen effect to a page's
 * photo. Previews are drawn from one sample picture on a queue of their own, cached as files, and
 * put into their cells on the main queue. Choosing a cell loads the page's sharp picture, then a
 * worker filters and turns it, adds the watermark, renews the thumbnail and writes the files, all
 * under the record's lock, before the main queue shows the result. Workers hold the strip weakly
 * and call static functions, while methods that touch the views start with sequence_.check(). An
 * effect's index is also its cell's index.
 */
#include "KNClasses/Floors/ImageEditing/KNImageEditFilterStrip.h"

#include "KNClasses/Floors/Components/Widgets/KNHorTableViewCell.h"
#include "KNClasses/Floors/ImageEditing/ALAssetImage.h"
#include "KNClasses/Floors/ImageEditing/KNImageEditHost.h"
#include "KNClasses/Floors/ImageEditing/KNImageEditPages.h"
#include "KNClasses/Floors/ImageEditing/KNImagePickerCachManager.h"
#include "KNClasses/Floors/ImageEditing/KNImagePickerToolBar.h"
#include "KNClasses/Floors/ImageEditing/KNWaterMarkEditViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNBaseViewController.h"

#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"
#include "core/KCConfig.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageWBImage.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/FileManager.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/gfx/ImageOps.h"
#include "platform/ui/HUD.h"
#include "platform/ui/TransitionAnimation.h"

#include <algorithm>
#include <mutex>

std::filesystem::path KNImageEditFilterStrip::documentForFilterImagePersist() {
    return KCMainUser::documentPath() / "filterImagePersistPath";
}

// The configured version is part of the file name, so previews cached under another version are
// not found and get drawn anew. The folder is created on the way, ready for a later write.
std::filesystem::path KNImageEditFilterStrip::filterImagePersistPathFilterIndex(size_t index) const {
    sequence_.check();
    const std::filesystem::path folder = documentForFilterImagePersist();
    (void)base::FileManager::createDirectories(folder);
    return folder / (filter_->filterNameForFilterIndex(index) + KCConfig::globalConfig()->version());
}

double KNImageEditFilterStrip::maxHeightForGPUFilterProcess() {
    static constexpr std::string_view kOldHandsets[] = {"iPhone1,1", "iPhone1,2", "iPhone2,1", "iPhone3,1", "iPhone3,3",
                                                        "iPhone3,2", "iPod1,1",   "iPod2,1",   "iPod3,1",   "iPod4,1"};
    const std::string model = UIDeviceIdentifierAddition::machineModel();
    return std::find(std::begin(kOldHandsets), std::end(kOldHandsets), model) != std::end(kOldHandsets) ? 2048.0
                                                                                                        : 4096.0;
}

// Needs the host's view and tool bar in place. The strip starts raised, and lies below the bar in
// the view order so that it slides behind it. The delegate is set before the reload that depends
// on it.
void KNImageEditFilterStrip::build() {
    sequence_.check();
    const gfx::Rect area = host_.screen().view()->bounds();
    background_ = ui::ImageView::create(KCResManager::sharedInstance()->imageForKey("ep_filter_bg"));
    background_->setFrame(
        {0, area.height() - KNImagePickerToolBar::kHeight - kHorTableViewHeight, area.width(), kHorTableViewHeight});
    background_->setUserInteractionEnabled(true);
    background_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin);
    tableView_ = KNHorTableView::create({0, 10, area.width(), kHorTableViewHeight - 10});
    tableView_->setBackgroundColor(gfx::Color::clearColor());
    tableView_->setShowsHorizontalScrollIndicator(false);
    tableView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    tableView_->setTableViewDelegate(weak_from_this());
    background_->addSubview(tableView_);
    host_.screen().view()->insertSubviewBelow(background_, host_.toolBar());
    tableView_->reloadDataWithDefaultCellIndex(1);
}

// With both views gone, the methods that show, hide or scroll the strip return early, and so does
// processSampleEffect.
void KNImageEditFilterStrip::unload() {
    sequence_.check();
    background_.reset();
    tableView_.reset();
    cancelPreviews();
}

bool KNImageEditFilterStrip::isHorTableViewVisible() const {
    sequence_.check();
    // Compares for exact equality with the y that pullDownHorTableView sets. Changing the lowered
    // position there without changing this test would make a lowered strip count as visible.
    return background_ && background_->superview() &&
           background_->frame().y() != background_->superview()->bounds().height();
}

void KNImageEditFilterStrip::pushUpHorTableView() {
    sequence_.check();
    if (!background_ || !background_->superview()) {
        return;
    }
    if (const auto button = host_.filterButton()) {
        button->setSelected(true);
    }
    const double height = background_->superview()->bounds().height();
    // The animation block holds the view itself, not this object, so it does not depend on the
    // strip staying alive.
    const auto strip = background_;
    ui::View::animate(kStripSlideDuration, [strip, height] {
        gfx::Rect frame = strip->frame();
        frame.origin.y = height - KNImagePickerToolBar::kHeight - kHorTableViewHeight;
        strip->setFrame(frame);
    });
}

void KNImageEditFilterStrip::pullDownHorTableView() {
    sequence_.check();
    if (!background_ || !background_->superview()) {
        return;
    }
    if (const auto button = host_.filterButton()) {
        button->setSelected(false);
    }
    const double height = background_->superview()->bounds().height();
    const auto strip = background_;
    ui::View::animate(kStripSlideDuration, [strip, height] {
        gfx::Rect frame = strip->frame();
        frame.origin.y = height;
        strip->setFrame(frame);
    });
}

void KNImageEditFilterStrip::showFilterListView() {
    sequence_.check();
    if (isHorTableViewVisible()) {
        pullDownHorTableView();
    } else {
        // The order matters: loadingHorTableViewOriginPreview does nothing while the strip counts
        // as lowered.
        pushUpHorTableView();
        loadingHorTableViewOriginPreview();
    }
}

void KNImageEditFilterStrip::loadingHorTableViewOriginPreview() {
    sequence_.check();
    if (!isHorTableViewVisible() || !tableView_) {
        return;
    }
    const auto record = host_.effectRecordFromCachDictionaryAtPageIndex(host_.limitPageIndex(host_.currentPageIndex()));
    if (!record) {
        return;
    }
    tableView_->selectCellAtIndex(record->filterEffectIndex, false);
    const auto cell = tableView_->cellForIndex(record->filterEffectIndex);
    if (!cell) {
        return;
    }
    const double width = host_.screen().view()->bounds().width();
    const double widest = tableView_->contentSize().width - width;
    // Puts the cell's left edge at the middle of the view, within the scrollable range. With a
    // view 320 wide and content of 800, a cell at 400 gives 240, one at 80 gives 0 and one at 720
    // gives 480. Content narrower than the view makes widest negative, and the outer max turns
    // that into 0.
    const double x = std::max(0.0, std::min(cell->frame().x() - width / 2, widest));
    tableView_->setContentOffset({x, 0});
}

void KNImageEditFilterStrip::processSampleEffect() {
    sequence_.check();
    if (!isHorTableViewVisible()) {
        return;
    }
    loadingHorTableViewOriginPreview();
    const gfx::ImagePtr sample = KCResManager::sharedInstance()->imageForKey(kFilterSampleImage);
    if (!sample) {
        return;
    }
    // The paths are gathered before the work moves to the preview queue, because the method that
    // makes them checks the sequence.
    std::vector<std::filesystem::path> files;
    for (size_t index = 0; index < filter_->effectArray().size(); ++index) {
        files.push_back(filterImagePersistPathFilterIndex(index));
    }
    // The counter is shared with the queued block, so it outlives the strip if need be. If request
    // 5 is made while 4 still waits, 4 finds 5 in the counter and ends without drawing.
    const uint64_t request = ++*previewRequest_;
    // The run holds what it draws with, not the editor, which may go meanwhile.
    previewQueue_.async([weak = weak_from_this(), sample, request, latest = previewRequest_, files = std::move(files),
                         filter = filter_] {
        // A newer request replaces this one unless it already runs.
        if (latest->load() == request) {
            innerProcessSampleEffect(weak, sample, files, *filter);
        }
    });
}

void KNImageEditFilterStrip::innerProcessSampleEffect(const std::weak_ptr<KNImageEditFilterStrip>& weak,
                                                      const gfx::ImagePtr& sample,
                                                      const std::vector<std::filesystem::path>& files,
                                                      KNFilter& filter) {
    // The previews keep the sample's pixel size.
    const gfx::ImagePtr picture = gfx::Image::create(sample->bitmap(), 1.0);
    // One missing or empty preview is enough to draw the whole set again.
    const bool render = std::any_of(files.begin(), files.end(), [](const std::filesystem::path& file) {
        const auto image = KNImagePickerCachManager::imageForCachedFilePath(file);
        return !image || image->size().width <= 0 || image->size().height <= 0;
    });
    // front() below needs at least one file. The folder is then removed whole, which also clears
    // previews left under other names, and this happens before any new write is queued.
    if (!render || files.empty()) {
        return;
    }
    (void)base::FileManager::remove(files.front().parent_path());
    (void)base::FileManager::createDirectories(files.front().parent_path());
    for (size_t index = 0; index < files.size(); ++index) {
        const gfx::ImagePtr rendered = filteredImageWith(filter, picture, int32_t(index));
        auto jpeg = rendered ? gfx::ImageEncoder::jpeg(*rendered, 1.0) : std::nullopt;
        // A preview that cannot be encoded leaves its cell as it is and its file missing, so the
        // next run draws the set again.
        if (!jpeg) {
            continue;
        }
        // The write stands outside the check for the strip, so a finished preview is cached even
        // when the strip has gone.
        base::mainQueue().async([weak, index, rendered, file = files[index], bytes = std::move(*jpeg)] {
            if (const auto self = weak.lock(); self && self->tableView_) {
                if (const auto cell =
                        std::dynamic_pointer_cast<KNHorTableViewCell>(self->tableView_->cellForIndex(int(index)))) {
                    cell->imageView()->setImage(rendered);
                }
            }
            // A failed write only means the next opening renders again.
            (void)base::AtomicFile::write(file, bytes);
        });
    }
}

int KNImageEditFilterStrip::numberOfCellInHorTableView(KNHorTableView&) {
    sequence_.check();
    return int(filter_->effectArray().size());
}

std::shared_ptr<ui::View> KNImageEditFilterStrip::horTableViewCellForIndex(KNHorTableView&, int index) {
    sequence_.check();
    auto cell = KNHorTableViewCell::create({0, 0, 80, 100});
    gfx::ImagePtr preview =
        KNImagePickerCachManager::imageForCachedFilePath(filterImagePersistPathFilterIndex(size_t(index)));
    // Until its preview is cached, a cell shows the plain sample; innerProcessSampleEffect swaps
    // the picture in later if the cell is still there.
    if (!preview) {
        preview = KCResManager::sharedInstance()->imageForKey(kFilterSampleImage);
    }
    cell->imageView()->setImage(preview);
    cell->titleLable()->setText(filter_->filterNameForFilterIndex(size_t(index)));
    return cell;
}

double KNImageEditFilterStrip::horTableViewWidthForIndexRow(KNHorTableView&, int) {
    sequence_.check();
    return kFilterCellWidth;
}

void KNImageEditFilterStrip::horTableViewDidSelectCellAtIndex(KNHorTableView&, int index) {
    sequence_.check();
    // The page is read once and handed on, so swiping to another page while the effect is drawn
    // does not redirect the result.
    const uint32_t page = host_.limitPageIndex(host_.currentPageIndex());
    const auto record = host_.effectRecordFromCachDictionaryAtPageIndex(page);
    if (!record || record->filterEffectIndex == index) {
        return;
    }
    // An effect is always drawn over the sharp picture.
    host_.pages().originImageLoadingNow(record, page);
    transformCurrentImageToFilterImage(index, page);
}

// Effect 0 or below means no filter. A filter that yields nothing gives the input back, so the
// result is null just when the input is.
gfx::ImagePtr KNImageEditFilterStrip::filteredImageWith(KNFilter& filter, const gfx::ImagePtr& image, int32_t effect) {
    // The filter draws one picture at a time under its own lock.
    if (!image || effect <= 0) {
        return image;
    }
    auto result = filter.processImage(image, size_t(effect));
    return result ? result : image;
}

void KNImageEditFilterStrip::transformCurrentImageToFilterImage(int32_t effect, uint32_t pageIndex) {
    sequence_.check();
    const auto record = host_.effectRecordFromCachDictionaryAtPageIndex(pageIndex);
    if (!record) {
        return;
    }
    if (effect != 0 || record->watermark) {
        showHudViewForView(host_.screen().view());
    }
    // The watermark is drawn from the page's view, which only the main thread may read.
    const auto page = host_.pages().zoomingPageIndex(pageIndex);
    const gfx::ImagePtr overlay = page ? page->renderWaterMarkOverlayView() : nullptr;
    const std::weak_ptr<KNImageEditFilterStrip> weak = weak_from_this();
    // The worker takes copies of what it needs and never holds the screen.
    base::DispatchQueue::global().async(
        [weak, record, effect, pageIndex, overlay, filter = filter_, asset = host_.assetOfPageIndex(pageIndex)] {
            // Checked once at the start: a run that has got past this point finishes and writes
            // its files even if the strip goes meanwhile.
            if (weak.expired()) {
                return;
            }
            gfx::ImagePtr result;
            {
                // Held through the whole change, so another holder of the lock sees picture,
                // effect index and paths that belong together. The mutex is not recursive, so
                // composeWaterMark and resetThumbnailOfRecord rely on their caller's lock and must
                // not take it themselves.
                std::lock_guard lock(record->lock());
                const gfx::ImagePtr origin = record->originImage();
                // Without an origin the record stays untouched and result stays null, but the step
                // on the main queue still runs and removes the HUD.
                if (origin) {
                    // At scale 1 the size is in pixels, which is what the height limit below is
                    // compared with.
                    gfx::ImagePtr picture = gfx::Image::create(origin->bitmap(), 1.0);
                    const double tallest = maxHeightForGPUFilterProcess();
                    if (effect != 0 && picture->size().height > tallest) {
                        // With a limit of 2048, a picture of 3072 by 4096 is scaled by 0.5 to 1536
                        // by 2048.
                        picture = gfx::ImageOps::scaled(picture, tallest / picture->size().height);
                    }
                    result = filteredImageWith(*filter, picture, effect);
                    const auto turn = gfx::ImageOrientation(record->imageOrientation);
                    // The turn is applied to a picture made afresh from the origin, so it does not
                    // add to an earlier turn.
                    if (turn != gfx::ImageOrientation::Up) {
                        result = UIImageWBImage::rotate(result, turn);
                    }
                    // The order of these steps matters: composeWaterMark draws on the filtered
                    // picture just set, and resetThumbnailOfRecord reads the new effect index and
                    // prefers the watermarked picture just composed.
                    record->setFilterImage(result);
                    record->filterEffectIndex = effect;
                    composeWaterMark(*record, overlay);
                    resetThumbnailOfRecord(*record, asset, *filter);
                    record->forceSyncWriteFilterImageToDisk();
                }
            }
            base::mainQueue().async([weak, pageIndex, result] {
                const auto strip = weak.lock();
                if (!strip) {
                    return;
                }
                // The page may have been taken down meanwhile; the record already holds the
                // result, so just the fade is skipped.
                if (const auto shown = strip->host_.pages().zoomingPageIndex(pageIndex); shown && result) {
                    auto fade = ui::TransitionAnimation::create(ui::TransitionType::Fade);
                    fade->setDuration(0.1);
                    shown->layer()->addAnimation(fade, "animation");
                    shown->setDisplayImage(result);
                }
                strip->hideHudViewForView(*strip->host_.screen().view());
            });
        });
}

// Expects the caller to hold the record's lock. Without an overlay or a filtered picture the
// record is left as it is.
void KNImageEditFilterStrip::composeWaterMark(KNFilterEffectRecord& record, const gfx::ImagePtr& overlay) {
    const gfx::ImagePtr base = record.filterImage();
    if (!overlay || !base) {
        return;
    }
    record.setFilterAddedWaterMarkImage(KNWaterMarkEditViewController::image(base, overlay));
    record.forceSyncWriteFilterAddedWaterMarkImageToDisk();
}

void KNImageEditFilterStrip::recordWaterMarkOverlayImageToDisk(uint32_t pageIndex) {
    sequence_.check();
    const auto page = host_.pages().zoomingPageIndex(pageIndex);
    const auto record = host_.effectRecordFromCachDictionaryAtPageIndex(pageIndex);
    if (!page || !record) {
        return;
    }
    // Waits here while a worker is still applying an effect to the same record, then draws the
    // watermark over that newest picture.
    std::lock_guard lock(record->lock());
    composeWaterMark(*record, page->renderWaterMarkOverlayView());
}

void KNImageEditFilterStrip::resetFilterThumbnailImage(uint32_t pageIndex) {
    sequence_.check();
    if (const auto record = host_.effectRecordFromCachDictionaryAtPageIndex(pageIndex)) {
        std::lock_guard lock(record->lock());
        resetThumbnailOfRecord(*record, host_.assetOfPageIndex(pageIndex), *filter_);
    }
}

// Expects the record's lock to be held. The watermarked and filtered pictures already carry the
// effect and the turn, so they are just cropped to the thumbnail's size. The library's thumbnail
// is untouched, so both are applied to it here, which is done on a small picture instead of the
// full one.
void KNImageEditFilterStrip::resetThumbnailOfRecord(KNFilterEffectRecord& record,
                                                    const std::optional<base::Value>& asset, KNFilter& filter) {
    const gfx::ImagePtr library = asset ? ALAssetImage::thumbnail(*asset) : nullptr;
    const gfx::Size side = library ? gfx::Size(library->pixelWidth(), library->pixelHeight())
                                   : gfx::Size(ALAssetImage::kThumbnailSide, ALAssetImage::kThumbnailSide);
    gfx::ImagePtr thumbnail;
    if (const auto watermarked = record.filterAddedWaterMarkImage()) {
        thumbnail = gfx::ImageOps::centreCrop(watermarked, int(side.width), int(side.height));
    } else if (library) {
        thumbnail = filteredImageWith(filter, library, record.filterEffectIndex);
        const auto turn = gfx::ImageOrientation(record.imageOrientation);
        if (turn != gfx::ImageOrientation::Up) {
            thumbnail = UIImageWBImage::rotate(thumbnail, turn);
        }
    } else {
        thumbnail = gfx::ImageOps::centreCrop(record.filterImage(), int(side.width), int(side.height));
    }
    if (!thumbnail) {
        return;
    }
    // The old path is cleared together with its file, before the new write, so a failed write
    // leaves an empty path and not one to a deleted file. If no thumbnail could be made, the old
    // one has been kept above.
    if (!record.filterThumbnailImageFilePath.empty()) {
        KNImagePickerCachManager::removeImageForFilePath(record.filterThumbnailImageFilePath);
        record.filterThumbnailImageFilePath.clear();
    }
    if (const auto name =
            KNImagePickerCachManager::writeImage(record.imageFolder, thumbnail, "thumbnail", record.creationDate)) {
        record.filterThumbnailImageFilePath = (record.imageFolder / *name).string();
    }
}

void KNImageEditFilterStrip::showHudViewForView(const std::shared_ptr<ui::View>& target) {
    sequence_.check();
    if (!target) {
        return;
    }
    // A HUD already on the view is reused, so repeated calls do not stack several.
    auto hud = ui::HUD::HUDForView(*target);
    if (!hud) {
        hud = ui::HUD::create(*host_.screen().view());
        hud->setMode(ui::HUD::Mode::Indeterminate);
        hud->setSquare(false);
        hud->setRemoveFromSuperViewOnHide(true);
        hud->setLabelText(std::string(kProcessingText));
        target->addSubview(hud);
    }
    hud->show(true);
}

// Clears every HUD on the view, whichever code put it there.
void KNImageEditFilterStrip::hideHudViewForView(const ui::View& target) {
    sequence_.check();
    ui::HUD::hideAllHUDsForView(target, true);
}
