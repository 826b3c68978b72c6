#pragma once
// Members recommended as friends to a new member ("friends/guideRecommend"), found by the phone number, the
// school and, when known, the position: the guide's friend step and the freshman group screen. The caller
// installs the callbacks and reads the reply's "friends"; common errors show as heads-up messages.
//
// Main thread.

#include "KCCommon/KCBaseRequest.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KCGetGuideRecommendRequest : public KCBaseRequest {
public:
    static constexpr int64_t kPageSize = 50;

    static std::shared_ptr<KCGetGuideRecommendRequest> create() {
        return std::make_shared<KCGetGuideRecommendRequest>();
    }

    // The position (millionths of a degree, decimal text) goes only when both texts are there and not empty.
    void getFriendsRecommendInfo(std::string_view phoneNumber, std::string_view schoolName, int32_t schoolId,
                                 const std::optional<std::string>& lat, const std::optional<std::string>& lon);

    // What the last call asked for.
    const std::optional<std::string>& schoolName() const { return schoolName_; }
    const std::optional<std::string>& phoneNumber() const { return phoneNumber_; }
    const std::optional<std::string>& lat() const { return lat_; }
    const std::optional<std::string>& lon() const { return lon_; }

private:
    std::optional<std::string> schoolName_;
    std::optional<std::string> phoneNumber_;
    std::optional<std::string> lat_;
    std::optional<std::string> lon_;
    base::SequenceChecker sequence_;
};
