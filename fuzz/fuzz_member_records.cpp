// Member records come from the network: "user/getInfo" and "profile/getInfo" replies must build without
// failing whatever the JSON holds, keep each value of a dictionary reply as it came, and give one part record
// for each element of every list.
#include "KCCommon/KCProfileInfo.h"
#include "KCCommon/KCUserInfo.h"

#include "platform/base/Json.h"

#include <cstdlib>
#include <span>

namespace {

size_t elements(const base::Value& reply, std::string_view key) {
    const base::Value& list = reply.find(key);
    return list.isArray() ? list.size() : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const base::Value reply = base::Json::read(std::span<const uint8_t>(data, size)).value_or(base::Value());
    const KCUserInfo info(reply);
    const KCProfileInfo profile(reply);
    if (info.universityList().size() != elements(reply, "university_list") ||
        info.workplaceList().size() != elements(reply, "workplace_list") ||
        info.collegeList().size() != elements(reply, "college_list") ||
        info.highSchoolList().size() != elements(reply, "highschool_list") ||
        info.juniorHighSchoolList().size() != elements(reply, "junior_high_school_list") ||
        info.elementarySchoolList().size() != elements(reply, "elementary_school_list"))
        std::abort();
    if (reply.isDictionary() && (!(info.uid() == reply.find("uid")) || !(profile.network() == reply.find("network")) ||
                                 !(profile.status().content() == reply.find("status").find("content"))))
        std::abort();
    return 0;
}
