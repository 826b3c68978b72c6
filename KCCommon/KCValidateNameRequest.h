#pragma once
// The server's check of the personal name a new member typed ("register/validateName"): the name step moves on
// only after it succeeded. Signed with the application secret and sent without a session; the reply's content
// is not read (success is the absence of an error). Common errors show as heads-up messages; the caller
// installs the callbacks.
//
// Main thread.

#include "KCCommon/KCBaseRequest.h"
#include "platform/base/SequenceChecker.h"

#include <memory>
#include <string_view>

class KCValidateNameRequest : public KCBaseRequest {
public:
    static std::shared_ptr<KCValidateNameRequest> create() { return std::make_shared<KCValidateNameRequest>(); }

    void validateName(std::string_view name);

private:
    base::SequenceChecker sequence_;
};
