#pragma once
// The first profile details of a new member ("user/fillInfo"): name, gender, birthday and life stage, sent by
// the complete-profile step. A plain API call: common errors show as heads-up messages, the sign-in-again
// codes are broadcast, and the caller installs the callbacks.
//
// Main thread.

#include "KCCommon/KCBaseRequest.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KCFillInfoRequest : public KCBaseRequest {
public:
    static std::shared_ptr<KCFillInfoRequest> create() { return std::make_shared<KCFillInfoRequest>(); }

    // The birth text is year-month-day ("1990-5-07"); each part goes as a number. Nothing is sent without a
    // name, a birth text of three parts or a stage text.
    void fillInfoWithName(const std::optional<std::string>& name, bool isMale,
                          const std::optional<std::string>& birthInfo, const std::optional<std::string>& stageInfo);

    // 30 "工作者", 20 "大学生", 10 "中学生", 90 anything else.
    static int64_t stageCode(std::string_view stageInfo);

private:
    base::SequenceChecker sequence_;
};
