#pragma once
// "user/getInfo" for one member, handing back a KCUserInfo. Errors are silent (no heads-up message, no
// callback) unless the caller sets its own onError.
//
//     auto request = std::make_shared<KCUserGetInfoRequest>();
//     request->setOnGetUserInfoSuccess([](const std::shared_ptr<KCUserInfo>& info) { ... });
//     request->getUserInfoForUid("200000001", KCUser::kUserInfoAllSections);

#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCUserInfo.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

class KCUserGetInfoRequest : public KCBaseRequest {
public:
    static constexpr std::string_view kMethod = "user/getInfo";
    // The type masks in use besides KCUser's whole record: the large head image, the head URL alone.
    static constexpr int32_t kLargeHeadType = 8192;
    static constexpr int32_t kHeadURLType = 2048;
    using SuccessCallback = std::function<void(const std::shared_ptr<KCUserInfo>& info)>;

    KCUserGetInfoRequest();

    // session_key, uid (not for none or an empty text), type as decimal text, head_url_switch 31.
    void getUserInfoForUid(std::optional<std::string_view> uid, int32_t type);

    const SuccessCallback& onGetUserInfoSuccess() const { return onGetUserInfoSuccess_; }
    void setOnGetUserInfoSuccess(SuccessCallback callback) { onGetUserInfoSuccess_ = std::move(callback); }

private:
    SuccessCallback onGetUserInfoSuccess_;
};
