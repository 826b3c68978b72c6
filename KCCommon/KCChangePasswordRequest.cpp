/*
 * Builds the call from the two given texts and from the session key that KCMainUser holds at that
 * moment, so it must run while the member whose password changes is still the signed-in one.
 */
#include "KCCommon/KCChangePasswordRequest.h"

#include "KCCommon/KCMainUser.h"

#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"

void KCChangePasswordRequest::changePassword(std::string_view newPassword, std::string_view oldPassword) {
    sequence_.check();
    sendQuery(base::Dictionary{{"old_password", base::Value(oldPassword)},
                               {"new_password", base::Value(newPassword)},
                               {"vc_flag", base::Value("0")},
                               {"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                               {"uniq_id", base::Value(UIDeviceIdentifierAddition::macAddress())}},
              "user/changePassword");
}
