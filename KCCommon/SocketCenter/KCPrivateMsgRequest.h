#pragma once
// A private photo's picture on the server: stored ("secretstatus/store", answering its resource id), asked for
// ("secretstatus/get": status 1 with the seconds and address in "content", or 2 when it is gone) and reported
// opened ("secretstatus/read").

#include "KCCommon/KCBaseRequest.h"

class KCPrivateMsgRequest : public KCBaseRequest {
public:
    // content: the JSON text of {"playtime", "headsrc" (the member's head picture), "originalsrc" (the URL)}.
    void storeSecretMessageOfUrl(std::string_view url, int playTime);
    void getResourceInfoById(std::string_view resourceId);
    void readResourceId(std::string_view resourceId);
};
