#pragma once
// "client/login" (account and password digest, signed with the application secret) and "client/getLoginInfo"
// (the stored session, refreshed at every start of the client).

#include "server/ApiRouter.h"

namespace server {

struct LoginApi {
    static void registerIn(ApiRouter& router);
};

} // namespace server
