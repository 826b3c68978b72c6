#pragma once
// The member's push switch of each conversation as the server last told it: one stored row per person or
// discussion group (id and group flag), kept in the member's chat database. A conversation without a row has
// no known state, which counts as on.
//
// Any thread; the database serialises its calls.

#include "core/Persistence/KSPersistenceObject.h"
#include "core/Persistence/KSPersistenceService.h"

#include <memory>
#include <optional>
#include <string>

class KNChatPushItem : public KSPersistenceObject {
public:
    static const KSPersistenceClass& recordClass();
    const KSPersistenceClass& objectClass() const override { return recordClass(); }

    const std::string& roomIdOrUserId() const { return roomIdOrUserId_; }
    void setRoomIdOrUserId(std::string value) { roomIdOrUserId_ = std::move(value); }
    bool isMuc() const { return isMuc_; }
    void setIsMuc(bool value) { isMuc_ = value; }
    bool isPushOn() const { return isPushOn_; }
    void setIsPushOn(bool value) { isPushOn_ = value; }

private:
    std::string roomIdOrUserId_;
    bool isMuc_ = false;
    bool isPushOn_ = true;
};

class KNChatPushService : public KSPersistenceService {
public:
    explicit KNChatPushService(std::shared_ptr<KSPersistenceContext> context);

    std::shared_ptr<KNChatPushItem> getChatPushItem(const std::string& id, bool isMuc);
    // Updates the conversation's row, or makes it.
    void saveChatPushItem(const std::string& id, bool isMuc, bool isPushOn);
};
