/*
 * Sends the three private-photo calls. Each method reads the member's session key at the moment of
 * the call, adds its own parameters and hands one dictionary to sendQuery with the method's path;
 * no state is kept here between calls.
 */
#include "KCCommon/SocketCenter/KCPrivateMsgRequest.h"

#include "KCCommon/KCMainUser.h"
#include "platform/base/Json.h"

void KCPrivateMsgRequest::storeSecretMessageOfUrl(std::string_view url, int playTime) {
    const auto user = KCMainUser::sharedInstance();
    // The dictionary becomes JSON text first, because content goes out as one string parameter. A
    // member without a head picture sends an empty headsrc, not a missing one.
    base::Dictionary content{{"playtime", base::Value(playTime)},
                             {"headsrc", base::Value(user->headurl().value_or(std::string()))},
                             {"originalsrc", base::Value(url)}};
    sendQuery(base::Dictionary{{"session_key", base::Value(user->sessionKey())},
                               {"content", base::Value(base::Json::write(base::Value(std::move(content))))}},
              "secretstatus/store");
}

void KCPrivateMsgRequest::getResourceInfoById(std::string_view resourceId) {
    sendQuery(base::Dictionary{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                               {"resource_id", base::Value(resourceId)}},
              "secretstatus/get");
}

void KCPrivateMsgRequest::readResourceId(std::string_view resourceId) {
    sendQuery(base::Dictionary{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                               {"resource_id", base::Value(resourceId)}},
              "secretstatus/read");
}
