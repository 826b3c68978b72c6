// The album screen's pictures: which one a cell shows and when it is downloaded, and the zoom of a picture
// between its cell and the full-screen viewer.

#include "KNClasses/Photos/Viewer/KNAlbumWaterViewController.h"

#include "KNClasses/Photos/Viewer/KNPhotoViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"

#include "KCCommon/KCMainSendQueue.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "KCCommon/Netvane/NetvaneOperation.h"
#include "KLBaseLibs/Tessel/TesselURLCache.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/MainThread.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/ui/Application.h"
#include "platform/ui/TransitionAnimation.h"

#include <algorithm>

namespace {

// Gives true only for a status of 2. A missing queue counts as not being on Wi-Fi, so
// suitableImageURL then falls back to its cache-dependent choice.
bool albumWaterOnWifi() {
    const auto queue = KCMainSendQueue::sharedMainQueue();
    return queue && queue->reachabilityStatus() == 2;
}

} // namespace

// --- Choosing and loading

std::string KNAlbumWaterViewController::suitableImageURL(const KNPhotoItem& photo) const {
    // A photo without a main picture becomes an empty string here. On Wi-Fi that empty string is
    // what the caller gets; the head URL is considered only off Wi-Fi.
    const std::string main = photo.imgMain().value_or("");
    if (albumWaterOnWifi()) {
        return main;
    }
    // Mobile data: the main picture only when it costs nothing more.
    const auto cache = TesselURLCache::sharedURLCache();
    return cache && !main.empty() && cache->hasCacheForURLString(main) ? main : photo.imgHead();
}

// Takes the first picture the cache holds, main before head, and otherwise shows the placeholder.
// The connection type plays no part here: a cached head picture is shown even on Wi-Fi, and
// loadImagesForVisibleCell can then ask for the main one.
void KNAlbumWaterViewController::showCellPicture(const std::shared_ptr<KNWaterFlowCell>& cell,
                                                 const KNPhotoItem& photo) {
    const auto cache = TesselURLCache::sharedURLCache();
    const std::string main = photo.imgMain().value_or("");
    std::optional<base::Bytes> cached;
    if (cache && !main.empty() && cache->hasCacheForURLString(main)) {
        cached = cache->getCachedDataByURLString(main);
    } else if (cache && !photo.imgHead().empty() && cache->hasCacheForURLString(photo.imgHead())) {
        cached = cache->getCachedDataByURLString(photo.imgHead());
    }
    const auto placeholder = KCResManager::getInstance()->imageForKey("photo_load_default");
    if (!cached) {
        // The placeholder also clears whatever picture the cell showed for an earlier photo.
        cell->imageView()->setImage(placeholder);
        // A grid in motion starts no downloads, which spares requests for cells that only pass by.
        // Cells left with the placeholder can be picked up by loadImagesForVisibleCell once the
        // grid rests.
        if (flowView_ && !flowView_->isDragging() && !flowView_->isDecelerating()) {
            requestImageData(cell);
        }
        return;
    }
    // With a known height the whole picture is decoded right here, before the method returns, and
    // goes in uncut.
    if (photo.imgLargeHeight() > 0) {
        cell->imageView()->setImage(gfx::ImageDecoder::decode(*cached));
        return;
    }
    // Proportions unknown: a square cell gets a square cut of the picture, made off the main thread.
    cell->imageView()->setImage(placeholder);
    // The view sizes are read before the work leaves this thread, because the background block
    // must not touch views. It gets plain values and a weak pointer only.
    const double side = flowView_ ? flowView_->cellWidth() : cell->frame().width();
    const int32_t index = cell->index();
    std::weak_ptr<KNWaterFlowCell> weakCell = cell;
    // The bytes are moved into the block, so cached must not be read after this point.
    base::DispatchQueue::global().async([bytes = std::move(*cached), side, index, weakCell] {
        const gfx::ImagePtr decoded = gfx::ImageDecoder::decode(bytes);
        gfx::ImagePtr thumbnail = decoded ? UIImageKNAdditions::suitableScaleImage(decoded, {side, side}) : nullptr;
        base::mainQueue().async([thumbnail = std::move(thumbnail), index, weakCell] {
            const auto shown = weakCell.lock();
            // By the time the cut is ready the cell may be gone or reused for another index, and
            // the decoding may have failed. In each case the cell keeps what it shows.
            if (shown && shown->index() == index && thumbnail) {
                shown->imageView()->setImage(thumbnail);
            }
        });
    });
}

// Downloads the cell's main picture, stores it under its URL, the same key showCellPicture looks
// up first, and then fades it into the cell if that cell still stands for the same photo.
void KNAlbumWaterViewController::requestImageData(const std::shared_ptr<KNWaterFlowCell>& cell) {
    // A null cell turns into index -1, so the range test below rejects it together with cells that
    // have no valid index.
    const int32_t index = cell ? cell->index() : -1;
    if (!networkEngine_ || index < 0 || static_cast<size_t>(index) >= photoCount()) {
        return;
    }
    const std::string url = listModel_->photoItemForIndex(static_cast<size_t>(index))->imgMain().value_or("");
    const auto operation = url.empty() ? nullptr : networkEngine_->operationWithURLString(url);
    if (!operation) {
        return;
    }
    std::weak_ptr<KNWaterFlowCell> weakCell = cell;
    // The handler runs after this method has returned, so it owns copies of the index and the URL.
    // It holds the cell weakly, so a pending download does not keep a discarded cell alive.
    operation->onCompletion(
        [weakCell, index, url](const std::shared_ptr<NetvaneOperation>& done) {
            const auto bytes = done->responseData();
            if (!bytes || bytes->empty()) {
                return;
            }
            // Saving comes before the cell is checked, so a download that arrives too late for its
            // cell still spares a later request.
            if (const auto cache = TesselURLCache::sharedURLCache()) {
                (void)cache->saveData(*bytes, url);
            }
            // The cell may show another photo by now: the picture stays in the cache only.
            const auto shown = weakCell.lock();
            if (!shown || shown->index() != index) {
                return;
            }
            gfx::ImagePtr picture = gfx::ImageDecoder::decode(*bytes);
            if (!picture) {
                return;
            }
            // Squareness is judged by the cell's own frame: a 100 by 100 cell gets a square cut, a
            // 100 by 140 cell the whole picture.
            if (shown->frame().width() == shown->frame().height()) {
                picture = UIImageKNAdditions::suitableScaleImage(picture, {shown->frame().width(), shown->frame().width()});
            }
            auto fade = ui::TransitionAnimation::create(ui::TransitionType::Fade);
            fade->setDuration(kFadeDuration);
            shown->layer()->addAnimation(fade, "animation");
            shown->imageView()->setImage(picture);
        },
        nullptr);
    // Enqueued last, when the handler is already attached, so the result cannot arrive before
    // there is something to receive it.
    networkEngine_->enqueueOperation(operation);
}

// Goes through the cells on screen and requests a picture for those whose suitable one is not
// cached. Cells that have it are left untouched, and without a cache nothing is requested at all.
void KNAlbumWaterViewController::loadImagesForVisibleCell() {
    const auto cache = TesselURLCache::sharedURLCache();
    if (!flowView_ || !cache) {
        return;
    }
    for (const int32_t index : flowView_->visibleCellsIndex()) {
        const auto cell = flowView_->cellForIndex(index);
        if (!cell || static_cast<size_t>(index) >= photoCount()) {
            continue;
        }
        // On Wi-Fi the test is for the main picture, so a cell still showing its head picture gets
        // a request. Off Wi-Fi a cached picture of either kind is enough to skip the cell.
        if (!cache->hasCacheForURLString(suitableImageURL(*listModel_->photoItemForIndex(static_cast<size_t>(index))))) {
            requestImageData(cell);
        }
    }
}

// --- The zoom between the grid and the viewer

gfx::Rect KNAlbumWaterViewController::cellRectInView(size_t index) const {
    // An index without a laid-out frame gives an empty rectangle, which a zoom would then use as
    // its start or end.
    if (!flowView_ || index >= flowView_->cellFrames().size()) {
        return {};
    }
    // Cell frames are in the grid's scrolled content, so the vertical offset is taken off: with
    // the grid at y 44, a cell at y 500 and an offset of 400, the result is y 144.
    const gfx::Rect cell = flowView_->cellFrames()[index];
    const gfx::Rect grid = flowView_->frame();
    return {grid.x() + cell.x(), grid.y() + cell.y() - flowView_->contentOffset().y, cell.width(), cell.height()};
}

// Scales the picture to the full width, keeps its proportions and centres it vertically. A 640 by
// 960 picture in 320 by 500 becomes 320 by 480 at y 10; a 320 by 1600 one gets y -550, so it
// overhangs equally above and below. No picture, or one of zero width, gives height 0 instead of a
// division by zero.
gfx::Rect KNAlbumWaterViewController::fittedPictureFrame(const gfx::ImagePtr& picture, double width, double height) {
    const gfx::Size size = picture ? picture->size() : gfx::Size(0, 0);
    const double fitted = size.width > 0 ? width * size.height / size.width : 0;
    return {0, (height - fitted) / 2, width, fitted};
}

// Created on first use inside fullScreenView_, then shared by both zooms. Callers must have
// checked that fullScreenView_ exists.
const std::shared_ptr<ui::ImageView>& KNAlbumWaterViewController::zoomImageView() {
    if (!zoomImageView_) {
        zoomImageView_ = ui::ImageView::create(gfx::Rect(0, 0, 0, 0));
        zoomImageView_->setTag(kZoomImageTag);
        fullScreenView_->addSubview(zoomImageView_);
    }
    return zoomImageView_;
}

// Lays the full-screen view exactly over the tapped cell, grows it to the whole screen and opens
// the photo page when the animation ends.
void KNAlbumWaterViewController::didSelectCellAtIndex(KNWaterFlowView&, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= photoCount() || !fullScreenView_ ||
        !view()->isUserInteractionEnabled()) {
        return;
    }
    // Interaction stays off until the completion handler restores it. The test above refuses a
    // selection in that state, so a second tap cannot start another zoom.
    view()->setUserInteractionEnabled(false);
    const auto cell = flowView_->cellForIndex(index);
    // The zoom borrows whatever the cell shows at this moment, which may still be the placeholder.
    const gfx::ImagePtr picture = cell ? cell->imageView()->image() : nullptr;
    const auto& image = zoomImageView();
    image->setImage(picture);
    const gfx::Rect from = cellRectInView(static_cast<size_t>(index));
    fullScreenView_->setBackgroundColor(gfx::Color::blackColor());
    fullScreenView_->setFrame(from);
    image->setFrame(fittedPictureFrame(picture, from.width(), from.height()));
    fullScreenView_->setHidden(false);
    view()->bringSubviewToFront(fullScreenView_);
    if (miniPublisherView_) {
        miniPublisherView_->pullViewDown();
    }
    const double width = view()->bounds().width();
    const double height = view()->bounds().height();
    // The target starts 20 points above the view and is 20 points taller, so its bottom edge still
    // meets the view's: with a height of 460 it runs from -20 to 460.
    const gfx::Rect whole = fittedPictureFrame(picture, width, height + 20);
    ui::View::animate(
        kZoomDuration,
        [&] {
            fullScreenView_->setFrame(gfx::Rect(0, -20, width, height + 20));
            // A picture taller than the screen extends the content. Its frame is then held at y 0
            // instead of the negative centred value, so its top edge is not cut off.
            fullScreenView_->setContentSize(gfx::Size(width, std::max(whole.height(), height + 20)));
            image->setFrame(gfx::Rect(0, std::max(whole.y(), 0.0), width, whole.height()));
            if (const auto& bar = navBar()) {
                // At y -64 and 44 high, the bar ends at -20, just above the enlarged view.
                bar->setFrame(gfx::Rect(0, -64, width, 44));
            }
            if (miniPublisherView_) {
                const gfx::Rect bar = miniPublisherView_->frame();
                miniPublisherView_->setFrame(gfx::Rect(bar.x(), height, bar.width(), bar.height()));
            }
        },
        [weak = std::weak_ptr<KNAlbumWaterViewController>(self()), index](bool) {
            const auto screen = weak.lock();
            if (!screen) {
                return;
            }
            screen->view()->setUserInteractionEnabled(true);
            screen->showPhotoPage(static_cast<size_t>(index));
        });
    ui::Application::shared().setStatusBarHidden(true);
}

// Plays the zoom in reverse: it puts the full-screen view straight into the state where the
// opening zoom ended, then shrinks it onto the cell. It needs invokeIndex_ to hold an index still
// within the list.
void KNAlbumWaterViewController::zoomBack() {
    if (!fullScreenView_ || !invokeIndex_ || *invokeIndex_ >= photoCount()) {
        return;
    }
    const size_t index = *invokeIndex_;
    const auto cell = flowView_->cellForIndex(static_cast<int32_t>(index));
    const gfx::ImagePtr picture = cell ? cell->imageView()->image() : nullptr;
    const auto& image = zoomImageView();
    image->setImage(picture);
    const double width = view()->bounds().width();
    const double height = view()->bounds().height();
    const gfx::Rect whole = fittedPictureFrame(picture, width, height + 20);
    fullScreenView_->setBackgroundColor(gfx::Color::blackColor());
    fullScreenView_->setFrame(gfx::Rect(0, -20, width, height + 20));
    fullScreenView_->setContentSize(gfx::Size(width, std::max(whole.height(), height + 20)));
    image->setFrame(gfx::Rect(0, std::max(whole.y(), 0.0), width, whole.height()));
    fullScreenView_->setHidden(false);
    view()->bringSubviewToFront(fullScreenView_);
    // Read now and not remembered from the tap, so the picture lands where the cell stands after
    // any scrolling.
    const gfx::Rect to = cellRectInView(index);
    ui::View::animate(
        kZoomDuration,
        [&] {
            fullScreenView_->setFrame(to);
            image->setFrame(fittedPictureFrame(picture, to.width(), to.height()));
        },
        [weak = std::weak_ptr<KNAlbumWaterViewController>(self())](bool) {
            const auto screen = weak.lock();
            if (!screen || !screen->fullScreenView_) {
                return;
            }
            screen->fullScreenView_->setHidden(true);
            screen->fullScreenView_->setContentSize(gfx::Size(0, 0));
            // Cleared only when the animation is over; from then on another zoomBack does nothing
            // until an index is set again.
            screen->invokeIndex_.reset();
        });
}
