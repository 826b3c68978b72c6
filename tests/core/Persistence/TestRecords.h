#pragma once
// Record classes for the persistence tests, shaped like the client's own: a push switch, a chat session with
// a companion class, a subclass of it, one property of every stored type, and two generations of one class.

#include "core/Persistence/KSPersistenceObject.h"
#include "core/Persistence/KSPersistenceObjectMateInfo.h"
#include "core/Persistence/KSPersistenceObjectVersion.h"
#include "platform/base/Date.h"

#include <string>
#include <vector>

namespace testrecords {

class PushItem : public KSPersistenceObject {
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

class SessionMateInfo : public KSPersistenceObjectMateInfo {
public:
    std::vector<std::string> transientProps() const override { return {"draft"}; }
    std::vector<std::vector<std::string>> indices() const override { return {{"targetUserId", "maxMsgKey"}}; }
};

class Session : public KSPersistenceObject {
public:
    static const KSPersistenceClass& recordClass();
    const KSPersistenceClass& objectClass() const override { return recordClass(); }

    std::string targetUserId;
    int64_t maxMsgKey = 0;
    int32_t unreadMessageCount = 0;
    std::string draft;                             // transient by the companion
    base::Date lastDate;                           // no column type
    std::vector<int> marks;                        // no column type
    bool isTop() const { return maxMsgKey > 100; } // read-only
};

// A subclass is a table of its own whose columns start with the superclass's.
class PinnedSession : public Session {
public:
    static const KSPersistenceClass& recordClass();
    const KSPersistenceClass& objectClass() const override { return recordClass(); }

    std::string pinNote;
    double pinnedAt = 0;
};

class AllTypes : public KSPersistenceObject {
public:
    static const KSPersistenceClass& recordClass();
    const KSPersistenceClass& objectClass() const override { return recordClass(); }

    bool flag = false;
    int8_t tiny = 0;
    uint8_t utiny = 0;
    int16_t small = 0;
    uint16_t usmall = 0;
    int32_t number = 0;
    uint32_t unumber = 0;
    int64_t big = 0;
    uint64_t ubig = 0;
    float single = 0;
    double real = 0;
    std::string text;
    base::Bytes data;
};

// Two generations of one record class ("KSNote"): the second adds a column, with a version companion whose
// code a test sets.
class NoteV1 : public KSPersistenceObject {
public:
    static const KSPersistenceClass& recordClass();
    const KSPersistenceClass& objectClass() const override { return recordClass(); }
    std::string title;
};

class NoteVersion : public KSPersistenceObjectVersion {
public:
    int32_t versionCode() const override { return code; }
    // Each call notes the old version and whether the file has the new column yet.
    void beginUpgradeFromVersion(int32_t oldVersion, KSPersistenceContext& context) const override {
        calls.push_back("begin " + std::to_string(oldVersion) + starsColumn(context));
    }
    void endUpgradeFromVersion(int32_t oldVersion, KSPersistenceContext& context) const override {
        calls.push_back("end " + std::to_string(oldVersion) + starsColumn(context));
    }
    static std::string starsColumn(KSPersistenceContext& context);
    static inline int32_t code = 0;
    static inline std::vector<std::string> calls;
};

class NoteV2 : public KSPersistenceObject {
public:
    static const KSPersistenceClass& recordClass();
    const KSPersistenceClass& objectClass() const override { return recordClass(); }
    std::string title;
    int32_t stars = 7;
};

} // namespace testrecords
