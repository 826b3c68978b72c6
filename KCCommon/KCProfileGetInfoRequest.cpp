/*
 * Sends the profile query and wraps its reply in a KCProfileInfo for the success callback.
 */
#include "KCCommon/KCProfileGetInfoRequest.h"

#include "KCCommon/KCMainUser.h"

#include <string>

KCProfileGetInfoRequest::KCProfileGetInfoRequest() {
    setAutoShowError(false);
    setOnCompletion([this](const base::Value& reply) {
        auto info = std::make_shared<KCProfileInfo>(reply);
        // The callback is copied first, so it may replace the stored one while it runs.
        if (auto callback = onGetProfileInfoSuccess_) {
            callback(info);
        }
    });
}

base::Dictionary KCProfileGetInfoRequest::memberParameters(std::optional<std::string_view> uid, int32_t type) {
    base::Dictionary params{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                            {"type", base::Value(std::to_string(type))}};
    // Without a member id the key is left out altogether, rather than sent empty.
    if (uid && !uid->empty()) {
        params.set("uid", base::Value(*uid));
    }
    return params;
}

void KCProfileGetInfoRequest::getProfileInfoForUid(std::optional<std::string_view> uid, int32_t type) {
    sendQuery(memberParameters(uid, type), kMethod);
}
