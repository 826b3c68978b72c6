/*
 * Sorts incoming dictionaries by their type fields, hands them to a matching handler, and writes
 * local info stanzas that go back in through the XML parser. filterAndDispatch() only queues;
 * dispatch() runs on the serial queue and tests block-stranger replies, then group stanzas, then
 * notices, so the first match wins and the order matters. The feed list is filled on that queue
 * but read and cleared by callers, so it is touched only under the mutex. Changes to stored
 * notices and the notice-list refresh move on to the main queue.
 */
#include "KCCommon/SocketCenter/Socket/Core/KNDispatchCenter.h"

#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KCCommon/SocketCenter/KSMessageService.h"
#include "KCCommon/SocketCenter/Socket/KSChatHosts.h"
#include "KCCommon/SocketCenter/Socket/KSNetControlCenter.h"
#include "platform/base/SharedInstance.h"

#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "platform/base/Clock.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/Text.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCUserSession.h"

#include <cstdio>

bool KNDispatchCenter::isXmlNotifyMsg(std::string_view name, const std::optional<std::string>& type) {
    return name == "message" && type == std::optional<std::string>("notify");
}

bool KNDispatchCenter::isXmlNewsFeedMsg(std::string_view name, const std::optional<std::string>& type,
                                        const std::optional<std::string>& feed) {
    return name == "message" && type == std::optional<std::string>("normal") &&
           feed == std::optional<std::string>("true");
}

bool KNDispatchCenter::isXmlNewsFeedStatus(std::string_view name, const std::optional<std::string>& type) {
    return name == "body" && type == std::optional<std::string>("newsstatus");
}

std::string KNDispatchCenter::commonWeakmsgStanza(std::string_view text, std::string_view userId,
                                                  const std::optional<std::string>& roomId) {
    // An empty room id counts as no room and takes the one-to-one branch.
    const bool room = roomId && !roomId->empty();
    const std::string chat(KSChatHosts::chatDomain);
    const std::string group(KSChatHosts::groupChatDomain);
    std::string from, to, type, conversation;
    if (room) {
        from = std::string(userId) + "@" + group;
        to = *roomId + "@" + group;
        type = "muc";
        conversation = *roomId;
    } else {
        from = std::string(userId) + "@" + chat;
        // The partner is the sender and the signed-in member the receiver, so the line reads as
        // one that came in. Without a user id the receiver is 0.
        to = std::to_string(KCMainUser::sharedInstance()->identity()->userId.value_or(0)) + "@" + chat;
        type = "chat";
        conversation = std::string(userId);
    }
    // The line borrows the key of the conversation's last stored message, so a last key of 120
    // gives msgkey='120'. It stays 0 when nobody is signed in, nothing is stored or the last
    // message has no key.
    std::string key = "0";
    if (const auto member = KCUserSession::current()) {
        if (const auto last = member->messages().getLastMessageWithTargetUserId(conversation);
            last && !last->msgKey().empty()) {
            key = last->msgKey();
        }
    }
    char time[64];
    // Seconds become milliseconds with six decimals: 1700000000.5 is written as
    // 1700000000500.000000.
    std::snprintf(time, sizeof time, "%f", base::Clock::currentNow() * 1000.0);
    auto attr = [](std::string_view value) { return NSStringEx::preParseER(value); };
    // type and time skip attr() because they hold only a fixed word and a formatted number; ids,
    // key and text can hold characters that would break the stanza.
    return "<message fname='' from='" + attr(from) + "'  to='" + attr(to) + "' msgkey='" + attr(key) + "' type='" +
           type + "'  time='" + time + "' localmock='1'><info description='" + attr(NSStringEx::afterParseER(text)) +
           "' /></message>";
}

void KNDispatchCenter::constructCommonWeakmsg(std::string_view text, std::string_view userId,
                                              const std::optional<std::string>& roomId) {
    if (const auto member = KCUserSession::current()) {
        member->netControlCenter().mockResponseXmlParser(commonWeakmsgStanza(text, userId, roomId));
    }
}

namespace {

std::string dictionaryText(const base::Value& value) {
    return std::string(value.asString().value_or(""));
}

} // namespace

std::shared_ptr<KNDispatchCenter> KNDispatchCenter::sharedInstance() {
    return base::SharedInstance<KNDispatchCenter>::get([] { return std::make_shared<KNDispatchCenter>(); });
}

void KNDispatchCenter::destory() {
    // Taken out of the holder first, so that a later sharedInstance() makes a new center; the
    // local pointer keeps the old one alive while its queue drains.
    if (const auto old = base::SharedInstance<KNDispatchCenter>::take()) {
        old->filterQueue_.drain();
    }
}

void KNDispatchCenter::drain() const {
    filterQueue_.drain();
}

base::Array KNDispatchCenter::newsFeedData() const {
    std::lock_guard lock(mutex_);
    return newsFeedData_;
}

void KNDispatchCenter::clearNewsFeedData() {
    std::lock_guard lock(mutex_);
    newsFeedData_.clear();
}

void KNDispatchCenter::filterAndDispatch(const base::Value& dictionary) {
    // The task holds a strong reference, so a dictionary queued before destory() is still handled.
    // The center must therefore be owned by a shared_ptr.
    filterQueue_.async([center = shared_from_this(), dictionary] { center->dispatch(dictionary); });
}

void KNDispatchCenter::dispatch(const base::Value& d) {
    const std::string type = dictionaryText(d["type"]);
    if (type == "iq") {
        const std::string ns = base::text::toLower(dictionaryText(d["query"]["xmlns"]));
        // Only the block-stranger namespace ends here, signed in or not; other iq replies go on to
        // the group test below.
        if (ns.find(std::string(KSChatHosts::blockStrangerHost) + "/blockstranger") != std::string::npos) {
            if (const auto member = KCUserSession::current()) {
                member->netControlCenter().iqSendDataStore()->dispatchIq(d);
            }
            return;
        }
    }
    if (KSChatMucRooms::get()->isMucStanza(d)) {
        KSChatMucRooms::get()->processMucStanza(d);
        return;
    }
    const auto& message = d["message"];
    const std::string messageType = dictionaryText(message["type"]);
    if (messageType == "notify") {
        base::mainQueue().async([] { KSChatNotices::get()->refreshNoticeList(); });
    } else if (messageType == "normal" && dictionaryText(message["feed"]) == "true") {
        processNewsFeedMsg(d);
    } else if (d["body"].isDictionary() && dictionaryText(d["body"]["type"]) == "newsstatus") {
        processMsgStatus(d);
    }
}

void KNDispatchCenter::processNewsFeedMsg(const base::Value& d) {
    auto& center = base::NotificationCenter::defaultCenter();
    // A notice with isfocus is posted whole as 11 and then also kept and counted below.
    if (base::text::toLower(dictionaryText(d["feed"]["isfocus"])) == "true") {
        center.post(kKNMessageNotificationName, std::make_shared<const base::Value>(int64_t{11}), d);
    }
    size_t count = 0;
    {
        // The lock covers only the append and the count. Posting after its release lets an
        // observer that runs inside post() call newsFeedData() without locking the mutex twice.
        std::lock_guard lock(mutex_);
        newsFeedData_.push_back(d);
        count = newsFeedData_.size();
    }
    center.post(kKNMessageNotificationName, std::make_shared<const base::Value>(int64_t{2}),
                base::Dictionary{{"newsFeedNum", base::Value(static_cast<int64_t>(count))}});
}

void KNDispatchCenter::processMsgStatus(const base::Value& d) {
    const std::string status = dictionaryText(d["newsstatus"]["status"]);
    // Any other status returns here, before the acknowledgement is sent.
    if (status != "1" && status != "2") {
        return;
    }
    std::vector<int64_t> ids;
    const std::string text = dictionaryText(d["text_value"]);
    size_t start = 0;
    // The ids are a comma list and empty parts are skipped: "12,,15," gives 12 and 15. The <= lets
    // the start stand at the very end after a trailing comma, where the part is empty and the loop
    // breaks.
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!part.empty()) {
            ids.push_back(std::strtoll(part.c_str(), nullptr, 10));
        }
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    base::mainQueue().async([ids, status] {
        // 2 removes the listed notices; 1, the only other value that gets this far, marks them
        // read.
        if (status == "2") {
            KCDataPersistenceAssistant::setMessageRemoveByMessageIds(ids);
        } else {
            KCDataPersistenceAssistant::setMessageReadByMessageIds(ids);
        }
    });
    if (const auto key = d["body"]["msgkey"].asString()) {
        if (const auto member = KCUserSession::current()) {
            member->netControlCenter().sendChatRequestACK(std::string(*key));
        }
    }
}
