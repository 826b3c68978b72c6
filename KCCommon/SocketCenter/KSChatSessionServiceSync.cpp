// The session list's side of the server's sync: the highest message keys per conversation, the counters and
// presences that change a session, and the rooms looked up for group sessions.
#include "KCCommon/SocketCenter/KSChatSessionService.h"

#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KCCommon/SocketCenter/KSChatMessageKinds.h"
#include "KCCommon/SocketCenter/KSMessageService.h"
#include "KCCommon/SocketCenter/Socket/KSBaseIq.h"
#include "KCCommon/SocketCenter/Socket/KSChatNotifications.h"
#include "KCCommon/SocketCenter/Socket/KSChatReports.h"
#include "KCCommon/SocketCenter/Socket/KSNetControlCenter.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/DataPersistence/KCRedDotStore.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "platform/base/WeakCallback.h"

#include <cstdlib>

namespace {

std::string sessionDialogKey(const std::string& targetId, bool isMuc) {
    return targetId + "_" + (isMuc ? "1" : "0");
}

} // namespace

// --- Keys

KSChatMessageSyncCache& KSChatSessionService::cacheFor(const std::string& targetUserId) {
    return keyCache_[targetUserId];
}

// The larger of the key kept for the conversation's sync and the one its session row holds.
int64_t KSChatSessionService::largerKey(const std::string& targetUserId, int64_t KSChatMessageSyncCache::*kept,
                                        int64_t KSChatSession::*listed) {
    int64_t cached = 0;
    {
        std::lock_guard lock(stateMutex_);
        if (const auto found = keyCache_.find(targetUserId); found != keyCache_.end()) {
            cached = found->second.*kept;
        }
    }
    const auto session = getSessionByTargetUserId(targetUserId);
    return std::max(cached, session ? (*session).*listed : 0);
}

int64_t KSChatSessionService::maxMsgKeyOfTargetUserId(const std::string& targetUserId) {
    return largerKey(targetUserId, &KSChatMessageSyncCache::localMaxMsgKey, &KSChatSession::maxMsgKey);
}

void KSChatSessionService::updateMaxMsgKey(int64_t key, const std::string& targetUserId) {
    replaceListed(targetUserId, [&](KSChatSession& s) { s.maxMsgKey = key; });
    std::lock_guard lock(stateMutex_);
    cacheFor(targetUserId).localMaxMsgKey = key;
}

int64_t KSChatSessionService::maxPendingMsgKeyOfTargetUserId(const std::string& targetUserId) {
    return largerKey(targetUserId, &KSChatMessageSyncCache::maxPendingMsgKey, &KSChatSession::maxPendingMsgKey);
}

void KSChatSessionService::updateMaxPendingMsgKey(int64_t key, const std::string& targetUserId) {
    replaceListed(targetUserId, [&](KSChatSession& s) { s.maxPendingMsgKey = key; });
    std::lock_guard lock(stateMutex_);
    cacheFor(targetUserId).maxPendingMsgKey = key;
}

std::string KSChatSessionService::typeOfTargetUserId(const std::string& targetUserId) {
    {
        std::lock_guard lock(stateMutex_);
        if (const auto found = keyCache_.find(targetUserId);
            found != keyCache_.end() && !found->second.messageType.empty()) {
            return found->second.messageType;
        }
    }
    const auto session = getSessionByTargetUserId(targetUserId);
    return session ? session->messageTypeString : std::string();
}

void KSChatSessionService::updateTypeOfTargetUserId(const std::string& type, const std::string& targetUserId) {
    // Nearly every message repeats its conversation's type: the listed session is replaced only for a new one.
    if (const auto listed = getSessionByTargetUserId(targetUserId); listed && listed->messageTypeString != type) {
        replaceListed(targetUserId, [&](KSChatSession& s) { s.messageTypeString = type; });
    }
    std::lock_guard lock(stateMutex_);
    cacheFor(targetUserId).messageType = type;
}

void KSChatSessionService::updateQueryLatestMsgkey(const std::string& targetUserId, int64_t key) {
    replaceListed(targetUserId, [key](KSChatSession& s) {
        if (s.queryLatestMsgKey == key) {
            ++s.queryLatestMsgKeyCount;
        } else {
            s.queryLatestMsgKey = key;
            s.queryLatestMsgKeyCount = 1;
        }
    });
}

// --- Counters

void KSChatSessionService::updateSessionWithSNObject(const KNSnObject& counter) {
    auto session = getSessionByTargetUserId(counter.targetId);
    if (!session || session->targetUserId.empty()) {
        return;
    }
    if (session->unreadCount > 0 && counter.unReadCount > 0) {
        if (const auto member = KCUserSession::current()) {
            KSMessageService& store = member->messages();
            auto message = store.getMessageByMsgKey(counter.lastMessageId);
            if (!message) {
                message = store.getLastReceiveMessageWithTargetUserId(counter.targetId);
            }
            if (message) {
                base::mainQueue().async(
                    [message, count = session->unreadCount] { KSChatNotices::get()->dealNewMessage(message, count); });
            }
        }
    }
    int32_t change = 0;
    const auto changed = updateSession(session, [&](KSChatSession& s) {
        const int32_t old = s.unreadCount;
        if (s.unreadCountStatus) {
            if (counter.unReadCount >= 16) {
                s.unreadCount = static_cast<int32_t>(counter.unReadCount);
            }
            s.unreadCountStatus = false;
        }
        if (counter.unReadCount == 0) {
            s.unreadCount = 0;
        }
        change = s.unreadCount - old;
    });
    if (!changed) {
        return;
    }
    if (change != 0) {
        addTotalUnreadMessageCount(change, changed);
    }
    if (counter.unReadCount == 0) {
        base::mainQueue().async([target = changed->targetUserId] {
            KCDataPersistenceAssistant::sharedInstance()->removeRedDotValue(target, KCRedDotStore::kRedDotChat);
            KSChatNotices::get()->clearNotifyView(target);
        });
    }
}

void KSChatSessionService::updateSessionWithPresenceSnSys(const KSPresenceSnSys& presence) {
    onQueue([presence](KSChatSessionService& self) {
        const std::string target(KSChatSession::kSystemTargetId);
        KSChatLBSGroupPresenceMessage message;
        message.setUserId(std::to_string(KCMainUser::sharedInstance()->identity()->userId.value_or(0)));
        message.setTargetUserId(target);
        message.setTargetUserName(presence.fname);
        message.setTimeStamp(std::strtod(presence.time.c_str(), nullptr) / 1000.0);
        const auto describe = [&](KSChatSession& s) {
            s.resetWithMessage(message);
            s.messageContent = presence.text;
        };
        auto session = self.getSessionByTargetUserId(target);
        const bool created = !session;
        if (created) {
            session = std::make_shared<KSChatSession>();
            describe(*session);
        } else if (!(session = self.replaceListed(target, describe))) {
            return; // deleted meanwhile
        }
        self.placeSession(session, created);
        const bool fresh = KCDataPersistenceAssistant::isNewSystemMsg(presence.msgid);
        if (fresh) {
            KCDataPersistenceAssistant::addMsgKey(presence.msgid);
        }
        session = self.updateSession(session, [fresh](KSChatSession& s) {
            if (fresh) {
                ++s.unreadCount;
            }
        });
        if (session && fresh) {
            self.addTotalUnreadMessageCount(1, session);
        }
    });
}

void KSChatSessionService::askForRoom(const KSChatSession& session) {
    const auto room = KSChatMucRooms::get()->loadMucRoom(session.targetUserId, false);
    if (room && room->roomName && !room->roomName->empty() && room->roomType != UINT32_MAX) {
        return;
    }
    // Each lookup is outstanding at most once per room.
    for (const RoomLookup lookup : {RoomLookup::Members, RoomLookup::Name}) {
        bool ask = false;
        {
            std::lock_guard lock(stateMutex_);
            ask = roomLookups_[static_cast<size_t>(lookup)].try_emplace(session.targetUserId, 1).second;
        }
        if (ask) {
            sendRoomLookup(lookup, session.targetUserId);
        }
    }
}

void KSChatSessionService::sendRoomLookup(RoomLookup lookup, const std::string& roomId) {
    if (lookup == RoomLookup::Members) {
        KSChatMucRooms::get()->queryMember(roomId);
    } else {
        KSChatMucRooms::get()->getRoomConfig(roomId);
    }
}

void KSChatSessionService::roomLookupAnswered(RoomLookup lookup, const base::Value& result) {
    const auto roomId = result["roomId"].asString();
    if (!roomId) {
        return;
    }
    const std::string room(*roomId);
    const bool failed = result["isError"].asBool() == true;
    // A time-out carries no code: both count as code 0, the one that is asked again.
    const bool askAgain =
        failed && std::strtoll(std::string(result["errorCode"].asString().value_or("0")).c_str(), nullptr, 10) == 0;
    bool retry = false;
    {
        std::lock_guard lock(stateMutex_);
        auto& loading = roomLookups_[static_cast<size_t>(lookup)];
        const auto entry = loading.find(room);
        const int count = (entry == loading.end() ? 0 : entry->second) + 1;
        if (askAgain && count < kRoomLookupAttempts + 1) {
            loading[room] = count;
            retry = true;
        } else {
            loading.erase(room);
        }
    }
    if (retry) {
        onQueue([lookup, room](KSChatSessionService& self) { self.sendRoomLookup(lookup, room); });
        return;
    }
    // The answer of the last attempt is used too when it is not an error.
    updateSessionForRoom(result);
}

void KSChatSessionService::updateSessionForRoom(const base::Value& result) {
    const auto roomId = result["roomId"].asString();
    if (!roomId || result["isError"].asBool() == true) {
        return;
    }
    auto session = getSessionByTargetUserId(*roomId);
    if (!session || !session->isTargetGroup()) {
        return;
    }
    const auto name = result["roomName"].asString();
    updateSession(session, [name = std::string(name.value_or(""))](KSChatSession& s) {
        if (!name.empty()) {
            s.targetUserName = name;
        }
    });
}

void KSChatSessionService::enterDialog(const std::string& targetId, bool isMuc) {
    std::lock_guard lock(stateMutex_);
    enteredDialogs_.insert(sessionDialogKey(targetId, isMuc));
}

bool KSChatSessionService::hasEnteredDialog(const std::string& targetId, bool isMuc) const {
    std::lock_guard lock(stateMutex_);
    return enteredDialogs_.contains(sessionDialogKey(targetId, isMuc));
}

void KSChatSessionService::clearCachedEnterDialog() {
    std::lock_guard lock(stateMutex_);
    enteredDialogs_.clear();
}

void KSChatSessionService::getForbidStrangerValue() {
    auto query = std::make_shared<KSGetBlockStranger>();
    query->onResult([](const base::Value& result) {
        if (!result.isDictionary() || result["error"].isDictionary()) {
            return;
        }
        // The reply's dictionary: the value is the text of its blockvalue element.
        const auto value = result["blockvalue_value"].asString();
        if (value) {
            base::mainQueue().async(
                [forbid = *value == "1"] { KSChatSettings::get()->setForbidStrangerValue(forbid); });
        }
    });
    if (const auto member = KCUserSession::current()) {
        member->netControlCenter().getBlockStranger(query);
    }
}

void KSChatSessionService::synGroupSession() {
    {
        std::lock_guard lock(stateMutex_);
        if (groupsSynchronised_) {
            return;
        }
        groupsSynchronised_ = true;
    }
    for (const auto& session : sessions()) {
        if (session->isTargetGroup() && !session->targetUserId.empty()) {
            KSChatMucRooms::get()->getRoomConfig(session->targetUserId);
            KSChatMucRooms::get()->queryMember(session->targetUserId);
        }
    }
}
