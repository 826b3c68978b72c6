#pragma once
// "profile/getInfo" for one member, handing back a KCProfileInfo; silent on errors like KCUserGetInfoRequest.

#include "KCCommon/KCBaseRequest.h"
#include "KNClasses/Home/KCProfileInfo.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

class KCProfileGetInfoRequest : public KCBaseRequest {
public:
    static constexpr std::string_view kMethod = "profile/getInfo";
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
