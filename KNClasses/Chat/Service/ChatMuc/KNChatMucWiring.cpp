/*
 * Connects the room service to the user session and to the chat core. Installation registers a
 * factory that builds the service on a user's database, and an adapter through which the core
 * reaches rooms and members. Incoming stanzas go through the adapter to the shared protocol
 * instance, while room calls go to the service of the current session.
 */
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucWiring.h"

#include "KNClasses/Chat/Service/ChatMuc/KNChatMucProtocol.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucService.h"

#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "core/Persistence/KSQueuedPersistenceContext.h"

namespace {

// Holds no state and looks the service up on each call, so it follows a change of user. Without a
// service, lists come back empty and requests do nothing.
class RoomsForChatCore final : public KSChatMucRooms {
public:
    bool isMucStanza(const base::Value& stanza) override { return KNChatMucProtocol::isMucStanza(stanza); }
    void processMucStanza(const base::Value& stanza) override {
        KNChatMucProtocol::sharedInstance().processMucStanza(stanza);
    }
    // Falls back to the base class when there is no service or no room. A room made through
    // autoCreate is only described to the core, not saved.
    std::optional<KSChatMucRoomInfo> loadMucRoom(std::string_view roomId, bool autoCreate) override {
        const auto service = KCUserSession::service<KNChatMucService>();
        const auto room = service ? service->loadMucRoom(std::string(roomId), autoCreate) : nullptr;
        if (!room) {
            return KSChatMucRooms::loadMucRoom(roomId, autoCreate);
        }
        KSChatMucRoomInfo info{room->roomId(), std::nullopt, room->roomType()};
        // An empty name is passed on as no name, so the core need not treat the two differently.
        if (!room->roomName().empty()) {
            info.roomName = room->roomName();
        }
        return info;
    }
    std::vector<KSChatMucRoomInfo> loadContactListRooms() override {
        std::vector<KSChatMucRoomInfo> rooms;
        if (const auto service = KCUserSession::service<KNChatMucService>()) {
            for (const auto& room : service->loadMucRooms()) {
                if (room && room->isInContactList()) {
                    rooms.push_back(
                        {room->roomId(),
                         room->roomName().empty() ? std::nullopt : std::optional<std::string>(room->roomName()),
                         room->roomType()});
                }
            }
        }
        return rooms;
    }
    std::vector<KSChatMucMemberInfo> loadMucMemebers(std::string_view roomId) override {
        std::vector<KSChatMucMemberInfo> members;
        if (const auto service = KCUserSession::service<KNChatMucService>()) {
            for (const auto& member : service->loadMucMemebers(std::string(roomId))) {
                members.push_back({member->uid(), member->headUrl()});
            }
        }
        return members;
    }
    void queryMember(std::string_view roomId) override {
        if (const auto service = KCUserSession::service<KNChatMucService>()) {
            service->queryMember(std::string(roomId));
        }
    }
    void getRoomConfig(std::string_view roomId) override {
        if (const auto service = KCUserSession::service<KNChatMucService>()) {
            service->getRoomConfig(std::string(roomId));
        }
    }
    void queryRooms() override {
        if (const auto service = KCUserSession::service<KNChatMucService>()) {
            service->queryRooms();
        }
    }
    // Changes only a room that is already stored. didMucQueryRooms carries this setting over when
    // a new room list replaces the rows.
    void setRoomPushOn(std::string_view roomId, bool on) override {
        const auto service = KCUserSession::service<KNChatMucService>();
        const auto room = service ? service->loadMucRoom(std::string(roomId), false) : nullptr;
        if (room) {
            room->setIsVoiceVibraWhenNewMessage(on);
            service->saveMucRoom(room);
        }
    }
};

} // namespace

void KNChatMucWiring::install() {
    // The service must be created as a shared_ptr, because its notify relies on weak_from_this. It
    // uses the default protocol, the same shared instance the adapter feeds with stanzas.
    KCUserSession::provide<KNChatMucService>([](std::shared_ptr<KSQueuedPersistenceContext> database) {
        return std::make_shared<KNChatMucService>(std::move(database));
    });
    KSChatMucRooms::install(std::make_shared<RoomsForChatCore>());
}
