#pragma once
// "client/login" (account and password digest, signed with the application secret) and "client/getLoginInfo"
// (the stored session, refreshed at every start of the client), "client/logout" (the session ends), and
// "app/getInfo" (the application that asks for single sign-on), "user/fillInfo" (a new member's first profile
// details) and "push/setUndisturbed" (quiet hours, sent at an account's first login).

#include "server/ApiRouter.h"

namespace server {

struct LoginApi {
    static void registerIn(ApiRouter& router);
};

} // namespace server
