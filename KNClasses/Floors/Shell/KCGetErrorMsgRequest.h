#pragma once
// Asks the server for the current error texts ("phoneclient/getErrorMsg"), optionally only those changed
// since a time. The reply goes to the caller as it is, not into the server key-values: the caller decides
// what to do with it. Shows no error by itself.
//
// Main thread only.

#include "KCCommon/KCBaseRequest.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <memory>
#include <optional>

class KCGetErrorMsgRequest : public KCBaseRequest {
public:
    static constexpr std::string_view kMethod = "phoneclient/getErrorMsg";

    KCGetErrorMsgRequest();
    static std::shared_ptr<KCGetErrorMsgRequest> create() { return std::make_shared<KCGetErrorMsgRequest>(); }

    // session_key, and modify_time when given.
    void loadFromModifyTime(std::optional<int64_t> modifyTime);

private:
    base::SequenceChecker sequence_;
};
