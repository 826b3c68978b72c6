#pragma once
// What the receiver of a private photo asks of it: "secretstatus/get" answers status 1 with "content" (the
// JSON text of "playtime" and "originalsrc", as the sender stored them) while nobody has opened it, and 2
// once it was opened ("secretstatus/read") or when the id is unknown.

#include "server/ApiRouter.h"

namespace server {

struct SecretStatusApi {
    static void registerIn(ApiRouter& router);
};

} // namespace server
