/*
 * Fills image views with GIFs read from URLs, one GIF at a time. getAnimationForGifAtURL returns
 * an empty view at once and queues it; asynchronousLoading reads, splits and composes the front
 * entry on a background queue, and updateGif shows it on the main thread and starts the next run.
 * busyDecoding_ stays true along this chain, so there is never a second worker. mutex_ guards the
 * queue, the flag, the current view and the frame data.
 */
#include "KNClasses/Floors/Components/Gif/Loopreel.h"

#include "KNClasses/Floors/Components/Gif/KVGIFComposer.h"
#include "KNClasses/Floors/Components/Gif/KVGIFImageView.h"
#include "KNClasses/Floors/Components/Gif/KVGIFSplitter.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/SharedInstance.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/net/CurlHandle.h"

// What one worker run hands to updateGif. The animation has no pictures when reading or decoding
// failed, and the view then stays as it was.
struct Loopreel::Result {
    ui::ImageViewPtr view;
    KVGIFAnimation animation;
};

namespace {
constexpr std::string_view kFileScheme = "file://";
}

std::shared_ptr<Loopreel> Loopreel::sharedInstance() {
    return base::SharedInstance<Loopreel>::get([] { return std::make_shared<Loopreel>(base::PassKey<Loopreel>()); });
}

ui::ImageViewPtr Loopreel::getAnimationForGifAtURL(std::string url) {
    auto view = ui::ImageView::create();
    sharedInstance()->addToQueue({view, std::move(url)});
    return view;
}

void Loopreel::addToQueue(KNloopreelQueueObject entry) {
    {
        std::lock_guard lock(mutex_);
        imageQueue_.push_back(std::move(entry));
        // Set here rather than by the worker, so that two quick calls cannot start two workers.
        if (busyDecoding_)
            return;
        busyDecoding_ = true;
    }
    // Posted after the lock is released. An entry added while the chain is busy needs no post:
    // updateGif looks at the queue under the same mutex before it clears the flag.
    base::postWeak(base::DispatchQueue::global(), this, &Loopreel::asynchronousLoading);
}

bool Loopreel::busyDecoding() const {
    std::lock_guard lock(mutex_);
    return busyDecoding_;
}

ui::ImageViewPtr Loopreel::imageView() const {
    std::lock_guard lock(mutex_);
    return imageView_;
}

base::Bytes Loopreel::readURL(const std::string& url) {
    if (url.starts_with(kFileScheme))
        return base::AtomicFile::read(url.substr(kFileScheme.size())).value_or(base::Bytes{});
    const net::HttpResponse response = net::CurlHandle::get(url);
    if (!response.completed() || response.status < 200 || response.status > 299)
        return {};
    return response.body;
}

void Loopreel::asynchronousLoading() {
    KNloopreelQueueObject entry;
    {
        std::lock_guard lock(mutex_);
        if (imageQueue_.empty()) {
            busyDecoding_ = false;
            return;
        }
        // Copied, not removed: the entry stays at the front until its work is done. New entries go
        // to the back and only this worker pops, so pop_front below removes this same one.
        entry = imageQueue_.front();
        imageView_ = entry.uiv;
    }
    // Runs without the lock, so a slow download does not block addToQueue or the getters.
    const base::Bytes data = readURL(entry.url);
    LoopreelFrameList frames = KVGIFSplitter().decodeGIF(data);
    // One item for each frame record, including those with no data, so an index here need not
    // match an index into the composed pictures.
    std::vector<base::Bytes> framesData;
    for (const auto& frame : frames)
        framesData.push_back(frame.data);
    // The view travels back inside the result: a view is only let go on the main thread, and this worker would
    // hold its last reference if the screen dropped it meanwhile.
    auto result = std::make_shared<Result>(Result{std::move(entry.uiv), KVGIFComposer::compose(frames)});
    {
        std::lock_guard lock(mutex_);
        // Replaces the previous GIF's frames as a whole; the frame getters answer for the GIF
        // loaded last.
        GIF_framesData_ = std::move(framesData);
        imageQueue_.pop_front();
    }
    base::postWeak(base::mainQueue(), this, [result = std::move(result)](Loopreel& self) { self.updateGif(*result); });
}

void Loopreel::updateGif(const Result& result) {
    sequence_.check(); // the views belong to the main thread
    // Fitted only once there are pictures; after a failure the view keeps its size.
    if (result.view && KVGIFImageView::showAnimation(*result.view, result.animation))
        result.view->sizeToFit();
    {
        std::lock_guard lock(mutex_);
        imageView_.reset();
        // The test and the clearing of the flag share one lock, so an entry added just before is
        // seen here, and one added just after finds the flag false and starts a worker.
        if (imageQueue_.empty()) {
            busyDecoding_ = false;
            return;
        }
    }
    base::postWeak(base::DispatchQueue::global(), this, &Loopreel::asynchronousLoading);
}

std::optional<base::Bytes> Loopreel::getFrameAsDataAtIndex(size_t index) const {
    std::lock_guard lock(mutex_);
    if (index >= GIF_framesData_.size())
        return std::nullopt;
    return GIF_framesData_[index];
}

gfx::ImagePtr Loopreel::getFrameAsImageAtIndex(size_t index) const {
    // This call takes and releases the lock itself and returns a copy, so the decoding runs
    // unlocked.
    const auto data = getFrameAsDataAtIndex(index);
    return data ? gfx::ImageDecoder::decode(*data) : nullptr;
}
