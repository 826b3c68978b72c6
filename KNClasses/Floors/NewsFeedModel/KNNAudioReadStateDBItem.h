#pragma once
// One voice the member has heard, kept in the member's feed database: the lower-case hex MD5 of the voice's
// key (its URL). Column "audio_key".

#include "core/Persistence/KSPersistenceObject.h"

#include <string>

class KNNAudioReadStateDBItem : public KSPersistenceObject {
public:
    KNNAudioReadStateDBItem() = default;
    // initWithKey: the MD5 text as it is stored.
    explicit KNNAudioReadStateDBItem(std::string audioKey) : audioKey_(std::move(audioKey)) {}

    static const KSPersistenceClass& recordClass();
    const KSPersistenceClass& objectClass() const override { return recordClass(); }

    const std::string& audioKey() const { return audioKey_; }
    void setAudioKey(std::string value) { audioKey_ = std::move(value); }

private:
    std::string audioKey_;
};
