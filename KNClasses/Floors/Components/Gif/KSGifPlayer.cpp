/*
 * Plays GIF files for several delegates from one repeating timer. playGifWithFile() takes the
 * image from the cache or starts decoding it, adds an entry for the delegate and starts the timer;
 * updatePlay() then steps each entry by its own clock. Images are shared: entries and cache can
 * point to the same KSGifImage, which the decoder may still be filling while it plays. Pausing
 * moves an entry from playList_ to pausedList_ with its position, and resuming moves it back.
 */
#include "KNClasses/Floors/Components/Gif/KSGifPlayer.h"

#include "KNClasses/Floors/Components/Gif/KSGifDecoder.h"
#include "platform/base/Clock.h"

#include <algorithm>

// One delegate's place in one image. The weak pointer leaves the delegate's lifetime to its owner;
// identity is only compared, never followed, so it can still match an entry whose delegate is
// gone.
struct KSGifPlayer::PlayEntry {
    std::weak_ptr<KSGifPlayerDelegate> delegate;
    const KSGifPlayerDelegate* identity = nullptr;
    KSGifImagePtr gifImage;
    // -1 means that no frame has been timed yet.
    int32_t currentFrameIndex = -1;
    int32_t loopedCount = 0;
    double currentFrameStartTime = 0;
};

std::shared_ptr<KSGifPlayer> KSGifPlayer::initWithCacheCapacity(int32_t capacity) {
    return std::make_shared<KSGifPlayer>(capacity);
}

// With room for at least one image, cacheImageWithFile() never evicts the image it has just added.
KSGifPlayer::KSGifPlayer(int32_t capacity) : cacheCapacity_(std::max<int32_t>(1, capacity)) {}

KSGifPlayer::~KSGifPlayer() = default;

KSGifPlayer::PlayList::iterator KSGifPlayer::findEntry(PlayList& list, const KSGifPlayerDelegate* delegate) {
    return std::find_if(list.begin(), list.end(), [delegate](const EntryPtr& e) { return e->identity == delegate; });
}

void KSGifPlayer::playGifWithFile(const std::string& path, const std::shared_ptr<KSGifPlayerDelegate>& delegate) {
    sequence_.check();
    playGifWithFile(path, true, delegate);
}

void KSGifPlayer::playGifWithFile(const std::string& path, bool cache,
                                  const std::shared_ptr<KSGifPlayerDelegate>& delegate) {
    sequence_.check();
    if (!delegate)
        return;
    // For a paused delegate the call only resumes what it was playing; path and cache are not
    // looked at.
    if (isPausedForDelegate(delegate.get())) {
        resumePlayForDelegate(delegate.get());
        return;
    }
    // A new file replaces the one this delegate is playing.
    std::erase_if(playList_, [&](const EntryPtr& e) { return e->identity == delegate.get(); });

    KSGifImagePtr image = cachedImageForFile(path);
    if (!image) {
        image = std::make_shared<KSGifImage>();
        startDecoding(path, image);
    }
    // Cached before decoding has finished, so a second request for the path joins the same image
    // instead of decoding the file again. For an image already cached this renews its place in the
    // eviction order.
    if (cache)
        cacheImageWithFile(path, image);
    addToPlayListWith(delegate, image);
    activePlayTimer();
}

void KSGifPlayer::startDecoding(const std::string& path, const KSGifImagePtr& image) {
    auto decoder = KSGifDecoder::initWithGifFile(path);
    decoder->setStartBlock([image](int32_t frameCount, int32_t loopCount) {
        image->setFrameCount(frameCount);
        image->setLoopCount(loopCount);
    });
    // The frame is played at once, so the player stays until it has been handed over.
    decoder->setNewFrameBlock([image, player = shared_from_this()](const KSGifFramePtr& frame) {
        image->addFrame(frame);
        // Does not wait for the next tick. The extra call does not hurry other entries, since each
        // moves only when its own frame's delay is over.
        player->updatePlay();
    });
    decoder->setErrorBlock([weak = weak_from_this(), path, image] {
        if (auto player = weak.lock())
            player->decodingFailed(path, image);
    });
    decoder->decode();
}

// Matches by image, not by path alone: the path may have been evicted and requested again
// meanwhile, and that newer image must stay. Map and order list lose the path together.
void KSGifPlayer::decodingFailed(const std::string& path, const KSGifImagePtr& image) {
    const auto usesImage = [&](const EntryPtr& e) { return e->gifImage == image; };
    std::erase_if(playList_, usesImage);
    std::erase_if(pausedList_, usesImage);
    const auto cached = cacheMap_.find(path);
    if (cached != cacheMap_.end() && cached->second == image) {
        cacheMap_.erase(cached);
        std::erase(cacheOrder_, path);
    }
}

// The entry keeps its frame and pass count. Its start time is not shifted, so paused time counts
// towards the frame's delay, and after a long pause the next tick can move on, by one frame.
void KSGifPlayer::pausePlayForDelegate(const KSGifPlayerDelegate* delegate) {
    sequence_.check();
    const auto it = findEntry(playList_, delegate);
    if (it == playList_.end())
        return;
    pausedList_.push_back(*it);
    playList_.erase(it);
}

void KSGifPlayer::resumePlayForDelegate(const KSGifPlayerDelegate* delegate) {
    sequence_.check();
    const auto it = findEntry(pausedList_, delegate);
    if (it == pausedList_.end())
        return;
    playList_.push_back(*it);
    pausedList_.erase(it);
}

void KSGifPlayer::stopPlayForDelegate(const KSGifPlayerDelegate* delegate) {
    sequence_.check();
    if (const auto it = findEntry(playList_, delegate); it != playList_.end()) {
        playList_.erase(it);
        return;
    }
    if (const auto it = findEntry(pausedList_, delegate); it != pausedList_.end())
        pausedList_.erase(it);
}

bool KSGifPlayer::isPausedForDelegate(const KSGifPlayerDelegate* delegate) const {
    sequence_.check();
    return std::any_of(pausedList_.begin(), pausedList_.end(),
                       [delegate](const EntryPtr& e) { return e->identity == delegate; });
}

// The cache is kept. Decoding under way still fills its image, but updatePlay() does nothing while
// the timer is stopped.
void KSGifPlayer::stopPlayAll() {
    sequence_.check();
    stopPlayTimer();
    playList_.clear();
    pausedList_.clear();
}

// Looking up does not renew the path's place in the eviction order.
KSGifImagePtr KSGifPlayer::cachedImageForFile(const std::string& path) const {
    sequence_.check();
    const auto it = cacheMap_.find(path);
    return it == cacheMap_.end() ? nullptr : it->second;
}

// cacheOrder_ runs from the oldest path to the newest and holds the same paths as cacheMap_. With
// capacity 2, caching a, b, a, c evicts b, because the second a moved to the back.
void KSGifPlayer::cacheImageWithFile(const std::string& path, KSGifImagePtr image) {
    sequence_.check();
    if (const auto it = cacheMap_.find(path); it != cacheMap_.end()) {
        it->second = std::move(image);
        std::erase(cacheOrder_, path);
        cacheOrder_.push_back(path);
        return;
    }
    cacheMap_.emplace(path, std::move(image));
    cacheOrder_.push_back(path);
    if (cacheOrder_.size() > size_t(cacheCapacity_)) {
        // The map goes first, as the path to erase is read from the front of the order list. An
        // evicted image that is still playing lives on through its entry.
        cacheMap_.erase(cacheOrder_.front());
        cacheOrder_.erase(cacheOrder_.begin());
    }
}

void KSGifPlayer::addToPlayListWith(const std::shared_ptr<KSGifPlayerDelegate>& delegate, KSGifImagePtr image) {
    sequence_.check();
    auto entry = std::make_shared<PlayEntry>();
    entry->delegate = delegate;
    entry->identity = delegate.get();
    entry->gifImage = std::move(image);
    playList_.push_back(std::move(entry));
}

void KSGifPlayer::activePlayTimer() {
    sequence_.check();
    if (playTimer_.isValid())
        return;
    playTimer_.start(
        kTickInterval, true, [this] { updatePlay(); }, base::RunLoopMode::Default, base::RunLoop::main());
}

void KSGifPlayer::stopPlayTimer() {
    sequence_.check();
    playTimer_.stop();
}

bool KSGifPlayer::isPlaying(const EntryPtr& entry) const {
    return std::find(playList_.begin(), playList_.end(), entry) != playList_.end();
}

// Runs on each timer tick and after each decoded frame, and moves an entry by at most one frame a
// call.
void KSGifPlayer::updatePlay() {
    sequence_.check();
    if (!playTimer_.isValid())
        return;
    // Monotonic time: a change of the calendar must not freeze or rush the frames.
    const double now = base::Clock::currentMonotonic();
    // A client may pause, stop or start playing from its callback: walk a copy and skip what has left.
    const PlayList pass = playList_;
    PlayList finished;
    for (const EntryPtr& entry : pass) {
        if (!isPlaying(entry))
            continue;
        // Holds the delegate for the length of its callback; an entry whose delegate has gone is
        // removed at the end.
        const auto delegate = entry->delegate.lock();
        if (!delegate) {
            finished.push_back(entry);
            continue;
        }
        const KSGifImage& image = *entry->gifImage;
        const auto& frames = image.frames();
        if (frames.empty())
            continue;
        // The first call that finds a frame only starts its clock; nothing is handed over yet.
        if (entry->currentFrameIndex < 0) {
            entry->currentFrameIndex = 0;
            entry->currentFrameStartTime = now;
            continue;
        }
        const int32_t ended = entry->currentFrameIndex;
        if (now - entry->currentFrameStartTime < frames[size_t(ended)]->delayTime())
            continue;
        // The next frame is still being decoded.
        if (size_t(ended) + 1 == frames.size() && int32_t(frames.size()) < image.frameCount())
            continue;
        // In a file of 5 frames, 2 is followed by 3 and 4 by 0.
        int32_t next = ended == image.frameCount() - 1 ? 0 : ended + 1;
        if (size_t(next) >= frames.size())
            next = 0;
        entry->currentFrameIndex = next;
        // Counted from now, not from when the delay ran out, so a late tick is not made up by
        // hurrying.
        entry->currentFrameStartTime = now;
        // A pass counts when the file's last frame ends. With a loop count of 2, the second such
        // end reports the finish instead of handing over a picture; a loop count of 0 never gets
        // here.
        if (image.loopCount() > 0 && ended == image.frameCount() - 1) {
            ++entry->loopedCount;
            if (entry->loopedCount == image.loopCount()) {
                finished.push_back(entry);
                delegate->gifPlayerDidPlayFinished(*this);
                continue;
            }
        }
        // The picture handed over is that of the frame whose delay has just ended.
        delegate->gifPlayer(*this, frames[size_t(ended)]->frameImage());
    }
    // Removes by entry, not by delegate, so a delegate that starts a new file from its finish
    // callback keeps the new entry.
    std::erase_if(playList_,
                  [&](const EntryPtr& e) { return std::find(finished.begin(), finished.end(), e) != finished.end(); });
}
