#include "KCCommon/SocketCenter/Socket/KSNetControlCenter.h"

#include "KCCommon/SocketCenter/Socket/KSChatHosts.h"
#include "KCCommon/SocketCenter/Socket/KSChatNotifications.h"

#include "KCCommon/KCMainUser.h"
#include "core/KCConfig.h"
#include "platform/base/Clock.h"
#include "platform/base/NoDestructor.h"
#include "platform/net/Reachability.h"

#include <cmath>
#include <vector>

namespace {

struct Instance {
    std::mutex mutex;
    std::shared_ptr<KSNetControlCenter> centre;
    std::mutex idMutex;
    uint64_t nextId = 0;
};

Instance& instance() {
    static base::NoDestructor<Instance> shared;
    return *shared;
}

} // namespace

std::shared_ptr<KSNetControlCenter> KSNetControlCenter::sharedInstance() {
    auto& shared = instance();
    std::lock_guard lock(shared.mutex);
    if (!shared.centre) {
        shared.centre = std::make_shared<KSNetControlCenter>(Token());
        shared.centre->reachabilityToken_ = base::NotificationCenter::defaultCenter().addObserver(
            net::kReachabilityChangedNotification,
            [weak = std::weak_ptr<KSNetControlCenter>(shared.centre)](const base::Notification& notice) {
                if (auto self = weak.lock()) {
                    self->reachabilityChanged(static_cast<int>(notice.userInfo()["status"].asInt64().value_or(
                        net::Reachability::shared().reachabilityStatus())));
                }
            });
    }
    return shared.centre;
}

void KSNetControlCenter::resetForTesting() {
    auto& shared = instance();
    std::shared_ptr<KSNetControlCenter> centre;
    {
        std::lock_guard lock(shared.mutex);
        centre = std::move(shared.centre);
    }
    if (centre) {
        centre->heartTimer_.stop();
        centre->stanzaSendQueue_.drain();
    }
    std::lock_guard lock(shared.idMutex);
    shared.nextId = 0;
}

KSNetControlCenter::KSNetControlCenter(Token) {}

void KSNetControlCenter::restartSession() {
    auto socket = KSAsycSocket::shared();
    if (socket->fullDead()) {
        return;
    }
    auto& center = base::NotificationCenter::defaultCenter();
    if (!net::Reachability::shared().isReachable()) {
        center.post(kKSNetFailRecevieNotication);
        return;
    }
    center.post(kKSNetBeginConnectNotification);
    if (!KCMainUser::getInstance()->checkLoginInfo()) {
        return;
    }
    socket->setManager(weak_from_this());
    const auto config = KCConfig::globalConfig();
    socket->connect(config->talkServerAddr(), config->talkServerPort());
}

void KSNetControlCenter::forceRestartSession() {
    KSAsycSocket::shared()->setFullDead(false);
    restartSession();
}

void KSNetControlCenter::forceCloseSession() {
    KSAsycSocket::shared()->setFullDead(true);
    closeSession();
}

void KSNetControlCenter::closeSession() {
    KSAsycSocket::shared()->closeRSSocket();
}

bool KSNetControlCenter::isSessionConnected() const {
    return KSAsycSocket::shared()->isConnected();
}

std::optional<std::string> KSNetControlCenter::currentSessionId() const {
    return KCMainUser::getInstance()->sessionId();
}

void KSNetControlCenter::reachabilityChanged(int status) {
    currentNetworkStatus_ = status;
    if (status == 1 || status == 2) {
        if (!isSessionConnected()) {
            forceRestartSession();
        }
        // The outgoing queue is told to send again here once it exists.
        return;
    }
    closeSession();
    base::NotificationCenter::defaultCenter().post(kKSNetFailRecevieNotication);
}

uint64_t KSNetControlCenter::GetNewMsgID() {
    auto& shared = instance();
    std::lock_guard lock(shared.idMutex);
    if (shared.nextId == 0) {
        shared.nextId = static_cast<uint64_t>(std::floor(base::Clock::currentNow() * 1000.0));
    }
    return shared.nextId++;
}

void KSNetControlCenter::sendStanza(std::string text) {
    stanzaSendQueue_.async([text = std::move(text)] { KSAsycSocket::shared()->send(text, 0); });
}

int KSNetControlCenter::sendChatRequestWithObject(const std::shared_ptr<KSNetRequestObject>& request,
                                                  const std::shared_ptr<KSChatRequestOwner>& owner) {
    const auto user = KCMainUser::getInstance();
    request->setSessionId(currentSessionId());
    request->setOwnerObject(owner);
    request->setUserId(std::to_string(user->userId().value_or(0)));
    request->setUserName(user->userName());
    if (request->sendResultRuleType() != KSNetRequestObject::kNotTracked && request->msgID() != 0) {
        auto track = [weak = weak_from_this()] {
            if (auto self = weak.lock(); self && !self->heartTimer_.isValid()) {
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
        netSendDataStore_[request->msgID()] = Entry{request, base::Clock::currentNow()};
    }
    chatSocketSendRequest_.sendChatRequestWithObject(request);
    return 0;
}

void KSNetControlCenter::sendChatRequestACK(const std::string& msgKey) {
    sendStanza("<ack msgkey='" + msgKey + "'/>");
}

void KSNetControlCenter::sendMessageHasBeenRead(const KSMessageHasBeenRead& r) {
    KSAsycSocket::shared()->send("<ack  from='" + r.from + "' to='" + r.to + "' msgkey='" + r.msgKey +
                                     "' type='receipt'  chat_type='" + (r.isMuc ? "1" : "0") + "'/>",
                                 0);
}

void KSNetControlCenter::sendBackgroundOrForegroundMsg(bool background) {
    KSAsycSocket::shared()->send(std::string("<presence type='") + (background ? "background" : "foreground") +
                                     "' to='" + std::string(KSChatHosts::chatDomain) + "' />",
                                 0);
}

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
    auto request = it->second.request;
    netSendDataStore_.erase(it);
    base::Dictionary result{{"retDic", info["retDic"]}};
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
    std::lock_guard lock(storeMutex_);
    if (netSendDataStore_.empty()) {
        chatSocketSendRequest_.clearAllDeleteCache();
        return;
    }
    const double limit = currentNetworkStatus_.load() == 2 ? kTimeoutWiFi : kTimeoutOther;
    const double now = base::Clock::currentNow();
    std::vector<std::shared_ptr<KSNetRequestObject>> expired;
    for (auto it = netSendDataStore_.begin(); it != netSendDataStore_.end();) {
        if (now - it->second.sinceDate > limit) {
            expired.push_back(it->second.request);
            it = netSendDataStore_.erase(it);
        } else {
            ++it;
        }
    }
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
    KSAsycSocket::shared()->mockResponse(text);
}

void KSNetControlCenter::mockResponseXmlParser(const std::string& text) {
    KSAsycSocket::shared()->mockResponseXmlParser(text);
}
