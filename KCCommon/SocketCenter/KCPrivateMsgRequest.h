#pragma once
// Stores a private photo's picture on the server ("secretstatus/store") and answers its resource id.

#include "KCCommon/KCBaseRequest.h"

class KCPrivateMsgRequest : public KCBaseRequest {
public:
    // content: the JSON text of {"playtime", "headsrc" (the member's head picture), "originalsrc" (the URL)}.
    void storeSecretMessageOfUrl(std::string_view url, int playTime);
};
