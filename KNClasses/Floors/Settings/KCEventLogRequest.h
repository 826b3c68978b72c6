#pragma once
// One event for the server's event log ("phoneclient/eventLog"): its type, an exception type ("0" when none),
// a stack text and, when given, the time as whole seconds since 1970. Nothing is sent without a type or
// without a stack text. The reply takes the request base's default handling.
//
// Main thread.

#include "KCCommon/KCBaseRequest.h"

#include "platform/base/Date.h"
#include "platform/base/Value.h"
#include "platform/base/SequenceChecker.h"

#include <memory>
#include <optional>
#include <string>

class KCEventLogRequest : public KCBaseRequest {
public:
    static std::shared_ptr<KCEventLogRequest> create() { return std::make_shared<KCEventLogRequest>(); }

    void logWithEventType(const base::Value& eventType, const std::optional<std::string>& exceptionType,
                          const std::optional<std::string>& stackInfo, const std::optional<base::Date>& createTime);

private:
    base::SequenceChecker sequence_;
};
