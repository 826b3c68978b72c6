/*
 * Sends the registration's name and school step as one query, with the signed-in member's session
 * key and the device's MAC address added here.
 */
#include "KCCommon/KCUserFullSimpleInfoRequest.h"

#include "KCCommon/KCMainUser.h"

#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"

void KCUserFullSimpleInfoRequest::fullUserSimpleInfo(std::string_view name, const KCSchoolBaseInfo& school) {
    sequence_.check();
    // The session key is read at this moment, so the main user must already hold it before the
    // call.
    sendQuery(base::Dictionary{{"name", base::Value(name)},
                               {"school_name", base::Value(school.name())},
                               {"school_id", base::Value(school.id())},
                               {"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                               {"uniq_id", base::Value(UIDeviceIdentifierAddition::macAddress())}},
              "user/simpleFillInfo");
}
