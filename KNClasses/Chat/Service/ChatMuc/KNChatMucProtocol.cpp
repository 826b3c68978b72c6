/*
 * Builds the XML requests for chat rooms and turns replies and pushes into calls on a delegate. A
 * request passes through send, which registers its id with the response tracker on the module's
 * queue and then writes the stanza. Incoming stanzas come back to that queue: an iq is matched by
 * id with the parser chosen at send, a presence goes to one of the push parsers. The reply parsers
 * first call result, which deals with time-outs and errors. Replaceable hooks override the default
 * sink, delegate and checks, mainly by being set before use.
 */
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucProtocol.h"

#include "KNClasses/Chat/Service/ChatMuc/KNChatMucNotification.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucService.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"
#include "KCCommon/SocketCenter/Socket/Core/KNDispatchCenter.h"
#include "KCCommon/SocketCenter/Socket/KSChatHosts.h"
#include "KCCommon/SocketCenter/Socket/KSNetControlCenter.h"
#include "KLBaseLibs/Categories/NSStringEx.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <charconv>
#include <future>
#include <mutex>

namespace {

using Request = KNChatMucProtocolDelegate::Request;

// Guards the five replaceable hooks, which are set and read on different threads. Readers copy a
// hook under the lock and call it after unlocking; a hook that itself called a setter would
// otherwise deadlock, since this mutex is not recursive.
std::mutex settingsMutex;

// The first attribute dictionary of an element of the stanza (several elements of the name make a list).
const base::Value& attributes(const base::Value& stanza, std::string_view element) {
    // The result refers into the stanza, so it must not outlive it.
    const base::Value& entry = stanza[element];
    return entry.isArray() ? entry[size_t{0}] : entry;
}

std::optional<std::string> attribute(const base::Value& stanza, std::string_view element, std::string_view name) {
    // Copied into a string of its own, so the result does not depend on the stanza. An absent
    // attribute gives nullopt, which callers can tell from one that is present but empty.
    const auto text = attributes(stanza, element)[name].asString();
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

std::optional<std::string> decoded(const std::optional<std::string>& text) {
    // Texts from the server pass through afterParseER, as outgoing names pass through preParseER.
    // Absent stays absent.
    return text ? std::optional<std::string>(NSStringEx::afterParseER(*text)) : std::nullopt;
}

std::optional<std::string> textOf(const base::Value& stanza, std::string_view element) {
    // An element's text is kept beside its attributes under a key of its own: the text of "name"
    // is found under "name_value".
    const auto text = stanza[std::string(element) + "_value"].asString();
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

// The attribute dictionaries of every element of the name, in document order.
std::vector<base::Value> elements(const base::Value& stanza, std::string_view element) {
    // The stanza holds a dictionary for a single element and an array for several. Wrapping the
    // single one lets callers loop in the same way; a missing element gives an empty list.
    const base::Value& entry = stanza[element];
    if (entry.isArray()) {
        return entry.asArray().toArray();
    }
    if (entry.isDictionary()) {
        return {entry};
    }
    return {};
}

// Whether the member has a conversation with the room.
bool conversationExists(const std::string& roomId) {
    const auto member = KCUserSession::current();
    // False as well when nobody is signed in.
    return member && member->chatSessions().getSessionByTargetUserId(roomId) != nullptr;
}

int64_t number(const std::optional<std::string>& text) {
    int64_t value = 0;
    if (text) {
        // The result of from_chars is not checked: text that is no number, or one too large,
        // leaves 0, and "12a" gives 12. Callers therefore see 0 for an absent id too.
        std::from_chars(text->data(), text->data() + text->size(), value);
    }
    return value;
}

std::string trimmed(std::string_view text) {
    // Strips spaces and tabs at both ends, but not line breaks: " 1 " becomes "1".
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

bool contains(const std::optional<std::string>& text, std::string_view part) {
    // A search for a part, not a comparison, so a longer value that includes the part also
    // matches. An absent text contains nothing.
    return text && text->find(part) != std::string::npos;
}

std::string memberList(const std::vector<int64_t>& uids) {
    // The uids 12 and 34 give two member elements in that order, with nothing between them; no
    // uids give an empty text.
    std::string list;
    for (const int64_t uid : uids) {
        list += "<member>" + std::to_string(uid) + "</member>";
    }
    return list;
}

KNChatMucMemberPtr memberFrom(const base::Value& item, const std::string& roomId) {
    auto member = std::make_shared<KNChatMucMember>();
    // A missing or unreadable uid becomes 0. The serial number and creator mark are not set here,
    // since one item alone does not tell them; parseQueryMember adds both.
    member->setUid(number(item["uid"].asString() ? std::optional<std::string>(*item["uid"].asString()) : std::nullopt));
    member->setRoomId(roomId);
    member->setName(NSStringEx::afterParseER(item["name"].asString().value_or("")));
    member->setHeadUrl(std::string(item["portrait"].asString().value_or("")));
    member->setState(std::string(item["state"].asString().value_or("")));
    member->setEquipment(std::string(item["equipment"].asString().value_or("")));
    return member;
}

} // namespace

KNChatMucProtocol& KNChatMucProtocol::sharedInstance() {
    // NoDestructor keeps the instance alive through program exit, so work still on its queue never
    // meets a destroyed object. The reset is registered once, on first use.
    static base::NoDestructor<KNChatMucProtocol> shared;
    static const base::ResetRegistry::Registration reset("KNChatMucProtocol", [] { shared->resetForTesting(); });
    return *shared;
}

// The tracker works on the module's queue, and every use of it in the code below is made there
// too. New code that touches it must do the same, as no lock protects it.
KNChatMucProtocol::KNChatMucProtocol()
    : XMPPModule("KNChatMucProtocol"),
      responseTracker_(std::make_unique<XMPPIDTracker>(moduleQueue(), XMPPIDTracker::AfterTimeout::Keep)) {}

std::string KNChatMucProtocol::groupChatDomain() {
    return std::string(KSChatHosts::groupChatDomain);
}

std::string KNChatMucProtocol::ns(std::string_view suffix) {
    // Builds the namespaces of outgoing requests and also those that pushes are compared with, so
    // a change here affects both directions. The suffix brings its own leading slash.
    return "http://" + groupChatDomain() + std::string(suffix);
}

std::string KNChatMucProtocol::roomAddress(const std::string& roomId) const {
    // Room "12" is addressed as "12@" followed by the group chat domain; splitJid undoes this for
    // replies.
    return roomId + "@" + groupChatDomain();
}

// --- Settings

void KNChatMucProtocol::setStanzaSink(StanzaSink sink) {
    std::lock_guard lock(settingsMutex);
    // Setting an empty function brings the default back, as for the other hooks.
    stanzaSink_ = std::move(sink);
}

void KNChatMucProtocol::setDelegateSource(DelegateSource source) {
    std::lock_guard lock(settingsMutex);
    delegateSource_ = std::move(source);
}

void KNChatMucProtocol::setInfoLineWriter(InfoLineWriter writer) {
    std::lock_guard lock(settingsMutex);
    infoLineWriter_ = std::move(writer);
}

void KNChatMucProtocol::setSessionCheck(SessionCheck check) {
    std::lock_guard lock(settingsMutex);
    sessionCheck_ = std::move(check);
}

void KNChatMucProtocol::setOwnUserId(std::function<std::optional<int64_t>()> source) {
    std::lock_guard lock(settingsMutex);
    ownUserId_ = std::move(source);
}

void KNChatMucProtocol::resetForTesting() {
    std::promise<void> cleared;
    // Waiting for this block means that work queued earlier has finished. It must not be called on
    // the module's queue, where the wait would hold up the very block it waits for.
    moduleQueue().async([this, &cleared] {
        responseTracker_->removeAllIDs();
        cleared.set_value();
    });
    cleared.get_future().wait();
    // Locked only after the wait: requests still on the queue take this mutex themselves, and
    // holding it while waiting for them would deadlock.
    std::lock_guard lock(settingsMutex);
    stanzaSink_ = nullptr;
    delegateSource_ = nullptr;
    infoLineWriter_ = nullptr;
    sessionCheck_ = nullptr;
    ownUserId_ = nullptr;
}

std::shared_ptr<KNChatMucProtocolDelegate> KNChatMucProtocol::delegate() const {
    DelegateSource source;
    {
        std::lock_guard lock(settingsMutex);
        source = delegateSource_;
    }
    if (source) {
        // A source that is set decides alone; its null is not replaced by the default.
        return source();
    }
    // On the module's queue: the member as the main thread last handed it over.
    if (KCMainUser::sharedInstance()->identity()->userId.value_or(0) <= 0) {
        return nullptr;
    }
    // The member's rooms, holding the member's session while the caller uses them.
    const auto member = KCUserSession::current();
    // The pointer aims at the rooms but shares ownership of the session, so the session lives as
    // long as the caller keeps the result. It is null without a session.
    return member ? std::shared_ptr<KNChatMucProtocolDelegate>(member, &member->rooms()) : nullptr;
}

// Returned as text because the push parsers compare it with uids as they stand in the stanza. An
// unknown member gives "0".
std::string KNChatMucProtocol::ownUserIdText() const {
    std::function<std::optional<int64_t>()> source;
    {
        std::lock_guard lock(settingsMutex);
        source = ownUserId_;
    }
    std::optional<int64_t> id;
    if (source) {
        id = source();
    } else {
        id = KCMainUser::sharedInstance()->identity()->userId;
    }
    return std::to_string(id.value_or(0));
}

// --- Requests

uint64_t KNChatMucProtocol::send(std::function<std::string(uint64_t id)> build, Parser parser,
                                 const WillSend& willSend) {
    // Drawn on the caller's thread and returned at once, before the stanza has been written.
    const uint64_t id = KSNetControlCenter::GetNewMsgID();
    // Called before the work is queued, so the caller can note the id and its arguments before any
    // reply or time-out can arrive.
    if (willSend) {
        willSend(id);
    }
    // The id is tracked under its decimal text, the same text the stanza carries, because
    // processIq looks replies up by that text.
    moduleQueue().async([this, id, build = std::move(build), parser] {
        StanzaSink sink;
        {
            std::lock_guard lock(settingsMutex);
            sink = stanzaSink_;
        }
        // Tracked before it is written: its time-out runs from the moment the request goes out.
        responseTracker_->addID(
            std::to_string(id),
            [this, parser](const base::Value& reply, const XMPPBasicTrackingInfo& info) {
                (this->*parser)(reply, info.elementID());
            },
            kResponseTimeout);
        std::string stanza = build(id);
        // With neither a sink nor a session nothing is written. The id is tracked all the same, so
        // the request ends as a time-out.
        if (sink) {
            sink(std::move(stanza));
        } else if (const auto member = KCUserSession::current()) {
            member->netControlCenter().sendStanza(std::move(stanza));
        }
    });
    return id;
}

uint64_t KNChatMucProtocol::createRoom(const std::vector<int64_t>& inviteeUids,
                                       const std::optional<std::string>& roomName, const WillSend& willSend) {
    // Fewer than two invitees send nothing. The returned 0 marks a refused request here and in the
    // other methods, and willSend is not called then.
    if (inviteeUids.size() < 2) {
        return 0;
    }
    // The name ends up inside a quoted attribute, so it is encoded before the stanza is built. An
    // absent name is sent as an empty one.
    const std::string name = NSStringEx::preParseER(roomName.value_or(""));
    return send(
        [inviteeUids, name](uint64_t id) {
            return "<iq id='" + std::to_string(id) + "' type='set'> <query xmlns='" + ns("/create") +
                   "'> <item name='" + name + "' > " + memberList(inviteeUids) + " </item> </query> </iq>";
        },
        &KNChatMucProtocol::parseCreate, willSend);
}

uint64_t KNChatMucProtocol::queryMember(const std::string& roomId, const WillSend& willSend) {
    // Without an id there is no room address to send to.
    if (roomId.empty()) {
        return 0;
    }
    return send(
        [this, roomId](uint64_t id) {
            return "<iq id='" + std::to_string(id) + "' to='" + roomAddress(roomId) + "' type='get'> <query xmlns='" +
                   ns("/items") + "'/></iq>";
        },
        &KNChatMucProtocol::parseQueryMember, willSend);
}

uint64_t KNChatMucProtocol::inviteMember(const std::string& roomId, const std::vector<int64_t>& inviteeUids,
                                         const WillSend& willSend) {
    // Checked here, because sendToRoom accepts empty content and would send an invitation without
    // anyone in it.
    if (inviteeUids.empty()) {
        return 0;
    }
    // The invitation carries no type.
    return sendToRoom(roomId, {}, "/invite", memberList(inviteeUids), &KNChatMucProtocol::parseInvite, willSend);
}

uint64_t KNChatMucProtocol::kickMember(const std::string& roomId, const std::vector<int64_t>& kickedUids,
                                       const WillSend& willSend) {
    if (kickedUids.empty()) {
        return 0;
    }
    std::string items;
    // Removal names each person in the uid attribute of an item, unlike the member elements that
    // memberList makes for creation and invitation.
    for (const int64_t uid : kickedUids) {
        items += "<item uid='" + std::to_string(uid) + "' />";
    }
    return sendToRoom(roomId, "set", "/kick", items, &KNChatMucProtocol::parseKick, willSend);
}

uint64_t KNChatMucProtocol::queryRooms(const WillSend& willSend) {
    // Shares its parser with queryRoomsWithRelationType, so both kinds of list are read by the
    // same rules.
    return send(
        [](uint64_t id) {
            return "<iq id='" + std::to_string(id) + "' type='get'> <query xmlns='" + ns("/grouplist") +
                   "' type='1,100'/> </iq>";
        },
        &KNChatMucProtocol::parseQueryRooms, willSend);
}

uint64_t KNChatMucProtocol::queryRoomsWithRelationType(int32_t relationType, const WillSend& willSend) {
    // Any other relation is refused with 0 before an id is drawn.
    if (relationType != 0 && relationType != 1) {
        return 0;
    }
    return send(
        [relationType](uint64_t id) {
            return "<iq id='" + std::to_string(id) + "' type='get'> <query xmlns='" + ns("/grouplist") +
                   "' type='1' relationtype='" + std::to_string(relationType) + "' /> </iq>";
        },
        &KNChatMucProtocol::parseQueryRooms, willSend);
}

uint64_t KNChatMucProtocol::sendToRoom(const std::string& roomId, std::string_view type, std::string_view suffix,
                                       std::string content, Parser parser, const WillSend& willSend) {
    // Requests addressed to one room, except the member query, come through here, so this one
    // check covers them.
    if (roomId.empty()) {
        return 0;
    }
    return send(
        [this, roomId, type = std::string(type), space = ns(suffix), content = std::move(content)](uint64_t id) {
            std::string stanza = "<iq id='" + std::to_string(id) + "' to='" + roomAddress(roomId) + "'";
            // An empty type leaves the attribute out altogether, which inviteMember relies on.
            if (!type.empty()) {
                stanza += " type='" + type + "'";
            }
            stanza += "><query xmlns='" + space + "'";
            // Empty content closes the query element in place; otherwise the content is put in as
            // it is, so callers must already have encoded any free text in it.
            stanza += content.empty() ? "/>" : ">" + content + "</query>";
            return stanza + "</iq>";
        },
        parser, willSend);
}

uint64_t KNChatMucProtocol::getName(const std::string& roomId, const WillSend& willSend) {
    // Sends the same stanza as getRoomConfig. Only the parser stored under the id decides whether
    // the reply is read as a name or as a whole configuration.
    return sendToRoom(roomId, "get", "/config", {}, &KNChatMucProtocol::parseGetName, willSend);
}

uint64_t KNChatMucProtocol::setName(const std::string& roomId, const std::optional<std::string>& roomName,
                                    const WillSend& willSend) {
    // An absent name still sends a name element, with empty text; setRoomConfig, by contrast,
    // leaves the element out.
    return sendToRoom(roomId, "set", "/config", "<name>" + NSStringEx::preParseER(roomName.value_or("")) + "</name>",
                      &KNChatMucProtocol::parseSetName, willSend);
}

uint64_t KNChatMucProtocol::quitRoom(const std::string& roomId, const WillSend& willSend) {
    return sendToRoom(roomId, "set", "/quit", {}, &KNChatMucProtocol::parseQuit, willSend);
}

uint64_t KNChatMucProtocol::getRoomConfig(const std::string& roomId, const WillSend& willSend) {
    return sendToRoom(roomId, "get", "/config", {}, &KNChatMucProtocol::parseGetConfig, willSend);
}

uint64_t KNChatMucProtocol::setRoomConfig(const std::string& roomId, const std::optional<std::string>& roomName,
                                          uint32_t isInFriendList, const WillSend& willSend) {
    // Only 0 and 1 are sent. With no name and the default 0xFFFFFFFF there is nothing to change
    // and 0 is returned; with no name and 1, the content is just the relation element. A name that
    // is present but empty counts as a change.
    const bool relation = isInFriendList == 0 || isInFriendList == 1;
    if (!roomName && !relation) {
        return 0;
    }
    const std::string namePart = roomName ? "<name>" + NSStringEx::preParseER(*roomName) + "</name>" : std::string();
    const std::string relationPart =
        relation ? "<relationtype>" + std::to_string(isInFriendList) + "</relationtype>" : std::string();
    return sendToRoom(roomId, "set", "/config", namePart + relationPart, &KNChatMucProtocol::parseSetConfig, willSend);
}

// --- Incoming stanzas

bool KNChatMucProtocol::isMucStanza(const base::Value& stanza) {
    // The closing slash belongs to the test: a namespace must go on below the group chat domain to
    // match. The child looked at depends on the stanza, "query" for an iq and "x" for a presence
    // or message; other types do not match.
    const std::string prefix = ns("/");
    const std::string_view type = stanza["type"].asString().value_or("");
    const char* child = type == "iq" ? "query" : (type == "presence" || type == "message") ? "x" : nullptr;
    return child && contains(attribute(stanza, child, "xmlns"), prefix);
}

void KNChatMucProtocol::processMucStanza(const base::Value& stanza) {
    // The stanza is captured by copy, so the work on the queue does not depend on how long the
    // caller keeps its own.
    onModuleQueue([this, stanza] {
        const std::string_view type = stanza["type"].asString().value_or("");
        if (type == "iq") {
            processIq(stanza);
        } else if (type == "presence") {
            processPresence(stanza);
        }
    });
}

std::vector<std::string> KNChatMucProtocol::splitJid(std::string_view jid) {
    // "12@domain/34" gives "12", "domain" and "34"; without the slash there are two parts, and
    // without "@" the whole text is the single part. At least one part is returned in each case,
    // so callers may use front(). Only the first slash after "@" separates, so later ones stay in
    // the last part.
    const size_t at = jid.find('@');
    if (at == std::string_view::npos) {
        return {std::string(jid)};
    }
    const std::string_view rest = jid.substr(at + 1);
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) {
        return {std::string(jid.substr(0, at)), std::string(rest)};
    }
    return {std::string(jid.substr(0, at)), std::string(rest.substr(0, slash)), std::string(rest.substr(slash + 1))};
}

void KNChatMucProtocol::processIq(const base::Value& stanza) {
    // An iq without an id cannot belong to a request and is dropped.
    if (const auto id = attribute(stanza, "iq", "id")) {
        responseTracker_->invokeForID(*id, stanza);
    }
}

// --- Replies

std::optional<KNChatMucProtocol::ReplyHead> KNChatMucProtocol::result(Request request, const base::Value& stanza,
                                                                      const std::string& elementId, bool needsSender) {
    // Gate for all replies: the parser gets a head only for a successful result with a delegate to
    // receive it. Time-outs and errors are reported from here, and the parser then gets nullopt.
    // The head carries the delegate, which keeps it alive while the parser runs.
    const auto service = delegate();
    // A null reply stands for a time-out. There is no stanza to read the id from, so it comes from
    // the tracked text, and the room is unknown.
    if (stanza.isNull()) {
        if (service) {
            service->didMucRequestError(request, static_cast<uint64_t>(number(elementId)), std::nullopt, std::nullopt,
                                        std::string(kMucTimeoutDescription));
        }
        return std::nullopt;
    }
    const auto from = attribute(stanza, "iq", "from");
    const auto type = attribute(stanza, "iq", "type");
    ReplyHead head{static_cast<uint64_t>(number(attribute(stanza, "iq", "id"))), std::nullopt, service};
    if (from) {
        // The room is the part before "@" of the sender: "12@domain" gives "12".
        head.roomId = splitJid(*from).front();
    }
    // With needsSender, a head is returned only if it has a room id. The parsers that pass true
    // rely on this and use the room id without checking it.
    if (contains(type, "result") && (head.roomId || !needsSender)) {
        return service ? std::optional(head) : std::nullopt;
    }
    // A request that does not need a sender has its error reported even without a room id; for the
    // others such an error is dropped.
    if (contains(type, "error") && (head.roomId || !needsSender) && service) {
        service->didMucRequestError(request, head.id, head.roomId, attribute(stanza, "error", "code"),
                                    attribute(stanza, "error", "description"));
    }
    return std::nullopt;
}

void KNChatMucProtocol::parseCreate(const base::Value& stanza, const std::string& elementId) {
    // Passes false so that an error without a sender is still reported, and for that reason has to
    // check the room id itself on success.
    if (const auto head = result(Request::Create, stanza, elementId, false); head && head->roomId) {
        head->service->didMucCreate(head->id, *head->roomId, decoded(attribute(stanza, "item", "name")).value_or(""));
    }
}

void KNChatMucProtocol::parseQueryMember(const base::Value& stanza, const std::string& elementId) {
    const auto head = result(Request::QueryMember, stanza, elementId, true);
    if (!head) {
        return;
    }
    // The creator stands once for the whole list, as text, and is compared with each item's uid
    // text. Without it no member is marked.
    const auto creator = textOf(stanza, "creator");
    KNChatMucProtocolDelegate::Members members;
    int32_t position = 0;
    for (const base::Value& item : elements(stanza, "item")) {
        auto member = memberFrom(item, *head->roomId);
        // Numbers the members 0, 1, 2 and so on in the order of the stanza.
        member->setSerialNo(position++);
        member->setIscreator(creator && item["uid"].asString() == std::optional<std::string_view>(*creator));
        members.push_back(std::move(member));
    }
    head->service->didMucQueryMember(head->id, *head->roomId, members);
}

void KNChatMucProtocol::parseInvite(const base::Value& stanza, const std::string& elementId) {
    if (const auto head = result(Request::Invite, stanza, elementId, true)) {
        // The reply does not name the people invited; the receiver has to know them from what it
        // noted under this id.
        head->service->didMucInviteMember(head->id, *head->roomId);
    }
}

void KNChatMucProtocol::parseKick(const base::Value& stanza, const std::string& elementId) {
    if (const auto head = result(Request::Kick, stanza, elementId, true)) {
        head->service->didMucKickMember(head->id, *head->roomId);
    }
}

void KNChatMucProtocol::parseQuit(const base::Value& stanza, const std::string& elementId) {
    if (const auto head = result(Request::Quit, stanza, elementId, true)) {
        head->service->didMucQuit(head->id, *head->roomId);
    }
}

void KNChatMucProtocol::parseSetConfig(const base::Value& stanza, const std::string& elementId) {
    if (const auto head = result(Request::SetConfig, stanza, elementId, true)) {
        head->service->didMucSetRoomConfig(head->id, *head->roomId);
    }
}

void KNChatMucProtocol::parseQueryRooms(const base::Value& stanza, const std::string& elementId) {
    const auto head = result(Request::QueryRooms, stanza, elementId, false);
    if (!head) {
        return;
    }
    // Collected first, because the number of items decides below whether a type-0 room is kept.
    const std::vector<base::Value> items = elements(stanza, "item");
    KNChatMucProtocolDelegate::Rooms rooms;
    for (const base::Value& item : items) {
        auto room = std::make_shared<KNChatMucRoom>(std::string(item["id"].asString().value_or("")));
        room->setRoomName(NSStringEx::afterParseER(item["name"].asString().value_or("")));
        // Exactly "1" after trimming puts the room in the contact list; a missing value does not.
        room->setIsInContactList(trimmed(item["relationtype"].asString().value_or("")) == "1");
        // Types "0", "1" and "100" in one list give two rooms, as the type-0 room is skipped. The
        // same room alone is kept with type 0. A missing or unfamiliar type counts as 1.
        const std::string type = trimmed(item["type"].asString().value_or(""));
        if (type == "0") {
            // A type-0 room only counts as the one room of a list.
            if (items.size() != 1) {
                continue;
            }
            room->setRoomType(0);
        } else {
            room->setRoomType(type == "100" ? KNChatMucRoom::kLocationGroupType : 1);
        }
        // The picture address is read for location groups only.
        if (room->roomType() == KNChatMucRoom::kLocationGroupType) {
            room->setHeadUrl(std::string(item["headUrl"].asString().value_or("")));
        }
        rooms.push_back(std::move(room));
    }
    head->service->didMucQueryRooms(head->id, rooms);
}

void KNChatMucProtocol::parseGetName(const base::Value& stanza, const std::string& elementId) {
    const auto head = result(Request::GetName, stanza, elementId, true);
    if (!head) {
        return;
    }
    // A result without a name text makes no call, while an empty name is passed on.
    if (const auto name = decoded(textOf(stanza, "name"))) {
        head->service->didMucGetName(head->id, *head->roomId, *name);
    }
}

void KNChatMucProtocol::parseSetName(const base::Value& stanza, const std::string& elementId) {
    const auto head = result(Request::SetName, stanza, elementId, true);
    // Success is reported only when the reply has no name text.
    if (head && !textOf(stanza, "name")) {
        head->service->didMucSetName(head->id, *head->roomId);
    }
}

void KNChatMucProtocol::parseGetConfig(const base::Value& stanza, const std::string& elementId) {
    const auto head = result(Request::GetConfig, stanza, elementId, true);
    if (!head) {
        return;
    }
    const auto type = decoded(textOf(stanza, "type"));
    uint32_t roomType = KNChatMucRoom::kUnknownType;
    // Compared without trimming, unlike in parseQueryRooms, so " 1" ends up as kUnknownType. A
    // missing type does too, since an absent text equals none of the three.
    if (type == "0" || type == "1" || type == "100") {
        roomType = static_cast<uint32_t>(number(type));
    }
    // Name, id and picture address are passed on as absent when the reply lacks them, but a
    // missing relation becomes false.
    head->service->didMucGetRoomConfig(head->id, *head->roomId, decoded(textOf(stanza, "name")),
                                       decoded(textOf(stanza, "relationtype")) == "1", decoded(textOf(stanza, "id")),
                                       roomType, decoded(textOf(stanza, "headUrl")));
}

// --- Pushes

void KNChatMucProtocol::processPresence(const base::Value& stanza) {
    const auto space = attribute(stanza, "x", "xmlns");
    const std::string user = ns("/user");
    const bool hasItem = !stanza["item"].isNull();
    // The order matters: a join or quit push can carry a room element beside its items, as
    // parseMemberJoinQuit reads the room name from it. Testing for the room first would take such
    // a push for an invitation.
    if (contains(space, user) && hasItem) {
        parseMemberJoinQuit(stanza);
    } else if (contains(space, user) && !stanza["room"].isNull()) {
        parseInvited(stanza);
    } else if (contains(space, ns("/group")) && hasItem) {
        parseNameChanged(stanza);
    }
}

void KNChatMucProtocol::writeInfoLine(const base::Value& stanza, const std::string& userId, const std::string& roomId) {
    const auto description = decoded(attribute(stanza, "info", "description"));
    InfoLineWriter writer;
    {
        std::lock_guard lock(settingsMutex);
        writer = infoLineWriter_;
    }
    // A push without a description leaves no line in the conversation, whichever writer is in use.
    if (!description) {
        return;
    }
    if (writer) {
        writer(*description, userId, roomId);
    } else {
        KNDispatchCenter::constructCommonWeakmsg(*description, userId, roomId);
    }
}

void KNChatMucProtocol::parseMemberJoinQuit(const base::Value& stanza) {
    const auto from = attribute(stanza, "presence", "from");
    const std::vector<std::string> parts = from ? splitJid(*from) : std::vector<std::string>{};
    const auto service = delegate();
    // The actor is the sender's resource; a push without one is dropped.
    if (parts.size() < 3 || !service) {
        return;
    }
    // A push from "12@domain/34" concerns room 12 and was caused by user 34.
    const std::string& roomId = parts[0];
    const std::string& actor = parts[2];
    const std::string own = ownUserIdText();
    const std::string roomName = decoded(attribute(stanza, "room", "room-name")).value_or("");
    const std::vector<base::Value> items = elements(stanza, "item");
    SessionCheck hasSession;
    {
        std::lock_guard lock(settingsMutex);
        hasSession = sessionCheck_;
    }
    // One flag for the whole push, because a single line is written after the loop however many
    // items there are.
    bool suppressed = false;
    for (const base::Value& item : items) {
        const std::string type(item["type"].asString().value_or(""));
        const std::string uid(item["uid"].asString().value_or(""));
        if (type == "out") {
            // A lone "out" item means the sender left; with several items, each names its own
            // leaver. If the own id is 34, a lone "out" from "12@domain/34" therefore writes no
            // line.
            const std::string& leaver = items.size() == 1 ? actor : uid;
            suppressed = suppressed || leaver == own;
            service->onMucMemberQuit(roomId, number(leaver));
        } else if (type == "kick") {
            // Being removed oneself hides the line only if there is no conversation with the room
            // for it to appear in. The check is made before the service hears of the removal.
            suppressed = suppressed || (uid == own && !(hasSession ? hasSession(roomId) : conversationExists(roomId)));
            service->onMucMemberQuit(roomId, number(uid));
        } else if (type == "join" || items.size() > 1) {
            // With several items, one of an unfamiliar type is also taken as a join, whereas a
            // lone one is ignored. Each item makes its own call with one member, and the actor is
            // passed along as the inviter.
            service->onMucMemberJoin(roomId, roomName, number(actor), {memberFrom(item, roomId)});
        }
    }
    if (!suppressed) {
        writeInfoLine(stanza, actor, roomId);
    }
}

void KNChatMucProtocol::parseInvited(const base::Value& stanza) {
    const auto from = attribute(stanza, "presence", "from");
    const std::vector<std::string> parts = from ? splitJid(*from) : std::vector<std::string>{};
    const auto service = delegate();
    // The inviter is the sender's resource, so a push without one cannot be used.
    if (parts.size() < 3 || !service) {
        return;
    }
    const std::string& roomId = parts[0];
    // The line goes out before the service is told of the invitation.
    writeInfoLine(stanza, parts[2], roomId);
    service->onMucSelfInvited(roomId, decoded(attribute(stanza, "room", "room-name")).value_or(""), number(parts[2]),
                              decoded(attribute(stanza, "room", "inviter-name")).value_or(""));
    // An error is reported in addition to the call above, so the receiver gets both, the
    // invitation first.
    if (contains(attribute(stanza, "presence", "type"), "error")) {
        service->onMucSelfInvitedError(roomId, attribute(stanza, "error", "code"),
                                       attribute(stanza, "error", "description"));
    }
}

void KNChatMucProtocol::parseNameChanged(const base::Value& stanza) {
    const auto from = attribute(stanza, "presence", "from");
    const auto service = delegate();
    // A sender without a resource is enough here, as only the room part is used.
    if (!from || !service) {
        return;
    }
    const std::string roomId = splitJid(*from).front();
    // The push is not asked who made the change; the line is written under the member's own id.
    writeInfoLine(stanza, ownUserIdText(), roomId);
    // A missing name is passed on as an empty text. As with invitations, an error follows as a
    // second call.
    service->onMucNameChanged(roomId, decoded(attribute(stanza, "item", "name")).value_or(""));
    if (contains(attribute(stanza, "presence", "type"), "error")) {
        service->onMucNameChangedError(roomId, attribute(stanza, "error", "code"),
                                       attribute(stanza, "error", "description"));
    }
}
