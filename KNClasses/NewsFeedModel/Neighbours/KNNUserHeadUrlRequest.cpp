#include "KNClasses/NewsFeedModel/Neighbours/KNNUserHeadUrlRequest.h"

#include "KCCommon/KCMainUser.h"

void KNNUserHeadUrlRequest::getHeadUrlByUserId(int64_t userId) {
    base::Dictionary params;
    params.set("session_key", KCMainUser::getInstance()->sessionKey());
    params.set("uid", userId);
    params.set("type", kHeadUrlInfoType);
    sendQuery(params, "user/getInfo");
}
