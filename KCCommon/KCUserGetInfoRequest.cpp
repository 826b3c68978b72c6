/*
 * Fetches one member's details, turning each completed reply into a fresh KCUserInfo for the
 * success callback.
 */
#include "KCCommon/KCUserGetInfoRequest.h"

#include "KCCommon/KCProfileGetInfoRequest.h"

KCUserGetInfoRequest::KCUserGetInfoRequest() {
    setAutoShowError(false);
    setOnCompletion([this](const base::Value& reply) {
        auto info = std::make_shared<KCUserInfo>(reply);
        // Runs a copy, so the callback may install another one while it is still executing.
        if (auto callback = onGetUserInfoSuccess_) {
            callback(info);
        }
    });
}

void KCUserGetInfoRequest::getUserInfoForUid(std::optional<std::string_view> uid, int32_t type) {
    base::Dictionary params = KCProfileGetInfoRequest::memberParameters(uid, type);
    params.set("head_url_switch", base::Value(31));
    sendQuery(params, kMethod);
}
