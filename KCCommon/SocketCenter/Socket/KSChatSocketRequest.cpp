/*
 * Builds the message stanza of an outgoing chat request, writes it through the shared chat socket
 * and later passes the outcome to the request's owner. Success reaches the owner through the main
 * queue, failure within the caller's own call. Both paths first look the owner up in a locked list
 * of owners that want no more callbacks.
 */
#include "KCCommon/SocketCenter/Socket/KSChatSocketRequest.h"

#include "KCCommon/SocketCenter/Socket/KSAsycSocket.h"
#include "KCCommon/SocketCenter/Socket/KSChatHosts.h"

#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "platform/base/DispatchQueue.h"

#include <algorithm>

std::string KSChatSocketRequest::messageStanza(const KSNetRequestObject& request) {
    const auto user = KCMainUser::sharedInstance()->identity();
    const std::string uid = std::to_string(user->userId.value_or(0));
    // Names and ids go into single-quoted attributes: a quote in a name must not break the stanza.
    const std::string target = NSStringEx::preParseER(request.targetUserId().value_or(""));
    // Target type 0 addresses a member, 1 a group room: for member 42 writing to 7 with type 1,
    // both addresses get the group domain and the type is "muc". With another target type all
    // three attributes stay empty.
    std::string from;
    std::string to;
    std::string type;
    if (request.targetType() == 0 || request.targetType() == 1) {
        const std::string domain(request.targetType() == 0 ? KSChatHosts::chatDomain : KSChatHosts::groupChatDomain);
        from = uid + "@" + domain;
        to = target + "@" + domain;
        type = request.targetType() == 0 ? "chat" : "muc";
    }
    const std::string subtype =
        request.auxChatType() ? "subtype='" + NSStringEx::preParseER(*request.auxChatType()) + "'" : std::string();
    const std::string retry =
        request.retryCount() >= 1 ? "retry='" + std::to_string(request.retryCount()) + "'" : std::string();
    // The body goes in unescaped because it is markup itself; escaping would turn its elements
    // into plain text.
    return "<message fname='" + NSStringEx::preParseER(user->userName.value_or("")) + "' from='" + from + "' to='" +
           to + "' type='" + type + "' " + subtype + " " + retry + ">" + request.richBodyXmlString().value_or("") +
           "</message>";
}

void KSChatSocketRequest::sendChatRequestWithObject(const std::shared_ptr<KSNetRequestObject>& request) {
    sendChatRequestInRichBodyWithObject(request);
}

void KSChatSocketRequest::sendChatRequestInRichBodyWithObject(const std::shared_ptr<KSNetRequestObject>& request) {
    // The bare body is kept for saving, the full stanza for sending; both must be in the record
    // before the socket gets it.
    request->setMessageToSave(request->richBodyXmlString());
    request->setMessageToSend(messageStanza(*request));
    KSAsycSocket::sharedInstance()->sendRequestWithObject(*request);
}

void KSChatSocketRequest::requestDidFinishSelectorWithInfoDic(const std::shared_ptr<KSNetRequestObject>& request,
                                                              const base::Value& info) {
    auto owner = request->ownerObject();
    if (owner && !isGone(owner)) {
        base::mainQueue().async([owner, request, info] { owner->onConnectionRequestBackSuccessDic(request, info); });
    }
}

void KSChatSocketRequest::requestDidFailSelectorWithInfoDic(const std::shared_ptr<KSNetRequestObject>& request,
                                                            const base::Value& info) {
    auto owner = request->ownerObject();
    // isGone has released its lock by the time the owner is called, so the owner may cancel itself
    // from the callback.
    if (owner && !isGone(owner)) {
        owner->onConnectionRequestBackErrorDic(request, info);
    }
}

void KSChatSocketRequest::cancelHttpRequestForDelegate(const std::shared_ptr<KSChatRequestOwner>& owner) {
    std::lock_guard lock(mutex_);
    delegateDisappearArray_.push_back(owner);
}

void KSChatSocketRequest::clearAllDeleteCache() {
    std::lock_guard lock(mutex_);
    delegateDisappearArray_.clear();
}

bool KSChatSocketRequest::isGone(const std::shared_ptr<KSChatRequestOwner>& owner) const {
    std::lock_guard lock(mutex_);
    // An entry whose owner has died locks to null and matches no live owner, even one created
    // later at the same address.
    return std::any_of(delegateDisappearArray_.begin(), delegateDisappearArray_.end(),
                       [&](const std::weak_ptr<KSChatRequestOwner>& gone) { return gone.lock() == owner; });
}
