/*
 * Turns GIF bytes into a playing image view. The bytes are split into frame files on the calling
 * thread; postResult composes them on whichever thread calls it and queues the pictures for the
 * main thread, where updateGif starts the animation. The queued work holds the view weakly, so a
 * view dropped in the meantime simply gets nothing. Both routes to postResult use
 * shared_from_this, so the view must already be owned by a shared_ptr. The frame store is common
 * to all views and has its own mutex.
 */
#include "KNClasses/Floors/Components/Gif/KVGIFImageView.h"

#include "KLBaseLibs/KLBundle.h"
#include "KNClasses/Floors/Components/Gif/KVGIFComposer.h"
#include "KNClasses/Floors/Components/Gif/KVGIFSplitter.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/gfx/ImageDecoder.h"

#include <map>
#include <mutex>

namespace {

constexpr size_t kShortestData = 4;
const gfx::Rect kDequeuedFrame{0, 0, 110, 110};

struct FrameStore {
    std::mutex mutex;
    std::map<std::string, LoopreelFrameList, std::less<>> frames;
};

// The store is never destroyed, so a thread still running at exit can use it. The reset hook is
// registered on the first call and empties the map under the same mutex as the other users.
FrameStore& frameStore() {
    static base::NoDestructor<FrameStore> store;
    static const base::ResetRegistry::Registration reset("KVGIFImageView frames", [] {
        std::lock_guard lock(store->mutex);
        store->frames.clear();
    });
    return *store;
}

} // namespace

bool KVGIFImageView::isGifImage(std::span<const uint8_t> data) {
    return data.size() >= 4 && data[0] == 'G' && data[1] == 'I' && data[2] == 'F' && data[3] == '8';
}

KVGIFImageView::KVGIFImageView(const gfx::Rect& frame) : ui::ImageView(frame) {}

std::shared_ptr<KVGIFImageView> KVGIFImageView::initWithGIFData(std::span<const uint8_t> data) {
    if (data.size() < kShortestData)
        return nullptr;
    auto view = std::make_shared<KVGIFImageView>();
    // Data other than a GIF is decoded here and now, and the view takes the picture's size. When
    // decoding fails the caller still gets a view, without a picture, and not nullptr.
    if (!isGifImage(data)) {
        auto picture = gfx::ImageDecoder::decode(data);
        if (picture)
            view->setFrame({{}, picture->size()});
        view->setImage(std::move(picture));
        return view;
    }
    view->frames_ = KVGIFSplitter().decodeGIF(data);
    view->loadImageDataInBackground();
    return view;
}

std::shared_ptr<KVGIFImageView> KVGIFImageView::initWithGIFFile(const std::filesystem::path& path) {
    const auto data = base::AtomicFile::read(path);
    return data ? initWithGIFData(*data) : nullptr;
}

std::optional<LoopreelFrameList> KVGIFImageView::getGifFrames(std::span<const uint8_t> data) {
    if (data.size() < kShortestData)
        return std::nullopt;
    // An empty list therefore means either data that is no GIF or a GIF in which no graphic
    // control block was found.
    return isGifImage(data) ? KVGIFSplitter().decodeGIF(data) : LoopreelFrameList{};
}

void KVGIFImageView::loadImageDataInBackground() {
    // The task owns a copy of the list, so the main thread may replace frames_ while the
    // composition runs.
    base::DispatchQueue::global().async(
        [weak = std::weak_ptr(std::static_pointer_cast<KVGIFImageView>(shared_from_this())), frames = frames_] {
            postResult(weak, frames);
        });
}

void KVGIFImageView::postResult(const std::weak_ptr<KVGIFImageView>& view, LoopreelFrameList frames) {
    auto animation = std::make_shared<KVGIFAnimation>(KVGIFComposer::compose(frames));
    // The weak reference is locked on the main thread only. Locking it on the worker could leave
    // the worker holding the last reference to a view.
    base::mainQueue().async([view, animation] {
        if (auto v = view.lock())
            v->updateGif(*animation);
    });
}

void KVGIFImageView::setGIF_frames(LoopreelFrameList frames) {
    frames_ = std::move(frames);
    postResult(std::static_pointer_cast<KVGIFImageView>(shared_from_this()), frames_);
}

std::optional<base::Bytes> KVGIFImageView::getFrameAsDataAtIndex(size_t index) const {
    if (index >= frames_.size())
        return std::nullopt;
    return frames_[index].data;
}

gfx::ImagePtr KVGIFImageView::getFrameAsImageAtIndex(size_t index) const {
    return index < frames_.size() ? gfx::ImageDecoder::decode(frames_[index].data) : nullptr;
}

bool KVGIFImageView::showAnimation(ui::ImageView& view, const KVGIFAnimation& animation) {
    // With no pictures (nothing decoded, or the budget was passed) the view is left untouched and
    // keeps what it showed.
    if (animation.images.empty())
        return false;
    view.setImage(animation.images.front());
    view.setAnimationImages(animation.images);
    view.setAnimationDuration(animation.duration);
    view.setAnimationRepeatCount(0);
    view.startAnimating();
    return true;
}

void KVGIFImageView::saveGifImageFrameToMem(std::string_view name, const LoopreelFrameList& frames) {
    if (name.empty())
        return;
    FrameStore& store = frameStore();
    std::lock_guard lock(store.mutex);
    store.frames.insert_or_assign(std::string(name), frames);
}

std::optional<LoopreelFrameList> KVGIFImageView::getGifImageFrameFromMem(std::string_view name) {
    FrameStore& store = frameStore();
    std::lock_guard lock(store.mutex);
    const auto it = store.frames.find(name);
    if (it == store.frames.end())
        return std::nullopt;
    // The list is copied while the lock is held, so the caller's frames stay good when another
    // thread replaces or clears the entry.
    return it->second;
}

void KVGIFImageView::clearGifImageFrameMemStoreifOver(size_t n) {
    FrameStore& store = frameStore();
    std::lock_guard lock(store.mutex);
    // It is all or nothing, with no eviction of single names: with 5 names stored, n = 5 keeps
    // them all and n = 4 drops all 5.
    if (n == 0 || store.frames.size() > n)
        store.frames.clear();
}

std::shared_ptr<KVGIFImageView> KVGIFImageView::deQueueGifImageView(std::string_view resourceName) {
    std::shared_ptr<KVGIFImageView> view;
    if (auto frames = getGifImageFrameFromMem(resourceName)) {
        view = std::make_shared<KVGIFImageView>();
        // Composes on this thread, but the pictures are posted to the main loop, so the view is
        // still empty when it is returned.
        view->setGIF_frames(std::move(*frames));
    } else {
        const auto path = KLBundle::pathForResource(resourceName);
        view = path ? initWithGIFFile(*path) : nullptr;
        if (!view)
            return nullptr;
        saveGifImageFrameToMem(resourceName, view->GIF_frames());
    }
    // Set last because a still picture has by now given the view its own size, which this
    // replaces.
    view->setFrame(kDequeuedFrame);
    return view;
}
