/*
 * Holds the in-memory side of the two records: plain fields with accessors, plus the link to the
 * descriptor through which the persistence layer reads and fills them. The setters only assign, so
 * changing a record does not by itself write it to the database. Nothing here locks, so a record
 * shared between threads needs outside synchronisation.
 */
#pragma once
// The stored records of the discussion groups ("rooms") in the member's chat database: one row per group and
// one per member of a group. Rooms are found by their id, members by room id and user id together.

#include "core/Persistence/KSPersistenceObject.h"

#include <cstdint>
#include <memory>
#include <string>

class KNChatMucRoom : public KSPersistenceObject {
public:
    // The type of a room the client does not know yet.
    static constexpr uint32_t kUnknownType = 0xFFFFFFFFu;
    static constexpr uint32_t kLocationGroupType = 100;

    // Has to be declared because the constructor below suppresses the implicit one.
    KNChatMucRoom() = default;
    // Sets the id alone; the other fields keep their defaults, so the type is still kUnknownType
    // and the name empty. Being explicit, it keeps a string from turning into a room unnoticed.
    explicit KNChatMucRoom(std::string roomId) : roomId_(std::move(roomId)) {}

    static const KSPersistenceClass& recordClass();
    // Gives code that holds only a KSPersistenceObject the descriptor of the actual type;
    // recordClass() gives it without an instance.
    const KSPersistenceClass& objectClass() const override { return recordClass(); }

    // The text getters return references into the record: a later setter call changes what a held
    // reference shows, and the reference must not outlive the record.
    const std::string& roomId() const { return roomId_; }
    void setRoomId(std::string value) { roomId_ = std::move(value); }
    const std::string& roomName() const { return roomName_; }
    void setRoomName(std::string value) { roomName_ = std::move(value); }
    bool isInContactList() const { return isInContactList_; }
    void setIsInContactList(bool value) { isInContactList_ = value; }
    bool isVoiceVibraWhenNewMessage() const { return isVoiceVibraWhenNewMessage_; }
    void setIsVoiceVibraWhenNewMessage(bool value) { isVoiceVibraWhenNewMessage_ = value; }
    uint32_t roomType() const { return roomType_; }
    void setRoomType(uint32_t value) { roomType_ = value; }
    const std::string& headUrl() const { return headUrl_; }
    void setHeadUrl(std::string value) { headUrl_ = std::move(value); }

private:
    std::string roomId_;
    std::string roomName_;
    bool isInContactList_ = false;
    bool isVoiceVibraWhenNewMessage_ = true;
    // Starts as 4294967295, not 0, so a room whose type was never set differs from one set to 0.
    // The value does not fit a signed 32-bit integer.
    uint32_t roomType_ = kUnknownType;
    std::string headUrl_;
};

class KNChatMucMember : public KSPersistenceObject {
public:
    static const KSPersistenceClass& recordClass();
    const KSPersistenceClass& objectClass() const override { return recordClass(); }

    const std::string& roomId() const { return roomId_; }
    void setRoomId(std::string value) { roomId_ = std::move(value); }
    int64_t uid() const { return uid_; }
    void setUid(int64_t value) { uid_ = value; }
    const std::string& name() const { return name_; }
    void setName(std::string value) { name_ = std::move(value); }
    const std::string& headUrl() const { return headUrl_; }
    void setHeadUrl(std::string value) { headUrl_ = std::move(value); }
    const std::string& state() const { return state_; }
    void setState(std::string value) { state_ = std::move(value); }
    const std::string& equipment() const { return equipment_; }
    void setEquipment(std::string value) { equipment_ = std::move(value); }
    bool isQuitted() const { return isQuitted_; }
    void setIsQuitted(bool value) { isQuitted_ = value; }
    bool iscreator() const { return isCreator_; }
    void setIscreator(bool value) { isCreator_ = value; }
    int32_t serialNo() const { return serialNo_; }
    void setSerialNo(int32_t value) { serialNo_ = value; }

private:
    std::string roomId_;
    // Stays 0 until setUid() runs. Two members left unfilled would share the key ("", 0), so set
    // both the room id and this before storing.
    int64_t uid_ = 0;
    std::string name_;
    std::string headUrl_;
    std::string state_;
    std::string equipment_;
    bool isQuitted_ = false;
    bool isCreator_ = false;
    int32_t serialNo_ = 0;
};

using KNChatMucRoomPtr = std::shared_ptr<KNChatMucRoom>;
using KNChatMucMemberPtr = std::shared_ptr<KNChatMucMember>;
