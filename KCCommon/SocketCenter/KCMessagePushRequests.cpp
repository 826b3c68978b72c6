#include "KCCommon/SocketCenter/KCMessagePushRequests.h"

#include "KCCommon/KCMainUser.h"

KCMessagePushRequestBase::KCMessagePushRequestBase() {
    setOnCompletion([this](const base::Value& reply) {
        if (onResult_) {
            onResult_(reply["result"].asInt64().value_or(0));
        }
    });
}

void KCMessagePushRequestBase::sendPush(std::string_view method, const std::string& targetId, bool isMuc,
                                        std::optional<bool> flag) {
    base::Dictionary params{{"session_key", base::Value(KCMainUser::getInstance()->sessionKey())},
                            {"v", base::Value(std::string("1.0"))},
                            {"tag", base::Value(std::string("2"))},
                            {"shield_id", base::Value(targetId)},
                            {"muc_flag", base::Value(std::string(isMuc ? "1" : "0"))}};
    if (flag) {
        params.set("flag", base::Value(std::string(*flag ? "1" : "0")));
    }
    sendQuery(params, method);
}
