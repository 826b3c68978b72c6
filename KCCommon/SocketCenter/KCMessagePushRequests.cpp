/*
 * Asks the server for a conversation's push switch or changes it, then stores the outcome in
 * KSChatNotices. Sending records the target and the wanted flag in the object, and the completion
 * handler reads them back to decide what the reply means.
 */
#include "KCCommon/SocketCenter/KCMessagePushRequests.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"

KCMessagePushRequestBase::KCMessagePushRequestBase() {
    setOnCompletion([this](const base::Value& reply) {
        const std::optional<int64_t> answered = reply["result"].asInt64();
        const int64_t result = answered.value_or(0);
        // A question the server did not answer leaves the conversation's switch unknown, not off.
        const auto notices = KSChatNotices::get();
        // Without a flag the result is the switch itself: 1 is on.
        if (!flag_ && answered) {
            if (isMuc_ && (result == 0 || result == 1)) {
                notices->saveRoomPushSwitch(targetId_, result == 1);
            }
            notices->savePushSwitch(targetId_, isMuc_, result == 1);
        } else if (flag_ && result == 1) {
            // For a change, 1 means accepted, so the requested value is stored, not the result:
            // flag false with result 1 saves off.
            if (isMuc_) {
                notices->saveRoomPushSwitch(targetId_, *flag_);
            }
            notices->savePushSwitch(targetId_, isMuc_, *flag_);
        }
        // Runs after the saves; a missing result arrives as 0.
        if (onResult_) {
            onResult_(result);
        }
    });
}

void KCMessagePushRequestBase::sendPush(std::string_view method, const std::string& targetId, bool isMuc,
                                        std::optional<bool> flag) {
    // Set before sending, since the completion handler depends on them.
    targetId_ = targetId;
    isMuc_ = isMuc;
    flag_ = flag;
    base::Dictionary params{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                            {"v", base::Value(std::string("1.0"))},
                            {"tag", base::Value(std::string("2"))},
                            {"shield_id", base::Value(targetId)},
                            {"muc_flag", base::Value(std::string(isMuc ? "1" : "0"))}};
    if (flag) {
        params.set("flag", base::Value(std::string(*flag ? "1" : "0")));
    }
    sendQuery(params, method);
}
