#pragma once
// The signed-in member's feed store in the member's own database. This far it keeps the two small tables of
// the voice players: the voices the member has heard (at most 200) and the online key that each local
// recording got (at most 20). It is also the feed voice store of the publish posts (KCFeedVoiceStore): whoever
// makes the member's store installs it there and takes it away at sign-out.
//
// Any thread: each call runs on the database's own queue while the caller waits.
// Not for: the voice files themselves (KVFileDataCache).

#include "KCCommon/KCFeedVoiceStore.h"

#include "core/Persistence/KSPersistenceService.h"

#include <memory>
#include <string>

class KNNNewsFeedPersistenceService final : public KSPersistenceService, public KCFeedVoiceStore {
public:
    static constexpr int32_t kMaxHeardVoices = 200;
    static constexpr int32_t kMaxVoiceKeyMaps = 20;

    // initWithContext: registers the row classes with the context.
    explicit KNNNewsFeedPersistenceService(std::shared_ptr<KSPersistenceContext> context);

    // The voice of the key (its URL) has been heard: its MD5 is stored once; the oldest goes beyond 200.
    // Nothing for an empty key.
    void setAudioRead(const std::string& key) override;
    // The local key now maps to the online one: an existing row is updated, else one is added (the oldest
    // goes beyond 20). Nothing for an empty local key.
    void recordFilekeyMapLocal(const std::string& localKey, const std::string& onlineKey) override;
};
