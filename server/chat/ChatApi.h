#pragma once
// The API methods of the chat: the media a message carries ("photos/uploadOnly" with the part "data",
// "talk/voiceUploadBin2" with the part "data" and a 64-bit toid), the private photo's resource id
// ("secretstatus/store"), the default contacts of an empty chat list ("talk/getDefaultGroupMember"), the
// public accounts with their command menus ("user/getPublicAccounts"), a conversation's push switch
// ("push/get").
//
// A test refuses an upload with failNext(method, Fault::error(10)); setShortResourceIds makes
// "secretstatus/store" answer a one-character id; setUploadsWithoutAddresses leaves the img_* out of photo
// uploads.

#include "server/ApiRouter.h"

namespace server {

struct ChatApi {
    static void registerIn(ApiRouter& router);
    static void setShortResourceIds(bool shortIds);
    // "photos/uploadOnly" answers success without the picture addresses.
    static void setUploadsWithoutAddresses(bool without);
};

} // namespace server
