/*
 * Sorts incoming chat stanzas by type, child element and namespace, and passes the matching ones
 * on along one of three roads. Messages, receipts and query replies for the conversation store go
 * to the shared message sync, which queues its own work. Group and block-stranger stanzas are
 * turned back into XML text for the current session's net control center. Read and delivery
 * reports, and the recent-messages notice, are queued to the main queue. A stanza that fails a
 * test is passed over silently.
 */
#include "KCCommon/SocketCenter/Socket/Core/KSXMPPProcessors.h"

#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KCCommon/SocketCenter/KSChatCoreNotifications.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"
#include "KCCommon/SocketCenter/Socket/KSChatHosts.h"
#include "KCCommon/SocketCenter/Socket/KSChatReports.h"
#include "KCCommon/SocketCenter/Socket/KSNetControlCenter.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Text.h"

namespace {

// The default namespace of the first child of that name, lower-cased; empty without one.
std::string stanzaFirstNamespace(const KSXMPPElement& stanza, std::string_view child) {
    if (!stanza.element()) {
        return {};
    }
    const auto node = stanza.element()->elementForName(child);
    if (!node) {
        return {};
    }
    // A default namespace is declared with an empty prefix, so prefixed declarations on the same
    // node are skipped.
    for (const auto& [prefix, uri] : node->namespaces()) {
        if (prefix.empty()) {
            return base::text::toLower(uri);
        }
    }
    return {};
}

// Joins host and path as they stand. The result is compared with a lower-cased namespace, so a
// capital letter in either part would keep it from ever matching.
std::string stanzaNs(std::string_view host, std::string_view path) {
    return "http://" + std::string(host) + std::string(path);
}

bool stanzaHasChild(const KSXMPPElement& stanza, std::string_view name) {
    return stanza.element() && stanza.element()->elementForName(name) != nullptr;
}

// Equal uids mean a stanza from an account to itself, which the callers drop.
bool stanzaBetweenTwo(const KSXMPPElement& stanza) {
    return stanza.fromUidString() != stanza.toUidString();
}

// Reads the element without a null check. Callers must first have matched a namespace, which a
// stanza without an element can't do because its namespace comes back empty. Without a current
// session the stanza is dropped.
void stanzaDictionaryRoad(const KSXMPPElement& stanza) {
    if (const auto member = KCUserSession::current()) {
        member->netControlCenter().mockResponse(stanza.element()->XMLString());
    }
}

// The closing slash ends the host name, so a longer host that merely begins with the group domain
// doesn't match. Built once, on first use.
const std::string& stanzaGroupPrefix() {
    static const std::string prefix = stanzaNs(KSChatHosts::groupChatDomain, "/");
    return prefix;
}

} // namespace

// Answers a chat or group message with exactly one report, read or delivery; local mocks and other
// types get none.
void KSXMPPProcessMessage::didReceiveXMPPMessage(const KSXMPPMessage& message) {
    if (message.isLocalMock() || !(message.typeIsChat() || message.typeIsMuc())) {
        return;
    }
    const std::string content = message.childNodeNameString();
    const std::string partner = message.targetUidString();
    const auto member = KCUserSession::current();
    // Being in the open conversation isn't enough: a message whose content is not a richbody still
    // gets a delivery report.
    const bool onScreen = member && member->chatSessions().currentChatTargetId() == partner && content == "richbody";
    const bool isMuc = message.typeIsMuc();
    const std::string domain(isMuc ? KSChatHosts::groupChatDomain : KSChatHosts::chatDomain);
    // Both addresses take the domain of the conversation's kind. A missing user id is written as
    // 0, giving "0@" and the domain.
    const std::string from =
        std::to_string(KCMainUser::sharedInstance()->identity()->userId.value_or(0)) + "@" + domain;
    const std::string to = partner + "@" + domain;
    // A message without a key is still reported, with an empty key.
    const std::string key = message.msgkeyString().value_or("");
    if (onScreen) {
        KSReadReport report{isMuc, from, to, key, true};
        // The report is captured by value because the stanza may be gone when the task runs. The
        // session is looked up again there, and if it has ended nothing is sent.
        base::mainQueue().async([report] {
            if (const auto member = KCUserSession::current()) {
                member->netControlCenter().sendReadReport(report);
            }
        });
    } else {
        KSDeliverReport report{isMuc, from, to, key};
        base::mainQueue().async([report] {
            if (const auto member = KCUserSession::current()) {
                member->netControlCenter().sendDeliverReport(report);
            }
        });
    }
}

void KSXMPPProcessMessageRichBody::didReceiveXMPPMessage(const KSXMPPMessage& message) {
    if (stanzaHasChild(message, "richbody") && stanzaBetweenTwo(message)) {
        messageSync_->syncMessage(message);
    }
}

void KSXMPPProcessIqLatestMsgs::didReceiveXMPPIq(const KSXMPPIq& iq) {
    const std::string found = stanzaFirstNamespace(iq, "query");
    // One-to-one and group replies come from different hosts, so either namespace is accepted, but
    // only as an exact match.
    if (found == stanzaNs(KSChatHosts::groupChatDomain, "/latestmsgs") ||
        found == stanzaNs(KSChatHosts::messageQueryHost, "/latestmsgs")) {
        messageSync_->syncLatestMsgs(iq);
    }
}

void KSXMPPProcessIqHistoryMsgs::didReceiveXMPPIq(const KSXMPPIq& iq) {
    const std::string found = stanzaFirstNamespace(iq, "query");
    if (found == stanzaNs(KSChatHosts::groupChatDomain, "/msgs") ||
        found == stanzaNs(KSChatHosts::messageQueryHost, "/msgs")) {
        messageSync_->syncHistoryMsgs(iq);
    }
}

void KSXMPPProcessAckSr::didReceiveXMPPAck(const KSXMPPAck& ack) {
    // A missing type is an empty optional, which never equals "sr", so such an ack is ignored.
    if (ack.typeString() == std::optional<std::string>("sr")) {
        messageSync_->syncAckSr(ack);
    }
}

void KSXMPPProcessPresenceSn::didReceiveXMPPPresence(const KSXMPPPresence& presence) {
    if (presence.typeString() == std::optional<std::string>("sn") && stanzaBetweenTwo(presence)) {
        messageSync_->syncPresenceSn(presence);
    }
}

void KSXMPPProcessIqLatestUserMessages::didReceiveXMPPIq(const KSXMPPIq& iq) {
    if (stanzaFirstNamespace(iq, "query") == stanzaNs(KSChatHosts::messageQueryHost, "/latestusermsgs")) {
        messageSync_->syncLatestUserMessages(iq);
    }
}

void KSXMPPProcessIqMuc::didReceiveXMPPIq(const KSXMPPIq& iq) {
    const std::string found = stanzaFirstNamespace(iq, "query");
    // Matches any path under the group domain except latest messages, which belong to the sync. A
    // group history reply is not excluded, so it goes both to the sync and down this road.
    if (found.find(stanzaGroupPrefix()) != std::string::npos &&
        found != stanzaNs(KSChatHosts::groupChatDomain, "/latestmsgs")) {
        stanzaDictionaryRoad(iq);
    }
}

void KSXMPPProcessIqBlockStranger::didReceiveXMPPIq(const KSXMPPIq& iq) {
    // A substring test, so a namespace with more text after the path matches too.
    if (stanzaFirstNamespace(iq, "query").find(stanzaNs(KSChatHosts::blockStrangerHost, "/blockstranger")) !=
        std::string::npos) {
        stanzaDictionaryRoad(iq);
    }
}

void KSXMPPProcessPresenceMuc::didReceiveXMPPPresence(const KSXMPPPresence& presence) {
    if (stanzaFirstNamespace(presence, "x").find(stanzaGroupPrefix()) != std::string::npos) {
        stanzaDictionaryRoad(presence);
    }
}

void KSXMPPProcessPresenceSnMsg::didReceiveXMPPPresence(const KSXMPPPresence& presence) {
    // The element must be checked before its state attribute is read below.
    if (presence.typeString() != std::optional<std::string>("sn_msg") || !presence.element()) {
        return;
    }
    const auto state = presence.element()->attributeStringValue("state");
    // Only "0" and "1" are announced; a missing or different state posts nothing, leaving
    // observers with what they last heard.
    if (state == std::optional<std::string>("0")) {
        sendNotification(false);
    } else if (state == std::optional<std::string>("1")) {
        sendNotification(true);
    }
}

void KSXMPPProcessPresenceSnMsg::sendNotification(bool hasRecentMessages) {
    base::mainQueue().async([hasRecentMessages] {
        base::NotificationCenter::defaultCenter().post(
            kKSChatRecentMessagesStateUpdatedNotification,
            base::Dictionary{{"hasRecentMessages", base::Value(hasRecentMessages)}});
    });
}

void KSXMPPProcessMessageWeak::didReceiveXMPPMessage(const KSXMPPMessage& message) {
    // The child name is set at construction, so one class serves several kinds of notice, one
    // instance for each.
    if (stanzaHasChild(message, child_) && stanzaBetweenTwo(message)) {
        messageSync_->syncWeakMessage(message);
    }
}
