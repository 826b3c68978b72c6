#pragma once
// The discussion-group module of the chat connection. Each room request becomes one iq stanza written on the
// chat socket; its id is tracked so that the reply, or a time-out after 20 s, reaches the request's reply
// parser. Replies and the server's room pushes (joins, departures, removals, the member's own invitation,
// renames) are parsed from the chat core's flat stanza dictionaries and handed to the delegate, the member's
// room service; some pushes also write an info line into the group's conversation.
//
// One module for the process. Requests may come from any thread; building, sending, tracking and parsing run
// on the module's serial queue, so a reply never finds its id unregistered. A request whose id timed out is
// forgotten: a late reply to it is ignored.

#include "KNClasses/Chat/Service/ChatMuc/KNChatMucRoom.h"

#include "KCCommon/SocketCenter/Socket/XMPPIDTracker.h"
#include "KCCommon/SocketCenter/Socket/XMPPModule.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the module reports; the room service implements it. Called on the module queue.
class KNChatMucProtocolDelegate {
public:
    using Rooms = std::vector<KNChatMucRoomPtr>;
    using Members = std::vector<KNChatMucMemberPtr>;
    using Text = std::optional<std::string>;
    virtual ~KNChatMucProtocolDelegate() = default;

    virtual void didMucQueryRooms(uint64_t id, const Rooms& rooms) = 0;
    virtual void didMucCreate(uint64_t id, const std::string& roomId, const std::string& roomName) = 0;
    virtual void didMucInviteMember(uint64_t id, const std::string& roomId) = 0;
    virtual void didMucKickMember(uint64_t id, const std::string& roomId) = 0;
    virtual void didMucQueryMember(uint64_t id, const std::string& roomId, const Members& members) = 0;
    virtual void didMucSetName(uint64_t id, const std::string& roomId) = 0;
    virtual void didMucGetName(uint64_t id, const std::string& roomId, const std::string& roomName) = 0;
    virtual void didMucQuit(uint64_t id, const std::string& roomId) = 0;
    virtual void didMucGetRoomConfig(uint64_t id, const std::string& roomId, const Text& roomName, bool isInFriendList,
                                     const Text& somethingId, uint32_t roomType, const Text& headUrl) = 0;
    virtual void didMucSetRoomConfig(uint64_t id, const std::string& roomId) = 0;
    virtual void onMucMemberJoin(const std::string& roomId, const std::string& roomName, int64_t inviterUid,
                                 const Members& members) = 0;
    virtual void onMucMemberQuit(const std::string& roomId, int64_t quitUid) = 0;
    virtual void onMucSelfInvited(const std::string& roomId, const std::string& roomName, int64_t inviterUid,
                                  const std::string& inviterName) = 0;
    virtual void onMucNameChanged(const std::string& roomId, const std::string& roomName) = 0;
    // The request's error or time-out (no code, "请求超时"). Room-bound ones carry the room id of the
    // reply, or none for a time-out.
    enum class Request { QueryRooms, Create, Invite, Kick, QueryMember, SetName, GetName, Quit, GetConfig, SetConfig };
    virtual void didMucRequestError(Request request, uint64_t id, const Text& roomId, const Text& errorCode,
                                    const Text& errorDescription) = 0;
    // Error presences of the own invitation and of a rename.
    virtual void onMucSelfInvitedError(const std::string& roomId, const Text& errorCode, const Text& description) = 0;
    virtual void onMucNameChangedError(const std::string& roomId, const Text& errorCode, const Text& description) = 0;
};

class KNChatMucProtocol : public XMPPModule {
public:
    static constexpr double kResponseTimeout = 20.0;

    using StanzaSink = std::function<void(std::string stanza)>;
    using DelegateSource = std::function<std::shared_ptr<KNChatMucProtocolDelegate>()>;
    // An info line shown in the room's dialogue as sent by the user.
    using InfoLineWriter =
        std::function<void(const std::string& text, const std::string& userId, const std::string& roomId)>;
    using SessionCheck = std::function<bool(const std::string& roomId)>;

    static KNChatMucProtocol& sharedInstance();

    // --- Requests: the id, or 0 when the arguments are refused (nothing is sent). willSend hears the id on the
    // caller's thread before the stanza is queued, so a record of the request exists before any reply.
    using WillSend = std::function<void(uint64_t id)>;
    uint64_t createRoom(const std::vector<int64_t>& inviteeUids, const std::optional<std::string>& roomName,
                        const WillSend& willSend = {});
    uint64_t queryMember(const std::string& roomId, const WillSend& willSend = {});
    uint64_t inviteMember(const std::string& roomId, const std::vector<int64_t>& inviteeUids,
                          const WillSend& willSend = {});
    uint64_t kickMember(const std::string& roomId, const std::vector<int64_t>& kickedUids,
                        const WillSend& willSend = {});
    uint64_t queryRooms(const WillSend& willSend = {});
    // 0 or 1.
    uint64_t queryRoomsWithRelationType(int32_t relationType, const WillSend& willSend = {});
    uint64_t getName(const std::string& roomId, const WillSend& willSend = {});
    uint64_t setName(const std::string& roomId, const std::optional<std::string>& roomName,
                     const WillSend& willSend = {});
    uint64_t quitRoom(const std::string& roomId, const WillSend& willSend = {});
    uint64_t getRoomConfig(const std::string& roomId, const WillSend& willSend = {});
    // isInFriendList: 0 or 1 sets the relation; any other value leaves it (then a name is needed).
    uint64_t setRoomConfig(const std::string& roomId, const std::optional<std::string>& roomName,
                           uint32_t isInFriendList, const WillSend& willSend = {});

    // --- Incoming stanzas
    static bool isMucStanza(const base::Value& stanza);
    void processMucStanza(const base::Value& stanza);
    // [node, domain, resource], [node, domain] or [the whole text].
    static std::vector<std::string> splitJid(std::string_view jid);

    // --- Settings (the chat core's by default)
    static std::string groupChatDomain();
    void setStanzaSink(StanzaSink sink);
    void setDelegateSource(DelegateSource source);
    void setInfoLineWriter(InfoLineWriter writer);
    void setSessionCheck(SessionCheck check);
    // The member's id text ("%lld"); by default the signed-in member's.
    void setOwnUserId(std::function<std::optional<int64_t>()> source);
    // Tests: the defaults again and no pending ids (waits for the module queue).
    void resetForTesting();

private:
    friend class base::NoDestructor<KNChatMucProtocol>;
    using Parser = void (KNChatMucProtocol::*)(const base::Value& stanza, const std::string& elementId);
    KNChatMucProtocol();

    uint64_t send(std::function<std::string(uint64_t id)> build, Parser parser, const WillSend& willSend);
    // An iq to the room (without type when `type` is empty) holding one query of the namespace, self-closing
    // when it has no content; 0 without a room id.
    uint64_t sendToRoom(const std::string& roomId, std::string_view type, std::string_view suffix, std::string content,
                        Parser parser, const WillSend& willSend);
    std::shared_ptr<KNChatMucProtocolDelegate> delegate() const;
    std::string ownUserIdText() const;
    std::string roomAddress(const std::string& roomId) const;
    static std::string ns(std::string_view suffix);

    void processIq(const base::Value& stanza);
    void processPresence(const base::Value& stanza);
    // The common branches; false when the parser has nothing more to do.
    struct ReplyHead {
        uint64_t id = 0;
        std::optional<std::string> roomId;
        // The service the reply was checked against: the member may leave while the reply is handled, and a
        // second look would then find none.
        std::shared_ptr<KNChatMucProtocolDelegate> service;
    };
    std::optional<ReplyHead> result(KNChatMucProtocolDelegate::Request request, const base::Value& stanza,
                                    const std::string& elementId, bool needsSender);

    void parseCreate(const base::Value& stanza, const std::string& elementId);
    void parseQueryMember(const base::Value& stanza, const std::string& elementId);
    void parseInvite(const base::Value& stanza, const std::string& elementId);
    void parseKick(const base::Value& stanza, const std::string& elementId);
    void parseQueryRooms(const base::Value& stanza, const std::string& elementId);
    void parseGetName(const base::Value& stanza, const std::string& elementId);
    void parseSetName(const base::Value& stanza, const std::string& elementId);
    void parseQuit(const base::Value& stanza, const std::string& elementId);
    void parseGetConfig(const base::Value& stanza, const std::string& elementId);
    void parseSetConfig(const base::Value& stanza, const std::string& elementId);
    void parseMemberJoinQuit(const base::Value& stanza);
    void parseInvited(const base::Value& stanza);
    void parseNameChanged(const base::Value& stanza);
    void writeInfoLine(const base::Value& stanza, const std::string& userId, const std::string& roomId);

    std::unique_ptr<XMPPIDTracker> responseTracker_;
    StanzaSink stanzaSink_;
    DelegateSource delegateSource_;
    InfoLineWriter infoLineWriter_;
    SessionCheck sessionCheck_;
    std::function<std::optional<int64_t>()> ownUserId_;
};
