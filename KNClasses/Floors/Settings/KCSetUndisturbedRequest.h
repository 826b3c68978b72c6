#pragma once
// Tells the server the quiet hours during which it sends no pushes ("push/setUndisturbed"). The hours are
// given in the device's time zone and sent as whole hours of the server's zone (Asia/Shanghai), "HH00"; no
// hours switch quiet hours off. The reply is not read.
//
// Main thread.

#include "KCCommon/KCBaseRequest.h"
#include "platform/base/SequenceChecker.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KCSetUndisturbedRequest : public KCBaseRequest {
public:
    static constexpr std::string_view kServerTimeZone = "Asia/Shanghai";

    static std::shared_ptr<KCSetUndisturbedRequest> create() { return std::make_shared<KCSetUndisturbedRequest>(); }

    // Start and end as "HH:mm" ("24:00" is midnight, the next day's hour 00). Without either, or with one that
    // is no time, both go as empty texts.
    void sendQueryWithStartTime(const std::optional<std::string>& startTime, const std::optional<std::string>& endTime);

    // "HH00" of the time in the server's zone, for today's date on the device; nothing for a text that is no
    // "HH:mm".
    static std::optional<std::string> serverHour(std::string_view deviceTime);

private:
    base::SequenceChecker sequence_;
};
