/*
 * Keeps chat rooms and their members in a persistence store and matches asynchronous protocol
 * replies to the requests that caused them. A request method fills a record with what the reply
 * will not repeat and hands it to the protocol through remember, which files it under the stanza
 * id. The reply handler takes that record back, updates the store and ends in notify; a reply
 * whose record is gone is dropped. Pushed events need no record and go straight to the store. The
 * record table is the state shared between threads, so it is touched only under pendingMutex_.
 * Store writes come before notify, so observers that reload see the new rows.
 */
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucService.h"
#include "KCCommon/KCUserSession.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"

#include <algorithm>

namespace {

using Kind = KNChatMucNotification::Kind;
using Request = KNChatMucProtocolDelegate::Request;

constexpr std::string_view kRoomById = " where room_id = ?";
constexpr std::string_view kMembersOfRoom = "where room_id = ? order by serial_no asc";
// The placeholders are bound by position, so callers pass the room id first and the uid second.
constexpr std::string_view kMemberByRoomAndUser = "where room_id = ? AND uid = ?";

// Gives a failed request the same kind as its successful reply, so an observer of one kind hears
// both outcomes and tells them apart by isError. A new Request value needs its own case here.
Kind kindOf(Request request) {
    switch (request) {
    case Request::QueryRooms:
        return Kind::DidQueryRoom;
    case Request::Create:
        return Kind::DidRoomCreate;
    case Request::Invite:
        return Kind::DidInviteMember;
    case Request::Kick:
        return Kind::DidKickMember;
    case Request::QueryMember:
        return Kind::DidQueryMember;
    case Request::SetName:
        return Kind::DidSetName;
    case Request::GetName:
        return Kind::DidGetName;
    case Request::Quit:
        return Kind::DidQuit;
    case Request::GetConfig:
        return Kind::DidGetRoomConfig;
    case Request::SetConfig:
        return Kind::DidSetRoomConfig;
    }
    // Reached only for a value outside the enumerators. Leaving out a default case lets compilers
    // warn when an enumerator is not handled.
    return Kind::DidQueryRoom;
}

} // namespace

// The protocol is held by reference, so it must outlive the service.
KNChatMucService::KNChatMucService(std::shared_ptr<KSPersistenceContext> context, KNChatMucProtocol& protocol)
    : KSPersistenceService(std::move(context)), protocol_(protocol) {
    // The call is written with this because the constructor's parameter hides the method of the
    // same name and has already been moved from.
    this->context()->registerClass(KNChatMucRoom::recordClass());
    this->context()->registerClass(KNChatMucMember::recordClass());
}

// --- Store

std::vector<KNChatMucRoomPtr> KNChatMucService::loadMucRooms() {
    return allObjectsOfClass<KNChatMucRoom>();
}

// With autoCreate an unknown room comes back as a new object that is not in the store yet; the
// caller must pass it to saveMucRoom to keep it. An empty id gives null even with autoCreate.
KNChatMucRoomPtr KNChatMucService::loadMucRoom(const std::string& roomId, bool autoCreate) {
    if (roomId.empty()) {
        return nullptr;
    }
    if (auto room = findFirstObjectByClass<KNChatMucRoom>(kRoomById, {base::Value(roomId)})) {
        return room;
    }
    return autoCreate ? std::make_shared<KNChatMucRoom>(roomId) : nullptr;
}

// The room id, not the primary key, decides which row is meant. A room built from a reply does not
// know its row, so it borrows the key of the stored one: if that row has key 7, the passed object
// gets key 7 and the save updates it instead of adding a second row for the same room. The
// caller's object is changed by this.
void KNChatMucService::saveMucRoom(const KNChatMucRoomPtr& room) {
    if (!room) {
        return;
    }
    if (const auto stored = findFirstObjectByClass<KNChatMucRoom>(kRoomById, {base::Value(room->roomId())})) {
        room->setPk(stored->pk());
    }
    saveOrUpdateObject(*room);
}

void KNChatMucService::saveMucRooms(const std::vector<KNChatMucRoomPtr>& rooms) {
    for (const auto& room : rooms) {
        saveMucRoom(room);
    }
}

// Looks the row up by room id and deletes that object, so the caller may pass a copy that was
// never loaded from the store. Member rows are not touched; didMucQuit removes them separately.
void KNChatMucService::deleteMucRoom(const KNChatMucRoomPtr& room) {
    if (!room) {
        return;
    }
    if (const auto stored = findFirstObjectByClass<KNChatMucRoom>(kRoomById, {base::Value(room->roomId())})) {
        deleteObject(*stored);
    }
}

// The rows come back in ascending serial_no, and an empty id gives an empty list without a query.
std::vector<KNChatMucMemberPtr> KNChatMucService::loadMucMemebers(const std::string& roomId) {
    if (roomId.empty()) {
        return {};
    }
    return findObjectsByClass<KNChatMucMember>(kMembersOfRoom, {base::Value(roomId)});
}

// Both values are needed to find one row, because the same uid can be a member of several rooms.
KNChatMucMemberPtr KNChatMucService::loadMucMember(const std::string& roomId, int64_t uid) {
    return findFirstObjectByClass<KNChatMucMember>(kMemberByRoomAndUser, {base::Value(roomId), base::Value(uid)});
}

// Works like saveMucRoom, with room id and uid together as the identity: the stored row's key is
// copied onto the passed member so that the row is updated rather than doubled.
void KNChatMucService::saveMucMember(const KNChatMucMemberPtr& member) {
    if (!member) {
        return;
    }
    if (const auto stored = loadMucMember(member->roomId(), member->uid())) {
        member->setPk(stored->pk());
    }
    saveOrUpdateObject(*member);
}

// Adds or updates the given members but removes nobody. It does nothing when the room itself is
// not stored, which keeps member rows from appearing without their room.
void KNChatMucService::saveMucMembers(const std::string& roomId, const std::vector<KNChatMucMemberPtr>& members) {
    if (!loadMucRoom(roomId, false)) {
        return;
    }
    for (const auto& member : members) {
        // An entry that is null or names another room is skipped; the rest are still saved.
        if (member && member->roomId() == roomId) {
            saveMucMember(member);
        }
    }
}

void KNChatMucService::deleteMucMember(const KNChatMucMemberPtr& member) {
    if (!member) {
        return;
    }
    if (const auto stored = loadMucMember(member->roomId(), member->uid())) {
        deleteObject(*stored);
    }
}

// Deletes row by row from a loaded list. The room's own row stays, since didMucQueryMember clears
// the members only to fill them in again.
void KNChatMucService::deleteMucMembers(const std::string& roomId) {
    for (const auto& member : loadMucMemebers(roomId)) {
        deleteObject(*member);
    }
}

// --- Requests

template <class Record> KNChatMucProtocol::WillSend KNChatMucService::remember(std::shared_ptr<Record> record) {
    // The record is in the table before the stanza can leave, so no reply can miss it.
    return [this, record](uint64_t id) {
        // The id is known only when the protocol calls this back, so it is written into the record
        // here and not in the request methods.
        record->stanzaId = id;
        std::lock_guard lock(pendingMutex_);
        // Records of all request types share one table through their base class; take and pending
        // cast them back to the type the caller expects.
        processingIq_[stanzaIdToKey(id)] = record;
    };
}

// Finding and erasing happen under one lock, so a record is handed out at most once and a second
// reply with the same id gets null. The entry is erased even when it is not of the requested type;
// the caller then gets null as well.
template <class Record> std::shared_ptr<Record> KNChatMucService::take(uint64_t id) {
    std::lock_guard lock(pendingMutex_);
    const auto found = processingIq_.find(stanzaIdToKey(id));
    if (found == processingIq_.end()) {
        return nullptr;
    }
    auto record = std::dynamic_pointer_cast<Record>(found->second);
    processingIq_.erase(found);
    return record;
}

template <class Record> std::shared_ptr<Record> KNChatMucService::pending(uint64_t id) const {
    std::lock_guard lock(pendingMutex_);
    const auto found = processingIq_.find(stanzaIdToKey(id));
    return found == processingIq_.end() ? nullptr : std::dynamic_pointer_cast<Record>(found->second);
}

// Also true for a room list or creation that has already reported a timeout, because
// didMucRequestError leaves those records in the table.
bool KNChatMucService::isPending(uint64_t id) const {
    std::lock_guard lock(pendingMutex_);
    return processingIq_.contains(stanzaIdToKey(id));
}

uint64_t KNChatMucService::queryRooms() {
    return protocol_.queryRooms(remember(std::make_shared<KNChatMucIqQueryRooms>()));
}

// The relation type is sent and also remembered, because didMucQueryRooms decides from it which
// stored rooms the reply replaces.
uint64_t KNChatMucService::queryRoomsWithRelationType(int32_t relationType) {
    auto record = std::make_shared<KNChatMucIqQueryRooms>();
    record->relationType = relationType;
    return protocol_.queryRoomsWithRelationType(relationType, remember(record));
}

// The requested name is kept for a reply that comes back without one; a missing name is remembered
// as an empty string.
uint64_t KNChatMucService::createRoom(const std::vector<int64_t>& inviteeUids,
                                      const std::optional<std::string>& roomName) {
    auto record = std::make_shared<KNChatMucIqCreateMuc>();
    record->inviteeUids = inviteeUids;
    record->roomName = roomName.value_or("");
    return protocol_.createRoom(inviteeUids, roomName, remember(record));
}

// The reply names only the room, so the invited uids are kept here to fill the notification.
// kickMember does the same with the removed uids.
uint64_t KNChatMucService::inviteMember(const std::string& roomId, const std::vector<int64_t>& inviteeUids) {
    auto record = std::make_shared<KNChatMucIqInviteMembers>();
    record->roomId = roomId;
    record->inviteeUids = inviteeUids;
    return protocol_.inviteMember(roomId, inviteeUids, remember(record));
}

uint64_t KNChatMucService::kickMember(const std::string& roomId, const std::vector<int64_t>& kickUids) {
    auto record = std::make_shared<KNChatMucIqKickMembers>();
    record->roomId = roomId;
    record->kickUids = kickUids;
    return protocol_.kickMember(roomId, kickUids, remember(record));
}

uint64_t KNChatMucService::queryMember(const std::string& roomId) {
    auto record = std::make_shared<KNChatMucIqQueryMembers>();
    record->roomId = roomId;
    return protocol_.queryMember(roomId, remember(record));
}

uint64_t KNChatMucService::getName(const std::string& roomId) {
    auto record = std::make_shared<KNChatMucIqGetname>();
    record->roomId = roomId;
    return protocol_.getName(roomId, remember(record));
}

// The protocol gets the optional name as it is, while the record turns a missing one into an empty
// string, which didMucSetName then stores.
uint64_t KNChatMucService::setName(const std::string& roomId, const std::optional<std::string>& roomName) {
    auto record = std::make_shared<KNChatMucIqSetName>();
    record->roomId = roomId;
    record->roomName = roomName.value_or("");
    return protocol_.setName(roomId, roomName, remember(record));
}

uint64_t KNChatMucService::quitRoom(const std::string& roomId) {
    auto record = std::make_shared<KNChatMucIqQuitMuc>();
    record->roomId = roomId;
    return protocol_.quitRoom(roomId, remember(record));
}

uint64_t KNChatMucService::getRoomConfig(const std::string& roomId) {
    auto record = std::make_shared<KNChatMucIqGetRoomConfig>();
    record->roomId = roomId;
    return protocol_.getRoomConfig(roomId, remember(record));
}

// The name stays optional in the record, so that didMucSetRoomConfig can tell a name that was not
// given, which leaves the stored one alone, from an empty name, which replaces it.
uint64_t KNChatMucService::setRoomConfig(const std::string& roomId, const std::optional<std::string>& roomName,
                                         uint32_t isInFriendList) {
    auto record = std::make_shared<KNChatMucIqSetRoomConfig>();
    record->roomId = roomId;
    record->roomName = roomName;
    record->isInFriendList = isInFriendList;
    return protocol_.setRoomConfig(roomId, roomName, isInFriendList, remember(record));
}

// --- Results

KNChatMucNotificationPtr KNChatMucService::result(Kind kind, std::optional<std::string> roomId) {
    auto notification = std::make_shared<KNChatMucNotification>(kind);
    notification->roomId = std::move(roomId);
    return notification;
}

// The block holds only a weak pointer, so a queued result does not keep the service alive and is
// dropped once the service is gone. This needs the service to be owned by a shared_ptr; otherwise
// weak_from_this is empty and nothing is ever posted.
void KNChatMucService::notify(KNChatMucNotificationPtr result) {
    const std::weak_ptr<KNChatMucService> weak = weak_from_this();
    const bool onlyWhileCurrent = postsOnlyWhileCurrent_;
    base::mainQueue().async([weak, result = std::move(result), onlyWhileCurrent] {
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        // Checked on the main thread at the moment of posting, not when the result was made. If
        // another user has become current in between, the old service's result is dropped.
        if (onlyWhileCurrent) {
            const auto member = KCUserSession::current();
            if (!member || &member->rooms() != self.get()) {
                return;
            }
        }
        base::NotificationCenter::defaultCenter().post(
            result->name(), result,
            base::Value(base::Dictionary{{std::string(kMucNotificationKey), result->toValue()}}));
    });
}

// Merges a room list into the store by relation type. Type 0 replaces all rooms, type 1 replaces
// the contact list rooms, and any other type only adds or updates. Example for type 1: A and B are
// stored in the contact list, C and D outside it, and the reply holds B and C. The first loop
// deletes B and C, the second deletes A, and the save writes B and C again, so B, C and D remain.
void KNChatMucService::didMucQueryRooms(uint64_t id, const Rooms& rooms) {
    const auto record = take<KNChatMucIqQueryRooms>(id);
    if (!record) {
        return;
    }
    const int32_t relation = record->relationType;
    Rooms toSave;
    for (const auto& room : rooms) {
        if (const auto stored = loadMucRoom(room->roomId(), false)) {
            // The stored alert setting is carried over to the new object. This must happen before
            // the deletions below, after which the old value could no longer be read.
            room->setIsVoiceVibraWhenNewMessage(stored->isVoiceVibraWhenNewMessage());
            if (relation == 1) {
                // Needed for a listed room that was stored outside the contact list, as the loop
                // below would not remove it.
                deleteMucRoom(stored);
            }
        }
        toSave.push_back(room);
    }
    for (const auto& stored : loadMucRooms()) {
        if (relation == 0 || (relation == 1 && stored->isInContactList())) {
            deleteMucRoom(stored);
        }
    }
    saveMucRooms(toSave);
    notify(result(Kind::DidQueryRoom, std::nullopt));
}

void KNChatMucService::didMucCreate(uint64_t id, const std::string& roomId, const std::string& roomName) {
    const auto record = take<KNChatMucIqCreateMuc>(id);
    if (!record) {
        return;
    }
    const auto room = loadMucRoom(roomId, true);
    // The reply's name wins when it has one. If the request asked for "Team" and the reply's name
    // is empty, "Team" is stored.
    room->setRoomName(!roomName.empty() ? roomName : record->roomName);
    saveMucRoom(room);
    auto created = result(Kind::DidRoomCreate, roomId);
    created->roomName = roomName;
    notify(created);
}

// Posts only when the request was still waiting and the room is stored. The store is not changed
// here; joining members are written by onMucMemberJoin or by a member query.
void KNChatMucService::didMucInviteMember(uint64_t id, const std::string& roomId) {
    const auto record = take<KNChatMucIqInviteMembers>(id);
    const auto room = record ? loadMucRoom(roomId, false) : nullptr;
    if (room) {
        auto invited = result(Kind::DidInviteMember, room->roomId());
        invited->uids = record->inviteeUids;
        notify(invited);
    }
}

void KNChatMucService::didMucKickMember(uint64_t id, const std::string& roomId) {
    const auto record = take<KNChatMucIqKickMembers>(id);
    const auto room = record ? loadMucRoom(roomId, false) : nullptr;
    if (room) {
        auto kicked = result(Kind::DidKickMember, room->roomId());
        kicked->uids = record->kickUids;
        notify(kicked);
    }
}

// The reply is taken as the complete member list: the old rows are deleted first, so members who
// are no longer listed disappear.
void KNChatMucService::didMucQueryMember(uint64_t id, const std::string& roomId, const Members& members) {
    if (!take<KNChatMucIqQueryMembers>(id)) {
        return;
    }
    const auto room = loadMucRoom(roomId, true);
    saveMucRoom(room);
    deleteMucMembers(roomId);
    std::vector<KNChatMucMemberPtr> saved;
    for (const auto& member : members) {
        // Finds repeats by uid among the members already written. For uids 5, 6, 5 the third item
        // updates the row of the first, leaving two rows.
        const auto earlier = std::find_if(saved.begin(), saved.end(),
                                          [&](const KNChatMucMemberPtr& m) { return m->uid() == member->uid(); });
        if (earlier != saved.end()) {
            // A repeated member keeps its first position and takes the later item's details.
            (*earlier)->setName(member->name());
            (*earlier)->setHeadUrl(member->headUrl());
            (*earlier)->setState(member->state());
            (*earlier)->setEquipment(member->equipment());
            (*earlier)->setIscreator(member->iscreator());
            saveMucMember(*earlier);
            continue;
        }
        saveMucMember(member);
        saved.push_back(member);
    }
    notify(result(Kind::DidQueryMember, room->roomId()));
}

void KNChatMucService::didMucSetName(uint64_t id, const std::string& roomId) {
    const auto record = take<KNChatMucIqSetName>(id);
    if (!record) {
        return;
    }
    const auto room = loadMucRoom(roomId, true);
    // The success reply carries no name, so the one remembered by setName is stored.
    room->setRoomName(record->roomName);
    saveMucRoom(room);
    notify(result(Kind::DidSetName, room->roomId()));
}

void KNChatMucService::didMucGetName(uint64_t id, const std::string& roomId, const std::string& roomName) {
    if (!take<KNChatMucIqGetname>(id)) {
        return;
    }
    const auto room = loadMucRoom(roomId, true);
    room->setRoomName(roomName);
    saveMucRoom(room);
    notify(result(Kind::DidGetName, room->roomId()));
}

// Members and room are deleted separately. The notification uses the reply's room id and goes out
// even if the room was not stored.
void KNChatMucService::didMucQuit(uint64_t id, const std::string& roomId) {
    if (!take<KNChatMucIqQuitMuc>(id)) {
        return;
    }
    deleteMucMembers(roomId);
    if (const auto room = loadMucRoom(roomId, false)) {
        deleteMucRoom(room);
    }
    notify(result(Kind::DidQuit, roomId));
}

void KNChatMucService::didMucGetRoomConfig(uint64_t id, const std::string& roomId, const Text& roomName,
                                           bool isInFriendList, const Text&, uint32_t roomType, const Text& headUrl) {
    if (!take<KNChatMucIqGetRoomConfig>(id)) {
        return;
    }
    const auto room = loadMucRoom(roomId, true);
    // The reply is taken as the full configuration: a missing name or head URL overwrites the
    // stored value with an empty string.
    room->setRoomName(roomName.value_or(""));
    room->setIsInContactList(isInFriendList);
    room->setRoomType(roomType);
    room->setHeadUrl(headUrl.value_or(""));
    saveMucRoom(room);
    notify(result(Kind::DidGetRoomConfig, room->roomId()));
}

void KNChatMucService::didMucSetRoomConfig(uint64_t id, const std::string& roomId) {
    const auto record = take<KNChatMucIqSetRoomConfig>(id);
    if (!record) {
        return;
    }
    const auto room = loadMucRoom(roomId, true);
    if (record->roomName) {
        room->setRoomName(*record->roomName);
    }
    // Only 0 and 1 change the contact list flag. Any other value, such as 2, leaves it as stored.
    if (record->isInFriendList == 0 || record->isInFriendList == 1) {
        room->setIsInContactList(record->isInFriendList == 1);
    }
    saveMucRoom(room);
    notify(result(Kind::DidSetRoomConfig, room->roomId()));
}

// --- Pushes

void KNChatMucService::onMucMemberJoin(const std::string& roomId, const std::string& roomName, int64_t inviterUid,
                                       const Members& members) {
    auto room = loadMucRoom(roomId, false);
    // The pushed name is used only for a room not stored yet; a known room keeps its name.
    if (!room) {
        room = loadMucRoom(roomId, true);
        room->setRoomName(roomName);
        saveMucRoom(room);
    }
    for (const auto& member : members) {
        // A known member is updated field by field on the stored object, so what is not copied
        // here, such as the creator flag, survives. A new member is saved as it arrived.
        if (const auto stored = loadMucMember(roomId, member->uid())) {
            stored->setName(member->name());
            stored->setHeadUrl(member->headUrl());
            stored->setState(member->state());
            stored->setEquipment(member->equipment());
            saveMucMember(stored);
        } else {
            saveMucMember(member);
        }
    }
    auto joined = result(Kind::OnMemberJoin, roomId);
    joined->actorUid = inviterUid;
    joined->mucMembers = members;
    notify(joined);
}

// The notification is posted even when the member was not stored.
void KNChatMucService::onMucMemberQuit(const std::string& roomId, int64_t quitUid) {
    if (const auto member = loadMucMember(roomId, quitUid)) {
        deleteMucMember(member);
    }
    auto left = result(Kind::OnMemberQuit, roomId);
    left->actorUid = quitUid;
    notify(left);
}

void KNChatMucService::onMucSelfInvited(const std::string& roomId, const std::string& roomName, int64_t inviterUid,
                                        const std::string& inviterName) {
    auto room = loadMucRoom(roomId, false);
    if (!room) {
        room = loadMucRoom(roomId, true);
        room->setRoomName(roomName);
        saveMucRoom(room);
    }
    // The inviter gets a row at once, holding just room, uid and name if it is new, so the room
    // has a member before the full list arrives.
    auto inviter = loadMucMember(roomId, inviterUid);
    if (!inviter) {
        inviter = std::make_shared<KNChatMucMember>();
        inviter->setRoomId(roomId);
        inviter->setUid(inviterUid);
    }
    inviter->setName(inviterName);
    saveMucMember(inviter);
    auto invited = result(Kind::OnSelfInvited, roomId);
    invited->roomName = roomName;
    invited->actorUid = inviterUid;
    invited->inviterName = inviterName;
    notify(invited);
    // Asks for the full member list, whose reply replaces the inviter's row made above and posts
    // its own notification. The invitation is queued first.
    queryMember(roomId);
}

// A room that is not stored yet is created with the new name.
void KNChatMucService::onMucNameChanged(const std::string& roomId, const std::string& roomName) {
    const auto room = loadMucRoom(roomId, true);
    room->setRoomName(roomName);
    saveMucRoom(room);
    auto renamed = result(Kind::OnNameChanged, roomId);
    renamed->roomName = roomName;
    notify(renamed);
}

// --- Errors

void KNChatMucService::didMucRequestError(Request request, uint64_t id, const Text& roomId, const Text& errorCode,
                                          const Text& errorDescription) {
    // A room list or a creation that timed out may still be answered: its record waits for that reply. Any
    // other error ends the request.
    const bool timedOut = !errorCode && errorDescription == kMucTimeoutDescription;
    const bool awaitsLateReply = timedOut && (request == Request::QueryRooms || request == Request::Create);
    // Asking for the base type accepts the record of any request. Without a record the error is
    // still posted.
    const auto record = awaitsLateReply ? pending<KNChatMucIq>(id) : take<KNChatMucIq>(id);
    auto failed = result(kindOf(request), std::nullopt);
    if (request != Request::QueryRooms) {
        const auto roomRecord = std::dynamic_pointer_cast<KNChatMucIqRoom>(record);
        // The room id reported with the error comes first, then the remembered one. It stays empty
        // when neither exists.
        failed->roomId = roomId ? roomId : roomRecord ? std::optional(roomRecord->roomId) : std::nullopt;
    }
    failed->isError = true;
    failed->errorCode = errorCode;
    failed->errorDescription = errorDescription;
    notify(failed);
}

// A failed push has no request behind it, so no record is looked up and the store stays unchanged.
void KNChatMucService::onMucSelfInvitedError(const std::string& roomId, const Text& errorCode,
                                             const Text& description) {
    auto failed = result(Kind::OnSelfInvited, roomId);
    failed->isError = true;
    failed->errorCode = errorCode;
    failed->errorDescription = description;
    notify(failed);
}

void KNChatMucService::onMucNameChangedError(const std::string& roomId, const Text& errorCode,
                                             const Text& description) {
    auto failed = result(Kind::OnNameChanged, roomId);
    failed->isError = true;
    failed->errorCode = errorCode;
    failed->errorDescription = description;
    notify(failed);
}
