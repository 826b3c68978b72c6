#pragma once
// A new member's personal name and school ("user/simpleFillInfo"), sent by the school steps of the registration
// guide. The caller installs the callbacks; common errors show as heads-up messages.
//
// Main thread.

#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCSchoolBaseInfo.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <memory>
#include <string_view>

class KCUserFullSimpleInfoRequest : public KCBaseRequest {
public:
    // The server already has the member's name and school: the school steps go on as after a success.
    static constexpr int64_t kInfoAlreadyFilledCode = 26003;

    static std::shared_ptr<KCUserFullSimpleInfoRequest> create() {
        return std::make_shared<KCUserFullSimpleInfoRequest>();
    }

    void fullUserSimpleInfo(std::string_view name, const KCSchoolBaseInfo& school);

private:
    base::SequenceChecker sequence_;
};
