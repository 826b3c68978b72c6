// Registration and school replies come from the network: their readers must take any JSON without failing,
// and give one school for each entry of the list that has both an id and a name (the values may be empty
// texts: the server's word is taken as it stands), and none for the others.
#include "KCCommon/KCClientRegisterRequest.h"
#include "KCCommon/KCGetNearBySchoolRequest.h"

#include "platform/base/Json.h"

#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const base::Value reply = base::Json::read(std::span<const uint8_t>(data, size)).value_or(base::Value());
    (void)KCClientRegisterRequest::isVerifyCodeSent(reply);
    (void)KCClientRegisterRequest::registerResult(reply);
    (void)KCClientRegisterRequest::registerMessage(reply);
    (void)KCClientRegisterRequest::initialPassword(reply);
    if (const auto schools = KCGetNearBySchoolRequest::schoolsOfReply(reply)) {
        size_t complete = 0;
        for (const base::Value& entry : reply["schools"].asArray())
            complete += !entry["school_id"].isNull() && !entry["school_name"].isNull();
        if (schools->size() != complete)
            std::abort();
    }
    return 0;
}
