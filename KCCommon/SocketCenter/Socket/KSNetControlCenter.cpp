/*
 * Connects the chat socket to the rest of the client in both directions. A chat message is stamped
 * with the current identity, stored under its id and then passed to the socket; it leaves the
 * store through a confirmation or through the periodic check, and either way its outcome goes out
 * through chatSocketSendRequest_. Queries take another path: sendQuery gives the id, registers the
 * query and queues its text, and their answers are not matched here. The socket is a process-wide
 * singleton, so its full-dead flag, set by a forced close and cleared by a forced restart, decides
 * whether restartSession may connect at all.
 */
#include "KCCommon/SocketCenter/Socket/KSNetControlCenter.h"

#include "KCCommon/SocketCenter/Socket/KSChatHosts.h"
#include "KCCommon/SocketCenter/Socket/KSChatNotifications.h"

#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "core/KCConfig.h"
#include "platform/base/Clock.h"
#include "platform/base/MainThread.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/net/Reachability.h"

#include <cmath>
#include <vector>

namespace {

// Ids of messages and queries, unique in the process whichever member's centre gives them.
struct IdCounter {
    // Guards next, because ids may be asked for from several threads at once.
    std::mutex mutex;
    // 0 means that no id was given yet; the next request for one then seeds the counter from the
    // clock.
    uint64_t next = 0;
};

IdCounter& idCounter() {
    static base::NoDestructor<IdCounter> shared;
    // Registered once, on the first use of the counter. A reset puts next back to 0, so the
    // following id is taken from the clock again instead of continuing the old series.
    static const base::ResetRegistry::Registration reset("KSNetControlCenter ids", [] {
        std::lock_guard lock(shared->mutex);
        shared->next = 0;
    });
    return *shared;
}

} // namespace

std::shared_ptr<KSNetControlCenter> KSNetControlCenter::create() {
    // The observer is added here and not in the constructor, since a weak pointer to the centre
    // exists only once make_shared has returned. Holding it weakly keeps the notification centre
    // from prolonging the centre's life.
    auto centre = std::make_shared<KSNetControlCenter>(Token());
    centre->reachabilityToken_ = base::NotificationCenter::defaultCenter().addObserver(
        net::kReachabilityChangedNotification, base::mainQueue(),
        [weak = std::weak_ptr<KSNetControlCenter>(centre)](const base::Notification& notice) {
            if (auto self = weak.lock()) {
                // A notice without a numeric "status" falls back to the status that Reachability
                // reports at that moment.
                self->reachabilityChanged(static_cast<int>(notice.userInfo()["status"].asInt64().value_or(
                    net::Reachability::sharedInstance().reachabilityStatus())));
            }
        });
    return centre;
}

void KSNetControlCenter::end() {
    // Set before the timers are stopped: a start of the check that is still waiting on the main
    // queue sees the flag and leaves the timer alone. In the other order it could start the timer
    // again after the stop.
    ended_ = true;
    reachabilityToken_ = {};
    forceCloseSession();
    // The timers belong to the main run loop and must not run when the centre goes, on whichever thread its
    // last holder lets go: the centre stays until they stopped there.
    auto stopChecks = [self = shared_from_this()] {
        self->heartTimer_.stop();
        self->loginHelper_->stop();
    };
    if (base::mainQueue().isCurrent()) {
        stopChecks();
    } else {
        base::mainQueue().async(std::move(stopChecks));
    }
}

KSNetControlCenter::KSNetControlCenter(Token) {}

// Connects only if the socket is not marked full dead and the network is reachable. Without a
// network it posts the failure notice and does not try; with one, the begin notice goes out before
// the login info is checked. The centre is set as the socket's manager before connect.
void KSNetControlCenter::restartSession() {
    auto socket = KSAsycSocket::sharedInstance();
    if (socket->fullDead()) {
        return;
    }
    auto& center = base::NotificationCenter::defaultCenter();
    if (!net::Reachability::sharedInstance().isReachable()) {
        center.post(kKSNetFailRecevieNotication);
        return;
    }
    center.post(kKSNetBeginConnectNotification);
    if (!KCMainUser::sharedInstance()->checkLoginInfo()) {
        return;
    }
    socket->setManager(shared_from_this());
    const auto config = KCConfig::globalConfig();
    socket->connect(config->talkServerAddr(), config->talkServerPort());
}

// Clears the full-dead mark first, as restartSession would otherwise return at once after a
// forceCloseSession.
void KSNetControlCenter::forceRestartSession() {
    KSAsycSocket::sharedInstance()->setFullDead(false);
    restartSession();
}

// Marks the socket full dead before closing it, so that a restartSession arriving during or after
// the close does nothing. closeSession alone leaves the mark as it is, and a later restartSession
// may connect again.
void KSNetControlCenter::forceCloseSession() {
    KSAsycSocket::sharedInstance()->setFullDead(true);
    closeSession();
}

void KSNetControlCenter::closeSession() {
    KSAsycSocket::sharedInstance()->closeRSSocket();
}

bool KSNetControlCenter::isSessionConnected() const {
    return KSAsycSocket::sharedInstance()->isConnected();
}

std::optional<std::string> KSNetControlCenter::currentSessionId() const {
    return KCMainUser::sharedInstance()->sessionId();
}

// Mobile data and Wi-Fi are handled alike: a live session is kept, a missing one is started even
// if it had been closed by force. Any other status closes the session without the full-dead mark
// and posts the failure notice. The status is stored first because heartBeatFun picks its time
// limit from it.
void KSNetControlCenter::reachabilityChanged(int status) {
    sequence_.check();
    base::assertMainThread();
    currentNetworkStatus_ = status;
    if (status == 1 || status == 2) {
        if (!isSessionConnected()) {
            forceRestartSession();
        }
        return;
    }
    closeSession();
    base::NotificationCenter::defaultCenter().post(kKSNetFailRecevieNotication);
}

uint64_t KSNetControlCenter::GetNewMsgID() {
    auto& ids = idCounter();
    std::lock_guard lock(ids.mutex);
    if (ids.next == 0) {
        // The clock counts seconds, so 1700000000.1234 gives 1700000000123 as the first id and
        // 1700000000124 as the next, however much time lies between the two calls.
        ids.next = static_cast<uint64_t>(std::floor(base::Clock::currentNow() * 1000.0));
    }
    return ids.next++;
}

// Returns before anything is written. The text is moved into the block, so the caller's string
// need not outlive the call.
void KSNetControlCenter::sendStanza(std::string text) {
    stanzaSendQueue_.async([text = std::move(text)] { KSAsycSocket::sharedInstance()->send(text, 0); });
}

int KSNetControlCenter::sendChatRequestWithObject(const std::shared_ptr<KSNetRequestObject>& request,
                                                  const std::shared_ptr<KSChatRequestOwner>& owner) {
    // One identity is read once, so session id, user id and name belong together. A missing user
    // id is sent as "0".
    const auto user = KCMainUser::sharedInstance()->identity();
    request->setSessionId(user->sessionId);
    request->setOwnerObject(owner);
    request->setUserId(std::to_string(user->userId.value_or(0)));
    request->setUserName(user->userName);
    if (request->sendResultRuleType() != KSNetRequestObject::kNotTracked && request->msgID() != 0) {
        // The timer belongs to the main thread, so it is started there, at once or by a queued
        // block. The isValid() test keeps a second message from restarting a check that already
        // runs. Only weak references are held, so neither the block nor the timer keeps the centre
        // alive.
        auto track = [weak = weak_from_this()] {
            // An ended centre checks nothing more: it may go on any thread, its timer must not run then.
            if (auto self = weak.lock(); self && !self->ended_ && !self->heartTimer_.isValid()) {
                self->heartTimer_.start(
                    kCheckInterval, true,
                    [weak] {
                        if (auto s = weak.lock()) {
                            s->heartBeatFun();
                        }
                    },
                    base::RunLoopMode::Common);
            }
        };
        if (base::mainQueue().isCurrent()) {
            track();
        } else {
            base::mainQueue().async(track);
        }
        std::lock_guard lock(storeMutex_);
        // Stored before the message is handed to the socket, so that even a very quick
        // confirmation finds its entry. Sending again under the same id replaces the request and
        // restarts its time. The lock ends with this block and is not held during the send.
        netSendDataStore_[request->msgID()] = Entry{request, base::Clock::currentNow()};
    }
    chatSocketSendRequest_.sendChatRequestWithObject(request);
    return 0;
}

namespace {

// Keys and addresses come from received stanzas: escaped, a peer cannot add attributes or elements to what we
// write back.
std::string attr(const std::string& value) {
    return NSStringEx::preParseER(value);
}

} // namespace

void KSNetControlCenter::sendChatRequestACK(const std::string& msgKey) {
    sendStanza("<ack msgkey='" + attr(msgKey) + "'/>");
}

// This receipt writes chat_type as "1" or "0", while the delivery and read reports write "muc" or
// "chat"; the forms are not interchangeable.
void KSNetControlCenter::sendMessageHasBeenRead(const KSMessageHasBeenRead& r) {
    KSAsycSocket::sharedInstance()->send("<ack  from='" + attr(r.from) + "' to='" + attr(r.to) + "' msgkey='" +
                                             attr(r.msgKey) + "' type='receipt'  chat_type='" + (r.isMuc ? "1" : "0") +
                                             "'/>",
                                         0);
}

void KSNetControlCenter::sendBackgroundOrForegroundMsg(bool background) {
    KSAsycSocket::sharedInstance()->send(std::string("<presence type='") + (background ? "background" : "foreground") +
                                             "' to='" + std::string(KSChatHosts::chatDomain) + "' />",
                                         0);
}

void KSNetControlCenter::sendDeliverReport(const KSDeliverReport& r) {
    sendStanza("<ack from='" + attr(r.from) + "' to='" + attr(r.to) + "' msgkey='" + attr(r.msgkey) +
               "' type='dr' chat_type='" + (r.isMuc ? "muc" : "chat") + "'/>");
}

void KSNetControlCenter::sendReadReport(const KSReadReport& r) {
    sendStanza("<ack from='" + attr(r.from) + "' to='" + attr(r.to) + "' msgkey='" + attr(r.msgkey) +
               "' type='rr' chat_type='" + (r.isMuc ? "muc" : "chat") + "' ext_flag='" +
               (r.isContainDeliverReport ? "1" : "0") + "'/>");
}

namespace {

// The user part of an address: the text before its first "@".
std::string userPart(const std::string& address) {
    // Without an "@" find() returns npos and substr() gives the whole text: "42@host" and "42"
    // both become "42".
    return address.substr(0, address.find('@'));
}

std::string queryNamespace(bool isMuc, std::string_view path) {
    return "http://" + std::string(isMuc ? KSChatHosts::groupChatDomain : KSChatHosts::messageQueryHost) +
           std::string(path);
}

// An id as it stands when it already names one of the chat domains, else on the chat domain.
std::string chatAddress(const std::string& id) {
    for (std::string_view domain : {KSChatHosts::chatDomain, KSChatHosts::groupChatDomain}) {
        // The "@" is part of the match and the domain may stand anywhere after it, so an address
        // with a suffix behind the domain also stays unchanged. A plain "42" gets the chat domain
        // appended.
        if (id.find("@" + std::string(domain)) != std::string::npos) {
            return id;
        }
    }
    return id + "@" + std::string(KSChatHosts::chatDomain);
}

} // namespace

// Both callbacks run before this returns, which is why the callers may capture their arguments by
// reference; only the finished text goes to the queue. Registration comes before the write, so an
// answer cannot arrive ahead of its query's entry in the store.
int64_t KSNetControlCenter::sendQuery(KSBaseIq& query, const std::function<void()>& registerQuery,
                                      const std::function<std::string(const std::string& id)>& stanza) {
    const auto id = static_cast<int64_t>(GetNewMsgID());
    const std::string text = std::to_string(id);
    query.setIqid(text);
    registerQuery();
    sendStanza(stanza(text));
    return id;
}

int64_t KSNetControlCenter::queryLatestMsgs(const std::shared_ptr<KSLatestMsgs>& q) {
    return sendQuery(
        *q, [&] { iqSendDataStore_->cacheIqLatesMsgs(q); },
        [&](const std::string& id) {
            return "<iq id='" + id + "' type='get'><query xmlns='" + queryNamespace(q->isMuc, "/latestmsgs") +
                   "'><item id='" + userPart(q->uidorroomid) + "' lmax_msgid='" + std::to_string(q->lmax_msgid) +
                   "' count='" + std::to_string(q->msgCount) + "'/></query></iq>";
        });
}

int64_t KSNetControlCenter::queryHistoryMsgs(const std::shared_ptr<KSHistoryMsgs>& q) {
    return sendQuery(
        *q, [&] { iqSendDataStore_->cacheIqHistoryMsgs(q); },
        [&](const std::string& id) {
            return "<iq id='" + id + "' type='get'><query xmlns='" + queryNamespace(q->isMuc, "/msgs") +
                   "'><item id='" + userPart(q->uidorroomid) + "' msgid='" +
                   std::to_string(static_cast<uint64_t>(q->msgid)) + "' count='" + std::to_string(q->msgCount) +
                   "'/></query></iq>";
        });
}

int64_t KSNetControlCenter::queryLatestUserMessages(const std::shared_ptr<KSLatestUserMessagesIq>& q) {
    return sendQuery(
        *q, [&] { iqSendDataStore_->cacheLatestUserMessagesIq(q); },
        [&](const std::string& id) {
            return "<iq id='" + id + "' type='get'><query xmlns='" + queryNamespace(false, "/latestusermsgs") +
                   "'><item count='" + std::to_string(q->messageCount) + "'/></query></iq>";
        });
}

int64_t KSNetControlCenter::sendPublicAccountCommandIq(const std::shared_ptr<KSChatPublicAccountCommandIq>& q) {
    return sendQuery(
        *q, [&] { iqSendDataStore_->cachePublicAccountCommandIq(q); },
        [&](const std::string& id) {
            return "<iq id='" + id + "' from='" + chatAddress(q->fromUserId) + "' to='" +
                   chatAddress(q->publicAccountUserId) + "' type='set'><query xmlns='http://" +
                   std::string(KSChatHosts::chatDomain) + "/public/command'><item><action>" + attr(q->action) +
                   "</action><content>" + attr(q->content) + "</content></item></query></iq>";
        });
}

int64_t KSNetControlCenter::getBlockStranger(const std::shared_ptr<KSGetBlockStranger>& q) {
    return sendQuery(
        *q, [&] { iqSendDataStore_->cacheGetBlockStranger(q); },
        [&](const std::string& id) {
            return "<iq id='" + id + "'  type='get'><query xmlns='http://" +
                   std::string(KSChatHosts::blockStrangerHost) + "/blockstranger' /></iq>";
        });
}

int64_t KSNetControlCenter::setBlockStranger(const std::shared_ptr<KSSetBlockStranger>& q) {
    return sendQuery(
        *q, [&] { iqSendDataStore_->cacheSetBlockStranger(q); },
        [&](const std::string& id) {
            return "<iq id='" + id + "'  type='set'><query xmlns='http://" +
                   std::string(KSChatHosts::blockStrangerHost) + "/blockstranger'><blockvalue>" +
                   (q->isBlock ? "1" : "0") + "</blockvalue></query></iq>";
        });
}

// Takes the id from a numeric "msgID" first and looks at "uniqueId" only when that is absent. An
// id that is missing, not parsable or not in the store is ignored, so a repeated confirmation, or
// one that comes after the time-out, reports nothing a second time.
void KSNetControlCenter::removeFromSendDataStore(const base::Value& info) {
    std::optional<uint64_t> id;
    if (auto n = info["msgID"].asInt64()) {
        id = static_cast<uint64_t>(*n);
    } else if (auto text = info["uniqueId"].asString()) {
        try {
            id = std::stoull(std::string(*text));
        } catch (...) {
            return;
        }
    }
    if (!id) {
        return;
    }
    std::lock_guard lock(storeMutex_);
    auto it = netSendDataStore_.find(*id);
    if (it == netSendDataStore_.end()) {
        return;
    }
    // The request is copied out and its entry erased before the owner hears of it. The mutex is
    // recursive, so a callback on this thread may enter the store again, for instance to send
    // anew, and finds the old entry gone.
    auto request = it->second.request;
    netSendDataStore_.erase(it);
    base::Dictionary result{{"retDic", info["retDic"]}};
    // Failure needs the value "errResponse" under the key of the same name; any other value, or
    // none, counts as success. "retDic" is passed on in both cases.
    if (info["errResponse"].asString() == std::optional<std::string_view>("errResponse")) {
        for (const char* key : {"errCode", "errType", "errMsg"}) {
            result.set(key, info[key]);
        }
        chatSocketSendRequest_.requestDidFailSelectorWithInfoDic(request, result);
    } else {
        chatSocketSendRequest_.requestDidFinishSelectorWithInfoDic(request, result);
    }
}

void KSNetControlCenter::heartBeatFun() {
    sequence_.check();
    base::assertMainThread();
    std::lock_guard lock(storeMutex_);
    // The timer keeps running when nothing is pending; such a tick clears the delete cache
    // instead.
    if (netSendDataStore_.empty()) {
        chatSocketSendRequest_.clearAllDeleteCache();
        return;
    }
    // The limit follows the network at the time of the check, not of the send: a message sent on
    // Wi-Fi gets 60 s once the phone is on mobile data. Until a first reachability notice the
    // status is 0, which also means 60 s.
    const double limit = currentNetworkStatus_.load() == 2 ? kTimeoutWiFi : kTimeoutOther;
    const double now = base::Clock::currentNow();
    std::vector<std::shared_ptr<KSNetRequestObject>> expired;
    for (auto it = netSendDataStore_.begin(); it != netSendDataStore_.end();) {
        // Strictly greater: on Wi-Fi a message stored at 100.0 is still kept at 130.0 and fails at
        // the first check after that.
        if (now - it->second.sinceDate > limit) {
            expired.push_back(it->second.request);
            it = netSendDataStore_.erase(it);
        } else {
            ++it;
        }
    }
    // Reported only after the walk is over, because a callback may add or remove entries and so
    // invalidate the iterator. The failure carries empty codes and the time-out text.
    for (const auto& request : expired) {
        chatSocketSendRequest_.requestDidFailSelectorWithInfoDic(
            request, base::Dictionary{{"errCode", ""}, {"errType", ""}, {"errMsg", std::string(kTimeoutMessage)}});
    }
}

size_t KSNetControlCenter::pendingRequestCount() const {
    std::lock_guard lock(storeMutex_);
    return netSendDataStore_.size();
}

void KSNetControlCenter::mockResponse(const std::string& text) {
    KSAsycSocket::sharedInstance()->mockResponse(text);
}

void KSNetControlCenter::mockResponseXmlParser(const std::string& text) {
    KSAsycSocket::sharedInstance()->mockResponseXmlParser(text);
}
