#pragma once
// The member's discussion groups: the rooms and their members in the member's chat database, every room
// request forwarded to the protocol module and remembered until its reply, each reply and pushed room event
// applied to the store, and one notification per event posted on the main thread after the store was
// written. The notification's object is the result (KNChatMucNotification); its user information holds the
// result's dictionary form under "mucNotification".
//
// One service per signed-in member, made by the application context. A request whose reply never comes ends
// with the error "请求超时". A room list or a creation stays remembered after it, so a late reply is still
// applied and announced; any other request is forgotten, so a late reply to it changes nothing.
//
// Store operations may be called from any thread (the database has its own queue); replies arrive on the
// protocol module's queue.

#include "KNClasses/Chat/Service/ChatMuc/KNChatMucIq.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucNotification.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucProtocol.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucRoom.h"

#include "core/Persistence/KSPersistenceService.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KNChatMucService : public KSPersistenceService,
                         public KNChatMucProtocolDelegate,
                         public std::enable_shared_from_this<KNChatMucService> {
public:
    static constexpr std::string_view kServiceClassName = "KNChatMucService";

    explicit KNChatMucService(std::shared_ptr<KSPersistenceContext> context,
                              KNChatMucProtocol& protocol = KNChatMucProtocol::sharedInstance());

    // Notifications go out only while this service is the application context's current one; a service made
    // apart from it (tests) posts whenever asked.
    void setPostsOnlyWhileCurrent(bool only) { postsOnlyWhileCurrent_ = only; }

    // --- Store
    std::vector<KNChatMucRoomPtr> loadMucRooms();
    KNChatMucRoomPtr loadMucRoom(const std::string& roomId, bool autoCreate);
    void saveMucRoom(const KNChatMucRoomPtr& room);
    void saveMucRooms(const std::vector<KNChatMucRoomPtr>& rooms);
    void deleteMucRoom(const KNChatMucRoomPtr& room);
    std::vector<KNChatMucMemberPtr> loadMucMemebers(const std::string& roomId);
    void saveMucMember(const KNChatMucMemberPtr& member);
    void saveMucMembers(const std::string& roomId, const std::vector<KNChatMucMemberPtr>& members);
    void deleteMucMember(const KNChatMucMemberPtr& member);
    void deleteMucMembers(const std::string& roomId);
    KNChatMucMemberPtr loadMucMember(const std::string& roomId, int64_t uid);
    static std::string stanzaIdToKey(uint64_t id) { return std::to_string(id); }

    // --- Requests: the module's id, 0 when refused (then nothing will be posted).
    uint64_t queryRooms();
    uint64_t queryRoomsWithRelationType(int32_t relationType);
    uint64_t createRoom(const std::vector<int64_t>& inviteeUids, const std::optional<std::string>& roomName);
    uint64_t inviteMember(const std::string& roomId, const std::vector<int64_t>& inviteeUids);
    uint64_t kickMember(const std::string& roomId, const std::vector<int64_t>& kickUids);
    uint64_t queryMember(const std::string& roomId);
    uint64_t getName(const std::string& roomId);
    uint64_t setName(const std::string& roomId, const std::optional<std::string>& roomName);
    uint64_t quitRoom(const std::string& roomId);
    uint64_t getRoomConfig(const std::string& roomId);
    uint64_t setRoomConfig(const std::string& roomId, const std::optional<std::string>& roomName,
                           uint32_t isInFriendList);
    // Whether a request is still waiting for its reply.
    bool isPending(uint64_t id) const;

    // --- The module's reports
    void didMucQueryRooms(uint64_t id, const Rooms& rooms) override;
    void didMucCreate(uint64_t id, const std::string& roomId, const std::string& roomName) override;
    void didMucInviteMember(uint64_t id, const std::string& roomId) override;
    void didMucKickMember(uint64_t id, const std::string& roomId) override;
    void didMucQueryMember(uint64_t id, const std::string& roomId, const Members& members) override;
    void didMucSetName(uint64_t id, const std::string& roomId) override;
    void didMucGetName(uint64_t id, const std::string& roomId, const std::string& roomName) override;
    void didMucQuit(uint64_t id, const std::string& roomId) override;
    void didMucGetRoomConfig(uint64_t id, const std::string& roomId, const Text& roomName, bool isInFriendList,
                             const Text& somethingId, uint32_t roomType, const Text& headUrl) override;
    void didMucSetRoomConfig(uint64_t id, const std::string& roomId) override;
    void onMucMemberJoin(const std::string& roomId, const std::string& roomName, int64_t inviterUid,
                         const Members& members) override;
    void onMucMemberQuit(const std::string& roomId, int64_t quitUid) override;
    void onMucSelfInvited(const std::string& roomId, const std::string& roomName, int64_t inviterUid,
                          const std::string& inviterName) override;
    void onMucNameChanged(const std::string& roomId, const std::string& roomName) override;
    void didMucRequestError(Request request, uint64_t id, const Text& roomId, const Text& errorCode,
                            const Text& errorDescription) override;
    void onMucSelfInvitedError(const std::string& roomId, const Text& errorCode, const Text& description) override;
    void onMucNameChangedError(const std::string& roomId, const Text& errorCode, const Text& description) override;

private:
    template <class Record> KNChatMucProtocol::WillSend remember(std::shared_ptr<Record> record);
    template <class Record> std::shared_ptr<Record> take(uint64_t id);
    // The record of a request that is still waiting, left in place.
    template <class Record> std::shared_ptr<Record> pending(uint64_t id) const;
    // Posts on the main thread, after this store work.
    void notify(KNChatMucNotificationPtr result);
    KNChatMucNotificationPtr result(KNChatMucNotification::Kind kind, std::optional<std::string> roomId);

    KNChatMucProtocol& protocol_;
    mutable std::mutex pendingMutex_;
    std::map<std::string, std::shared_ptr<KNChatMucIq>> processingIq_;
    bool postsOnlyWhileCurrent_ = true;
};
