#pragma once
// What a publish post asks of the voice file cache (KVFileDataCache, in the audio feature above this layer)
// once a recorded voice is online: the file kept under its local key moves to the key of its URL, among the
// feed voices. The cache installs itself with install() when it is made; while none is installed the file
// stays where it is.
//
// Any thread, as the cache itself.

#include "KCCommon/KCHookSlot.h"

#include <string>

class KCVoiceFileStore : public KCHookSlot<KCVoiceFileStore> {
public:
    // Cache types: the folders of feed voices and of comment voices.
    static constexpr int kFeedVoices = 0;
    static constexpr int kCommentVoices = 1;

    virtual ~KCVoiceFileStore() = default;

    // removeCacheFile:srcCacheType:dst:dstCacheType:
    virtual void removeCacheFile(const std::string& srcKey, int srcCacheType, const std::string& dstKey,
                                 int dstCacheType) = 0;
};
