#pragma once
// One playable voice of a feed, comment or photo, as the voice buttons show it: identified by its key (the
// MD5 of its URL) and an owner id that tells apart the places showing the same recording. States: 0 new,
// 1 stopped, 2 loading, 3 playing, 4 paused.
//
// Main thread only.

#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class KNNNewsFeedVoice;
class KNNNewsFeedItemBase;
class KNNAudioPlayObject;

class AudioPlayObjDelegate {
public:
    virtual ~AudioPlayObjDelegate() = default;
    virtual void audioPlayObjStateChanged(KNNAudioPlayObject& object, int state) { (void)object, (void)state; }
    // Seconds left.
    virtual void audioPlayObjPlayTimeChanged(KNNAudioPlayObject& object, double remaining) {
        (void)object, (void)remaining;
    }
};

class KNNAudioPlayObject {
public:
    enum State : int { New = 0, Stopped = 1, Loading = 2, Playing = 3, Paused = 4 };
    // Source types the feed items give.
    static constexpr int kStatusVoice = 1;
    static constexpr int kPhotoVoice = 2;
    static constexpr int kSharedPhotoVoice = 3;
    static constexpr int kCommentVoice = 4;

    // Nothing without a voice. Read when the member's feed store knows the URL as heard, or the member made it.
    static std::shared_ptr<KNNAudioPlayObject> objectWithInfo(int64_t ownerId, int64_t userId,
                                                              const std::shared_ptr<KNNNewsFeedVoice>& voice);
    // A status, photo or shared-photo feed with a voice; nothing for other kinds.
    static std::shared_ptr<KNNAudioPlayObject> objectWithItem(const std::shared_ptr<KNNNewsFeedItemBase>& item);
    // A snapshot of every field but the item and the delegate.
    static std::shared_ptr<KNNAudioPlayObject> objectWithObject(const KNNAudioPlayObject& object);

    // Seconds left: the measured length (else the server's) less what was played, or the server's length
    // when nothing was played or nothing is left.
    int getRemainderTime() const;
    void notifyStateChanged(int state);
    void notifyPlayTimeChanged(double remaining);
    bool sameVoice(const KNNAudioPlayObject& other) const { return objKey == other.objKey && ownId == other.ownId; }

    std::string objKey;
    int64_t ownId = 0;
    int64_t audioId = 0;
    int64_t userId = 0;
    std::string url;
    std::string fullName;
    int totalTime = 0;
    double realTotalTime = 0;
    double playTime = 0;
    int audioState = New;
    int readTag = 0;
    int sourceType = 0;
    std::weak_ptr<AudioPlayObjDelegate> delegate;
    std::weak_ptr<KNNNewsFeedItemBase> item;

private:
    base::SequenceChecker sequence_;
};
