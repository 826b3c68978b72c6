#pragma once
// Asks "user/getInfo" for one member's head URL (type 2048) without showing its errors.

#include "KCCommon/KCBaseRequest.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class KNNUserHeadUrlRequest : public KCBaseRequest {
public:
    static constexpr int32_t kHeadUrlInfoType = 2048;

    KNNUserHeadUrlRequest() { setAutoShowError(false); }
    static std::shared_ptr<KNNUserHeadUrlRequest> create() { return std::make_shared<KNNUserHeadUrlRequest>(); }

    void getHeadUrlByUserId(int64_t userId);
    // The same with the server's head size switch.
    void getHeadUrlByUserId(int64_t userId, int32_t headUrlSwitch);

    // The head URL of a member, asked once while the program runs: callers for a member whose answer is under
    // way wait for it, later ones get it at once. `done` gets "" when the server gave none or failed, and the
    // next caller asks again. Main thread.
    static void headUrlOfUser(int64_t userId, std::function<void(const std::string& url)> done);

private:
    void sendHeadUrlQuery(int64_t userId, std::optional<int32_t> headUrlSwitch);
    base::SequenceChecker sequence_;
};
