#include "KCCommon/SocketCenter/Socket/Core/KNDispatchCenter.h"

#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KCCommon/SocketCenter/KSMessageService.h"
#include "KCCommon/SocketCenter/Socket/KSChatHosts.h"
#include "KCCommon/SocketCenter/Socket/KSNetControlCenter.h"

#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "platform/base/Clock.h"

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
        to = std::to_string(KCMainUser::getInstance()->userId().value_or(0)) + "@" + chat;
        type = "chat";
        conversation = std::string(userId);
    }
    std::string key = "0";
    if (const auto store = KSChatUserServices::messages()) {
        if (const auto last = store->getLastMessageWithTargetUserId(conversation); last && !last->msgKey().empty()) {
            key = last->msgKey();
        }
    }
    char time[64];
    std::snprintf(time, sizeof time, "%f", base::Clock::currentNow() * 1000.0);
    auto attr = [](std::string_view value) { return NSStringEx::preParseER(value); };
    return "<message fname='' from='" + attr(from) + "'  to='" + attr(to) + "' msgkey='" + attr(key) + "' type='" +
           type + "'  time='" + time + "' localmock='1'><info description='" + attr(NSStringEx::afterParseER(text)) +
           "' /></message>";
}

void KNDispatchCenter::constructCommonWeakmsg(std::string_view text, std::string_view userId,
                                              const std::optional<std::string>& roomId) {
    KSNetControlCenter::sharedInstance()->mockResponseXmlParser(commonWeakmsgStanza(text, userId, roomId));
}
