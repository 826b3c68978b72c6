#pragma once
// Plays any number of GIF files at once, each for one client (its delegate), from one timer that ticks every
// 0.02 s. The player does not draw: it hands each client the picture of a frame when that frame's delay has
// run out, so a frame stays shown until the next one's delay has run out too. With a loop count of n the
// client hears gifPlayerDidPlayFinished after n passes (the last frame of the last pass is not reported); 0
// plays without end. Files decode in the background (KSGifDecoder) and play while their frames arrive.
//
// Decoded files are kept in a small cache by path, the one played least recently with caching on leaves
// first. A client may pause, resume and stop; asking a paused client to play resumes what it paused.
//
// Clients are not retained: a client that has gone is dropped at the next tick. Main thread only.

#include "KNClasses/Floors/Components/Gif/KSGifImage.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/Timer.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class KSGifPlayer;

// What a client hears; both optional.
class KSGifPlayerDelegate {
public:
    virtual ~KSGifPlayerDelegate() = default;
    virtual void gifPlayer(KSGifPlayer& player, const gfx::ImagePtr& frame) {
        (void)player;
        (void)frame;
    }
    virtual void gifPlayerDidPlayFinished(KSGifPlayer& player) { (void)player; }
};

class KSGifPlayer : public std::enable_shared_from_this<KSGifPlayer> {
public:
    static constexpr double kTickInterval = 0.02;

    // At least one file is cached.
    static std::shared_ptr<KSGifPlayer> initWithCacheCapacity(int32_t capacity);
    explicit KSGifPlayer(int32_t capacity);
    ~KSGifPlayer();
    KSGifPlayer(const KSGifPlayer&) = delete;
    KSGifPlayer& operator=(const KSGifPlayer&) = delete;

    int32_t cacheCapacity() const { return cacheCapacity_; }

    void playGifWithFile(const std::string& path, const std::shared_ptr<KSGifPlayerDelegate>& delegate);
    void playGifWithFile(const std::string& path, bool cache, const std::shared_ptr<KSGifPlayerDelegate>& delegate);
    void pausePlayForDelegate(const KSGifPlayerDelegate* delegate);
    void resumePlayForDelegate(const KSGifPlayerDelegate* delegate);
    void stopPlayForDelegate(const KSGifPlayerDelegate* delegate);
    bool isPausedForDelegate(const KSGifPlayerDelegate* delegate) const;
    // Stops the timer and forgets every client.
    void stopPlayAll();

    // The cache. Storing a path moves it to the newest place; looking one up does not.
    KSGifImagePtr cachedImageForFile(const std::string& path) const;
    void cacheImageWithFile(const std::string& path, KSGifImagePtr image);

    void addToPlayListWith(const std::shared_ptr<KSGifPlayerDelegate>& delegate, KSGifImagePtr image);
    void activePlayTimer();
    void stopPlayTimer();
    bool isPlayTimerActive() const { return playTimer_.isValid(); }
    // One tick over the play list; nothing while the timer is stopped.
    void updatePlay();

private:
    struct PlayEntry;
    using EntryPtr = std::shared_ptr<PlayEntry>;
    using PlayList = std::vector<EntryPtr>;

    static PlayList::iterator findEntry(PlayList& list, const KSGifPlayerDelegate* delegate);
    void startDecoding(const std::string& path, const KSGifImagePtr& image);
    // The file cannot be read: its clients stop, and the empty image leaves the cache so that a later play
    // tries the file again.
    void decodingFailed(const std::string& path, const KSGifImagePtr& image);
    bool isPlaying(const EntryPtr& entry) const;

    int32_t cacheCapacity_;
    base::Timer playTimer_;
    PlayList playList_;
    PlayList pausedList_;
    std::map<std::string, KSGifImagePtr> cacheMap_;
    std::vector<std::string> cacheOrder_; // oldest first
    base::SequenceChecker sequence_;
};
