#pragma once
// The reporter of clicks on a merchant's promoted content: one GET per click to a tracking address, fired and
// forgotten; nothing in the client waits for or reads the answer. One per process.
//
// Main thread only.

#include "platform/base/PassKey.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"

#include <optional>
#include <string>
#include <string_view>

class KNNCheckInStatic {
public:
    static KNNCheckInStatic& sharedInstance();
    explicit KNNCheckInStatic(base::PassKey<KNNCheckInStatic>) {}

    // One GET to the address; an address that does not parse is logged and dropped.
    void checkInCharging(std::string_view address);
    void checkInLog(std::string_view address) { checkInCharging(address); }

    // The tracking address of a click that opens `link`; none without the promotion's tracking base.
    static std::optional<std::string> trackingAddress(const base::Value& para, std::string_view link,
                                                      int32_t actionType, int32_t nc);
    // Reports a click on the page under `linkKey` of the promotion; nothing when the link or the base is missing.
    void reportClick(const base::Value& para, std::string_view linkKey, int32_t actionType, int32_t nc = 0);

private:
    base::SequenceChecker sequence_;
};
