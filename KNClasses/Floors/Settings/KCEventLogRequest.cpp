/*
 * Checks one event, turns it into request parameters together with the current session key and
 * sends it. A null type or a missing or empty stack text ends the call silently.
 */
#include "KNClasses/Floors/Settings/KCEventLogRequest.h"

#include "KCCommon/KCMainUser.h"

#include <cmath>

void KCEventLogRequest::logWithEventType(const base::Value& eventType, const std::optional<std::string>& exceptionType,
                                         const std::optional<std::string>& stackInfo,
                                         const std::optional<base::Date>& createTime) {
    sequence_.check();
    if (eventType.isNull() || !stackInfo || stackInfo->empty()) {
        return;
    }
    base::Dictionary params{
        {"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
        {"event_type", eventType},
        {"exception_type", base::Value(exceptionType && !exceptionType->empty() ? *exceptionType : "0")},
        {"stack_info", base::Value(*stackInfo)}};
    // Without a time the "createtime" key is left out altogether. Fractions are floored, so 12.9
    // seconds is sent as 12.
    if (createTime) {
        params.set("createtime", base::Value(static_cast<int64_t>(std::floor(createTime->timeIntervalSince1970()))));
    }
    sendQuery(params, "phoneclient/eventLog");
}
