#pragma once
// Sends the device's push token to the server ("push/addToken" for a signed-in member, else
// "push/addTokenNoReg"), trying again at once after a failure, three requests at most. The pending request
// holds the model, so a caller may let go of it after the first call.
//
// Main thread only.

#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <memory>
#include <string>

class KNDeviceTokenModel : public std::enable_shared_from_this<KNDeviceTokenModel> {
public:
    static constexpr int32_t kMaxTries = 3;

    static std::shared_ptr<KNDeviceTokenModel> create() { return std::make_shared<KNDeviceTokenModel>(); }
    void loadWithDeviceToken(const std::string& token);
    int32_t retryCount() const { return retryCount_; }

private:
    int32_t retryCount_ = 0;
    base::SequenceChecker sequence_;
};
