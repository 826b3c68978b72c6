#pragma once
// Registration by mobile phone and the steps of the registration guide: "register/getVerifyCode" (an SMS code
// for a number without an account), "register/noPassword" (the account, with a password the server makes),
// "register/validateName", "place/getNearBySchools", "user/searchInfo" (schools by name, type 4; a university's
// departments, type 8), "user/simpleFillInfo", "friends/guideRecommend" and "user/changePassword".
//
// What these methods create (registered members, sent codes, changed passwords, filled-in names and schools)
// lives in the server's MemberChanges (ServerState::members()), kept with the rest of its state. So that a registered
// member and a changed password sign in, registerIn() wraps the "client/login" and "client/getLoginInfo" already in the
// router: call it after LoginApi::registerIn(). The schools come from world/schools.json.

#include "server/ApiRouter.h"

#include <cstdint>
#include <string_view>

namespace server {

struct AccountsApi {
    // The code every SMS of the stand-in carries.
    static constexpr std::string_view kSmsCode = "20130";
    // Numbers with this prefix are ones the SMS gateway cannot reach: "register/getVerifyCode" answers result 0.
    static constexpr std::string_view kUnreachablePrefix = "170";
    // Ids of registered members count up from here.
    static constexpr uint64_t kFirstRegisteredUid = 200000101;
    // Schools within this many metres of a position are near it.
    static constexpr double kNearbyMetres = 5000;

    // Error codes of these methods.
    static constexpr int kNumberRegistered = 10010;  // getVerifyCode: sign in instead
    static constexpr int kBadNumber = 10011;         // not eleven digits starting with 1
    static constexpr int kBadName = 10020;           // validateName: not a name of 2 to 10 Chinese characters
    static constexpr int kInfoAlreadyFilled = 26003; // simpleFillInfo a second time
    static constexpr int kWrongOldPassword = 10002;  // changePassword
    static constexpr int kBadNewPassword = 10031;    // changePassword: not 6 to 20 characters

    static void registerIn(ApiRouter& router);
};

} // namespace server
