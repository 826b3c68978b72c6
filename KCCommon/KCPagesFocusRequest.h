#pragma once
// Following several public pages at once: one "batch/run" of "page/becomeFan" calls, one per page in the order
// given, each with the member's session key and the action-log misc the caller names ("10457" of the guide).
// Nothing is sent for no pages. Completion and error are the creator's to install.
//
// Main thread.

#include "KCCommon/KCBatchRequest.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class KCPagesFocusRequest final : public KCBatchRequest {
public:
    static constexpr std::string_view kGuideFocusHtf = "10457";

    void focusPagesBatchRequest(const std::vector<int64_t>& pageIds, const std::string& misc);

private:
    base::SequenceChecker sequence_;
};
