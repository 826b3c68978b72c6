/*
 * Asks for recommended friends by phone number, school and, when known, position, and remembers
 * what was asked so that the screen can read it back beside the reply. The reply itself goes to
 * the callbacks that the caller has installed.
 */
#include "KCCommon/KCGetGuideRecommendRequest.h"

#include "KCCommon/KCMainUser.h"

#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"

void KCGetGuideRecommendRequest::getFriendsRecommendInfo(std::string_view phoneNumber, std::string_view schoolName,
                                                         int32_t schoolId, const std::optional<std::string>& lat,
                                                         const std::optional<std::string>& lon) {
    sequence_.check();
    phoneNumber_ = std::string(phoneNumber);
    schoolName_ = std::string(schoolName);
    // Kept as given, even when the position is not sent below.
    lat_ = lat;
    lon_ = lon;
    base::Dictionary params{{"phone_no", base::Value(phoneNumber)},
                            {"school_name", base::Value(schoolName)},
                            {"school_id", base::Value(schoolId)},
                            {"page_size", base::Value(kPageSize)},
                            {"uniq_id", base::Value(UIDeviceIdentifierAddition::macAddress())},
                            {"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())}};
    // Half a position is not sent: a latitude with an empty longitude leaves out both parameters.
    if (lat && !lat->empty() && lon && !lon->empty()) {
        params.set("lat_gps", base::Value(*lat));
        params.set("lon_gps", base::Value(*lon));
    }
    sendQuery(params, "friends/guideRecommend");
}
