/*
 * Both public overloads go through sendHeadUrlQuery(), which builds one "user/getInfo" query with
 * the signed-in member's session key.
 */
#include "KNClasses/NewsFeedModel/Neighbours/KNNUserHeadUrlRequest.h"

#include "KCCommon/KCMainUser.h"

void KNNUserHeadUrlRequest::getHeadUrlByUserId(int64_t userId) {
    sendHeadUrlQuery(userId, std::nullopt);
}

void KNNUserHeadUrlRequest::getHeadUrlByUserId(int64_t userId, int32_t headUrlSwitch) {
    sendHeadUrlQuery(userId, headUrlSwitch);
}

void KNNUserHeadUrlRequest::sendHeadUrlQuery(int64_t userId, std::optional<int32_t> headUrlSwitch) {
    base::Dictionary params;
    params.set("session_key", KCMainUser::getInstance()->sessionKey());
    params.set("uid", userId);
    // Without a switch the key is left out altogether; a switch of 0 is still sent, as the
    // optional then holds a value.
    if (headUrlSwitch) {
        params.set("head_url_switch", *headUrlSwitch);
    }
    params.set("type", kHeadUrlInfoType);
    sendQuery(params, "user/getInfo");
}
