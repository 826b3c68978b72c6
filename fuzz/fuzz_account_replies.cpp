// Registration and school replies come from the network: their readers must take any JSON without failing,
// and only give schools that have both an id and a name.
#include "KCCommon/KCClientRegisterRequest.h"
#include "KCCommon/KCGetNearBySchoolRequest.h"

#include "platform/base/Json.h"

#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const base::Value reply = base::Json::read(std::span<const uint8_t>(data, size)).value;
    (void)KCClientRegisterRequest::isVerifyCodeSent(reply);
    (void)KCClientRegisterRequest::registerResult(reply);
    (void)KCClientRegisterRequest::registerMessage(reply);
    (void)KCClientRegisterRequest::initialPassword(reply);
    if (const auto schools = KCGetNearBySchoolRequest::schoolsOfReply(reply)) {
        for (const auto& school : *schools) {
            if (school.id().empty() || school.name().empty())
                std::abort();
        }
    }
    return 0;
}
