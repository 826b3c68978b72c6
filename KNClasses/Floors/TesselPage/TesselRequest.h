#pragma once
// The HTTP engine that fetches page documents for a hybrid page: a GET of a full address, with the page's own
// headers ("Accept-Encoding": "gzip, deflate") and the engine's default agent, answered on the main thread.
// One request at a time: a cancelled request calls neither callback.
//
// Main thread only.

#include "KCCommon/Netvane/NetvaneEngine.h"
#include "platform/base/SequenceChecker.h"

#include <functional>
#include <memory>
#include <string>

class TesselRequest : public NetvaneEngine {
public:
    using Completion = std::function<void(const std::shared_ptr<NetvaneOperation>& operation)>;
    using Failure = std::function<void(const net::Error& error)>;

    TesselRequest(std::optional<std::string> hostName, std::optional<std::string> apiPath,
                  std::optional<base::Dictionary> customHeaderFields);

    void send(const std::string& urlString);
    void cancelRequest();

    void setOnCompletion(Completion completion) { onCompletion_ = std::move(completion); }
    void setOnError(Failure failure) { onError_ = std::move(failure); }
    const std::shared_ptr<NetvaneOperation>& operation() const { return operation_; }

private:
    std::shared_ptr<NetvaneOperation> operation_;
    Completion onCompletion_;
    Failure onError_;
    base::SequenceChecker sequence_;
};
