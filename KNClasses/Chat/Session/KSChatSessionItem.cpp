/*
 * Fills a chat list row from a session and works out the two parts that need more than a copy: the
 * message line and the head pictures. A refill copies the plain values first, then branches on the
 * kind of target: a group takes its pictures from the room's members, a person from a chain of
 * sources. The displayed values go through set, which announces the key even when the new value
 * equals the old.
 */
#include "KNClasses/Chat/Session/KSChatSessionItem.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "platform/base/MainThread.h"

#include <cstdlib>

std::shared_ptr<KSChatSessionItem> KSChatSessionItem::initWithSession(const KSChatSessionPtr& session) {
    auto item = std::make_shared<KSChatSessionItem>();
    item->resetWithSession(session);
    return item;
}

void KSChatSessionItem::resetWithSession(const KSChatSessionPtr& session) {
    base::assertMainThread();
    // A null session leaves the row as it was and announces nothing.
    if (!session) {
        return;
    }
    // Stored before the rest because updateGroupInfo and updatePersonInfo read session_ without a
    // null test. Among the copied values a negative unread count becomes 0; cast directly, -1
    // would show as 4294967295.
    session_ = session;
    set(userName_, session->targetUserName, "userName");
    set(timeStamp_, session->timeStamp, "timeStamp");
    set(uploadStatus_, session->uploadStatus, "uploadStatus");
    set(unreadMessageCount_, static_cast<uint32_t>(std::max(session->unreadCount, 0)), "unreadMessageCount");
    set(messageContent_, messageContentOfSession(*session), "messageContent");
    if (session->isTargetGroup()) {
        updateGroupInfo();
    } else {
        updatePersonInfo();
    }
}

void KSChatSessionItem::setInBlackList(bool value) {
    base::assertMainThread();
    set(inBlackList_, value, "inBlackList");
}

std::string KSChatSessionItem::messageContentOfSession(const KSChatSession& session) {
    const std::string& content = session.messageContent;
    const auto first = content.find_first_not_of(" \t\r\n");
    // A message of nothing but blanks gives an empty line, without the sender's name even in a
    // group.
    if (first == std::string::npos) {
        return {};
    }
    // For "  hi " first is 2 and last is 3, so two characters are kept.
    const auto last = content.find_last_not_of(" \t\r\n");
    std::string text = content.substr(first, last - first + 1);
    if (session.isTargetGroup() && !session.fromSelf && !session.fromUserName.empty()) {
        text = session.fromUserName + "：" + text;
    }
    return text;
}

std::vector<std::string> KSChatSessionItem::headUrlsOfGroupSession(const KSChatSession& session) {
    std::vector<std::string> urls;
    if (!session.isTargetGroup()) {
        return urls;
    }
    // Without a user id this is 0, and then no member with another uid is left out.
    const int64_t me = KCMainUser::sharedInstance()->userId().value_or(0);
    for (const auto& member : KSChatMucRooms::get()->loadMucMemebers(session.targetUserId)) {
        if (member.uid != me && !member.headUrl.empty()) {
            urls.push_back(member.headUrl);
        }
    }
    return urls;
}

void KSChatSessionItem::updateGroupInfo() {
    set(userHeadUrls_, headUrlsOfGroupSession(*session_), "userHeadUrls");
}

void KSChatSessionItem::updatePersonInfo() {
    std::vector<std::string> urls;
    const std::string& target = session_->targetUserId;
    if (target == KSChatSession::kSystemTargetId) {
        urls.emplace_back(kSystemHeadImage);
    } else if (const auto head =
                   KCDataPersistenceAssistant::loadFriendHeadUrlsWithID(std::strtoll(target.c_str(), nullptr, 10));
               head && !head->empty()) {
        urls.push_back(*head);
    } else {
        bool found = false;
        for (const auto& account : KCDataPersistenceAssistant::getPublicAccount().asArray()) {
            const auto& id = account["id"];
            // An account's id may be stored as a number or as text, so both are compared as text.
            const std::string text =
                id.asInt64() ? std::to_string(*id.asInt64()) : std::string(id.asString().value_or(""));
            if (text == target) {
                if (const auto url = account["head_url"].asString(); url && !url->empty()) {
                    urls.emplace_back(*url);
                }
                // A matching account ends the search even without a picture, so the address built
                // from the id serves only targets that are no public account.
                found = true;
                break;
            }
        }
        if (!found && !target.empty()) {
            if (const auto url = KCMainUser::transFormIDTo50HeadUrl(base::Value(target))) {
                urls.push_back(*url);
            }
        }
    }
    set(userHeadUrls_, std::move(urls), "userHeadUrls");
}
