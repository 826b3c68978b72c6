#pragma once
// A member sets or changes the password ("user/changePassword"). A member registered by phone has never seen
// the password the server generated, so the password screen sends that stored one as the old password. The
// reply's content is not read; common errors show as heads-up messages; the caller installs the callbacks.
//
// Main thread.

#include "KCCommon/KCBaseRequest.h"
#include "platform/base/SequenceChecker.h"

#include <memory>
#include <string_view>

class KCChangePasswordRequest : public KCBaseRequest {
public:
    static std::shared_ptr<KCChangePasswordRequest> create() { return std::make_shared<KCChangePasswordRequest>(); }

    // Both passwords in clear text.
    void changePassword(std::string_view newPassword, std::string_view oldPassword);

private:
    base::SequenceChecker sequence_;
};
