#pragma once
// The online key (URL) that a locally recorded voice got when it was uploaded, kept in the member's feed
// database so that the player finds the file under either. Columns "local_key" and "online_key".

#include "core/Persistence/KSPersistenceObject.h"

#include <string>

class KNNAudioLocalOnlineKeyMapDBItem : public KSPersistenceObject {
public:
    KNNAudioLocalOnlineKeyMapDBItem() = default;
    // initWithLocalKey:onlineKey:
    KNNAudioLocalOnlineKeyMapDBItem(std::string localKey, std::string onlineKey)
        : localKey_(std::move(localKey)), onlineKey_(std::move(onlineKey)) {}

    static const KSPersistenceClass& recordClass();
    const KSPersistenceClass& objectClass() const override { return recordClass(); }

    const std::string& localKey() const { return localKey_; }
    void setLocalKey(std::string value) { localKey_ = std::move(value); }
    const std::string& onlineKey() const { return onlineKey_; }
    void setOnlineKey(std::string value) { onlineKey_ = std::move(value); }

private:
    std::string localKey_;
    std::string onlineKey_;
};
