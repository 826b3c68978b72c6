#pragma once
// Turns an outgoing request record into the message stanza and reports the outcome of each tracked request
// to the record's owner. Owners that went away (cancelHttpRequestForDelegate) are not called back.

#include "KCCommon/SocketCenter/Socket/KSNetRequestObject.h"

#include "platform/base/Value.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The owner of a sent chat request.
class KSChatRequestOwner {
public:
    virtual ~KSChatRequestOwner() = default;
    // Main queue. info: "reqObject" is not carried (the request is passed), "retDic" as given.
    virtual void onConnectionRequestBackSuccessDic(const std::shared_ptr<KSNetRequestObject>& request,
                                                   const base::Value& info) = 0;
    // The thread that settles the request, under the store's lock. info: "errCode", "errType", "errMsg".
    virtual void onConnectionRequestBackErrorDic(const std::shared_ptr<KSNetRequestObject>& request,
                                                 const base::Value& info) = 0;
};

class KSChatSocketRequest {
public:
    // The whole message stanza of the request.
    static std::string messageStanza(const KSNetRequestObject& request);

    // Builds the stanza into the request and writes it on the chat socket.
    void sendChatRequestWithObject(const std::shared_ptr<KSNetRequestObject>& request);
    void sendChatRequestInRichBodyWithObject(const std::shared_ptr<KSNetRequestObject>& request);

    void requestDidFinishSelectorWithInfoDic(const std::shared_ptr<KSNetRequestObject>& request,
                                             const base::Value& info);
    void requestDidFailSelectorWithInfoDic(const std::shared_ptr<KSNetRequestObject>& request, const base::Value& info);

    void cancelHttpRequestForDelegate(const std::shared_ptr<KSChatRequestOwner>& owner);
    void clearAllDeleteCache();

private:
    bool isGone(const std::shared_ptr<KSChatRequestOwner>& owner) const;
    mutable std::mutex mutex_;
    std::vector<std::weak_ptr<KSChatRequestOwner>> delegateDisappearArray_;
};
