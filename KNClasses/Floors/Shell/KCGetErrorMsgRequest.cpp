/*
 * Builds one query from the session key held at the time of the call and an optional time.
 */
#include "KNClasses/Floors/Shell/KCGetErrorMsgRequest.h"

#include "KCCommon/KCMainUser.h"

#include <string>

KCGetErrorMsgRequest::KCGetErrorMsgRequest() {
    setAutoShowError(false);
}

void KCGetErrorMsgRequest::loadFromModifyTime(std::optional<int64_t> modifyTime) {
    sequence_.check();
    base::Dictionary params{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())}};
    // Without a time the parameter is left out; a time of 0 is still sent, as "0".
    if (modifyTime) {
        params.set("modify_time", base::Value(std::to_string(*modifyTime)));
    }
    sendQuery(params, kMethod);
}
