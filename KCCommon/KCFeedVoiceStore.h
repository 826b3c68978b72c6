#pragma once
// What a publish post records in the signed-in member's feed store (KNNNewsFeedPersistenceService, in the feed
// feature above this layer) once a voice it carried is online: the voice counts as heard, and the local key
// of a recording maps to the URL the server gave it. Whoever makes the member's store installs it with
// install() and takes it away at sign-out; while none is installed nothing is recorded.
//
// Main thread only.

#include "KCCommon/KCHookSlot.h"

#include <string>

class KCFeedVoiceStore : public KCHookSlot<KCFeedVoiceStore> {
public:
    virtual ~KCFeedVoiceStore() = default;

    // setAudioRead: the voice of that URL has been heard.
    virtual void setAudioRead(const std::string& voiceUrl) = 0;
    // recordFilekeyMapLocal:online:
    virtual void recordFilekeyMapLocal(const std::string& localKey, const std::string& onlineKey) = 0;
};
