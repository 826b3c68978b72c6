#pragma once
// One signed call of the HTTP API, and the base of the request classes of every feature. It copies the
// caller's parameters, adds the common ones, chooses the signing secret (its own secretKey, else the
// signed-in member's, else the application's), posts the call as a form to the API URL followed by "/" and
// the method, and hands the reply dictionary to onCompletion or a KCError to onError, on the main thread.
//
// A feature's request derives from it, installs its callbacks in its constructor and adds a sending
// operation:
//
//     class KCFriendsRequest : public KCBaseRequest {
//     public:
//         KCFriendsRequest() {
//             setAutoShowError(false);
//             setOnCompletion([this](const base::Value& reply) { ... reply["friend_list"] ... });
//         }
//         void getFriends(int page) {
//             sendQuery(base::Dictionary{{"session_key", ...}, {"page", page}}, "friends/getFriends");
//         }
//     };
//     auto request = std::make_shared<KCFriendsRequest>();   // always held by std::shared_ptr
//     request->getFriends(1);                                 // the call keeps the request alive until it ends
//
// Replies: a dictionary without "error_code" goes to onCompletion (with "requestIdentifier" when the caller
// gave one; a reply that is a JSON array stands for its first element, an empty one for an empty dictionary,
// and a first element that is no dictionary is handed on as it is); a dictionary with it becomes a KCError for onError,
// except the sign-in-again codes (102, 106, 10003 to 10005), which post kNotificationShowAlertLogin and call neither
// callback. A common error is shown as a heads-up message first while autoShowError is set (the default). A transport
// failure, an empty reply, a reply that is not UTF-8 and one that is no JSON reach onError too, so every call ends in
// exactly one callback, the sign-in-again notice aside, unless it is cancelled.
//
// Main thread only.

#include "KCCommon/KCError.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "KCCommon/Netvane/NetvaneOperation.h"

#include "platform/base/Value.h"
#include "platform/base/SequenceChecker.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KCBaseRequest : public NetvaneEngine {
public:
    using CompletionCallback = std::function<void(const base::Value& reply)>;
    using ErrorCallback = std::function<void(const KCError& error)>;

    // The parameter that names a call for its owner; never sent.
    static constexpr std::string_view kRequestIdentifierKey = "requestIdentifier";

    KCBaseRequest();
    ~KCBaseRequest() override;
    static std::shared_ptr<KCBaseRequest> create() { return std::make_shared<KCBaseRequest>(); }

    // Builds and queues one call; the parameters may be nothing.
    virtual void sendQuery(const std::optional<base::Dictionary>& params, std::string_view method);
    // The host-list call of the API host failover: no caller parameters, the member's session_key, the common
    // parameters except misc, posted to the given base URL and "/" and the method.
    void getHostNameByMethod(std::string_view method, std::string_view host);
    // A plain GET of the URL through the same queue, unsigned, with callbacks that do nothing (the tracking
    // URLs of feed adverts).
    void sendCPCLogRequest(std::string_view url);
    // Cancels the call in flight; no callback of it runs afterwards.
    void cancelRequest();

    // The reply handler, failure handler and body encoder that sendQuery gives to its operation. Each holds
    // the request until its call has ended (the encoder holds the call's secret only).
    virtual NetvaneOperation::CompletionHandler completionHandler();
    virtual NetvaneOperation::ErrorHandler errorHandler();
    virtual NetvaneOperation::EncodingHandler postDataEncodingHandler();

    std::shared_ptr<NetvaneOperation> operation() const { return operation_.lock(); }
    const base::Dictionary& fields() const { return fields_; }
    // The secret of the next call only; cleared when that call is queued.
    const std::optional<std::string>& secretKey() const { return secretKey_; }
    void setSecretKey(std::optional<std::string> secret) { secretKey_ = std::move(secret); }
    bool autoShowError() const { return autoShowError_; }
    void setAutoShowError(bool show) { autoShowError_ = show; }
    const CompletionCallback& onCompletion() const { return onCompletion_; }
    void setOnCompletion(CompletionCallback callback) { onCompletion_ = std::move(callback); }
    const ErrorCallback& onError() const { return onError_; }
    void setOnError(ErrorCallback callback) { onError_ = std::move(callback); }
    const std::string& requestURL() const { return requestURL_; }

protected:
    // This request as its handlers hold it; the request must be owned by a std::shared_ptr.
    std::shared_ptr<KCBaseRequest> retainedSelf();
    // A handler's first step: the call has ended, so the request no longer tracks its operation (unless a
    // newer call of the request is under way).
    void forgetOperation();
    // Shows a common error when autoShowError is set (and the caller allows it), then calls onError.
    void reportError(const KCError& error, bool mayShow = true);
    void reportCompletion(const base::Value& reply);

private:
    void handleReply(const NetvaneOperation& finished);
    void handleFailure(const net::Error& error);
    // Queues a signed POST of fields_ to the URL.
    void post(std::string url, std::optional<std::string> identifier);

    std::weak_ptr<NetvaneOperation> operation_;
    base::Dictionary fields_;
    std::optional<std::string> secretKey_;
    bool autoShowError_ = true;
    CompletionCallback onCompletion_;
    ErrorCallback onError_;
    std::string requestURL_;
    base::SequenceChecker sequence_;
};
