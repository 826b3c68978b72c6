/*
 * Asks the server about one pair of members and turns its answer into a number for the result
 * callback. The callback is looked up when the reply arrives, so it may be set after the question
 * is sent.
 */
#include "KNClasses/Chat/Dialogue/KCAreFriendsRequest.h"

#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"
#include "platform/base/Text.h"

KCAreFriendsRequest::KCAreFriendsRequest() {
    // A failed question only means no notice this time.
    setAutoShowError(false);
    setOnCompletion([this](const base::Value& reply) {
        if (onGetResult_) {
            onGetResult_(relationShipOfReply(reply));
        }
    });
}

int64_t KCAreFriendsRequest::relationShipOfReply(const base::Value& reply) {
    const base::Value& list = reply["friend_info_list"];
    // No list and an empty list give 1, but an entry whose value is neither text nor a number
    // falls through to 0.
    if (!list.isArray() || list.size() == 0) {
        return 1;
    }
    const base::Value& value = list[0]["are_friends"];
    if (const auto text = value.asString()) {
        return base::text::intValue(*text);
    }
    return value.asInt64().value_or(0);
}

void KCAreFriendsRequest::getRelationShipByPeerId(std::string_view peerId) {
    sequence_.check();
    const auto user = KCMainUser::sharedInstance();
    base::Dictionary params;
    // Without a known user id the question goes out with id 0.
    params.set("user_id_list_1", std::to_string(user->userId().value_or(0)));
    params.set("user_id_list_2", std::string(peerId));
    params.set("session_key", user->sessionKey());
    params.set("uniq_id", UIDeviceIdentifierAddition::macAddress());
    sendQuery(params, "friends/areFriends");
}
