#pragma once
// Asks "user/getInfo" for one member's head URL (type 2048) without showing its errors.

#include "KCCommon/KCBaseRequest.h"

#include <cstdint>
#include <optional>

class KNNUserHeadUrlRequest : public KCBaseRequest {
public:
    static constexpr int32_t kHeadUrlInfoType = 2048;

    KNNUserHeadUrlRequest() { setAutoShowError(false); }
    static std::shared_ptr<KNNUserHeadUrlRequest> create() { return std::make_shared<KNNUserHeadUrlRequest>(); }

    void getHeadUrlByUserId(int64_t userId);
    // The same with the server's head size switch.
    void getHeadUrlByUserId(int64_t userId, int32_t headUrlSwitch);

private:
    void sendHeadUrlQuery(int64_t userId, std::optional<int32_t> headUrlSwitch);
};
