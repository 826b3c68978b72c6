#pragma once
// One signed API call for a manager or screen without a request class of its own (statistics, settings,
// notices, the first authorise screen ...). Make one per call, set the callbacks, send; the call keeps the
// assistant alive until it has ended, so the caller may drop it at once:
//
//     auto assistant = KCGeneralRequestAssistant::requestAssistant();
//     assistant->setOnCompletion([](const base::Value& reply) { ... });
//     assistant->setOnError([](const KCError& error) { ... });
//     assistant->sendQuery(base::Dictionary{{"session_key", ...}}, "phoneclient/actionLog");
//
// It works like KCBaseRequest, with these differences: a parameter "key" is the signing secret of the call
// and is not sent; "app/getInfo" carries only v, gz and misc of the common parameters; "requestIdentifier"
// is sent like any parameter; the reply reaches onCompletion as parsed; nothing is shown on screen; and
// "client/login", "client/logout" and "app/getInfo" hand even the sign-in-again codes to onError.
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

class KCGeneralRequestAssistant : public NetvaneEngine {
public:
    using CompletionCallback = std::function<void(const base::Value& reply)>;
    using ErrorCallback = std::function<void(const KCError& error)>;

    static constexpr std::string_view kSecretParameter = "key";

    KCGeneralRequestAssistant();
    ~KCGeneralRequestAssistant() override;
    static std::shared_ptr<KCGeneralRequestAssistant> requestAssistant();

    void sendQuery(const std::optional<base::Dictionary>& params, std::string_view method);
    // Cancels the call in flight; no callback of it runs afterwards.
    void cancelRequest();

    const base::Dictionary& fields() const { return fields_; }
    const CompletionCallback& onCompletion() const { return onCompletion_; }
    void setOnCompletion(CompletionCallback callback) { onCompletion_ = std::move(callback); }
    const ErrorCallback& onError() const { return onError_; }
    void setOnError(ErrorCallback callback) { onError_ = std::move(callback); }

private:
    void handleReply(const NetvaneOperation& finished, bool signInAgainApplies);
    void reportError(const KCError& error);

    std::weak_ptr<NetvaneOperation> operation_;
    base::Dictionary fields_;
    CompletionCallback onCompletion_;
    ErrorCallback onError_;
    base::SequenceChecker sequence_;
};
