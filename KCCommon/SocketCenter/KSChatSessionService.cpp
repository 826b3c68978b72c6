#include "KCCommon/SocketCenter/KSChatSessionService.h"

#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KCCommon/SocketCenter/KSChatCoreNotifications.h"
#include "KCCommon/SocketCenter/KSChatMessageKinds.h"
#include "KCCommon/SocketCenter/KSChatMessageOutQueue.h"
#include "KCCommon/SocketCenter/KSMessageService.h"
#include "KCCommon/SocketCenter/Socket/KSBaseIq.h"
#include "KCCommon/SocketCenter/Socket/KSChatNotifications.h"
#include "KCCommon/SocketCenter/Socket/KSChatReports.h"
#include "KCCommon/SocketCenter/Socket/KSNetControlCenter.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/DataPersistence/KCRedDotStore.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "core/Persistence/KSPersistenceContext.h"
#include "platform/base/Clock.h"
#include "platform/base/WeakCallback.h"

#include <algorithm>
#include <cstdlib>

namespace {

int64_t sessionKeyOf(std::string_view text) {
    return std::strtoll(std::string(text).c_str(), nullptr, 10);
}

} // namespace

KSChatSessionService::KSChatSessionService(std::shared_ptr<KSPersistenceContext> context)
    : KSPersistenceService(std::move(context)) {
    this->context()->registerClass(KSChatSession::recordClass());
}

KSChatSessionService::~KSChatSessionService() {
    tokens_.clear();
    uploadObservers_.clear();
}

void KSChatSessionService::start() {
    auto loaded = findObjectsByClass<KSChatSession>("ORDER BY time_stamp DESC");
    for (const auto& session : loaded) {
        if (session->uploadStatus == 0) {
            continue;
        }
        // What was being sent when the client stopped shows as failed until its outcome arrives.
        if (session->uploadStatus == 2) {
            observeUploadStatus(session->targetUserId, session->messageId);
        }
        session->uploadStatus = 1;
    }
    {
        std::lock_guard lock(listMutex_);
        sessions_ = std::move(loaded);
    }
    auto& center = base::NotificationCenter::defaultCenter();
    const std::weak_ptr<KSChatSessionService> weak = weak_from_this();
    auto on = [&](std::string_view name, std::function<void(KSChatSessionService&, const base::Notification&)> f) {
        tokens_.push_back(center.addObserver(name, [weak, f](const base::Notification& n) {
            if (auto self = weak.lock()) {
                f(*self, n);
            }
        }));
    };
    on(kKVNetCenterPushNewMessageNotification, [](KSChatSessionService& self, const base::Notification& n) {
        if (const auto notice = n.objectAs<KSNewMessageNotice>()) {
            bool isNew = true;
            if (notice->extendparam && (*notice->extendparam)["isLatestUserMessages"].asBool() == true) {
                isNew = false;
            }
            self.updateSessionWithChatMessage(notice->dialog, isNew);
        }
    });
    on(kKVNetCenterPushLatestMessageNotification,
       [](KSChatSessionService& self, const base::Notification& n) { self.newLatestMessages(n); });
    on(kKNChatNotificationSN, [](KSChatSessionService& self, const base::Notification& n) {
        if (const auto counter = n.objectAs<KNSnObject>()) {
            self.onQueue([counter](KSChatSessionService& s) { s.updateSessionWithSNObject(*counter); });
        }
    });
    on(kKVNetCenterPushPresenceSnSysNotification, [](KSChatSessionService& self, const base::Notification& n) {
        if (const auto presence = n.objectAs<KSPresenceSnSys>()) {
            self.updateSessionWithPresenceSnSys(*presence);
        }
    });
    on(kKSOfflineMessageBeginRecevieNotication, [](KSChatSessionService& self, const base::Notification&) {
        self.clearCachedEnterDialog();
        self.getForbidStrangerValue();
        self.synGroupSession();
    });
    on(kKNChatMucNotificationDidQuit, [](KSChatSessionService& self, const base::Notification& n) {
        if (const auto roomId = n.userInfo()["mucNotification"]["roomId"].asString()) {
            self.deleteSessionForGroupQuit(*roomId);
        }
    });
    for (auto name : {kKNChatMucNotificationDidSetName, kKNChatMucNotificationOnNameChanged,
                      kKNChatMucNotificationDidInviteMemberNotification, kKNChatMucNotificationOnMemberJoin,
                      kKNChatMucNotificationOnMemberQuit}) {
        on(name, [](KSChatSessionService& self, const base::Notification& n) {
            self.updateSessionForRoom(n.userInfo()["mucNotification"]);
        });
    }
    on(kKNChatMucNotificationDidQueryMemberNotification, [](KSChatSessionService& self, const base::Notification& n) {
        self.roomLookupAnswered(RoomLookup::Members, n.userInfo()["mucNotification"]);
    });
    on(kKNChatMucNotificationDidGetRoomConfig, [](KSChatSessionService& self, const base::Notification& n) {
        self.roomLookupAnswered(RoomLookup::Name, n.userInfo()["mucNotification"]);
    });
    total_ = totalUnreadMessageCount();
    base::mainQueue().after(
        0.5, [] { base::NotificationCenter::defaultCenter().post(kChatSessionServiceCreateNotification); });
}

void KSChatSessionService::onQueue(std::function<void(KSChatSessionService&)> work) {
    if (queue_.isCurrent()) {
        work(*this);
        return;
    }
    applies_.closeThenPost([&] { base::postWeak(queue_, this, std::move(work)); });
}

void KSChatSessionService::withSessionsLocked(
    const std::function<void(const std::vector<KSChatSessionPtr>&)>& work) const {
    std::lock_guard lock(listMutex_);
    work(sessions_);
}

std::vector<KSChatSessionPtr> KSChatSessionService::sessions() const {
    std::lock_guard lock(listMutex_);
    return sessions_;
}

KSChatSessionPtr KSChatSessionService::getSessionByTargetUserId(std::string_view targetUserId) const {
    std::lock_guard lock(listMutex_);
    for (const auto& session : sessions_) {
        if (session->targetUserId == targetUserId) {
            return session;
        }
    }
    return nullptr;
}

std::optional<size_t> KSChatSessionService::indexOfSessions(const KSChatSession& session) const {
    std::lock_guard lock(listMutex_);
    for (size_t i = 0; i < sessions_.size(); ++i) {
        if (sessions_[i]->targetUserId == session.targetUserId) {
            return i;
        }
    }
    return std::nullopt;
}

size_t KSChatSessionService::sortIndexOfSession(const KSChatSession& session) const {
    std::lock_guard lock(listMutex_);
    bool seen = false;
    for (size_t i = 0; i < sessions_.size(); ++i) {
        if (sessions_[i]->targetUserId == session.targetUserId) {
            seen = true;
            continue;
        }
        if (sessions_[i]->timeStamp < session.timeStamp) {
            return seen ? i - 1 : i;
        }
    }
    return seen ? sessions_.size() - 1 : sessions_.size();
}

bool KSChatSessionService::isPushOn(const KSChatSession& session) const {
    return KSChatNotices::get()->isPushOn(session.targetUserId, session.isTargetGroup()).value_or(true);
}

uint64_t KSChatSessionService::totalUnreadMessageCount() {
    std::lock_guard lock(listMutex_);
    uint64_t total = 0;
    for (const auto& session : sessions_) {
        if (isPushOn(*session) && session->unreadCount > 0) {
            total += static_cast<uint64_t>(session->unreadCount);
        }
    }
    total_ = total;
    return total;
}

std::optional<std::string> KSChatSessionService::currentChatTargetId() const {
    std::lock_guard lock(stateMutex_);
    return currentChatTargetId_;
}

void KSChatSessionService::setCurrentChatTargetId(std::optional<std::string> targetId) {
    {
        std::lock_guard lock(stateMutex_);
        if (currentChatTargetId_ == targetId) {
            return;
        }
        currentChatTargetId_ = targetId;
    }
    if (!targetId) {
        return;
    }
    KSChatNotices::get()->clearNotifyView(*targetId);
    if (auto session = getSessionByTargetUserId(*targetId)) {
        clearUnreadCountOfSession(session);
    }
}

void KSChatSessionService::updateSessionWithChatMessage(const KSChatMessagePtr& message, bool isNew) {
    if (!message || !message->canUpdateSessionTimeStamp()) {
        return;
    }
    if (queue_.isCurrent()) {
        applyMessage(message, isNew);
        return;
    }
    applies_.add({message, isNew}, [this](const std::shared_ptr<Applies::Items>& batch) {
        base::postWeak(queue_, this, [batch](KSChatSessionService& self) { self.applyMessages(batch); });
    });
}

void KSChatSessionService::applyMessages(const std::shared_ptr<Applies::Items>& batch) {
    const auto applies = applies_.take(batch);
    holdWrites_ = true;
    for (const auto& apply : applies) {
        applyMessage(apply.message, apply.isNew);
    }
    holdWrites_ = false;
    if (writeHeld_) {
        writeHeld_ = false;
        base::postWeak(writeQueue_, this, [](KSChatSessionService& self) { self.writePendingSessions(); });
    }
}

KSChatSessionPtr KSChatSessionService::replaceListed(const std::string& targetUserId,
                                                     const std::function<void(KSChatSession&)>& change) {
    std::lock_guard lock(listMutex_);
    for (auto& listed : sessions_) {
        if (listed->targetUserId == targetUserId) {
            auto changed = std::make_shared<KSChatSession>(*listed);
            change(*changed);
            listed = changed;
            return changed;
        }
    }
    return nullptr;
}

void KSChatSessionService::applyMessage(const KSChatMessagePtr& message, bool isNew) {
    if (message->targetUserId().empty()) {
        return;
    }
    auto session = getSessionByTargetUserId(message->targetUserId());
    const bool created = !session;
    if (session) {
        const bool info = std::dynamic_pointer_cast<KSChatInfoMessage>(message) != nullptr;
        session = replaceListed(message->targetUserId(), [&](KSChatSession& s) {
            if (info) {
                s.timeStamp = message->timeStamp() > 0 ? message->timeStamp() : base::Clock::currentNow();
            } else {
                s.resetWithMessage(*message);
            }
        });
        if (!session) {
            return; // deleted meanwhile
        }
    } else {
        session = std::make_shared<KSChatSession>();
        {
            std::lock_guard lock(stateMutex_);
            if (const auto cached = keyCache_.find(message->targetUserId()); cached != keyCache_.end()) {
                session->snMaxMsgKey = cached->second.snMaxMsgKey;
                session->snUnreadCount = cached->second.snCount;
                session->maxPendingMsgKey = cached->second.maxPendingMsgKey;
                session->maxMsgKey = cached->second.localMaxMsgKey;
                session->messageTypeString = cached->second.messageType;
            }
        }
        session->unreadCountStatus = true;
        session->resetWithMessage(*message);
    }
    if (session->isTargetGroup()) {
        askForRoom(*session);
    }
    placeSession(session, created);
    if (message->canUpdateSessionUnreadCount()) {
        unreadStep(session, isNew);
    }
}

void KSChatSessionService::placeSession(const KSChatSessionPtr& session, bool isNew) {
    std::lock_guard lock(listMutex_);
    if (isNew) {
        const size_t index = sortIndexOfSession(*session);
        // Stored before it is listed: its key is written while nobody else holds it.
        saveOrUpdateObject(*session);
        sessions_.insert(sessions_.begin() + static_cast<std::ptrdiff_t>(index), session);
        if (newSessionBlock) {
            newSessionBlock(session, index);
        }
        return;
    }
    const auto current = std::find_if(sessions_.begin(), sessions_.end(), [&session](const KSChatSessionPtr& listed) {
        return listed->targetUserId == session->targetUserId;
    });
    if (current == sessions_.end()) {
        return;
    }
    const size_t from = static_cast<size_t>(current - sessions_.begin());
    const size_t to = sortIndexOfSession(*session);
    if (from != to && to < sessions_.size()) {
        // The listed one: a change from another thread may have replaced the object this call was given.
        auto listed = *current;
        sessions_.erase(current);
        sessions_.insert(sessions_.begin() + static_cast<std::ptrdiff_t>(to), std::move(listed));
        if (moveSessionBlock) {
            moveSessionBlock(from, to);
        }
    }
}

void KSChatSessionService::unreadStep(const KSChatSessionPtr& given, bool isNew) {
    const bool open = currentChatTargetId() == given->targetUserId;
    int32_t change = 0;
    const auto session = updateSession(given, [isNew, open, &change](KSChatSession& s) {
        if (!s.fromSelf && isNew) {
            const int32_t old = s.unreadCount;
            if (s.telegraphType & 4) {
                ++s.privateMessageCount;
            }
            s.unreadCount = open ? s.privateMessageCount : s.unreadCount + 1;
            change = s.unreadCount - old;
        }
    });
    if (!session) {
        return;
    }
    if (change != 0) {
        addTotalUnreadMessageCount(change, session);
    }
    cancelUploadObservation(session->targetUserId);
    if (!session->fromSelf) {
        return;
    }
    // Observed first, then the stored state read: an outcome that came before the observer is not missed.
    observeUploadStatus(session->targetUserId, session->messageId);
    // The member's outgoing queue (made after the chat list) still carries it: its outcome comes with the notice
    // observed above.
    const auto member = KCUserSession::current();
    const auto outgoing = member ? member->get<KSChatMessageOutQueue>() : nullptr;
    if (outgoing && outgoing->containsMessage(session->messageId)) {
        return;
    }
    const auto stored = member ? member->messages().getMessageWithLocalMessageId(session->messageId) : nullptr;
    if (stored && (stored->messageState() == 2 || stored->messageState() == 3)) {
        cancelUploadObservation(session->targetUserId);
        if (session->uploadStatus != (stored->messageState() == 3 ? 0 : 1)) {
            updateSession(session,
                          [state = stored->messageState()](KSChatSession& s) { s.uploadStatus = state == 3 ? 0 : 1; });
        }
    } else if (!stored) {
        cancelUploadObservation(session->targetUserId);
    }
}

void KSChatSessionService::updateSessionWithChatMessageWhenMsgKeyChanged(const KSChatMessage& message) {
    const int64_t key = sessionKeyOf(message.msgKey());
    replaceListed(message.targetUserId(), [&](KSChatSession& s) {
        if (s.maxMsgKey == 0 || (s.maxMsgKey > 0 && s.maxMsgKey < key)) {
            s.resetWithMessage(message);
        }
    });
}

KSChatSessionPtr KSChatSessionService::updateSession(const KSChatSessionPtr& session,
                                                     const std::function<void(KSChatSession&)>& block) {
    if (!session) {
        return nullptr;
    }
    std::lock_guard lock(listMutex_);
    auto changed = replaceListed(session->targetUserId, block);
    if (!changed) {
        return nullptr;
    }
    saveSessionIntoDb(changed->targetUserId);
    if (const auto index = indexOfSessions(*changed); index && sessionUpdatedBlock) {
        sessionUpdatedBlock(changed, *index);
    }
    return changed;
}

void KSChatSessionService::saveSessionIntoDb(const std::string& targetUserId) {
    {
        // Checked and queued under the list lock, which a deletion takes to remove the session and its waiting
        // row: a deleted conversation's object, still held somewhere, writes nothing back.
        std::lock_guard listLock(listMutex_);
        const auto listed = std::find_if(sessions_.begin(), sessions_.end(), [&targetUserId](const auto& session) {
            return session->targetUserId == targetUserId;
        });
        if (listed == sessions_.end()) {
            return;
        }
        // The listed state itself, never changed in place: the write copies it once a batch to give the copy its
        // key, where a copy for every change cost one a message.
        KSChatSessionPtr latest = *listed;
        std::lock_guard lock(writesMutex_);
        for (auto& waiting : pendingWrites_) {
            if (waiting->targetUserId == targetUserId) {
                waiting = std::move(latest);
                return;
            }
        }
        pendingWrites_.push_back(std::move(latest));
        if (pendingWrites_.size() > 1) {
            return; // the write already queued takes this row too
        }
        if (queue_.isCurrent() && holdWrites_) {
            writeHeld_ = true; // queued at the end of the burst
            return;
        }
    }
    base::postWeak(writeQueue_, this, [](KSChatSessionService& self) { self.writePendingSessions(); });
}

// The messages themselves are stored one transaction each before their sessions change: a crash while rows
// wait here leaves every message stored and only the list's summary behind, as a crash before a write did.
void KSChatSessionService::writePendingSessions() {
    std::vector<KSChatSessionPtr> waiting;
    {
        std::lock_guard lock(writesMutex_);
        waiting.swap(pendingWrites_);
    }
    if (waiting.empty()) {
        return; // a deletion dropped them
    }
    std::vector<std::shared_ptr<KSChatSession>> copies;
    copies.reserve(waiting.size());
    for (const auto& latest : waiting) {
        copies.push_back(std::make_shared<KSChatSession>(*latest));
    }
    for (const auto& copy : copies) {
        if (const auto key = rowKeys_.find(copy->targetUserId); copy->pk() < 1 && key != rowKeys_.end()) {
            copy->setPk(key->second);
        }
    }
    saveOrUpdateObjects(copies);
    for (const auto& copy : copies) {
        if (copy->pk() > 0) {
            rowKeys_[copy->targetUserId] = copy->pk();
        }
    }
}

void KSChatSessionService::clearUnreadCountOfSession(const KSChatSessionPtr& session) {
    if (!session || session->unreadCount == 0) {
        return;
    }
    int32_t change = 0;
    if (const auto changed = updateSession(session, [&change](KSChatSession& s) {
            const int32_t old = s.unreadCount;
            s.unreadCount = s.privateMessageCount;
            change = s.unreadCount - old;
        })) {
        addTotalUnreadMessageCount(change, changed);
    }
}

void KSChatSessionService::addTotalUnreadMessageCount(int change, const KSChatSessionPtr& session) {
    onQueue([change, session](KSChatSessionService& self) {
        if (self.isPushOn(*session)) {
            self.postRedDot();
        } else if (change > 0) {
            KCDataPersistenceAssistant::sharedInstance()->addRedDotValue(session->targetUserId,
                                                                         KCRedDotStore::kRedDotChat);
        }
    });
}

void KSChatSessionService::postRedDot() {
    base::mainQueue().async([] {
        base::NotificationCenter::defaultCenter().post(kNavRedDotNotification,
                                                       std::make_shared<std::string>(kChatRedDot));
    });
}

void KSChatSessionService::observeUploadStatus(const std::string& targetUserId, uint64_t messageId) {
    auto token = base::NotificationCenter::defaultCenter().addObserver(
        KSChatMessageSendStatusUpdateNotificationName(messageId),
        [weak = weak_from_this(), targetUserId, messageId](const base::Notification& n) {
            auto self = weak.lock();
            const auto status = n.objectAs<KSSendStatusNotice>();
            if (!self || !status) {
                return;
            }
            const auto session = self->getSessionByTargetUserId(targetUserId);
            if (!session || session->messageId != messageId) {
                return;
            }
            self->updateSession(session, [&](KSChatSession& s) { s.uploadStatus = status->state == 3 ? 0 : 1; });
            self->cancelUploadObservation(targetUserId);
        });
    std::lock_guard lock(stateMutex_);
    uploadObservers_[targetUserId] = std::move(token);
}

void KSChatSessionService::cancelUploadObservation(const std::string& targetId) {
    base::ObserverToken token;
    {
        std::lock_guard lock(stateMutex_);
        if (const auto found = uploadObservers_.find(targetId); found != uploadObservers_.end()) {
            token = std::move(found->second);
            uploadObservers_.erase(found);
        }
    }
}

void KSChatSessionService::newLatestMessages(const base::Notification& notification) {
    const auto notice = notification.objectAs<KSLatestMessagesNotice>();
    if (!notice || !notice->query) {
        return;
    }
    onQueue([notice](KSChatSessionService& self) {
        KSChatMessagePtr latest;
        int received = 0;
        for (const auto& message : notice->messages) {
            if (std::dynamic_pointer_cast<KSChatReadSecretMessage>(message) ||
                std::dynamic_pointer_cast<KSChatInfoMessage>(message)) {
                continue;
            }
            if (!latest || sessionKeyOf(message->msgKey()) > sessionKeyOf(latest->msgKey())) {
                latest = message;
            }
            if (!message->isSend()) {
                ++received;
            }
        }
        const std::string& target = notice->query->uidorroomid;
        auto session = self.getSessionByTargetUserId(target);
        if (!session && latest) {
            self.applyMessage(latest, false);
            std::optional<KSChatMessageSyncCache> cached;
            {
                std::lock_guard lock(self.stateMutex_);
                if (const auto found = self.keyCache_.find(target); found != self.keyCache_.end()) {
                    cached = found->second;
                }
            }
            session = self.replaceListed(target, [&cached](KSChatSession& s) {
                if (cached) {
                    s.snMaxMsgKey = cached->snMaxMsgKey;
                    s.snUnreadCount = cached->snCount;
                }
                s.unreadCountStatus = true;
            });
        }
        bool tookServerCount = false;
        if (session && !notice->mergeSuccess) {
            const uint32_t from = notice->query->queryLatestMsgsFrom;
            tookServerCount = from == 1;
            int32_t change = 0;
            session = self.replaceListed(target, [&](KSChatSession& s) {
                if (from == 1) {
                    const int32_t old = s.unreadCount;
                    s.unreadCount = static_cast<int32_t>(s.snUnreadCount);
                    change = s.unreadCount - old;
                } else if (from == 2 || from == 4 || from == 8) {
                    s.unreadCountStatus = true;
                }
                if (notice->localMsgKeyZero) {
                    s.unreadCountStatus = true;
                }
            });
            if (session && change != 0) {
                self.addTotalUnreadMessageCount(change, session);
            }
        }
        if (!latest) {
            return;
        }
        const uint32_t tel = latest->telType();
        if (tel != 0 && (tel & (1 | 2 | 4 | 128)) == 0) {
            return;
        }
        if (session && !tookServerCount && received > 0 && self.currentChatTargetId() != target) {
            session = self.replaceListed(target, [received](KSChatSession& s) { s.unreadCount += received; });
            if (session) {
                self.addTotalUnreadMessageCount(received, session);
            }
        }
        self.applyMessage(latest, false);
    });
}

void KSChatSessionService::deleteSession(const KSChatSessionPtr& session) {
    if (!session) {
        return;
    }
    std::optional<size_t> index;
    KSChatSessionPtr listed;
    SessionDeletedBlock deleted;
    {
        std::lock_guard lock(listMutex_);
        index = indexOfSessions(*session);
        if (!index) {
            return;
        }
        // The listed one: the object given may be an earlier state of the conversation.
        listed = sessions_[*index];
        sessions_.erase(sessions_.begin() + static_cast<std::ptrdiff_t>(*index));
        deleted = sessionDeletedBlock;
        dropWaitingWrites([&listed](const std::string& waiting) { return waiting == listed->targetUserId; });
    }
    cancelUploadObservation(listed->targetUserId);
    postRedDot();
    if (deleted) {
        deleted(*index);
    }
    // On the write queue, after a batch already being written: the row goes last.
    writeQueue_.sync([&] {
        rowKeys_.erase(listed->targetUserId);
        if (listed->pk() > 0) {
            deleteObjectByPk(listed->pk(), KSChatSession::recordClass());
        } else {
            deleteObjectsByByClass(KSChatSession::recordClass(), " where target_user_id = ?",
                                   {base::Value(listed->targetUserId)});
        }
    });
}

void KSChatSessionService::dropWaitingWrites(const std::function<bool(const std::string& targetUserId)>& which) {
    std::lock_guard lock(writesMutex_);
    std::erase_if(pendingWrites_, [&which](const auto& waiting) { return which(waiting->targetUserId); });
}

void KSChatSessionService::deleteSessionWithTargetUserId(std::string_view targetUserId) {
    deleteSession(getSessionByTargetUserId(targetUserId));
}

void KSChatSessionService::deleteSessionForGroupQuit(std::string_view groupId) {
    if (groupId.empty()) {
        return;
    }
    KCDataPersistenceAssistant::cleanChatMsgOfTargetUser(groupId, true);
    deleteSessionWithTargetUserId(groupId);
}

void KSChatSessionService::deleteAllSessions() {
    std::function<void()> cleaned;
    {
        std::lock_guard lock(listMutex_);
        if (sessions_.empty()) {
            return;
        }
        total_ = 0;
        sessions_.clear();
        cleaned = sessionsCleanedBlock;
        dropWaitingWrites([](const std::string&) { return true; });
    }
    {
        std::lock_guard lock(stateMutex_);
        uploadObservers_.clear();
    }
    if (totalUnreadMessageCountChangedBlock) {
        totalUnreadMessageCountChangedBlock(0);
    }
    if (cleaned) {
        cleaned();
    }
    // On the write queue, after a batch already being written: the rows go last.
    writeQueue_.sync([this] {
        rowKeys_.clear();
        deleteAllObject(KSChatSession::recordClass());
    });
}
