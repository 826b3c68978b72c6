#pragma once
// "profile/getInfo" for one member, handing back a KCProfileInfo; silent on errors like KCUserGetInfoRequest.

#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCProfileInfo.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

class KCProfileGetInfoRequest : public KCBaseRequest {
public:
    static constexpr std::string_view kMethod = "profile/getInfo";
    // The type masks in use besides KCUser's: the native home (opened from the nearby list), the older home,
    // the main menu's network line, the birthday greeting, and the head URLs alone.
    static constexpr int32_t kHomeType = 8418368;
    static constexpr int32_t kNearbyHomeType = 62534;
    static constexpr int32_t kOlderHomeType = 24640;
    static constexpr int32_t kNetworkType = 1;
    static constexpr int32_t kBirthType = 4;
    static constexpr int32_t kHeadURLsType = 0;
    using SuccessCallback = std::function<void(const std::shared_ptr<KCProfileInfo>& info)>;

    KCProfileGetInfoRequest();

    // session_key, uid (not for none or an empty text), type as decimal text.
    void getProfileInfoForUid(std::optional<std::string_view> uid, int32_t type);

    const SuccessCallback& onGetProfileInfoSuccess() const { return onGetProfileInfoSuccess_; }
    void setOnGetProfileInfoSuccess(SuccessCallback callback) { onGetProfileInfoSuccess_ = std::move(callback); }

    // The parameters both member requests send.
    static base::Dictionary memberParameters(std::optional<std::string_view> uid, int32_t type);

private:
    SuccessCallback onGetProfileInfoSuccess_;
};
