/*
 * Turns a loose parameter dictionary into one server call and sends it in one of two ways. callFor
 * picks out the fields a call may carry, and sendFriendRequest sends nothing when no call results.
 * Both ways post the same notification, but the queued one posts at once and the direct one only
 * after the reply confirms it.
 */
#include "KCCommon/KNNAddFriendRequest.h"

#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCPublishPost.h"
#include "platform/base/NotificationCenter.h"

namespace {

// A number or a text, as the caller gave it; nothing for any other kind or an empty text.
std::optional<std::string> KNNAddFriendRequestText(const base::Value& params, std::string_view key) {
    const base::Value& value = params.find(key);
    // The id 12345 and the text "12345" both come out as "12345", so callers need not agree on one
    // kind.
    if (const auto text = value.asString(); text && !text->empty()) {
        return std::string(*text);
    }
    if (const auto number = value.asInt64()) {
        return std::to_string(*number);
    }
    return std::nullopt;
}

void KNNAddFriendRequestAnnounce(const base::Dictionary& params) {
    base::NotificationCenter::defaultCenter().post(kKNNSendFriendRequestNotification, base::Value(params));
}

} // namespace

std::optional<KNNAddFriendRequest::Call> KNNAddFriendRequest::callFor(const base::Value& params) {
    Call call;
    call.params.set("session_key", KCMainUser::sharedInstance()->sessionKey());
    // A member id wins when both are given; the phone number is read only if this yields nothing.
    if (const auto uid = KNNAddFriendRequestText(params, "uid")) {
        call.method = kMemberMethod;
        call.params.set("uid", *uid);
        if (const auto from = KNNAddFriendRequestText(params, "addfriendfrom")) {
            call.params.set("addfriendfrom", *from);
        }
    } else if (const auto phone = KNNAddFriendRequestText(params, "phone_number")) {
        call.method = kContactMethod;
        call.params.set("phone_number", *phone);
    } else {
        // Nobody to ask: a call without a method would only fail at the server.
        return std::nullopt;
    }
    return call;
}

void KNNAddFriendRequest::sendFriendRequest(const base::Value& params, bool withSendQueue) {
    sequence_.check();
    const auto call = callFor(params);
    if (!call) {
        return;
    }
    if (withSendQueue) {
        sendFriendRequestBySendQueue(*call, KNNAddFriendRequestText(params, "user_name").value_or(""));
    } else {
        sendFriendRequestWithOutQueue(*call);
    }
}

void KNNAddFriendRequest::sendFriendRequestBySendQueue(const Call& call, const std::string& userName) {
    auto post = std::make_shared<KCPublishPost>();
    post->postState()->setTitle("添加" + userName + "为好友");
    post->publishPostWith(nullptr, call.params, call.method);
    // Posted as soon as the entry is handed over, without waiting for an answer.
    KNNAddFriendRequestAnnounce(call.params);
}

void KNNAddFriendRequest::sendFriendRequestWithOutQueue(const Call& call) {
    auto request = KCBaseRequest::create();
    // A copy of its own for the callback, since the caller's call may be gone when the reply
    // comes.
    const base::Dictionary params = call.params;
    request->setOnCompletion([params](const base::Value& reply) {
        const base::Value& result = reply.find("result");
        // The result counts as a number or as a text; a reply without it announces nothing.
        if (result.asInt64().value_or(0) == 1 || result.asString() == std::optional<std::string_view>("1")) {
            KNNAddFriendRequestAnnounce(params);
        }
    });
    // The call holds the request until its reply.
    request->sendQuery(call.params, call.method);
}
