/*
 * Describes the two record types to the persistence layer by tying property names to getter and
 * setter pairs and adding the index lists. Each descriptor is built on the first recordClass()
 * call and then shared by that type's records, whose objectClass() returns the same object.
 */
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucRoom.h"

#include "core/Persistence/KSPersistenceObjectMateInfo.h"

#include "platform/base/NoDestructor.h"

namespace {

class RoomMateInfo final : public KSPersistenceObjectMateInfo {
public:
    // The outer list holds the indices and an inner list the columns of one index.
    std::vector<std::vector<std::string>> indices() const override { return {{"roomId"}}; }
};

class MemberMateInfo final : public KSPersistenceObjectMateInfo {
public:
    // One index over two columns, not two indices: user 7 in rooms A and B gives the separate keys
    // (A, 7) and (B, 7).
    std::vector<std::vector<std::string>> indices() const override { return {{"roomId", "uid"}}; }
};

} // namespace

// The local static is initialised once even if several threads call first, and NoDestructor skips
// its destruction at exit, so the returned reference stays valid.
const KSPersistenceClass& KNChatMucRoom::recordClass() {
    static base::NoDestructor<const KSPersistenceClass> cls(
        KSPersistenceClass::of<KNChatMucRoom>("KNChatMucRoom")
            .property("roomId", &KNChatMucRoom::roomId, &KNChatMucRoom::setRoomId)
            .property("roomName", &KNChatMucRoom::roomName, &KNChatMucRoom::setRoomName)
            .property("isInContactList", &KNChatMucRoom::isInContactList, &KNChatMucRoom::setIsInContactList)
            .property("isVoiceVibraWhenNewMessage", &KNChatMucRoom::isVoiceVibraWhenNewMessage,
                      &KNChatMucRoom::setIsVoiceVibraWhenNewMessage)
            .property("roomType", &KNChatMucRoom::roomType, &KNChatMucRoom::setRoomType)
            .property("headUrl", &KNChatMucRoom::headUrl, &KNChatMucRoom::setHeadUrl)
            .withMateInfo(std::make_shared<RoomMateInfo>()));
    return *cls;
}

// The quoted names are separate from the C++ ones: "iscreator" is backed by isCreator_. A new
// field needs an entry here to be part of the descriptor.
const KSPersistenceClass& KNChatMucMember::recordClass() {
    static base::NoDestructor<const KSPersistenceClass> cls(
        KSPersistenceClass::of<KNChatMucMember>("KNChatMucMember")
            .property("roomId", &KNChatMucMember::roomId, &KNChatMucMember::setRoomId)
            .property("uid", &KNChatMucMember::uid, &KNChatMucMember::setUid)
            .property("name", &KNChatMucMember::name, &KNChatMucMember::setName)
            .property("headUrl", &KNChatMucMember::headUrl, &KNChatMucMember::setHeadUrl)
            .property("state", &KNChatMucMember::state, &KNChatMucMember::setState)
            .property("equipment", &KNChatMucMember::equipment, &KNChatMucMember::setEquipment)
            .property("isQuitted", &KNChatMucMember::isQuitted, &KNChatMucMember::setIsQuitted)
            .property("iscreator", &KNChatMucMember::iscreator, &KNChatMucMember::setIscreator)
            .property("serialNo", &KNChatMucMember::serialNo, &KNChatMucMember::setSerialNo)
            .withMateInfo(std::make_shared<MemberMateInfo>()));
    return *cls;
}
