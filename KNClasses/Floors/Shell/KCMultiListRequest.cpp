/*
 * Sends a single query whose session key is read when load is called, not at construction.
 */
#include "KNClasses/Floors/Shell/KCMultiListRequest.h"

#include "KCCommon/KCMainUser.h"

KCMultiListRequest::KCMultiListRequest() {
    setAutoShowError(false);
}

void KCMultiListRequest::load() {
    sequence_.check();
    sendQuery(base::Dictionary{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())}}, kMethod);
}
