/*
 * Keeps each conversation's stored messages in step with the server by comparing message keys, and
 * announces what was stored. A stanza names its own key and the one before it: when the previous
 * key is the newest one kept, the message is saved; when it is higher, the key is noted as pending
 * and the missing messages are pulled. The reply comes back through syncLatestMsgs(), which merges
 * or replaces the history and asks again while a pending key is still ahead. Counters and receipts
 * can start the same pull. Notices are posted on the main queue.
 */
#include "KCCommon/SocketCenter/Socket/Core/KSXMPPMessageSync.h"

#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KCCommon/SocketCenter/KSChatMessageFactory.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"
#include "KCCommon/SocketCenter/KSMessageService.h"
#include "KCCommon/SocketCenter/Socket/KSBaseIq.h"
#include "KCCommon/SocketCenter/Socket/KSChatHosts.h"
#include "KCCommon/SocketCenter/Socket/KSNetControlCenter.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"

#include <cstdlib>
#include <set>
#include <vector>

namespace {

// No text, or text that does not start with a number, gives 0, which the code below reads as no
// key.
int64_t syncKeyOf(const std::optional<std::string>& text) {
    return text ? std::strtoll(text->c_str(), nullptr, 10) : 0;
}

std::string syncQueryNamespaceOf(const KSXMLNode& stanza) {
    const auto query = stanza.elementForName("query");
    if (!query) {
        return {};
    }
    // Only the default namespace, the one with an empty prefix, counts; it is lowercased because
    // the comparisons made with it are exact. A query without one gives an empty text, which
    // matches nothing.
    for (const auto& [prefix, uri] : query->namespaces()) {
        if (prefix.empty()) {
            return base::text::toLower(uri);
        }
    }
    return {};
}

std::string syncNs(std::string_view host, std::string_view path) {
    return "http://" + std::string(host) + std::string(path);
}

bool syncIsNamespace(const KSXMLNode& stanza, std::string_view path) {
    const std::string found = syncQueryNamespaceOf(stanza);
    return !found.empty() && (found == syncNs(KSChatHosts::groupChatDomain, path) ||
                              found == syncNs(KSChatHosts::messageQueryHost, path));
}

// The messages of a query reply, once for each rich body they hold.
std::vector<KSXMPPMessage> syncCountedMessages(const KSXMLNode& stanza) {
    std::vector<KSXMPPMessage> messages;
    const auto query = stanza.elementForName("query");
    if (!query) {
        return messages;
    }
    for (const auto& item : query->children()) {
        if (!item->isElement() || item->name() != "item") {
            continue;
        }
        for (const auto& message : item->children()) {
            if (!message->isElement() || message->name() != "message") {
                continue;
            }
            for (const auto& child : message->children()) {
                if (child->isElement() && child->name() == "richbody") {
                    messages.emplace_back(message);
                }
            }
        }
    }
    return messages;
}

std::string syncSignedInId() {
    return std::to_string(KCMainUser::sharedInstance()->identity()->userId.value_or(0));
}

template <class T> void syncPostQueued(std::string_view name, std::shared_ptr<const T> object) {
    base::mainQueue().async(
        [name = std::string(name), object] { base::NotificationCenter::defaultCenter().post(name, object); });
}

// The signed-in member's registered queries; nothing while nobody is signed in.
std::shared_ptr<KSIqSendDataStore> memberQueries() {
    const auto member = KCUserSession::existing();
    return member ? member->netControlCenter().iqSendDataStore() : nullptr;
}

} // namespace

namespace {

// The newest key kept for the partner: the session's and the cache's, or the store's newest when a stopped
// client never wrote its session.
int64_t syncLocalMax(KSChatSessionService& sessions, KSMessageService& store, const std::string& partner) {
    int64_t localMax = sessions.maxMsgKeyOfTargetUserId(partner);
    if (localMax == 0) {
        // With no session key and a last stored key of 57, 57 is returned and also written to the
        // session. With neither, the result is 0 and callers treat the conversation as having no
        // history.
        if (const auto last = store.getLastMessageWithTargetUserId(partner)) {
            localMax = syncKeyOf(last->msgKey());
            if (localMax > 0) {
                sessions.updateMaxMsgKey(localMax, partner);
            }
        }
    }
    return localMax;
}

} // namespace

// --- Entry points

void KSXMPPMessageSync::syncMessage(const KSXMPPMessage& stanza, std::optional<base::Value> extendParam) {
    live_.add({stanza, std::move(extendParam)}, [this](const std::shared_ptr<LiveBatch::Items>& batch) {
        base::postWeak(syncQueue_, this, [batch](KSXMPPMessageSync& self) { self.runLiveBatch(batch); });
    });
}

void KSXMPPMessageSync::runLiveBatch(const std::shared_ptr<LiveBatch::Items>& batch) {
    const auto messages = live_.take(batch);
    // While the flag is set, toMain() collects notices, so a batch of 50 messages can wake the
    // main queue once and not 50 times. The flag is cleared before the flush, so later notices are
    // posted directly again.
    inLiveBatch_ = true;
    for (const auto& live : messages) {
        doSyncMessage(live.stanza, live.extendParam);
    }
    inLiveBatch_ = false;
    flushToMain();
}

void KSXMPPMessageSync::toMain(std::function<void()> task) {
    if (inLiveBatch_) {
        toMain_.push_back(std::move(task));
        return;
    }
    base::mainQueue().async(std::move(task));
}

void KSXMPPMessageSync::flushToMain() {
    if (toMain_.empty()) {
        return;
    }
    base::mainQueue().async([tasks = std::move(toMain_)] {
        for (const auto& task : tasks) {
            task();
        }
    });
    toMain_.clear();
}

void KSXMPPMessageSync::syncWeakMessage(const KSXMPPMessage& stanza) {
    post([stanza](KSXMPPMessageSync& self) {
        // A weak message skips the gap check: it is stored and announced wherever the conversation
        // stands. When saveMessage() returns nothing, neither the key nor a notice follows.
        if (auto message = self.saveMessage(stanza)) {
            if (const auto member = KCUserSession::existing()) {
                member->chatSessions().updateMaxMsgKey(syncKeyOf(stanza.msgkeyString()), stanza.targetUidString());
            }
            self.postNewMessage(message, std::nullopt);
        }
    });
}

void KSXMPPMessageSync::syncLatestMsgs(const KSXMPPIq& stanza) {
    post([stanza](KSXMPPMessageSync& self) { self.doSyncLatest(stanza); });
}

void KSXMPPMessageSync::syncHistoryMsgs(const KSXMPPIq& stanza) {
    post([stanza](KSXMPPMessageSync& self) {
        if (!stanza.element() || !syncIsNamespace(*stanza.element(), "/msgs")) {
            return;
        }
        auto notice = std::make_shared<KSHistoryMessagesNotice>();
        for (const auto& message : syncCountedMessages(*stanza.element())) {
            if (auto stored = self.saveMessage(message)) {
                notice->messages.push_back(std::move(stored));
            }
        }
        // The id is lowercased, as in doSyncLatest(), before the registered query is looked up.
        // The query and the notice are served even when no message was stored; the count is then
        // 0.
        notice->iqid = base::text::toLower(stanza.element()->attributeStringValue("id").value_or(""));
        if (const auto queries = memberQueries()) {
            queries->processCachedIqWithParsedResult(
                notice->iqid, base::Dictionary{{"iqid", base::Value(notice->iqid)},
                                               {"count", base::Value(static_cast<int64_t>(notice->messages.size()))}});
        }
        syncPostQueued<KSHistoryMessagesNotice>(kKVNetCenterPushHistoryMessageNotification, notice);
    });
}

void KSXMPPMessageSync::syncPresenceSn(const KSXMPPPresence& stanza) {
    post([stanza](KSXMPPMessageSync& self) { self.doSyncPresenceSn(stanza); });
}

void KSXMPPMessageSync::syncAckSr(const KSXMPPAck& stanza) {
    post([stanza](KSXMPPMessageSync& self) { self.doSyncAckSr(stanza); });
}

void KSXMPPMessageSync::syncLatestUserMessages(const KSXMPPIq& stanza) {
    // The check runs on the caller's queue and accepts the query host alone. Each message then
    // takes the road of a live one, gap check included, and carries a flag in extendParam that
    // postNewMessage() passes on.
    if (!stanza.element() ||
        syncQueryNamespaceOf(*stanza.element()) != syncNs(KSChatHosts::messageQueryHost, "/latestusermsgs")) {
        return;
    }
    for (const auto& message : syncCountedMessages(*stanza.element())) {
        syncMessage(message, base::Value(base::Dictionary{{"isLatestUserMessages", base::Value(true)}}));
    }
}

// --- A: storing one message

KSChatMessagePtr KSXMPPMessageSync::saveMessage(const KSXMPPMessage& stanza) {
    // Returns the message to announce, or null when there is none: nobody signed in, key already
    // stored, no conversation, or the insert refused. Own messages are matched to the copy stored
    // on this device, other keyed ones are inserted once per key, and weak ones borrow a key.
    const auto member = KCUserSession::existing();
    if (!member) {
        return nullptr;
    }
    KSMessageService& store = member->messages();
    KSChatSessionService& sessions = member->chatSessions();
    const std::string content = stanza.childNodeNameString();
    const bool weak = content == "info" || content == "error" || content == "alert";
    const auto keyText = stanza.msgkeyString();
    const int64_t key = syncKeyOf(keyText);
    // Weak contents count as unkeyed even when the stanza carries a key, because a local info line
    // borrows the key of another message and would be refused as a duplicate.
    const bool keyed = !weak && key > 0;
    if (keyed && stanza.fromUidString() == syncSignedInId()) {
        if (store.reviveMessageWithMsgKey(*keyText)) {
            return nullptr;
        }
        // The local id ties the server's copy to the one stored on this device. A missing id reads
        // as 0, and when no copy is found the message is inserted below like a received one.
        const uint64_t localId = std::strtoull(stanza.childNodeLocalIdString().value_or("0").c_str(), nullptr, 10);
        if (auto own = store.getMessageWithLocalMessageId(localId)) {
            // A receipt handled earlier may have set the same key already; then no second key
            // notice goes out.
            if (own->msgKey() != *keyText) {
                store.updateMsgkeyForMessageWithLocalMessageId(localId, *keyText);
                own->setMsgKey(*keyText);
                postKeyUpdate(own);
            }
            // The server has it: the own message is settled (and the out queue's tracker released), after the
            // notices made before it went out.
            flushToMain();
            if (const auto member = KCUserSession::existing()) {
                member->netControlCenter().removeFromSendDataStore(base::Dictionary{
                    {"uniqueId", base::Value(std::to_string(localId))},
                    {"retDic",
                     base::Dictionary{
                         {"ack", base::Dictionary{{"msgkey", base::Value(*keyText)},
                                                  {"last_msgkey", base::Value(stanza.lastMsgKeyString().value_or("0"))},
                                                  {"local_id", base::Value(std::to_string(localId))}}}}}});
            }
            store.updateMessageStateForMessageWithLocalMessageId(localId, 3);
            own->setMessageState(3u);
            if (const auto time = stanza.timeString()) {
                // The stanza's time is in milliseconds and the store keeps seconds: 1700000000500
                // becomes 1700000000.5.
                const double seconds = std::strtod(time->c_str(), nullptr) / 1000.0;
                store.updateTimeStampForMessageWithLocalMessageId(localId, seconds);
                own->setTimeStamp(seconds);
            }
            // The newest key only moves up here: an own message 98 arriving after 100 leaves it at
            // 100.
            if (key > sessions.maxMsgKeyOfTargetUserId(own->targetUserId())) {
                sessions.updateMaxMsgKey(key, own->targetUserId());
            }
            // Updated in place: inserting it again would store the message twice.
            return own;
        }
    }
    auto message = KSChatMessageFactory::messageWithXMPPMessage(stanza);
    if (keyed) {
        // Looked up inside the write: one transaction a message, and a key stored twice at once is stored once.
        return store.insertUnlessMsgKeyStored(*message, *keyText) ? message : nullptr;
    }
    if (weak) {
        // The key in the stanza is not used; the line takes the newest key of the session, so with
        // 120 as newest it is stored under 120, and with none under 0.
        message->setMsgKey(std::to_string(sessions.maxMsgKeyOfTargetUserId(stanza.targetUidString())));
    }
    if (message->targetUserId().empty()) {
        return nullptr;
    }
    return store.insertOneRecordIntoGlobalChatHistory(*message) ? message : nullptr;
}

// --- B: a live message

void KSXMPPMessageSync::doSyncMessage(const KSXMPPMessage& stanza, const std::optional<base::Value>& extendParam) {
    const auto member = KCUserSession::existing();
    if (!member) {
        return;
    }
    KSChatSessionService& sessions = member->chatSessions();
    KSMessageService& store = member->messages();
    const std::string partner = stanza.targetUidString();
    const int64_t localMax = syncLocalMax(sessions, store, partner);
    const int64_t last = syncKeyOf(stanza.lastMsgKeyString());
    const int64_t key = syncKeyOf(stanza.msgkeyString());
    const std::string type = stanza.typeString().value_or("");
    // With nothing stored yet, a pull on its way brings this message in order: storing it now would make the
    // pull's window look unmerged and drop what it brings.
    const auto queries = memberQueries();
    const bool pullPending = localMax == 0 && queries && queries->isCachedIqLatesMsgs(partner);
    // With 100 as the newest key kept, a message 101 that names 100 as its predecessor is stored;
    // 104 naming 103 leaves a gap and goes to the pull below; one naming 90 matches neither branch
    // and is ignored. With nothing kept, any predecessor will do unless a pull is pending.
    if (!pullPending && (last == localMax || localMax == 0)) {
        if (auto message = saveMessage(stanza)) {
            // The newest key has to move before checkMaxPendingMsgKey(), which compares the
            // pending key with it.
            sessions.updateMaxMsgKey(key, partner);
            sessions.updateTypeOfTargetUserId(type, partner);
            postNewMessage(message, extendParam);
            checkMaxPendingMsgKey(partner);
        }
    } else if (pullPending || last > localMax) {
        // Noted before the pull, so that when the reply ends short of this key,
        // checkMaxPendingMsgKey() notices and asks again. The message itself is not stored here
        // but expected from the pull.
        sessions.updateMaxPendingMsgKey(key, partner);
        if (!markWaitingPull(partner, kFromMessageGap)) {
            pullLatestMsgs(partner, localMax, type, kFromMessageGap);
        }
    }
}

// --- D: pulls

bool KSXMPPMessageSync::markWaitingPull(const std::string& partner, uint32_t from) {
    const auto queries = memberQueries();
    if (auto waiting = queries ? queries->getCachedIqLatestMsgsByTargetId(partner) : nullptr) {
        // The reasons are bits, so one query can serve several: a gap pull joined by kFromSn also
        // releases the waiting counter when its reply comes.
        waiting->queryLatestMsgsFrom |= from;
        return true;
    }
    return false;
}

void KSXMPPMessageSync::pullLatestMsgs(const std::string& partner, int64_t localMax, const std::string& type,
                                       uint32_t from) {
    // The type picks between a group and a one-to-one query; with another or an empty type no
    // query is made.
    if (type != "muc" && type != "chat") {
        return;
    }
    auto query = std::make_shared<KSLatestMsgs>();
    query->isMuc = type == "muc";
    query->uidorroomid = partner;
    query->lmax_msgid = localMax;
    query->msgCount = kPullCount;
    query->queryLatestMsgsFrom = from;
    flushToMain(); // the notices made before the query go out first
    // Registered at once, so that a second gap before the query is written joins it instead of asking again.
    if (const auto member = KCUserSession::existing()) {
        member->netControlCenter().queryLatestMsgs(query);
        member->chatSessions().updateQueryLatestMsgkey(partner, localMax);
    }
}

void KSXMPPMessageSync::checkMaxPendingMsgKey(const std::string& partner) {
    const auto member = KCUserSession::existing();
    if (!member) {
        return;
    }
    KSChatSessionService& sessions = member->chatSessions();
    const int64_t localMax = sessions.maxMsgKeyOfTargetUserId(partner);
    // Pending 104 with 101 as newest asks again from 101; pending 104 with 104 kept does nothing.
    // As doSyncLatest() also makes this call near its end, a long gap can be closed by one pull
    // after another.
    if (sessions.maxPendingMsgKeyOfTargetUserId(partner) > localMax && !markWaitingPull(partner, kFromPending)) {
        pullLatestMsgs(partner, localMax, sessions.typeOfTargetUserId(partner), kFromPending);
    }
}

// --- E: a latest reply

void KSXMPPMessageSync::doSyncLatest(const KSXMPPIq& stanza) {
    const auto member = KCUserSession::existing();
    if (!member || !stanza.element() || !syncIsNamespace(*stanza.element(), "/latestmsgs")) {
        return;
    }
    KSChatSessionService& sessions = member->chatSessions();
    KSMessageService& store = member->messages();
    const auto messages = syncCountedMessages(*stanza.element());
    std::set<std::string> keys;
    std::string partner;
    std::string type;
    for (const auto& message : messages) {
        // Messages with the same sender and receiver name no partner and add no keys, though they
        // are still saved below if others do. Both the own and the previous key are collected, so
        // a reply can touch the stored history without repeating its newest message.
        if (message.fromUidString() != message.toUidString()) {
            partner = message.targetUidString();
            if (const auto t = message.typeString(); t && !t->empty()) {
                type = *t;
            }
            keys.insert(message.msgkeyString().value_or(""));
            keys.insert(message.lastMsgKeyString().value_or(""));
        }
    }
    const std::string iqid = base::text::toLower(stanza.element()->attributeStringValue("id").value_or(""));
    const auto queries = memberQueries();
    const auto query = queries ? queries->getCachedIqLatestMsgsByIqId(iqid) : nullptr;
    if (!query) {
        return;
    }
    if (!partner.empty() && partner != query->uidorroomid) {
        return;
    }
    // A reply without usable messages names nobody, so the query says whose it is; the pending
    // check and the counter below still run for it.
    if (partner.empty()) {
        partner = query->uidorroomid;
    }
    const int64_t localMax = syncLocalMax(sessions, store, partner);
    const bool localZero = localMax == 0;
    // With 100 as newest kept, a reply beginning with 101 that names 100 merges, while one holding
    // 111 to 120 whose first names 110 does not. With nothing kept there is nothing to reach,
    // which counts as merged.
    const bool merged = localZero || keys.contains(std::to_string(localMax));
    if (!keys.empty()) {
        if (!merged) {
            base::log(base::LogLevel::Warning,
                      "chat: the latest messages of " + partner + " do not reach the stored history; it is replaced");
            // Deleted before the loop below saves the reply, so that the new messages are not
            // deleted with the old. The delete notice likewise goes to the main queue ahead of the
            // notice with the new messages.
            store.deleteSyncedMessagesWithTargetUserId(partner);
            postDeleteAll(partner);
        }
        auto notice = std::make_shared<KSLatestMessagesNotice>();
        int64_t maxKey = 0;
        for (const auto& message : messages) {
            if (auto stored = saveMessage(message)) {
                notice->messages.push_back(std::move(stored));
            }
            // Counted even when saveMessage() returned null, so a message that was already stored
            // still moves the newest key.
            maxKey = std::max(maxKey, syncKeyOf(message.msgkeyString()));
        }
        notice->query = query;
        notice->mergeSuccess = merged;
        notice->localMsgKeyZero = localZero;
        if (const auto queries = memberQueries()) {
            queries->processCachedIqWithParsedResult(query->iqid(),
                                                     base::Dictionary{{"iqid", base::Value(query->iqid())},
                                                                      {"mergersuccess", base::Value(merged)},
                                                                      {"localmsgkeyzero", base::Value(localZero)}});
        }
        syncPostQueued<KSLatestMessagesNotice>(kKVNetCenterPushLatestMessageNotification, notice);
        if (maxKey > localMax) {
            sessions.updateMaxMsgKey(maxKey, partner);
        }
        if (maxKey > 0) {
            updateAllZeroMsgKeyToBeMaxMsgKey(partner, maxKey);
            if (sessions.currentChatTargetId() == partner) {
                sendReadReport(partner, maxKey, type == "muc");
            }
        }
    }
    checkMaxPendingMsgKey(partner);
    // The counter held back by doSyncPresenceSn() goes out only now, after the reply has been
    // worked through.
    if (query->queryLatestMsgsFrom & kFromSn) {
        postPresenceSn(partner);
    }
}

// --- F

void KSXMPPMessageSync::updateAllZeroMsgKeyToBeMaxMsgKey(const std::string& partner, int64_t maxKey) {
    const auto member = KCUserSession::existing();
    if (!member) {
        return;
    }
    KSMessageService& store = member->messages();
    const std::string key = std::to_string(maxKey);
    // Each pass takes up to ten messages with key 0 and gives them the new key, which removes them
    // from the next lookup: 23 messages take passes of 10, 10 and 3, and a pass short of ten ends
    // the loop. maxKey must not be 0, or a full pass would find the same ten again without end.
    while (true) {
        const auto batch = store.getLastMessagesByMsgKeyCount(partner, "0", 10);
        for (const auto& message : batch) {
            store.updateMsgkeyForMessageWithLocalMessageId(message->objectId(), key);
            message->setMsgKey(key);
            postKeyUpdate(message);
        }
        if (batch.size() < 10) {
            return;
        }
    }
}

// --- G: session counters

void KSXMPPMessageSync::doSyncPresenceSn(const KSXMPPPresence& stanza) {
    const auto member = KCUserSession::existing();
    if (!member || !stanza.element()) {
        return;
    }
    KSChatSessionService& sessions = member->chatSessions();
    KSMessageService& store = member->messages();
    const auto& element = *stanza.element();
    const std::string chatType = base::text::toLower(element.attributeStringValue("chat_type").value_or(""));
    if (stanza.fromUidString() == stanza.toUidString() || (chatType != "chat" && chatType != "muc")) {
        return;
    }
    const std::string partner =
        KSXMPPHelper::getSnTargetUid(stanza.typeString().value_or(""), stanza.fromUidString(), stanza.toUidString());
    const std::string maxid = base::text::toLower(element.attributeStringValue("maxid").value_or(""));
    sessions.updateTypeOfTargetUserId(chatType, partner);
    // One counter is kept for each partner until postPresenceSn() takes it, so a newer presence
    // overwrites the values of one still waiting.
    auto& sn = cachedSn_[partner];
    if (!sn) {
        sn = std::make_shared<KNSnObject>();
        sn->targetId = partner;
    }
    sn->isTargetGroup = chatType == "muc";
    sn->lastMessageId = maxid;
    sn->unReadCount = std::strtoll(element.attributeStringValue("count").value_or("0").c_str(), nullptr, 10);
    const int64_t localMax = syncLocalMax(sessions, store, partner);
    const int64_t max = syncKeyOf(maxid);
    // With 120 as newest kept, a maxid of 120 posts the counter at once; 130 means messages are
    // missing, so the counter waits for the pull; 110 puts the server behind the stored history,
    // whose synced messages are deleted before the pull.
    if (max == localMax) {
        postPresenceSn(partner);
        return;
    }
    if (max < localMax) {
        store.deleteSyncedMessagesWithTargetUserId(partner);
        postDeleteAll(partner);
    }
    if (!markWaitingPull(partner, kFromSn)) {
        pullLatestMsgs(partner, localMax, chatType, kFromSn);
    }
}

// --- H: the server's receipt of an own message

void KSXMPPMessageSync::doSyncAckSr(const KSXMPPAck& stanza) {
    const auto member = KCUserSession::existing();
    if (!member || !stanza.element()) {
        return;
    }
    KSChatSessionService& sessions = member->chatSessions();
    KSMessageService& store = member->messages();
    const auto& element = *stanza.element();
    auto lowered = [&](std::string_view name) {
        return base::text::toLower(element.attributeStringValue(name).value_or(""));
    };
    const std::string keyText = lowered("msgkey");
    const std::string lastText = lowered("last_msgkey");
    const std::string localText = lowered("local_id");
    const uint64_t localId = std::strtoull(localText.c_str(), nullptr, 10);
    const auto message = store.getMessageWithLocalMessageId(localId);
    if (!message) {
        return;
    }
    const int64_t key = syncKeyOf(keyText);
    const int64_t last = syncKeyOf(lastText);
    if (const auto member = KCUserSession::existing()) {
        member->netControlCenter().removeFromSendDataStore(base::Dictionary{
            {"uniqueId", base::Value(localText)},
            {"retDic", base::Dictionary{{"ack", base::Dictionary{{"msgkey", base::Value(keyText)},
                                                                 {"last_msgkey", base::Value(lastText)},
                                                                 {"local_id", base::Value(localText)}}}}}});
    }
    // A receipt without any key leaves the message's key alone and changes only its state. When
    // just the previous key is given, the state stays too.
    if (key == 0 && last == 0) {
        store.updateMessageStateForMessageWithLocalMessageId(localId, 2);
    }
    if (key == 0) {
        return;
    }
    store.updateMsgkeyForMessageWithLocalMessageId(localId, keyText);
    message->setMsgKey(keyText);
    const double now = base::Clock::currentNow();
    message->setTimeStamp(now);
    store.updateTimeStampForMessageWithLocalMessageId(localId, now);
    postKeyUpdate(message);
    const std::string partner = message->targetUserId();
    const int64_t localMax = sessions.maxMsgKeyOfTargetUserId(partner);
    // localMax keeps the value from before this update, because the gap check below has to compare
    // with the history as it was before the own message.
    if (localMax < key) {
        sessions.updateMaxMsgKey(key, partner);
    }
    // With 100 as newest kept and 105 as own key, a previous key of 100 is complete; 104 notes 105
    // as pending and pulls; 90 pulls only when 90 is not stored. With no newest key the check is
    // skipped.
    if (localMax != 0 && last != localMax) {
        if (last > localMax) {
            sessions.updateMaxPendingMsgKey(key, partner);
        }
        // A previous key below ours that we lack, or one above: either way messages are missing before this
        // one. The acknowledged message stays; the pull brings what is missing.
        if (last > localMax || !store.getMessageByMsgKey(lastText)) {
            pullLatestMsgs(partner, localMax, sessions.typeOfTargetUserId(partner), kFromAckGap);
        }
    }
}

// --- Notifications and reports

void KSXMPPMessageSync::postNewMessage(const KSChatMessagePtr& message, const std::optional<base::Value>& extendParam) {
    // Goes through toMain() like the key, delete and counter notices, so that these reach the main
    // queue in the order they were made.
    toMain([notice = std::make_shared<const KSNewMessageNotice>(KSNewMessageNotice{message, extendParam})] {
        base::NotificationCenter::defaultCenter().post(kKVNetCenterPushNewMessageNotification, notice);
    });
}

void KSXMPPMessageSync::postDeleteAll(const std::string& partner) {
    toMain([partner] {
        base::NotificationCenter::defaultCenter().post(kKVNetCenterDeleteAllLocalMessagesNotification,
                                                       base::Dictionary{{"targetId", base::Value(partner)}});
    });
}

void KSXMPPMessageSync::postPresenceSn(const std::string& partner) {
    const auto found = cachedSn_.find(partner);
    if (found == cachedSn_.end()) {
        return;
    }
    std::shared_ptr<const KNSnObject> sn = found->second;
    // Taken out of the cache before posting, so a second call posts nothing and a later presence
    // fills a new object instead of changing the one observers were given.
    cachedSn_.erase(found);
    toMain([sn] { base::NotificationCenter::defaultCenter().post(kKNChatNotificationSN, sn); });
}

void KSXMPPMessageSync::postKeyUpdate(const KSChatMessagePtr& message) {
    toMain(
        [message] { base::NotificationCenter::defaultCenter().post(kKSChatMessageMsgKeyUpdateNotification, message); });
}

void KSXMPPMessageSync::sendReadReport(const std::string& partner, int64_t key, bool isMuc) {
    const std::string domain(isMuc ? KSChatHosts::groupChatDomain : KSChatHosts::chatDomain);
    KSReadReport report;
    report.msgkey = std::to_string(key);
    report.isContainDeliverReport = false;
    report.isMuc = isMuc;
    report.from = syncSignedInId() + "@" + domain;
    report.to = partner + "@" + domain;
    // The report waits its turn behind earlier notices, and the member is looked up again when the
    // task runs, since a sign-out may have come in between.
    toMain([report] {
        if (const auto member = KCUserSession::existing()) {
            member->netControlCenter().sendReadReport(report);
        }
    });
}
