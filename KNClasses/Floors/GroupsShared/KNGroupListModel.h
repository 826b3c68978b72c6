#pragma once
// The places near the member with the location-based groups of each ("lbsgroup/getPOIsByLocation"), page
// after page from offset 0. The places loaded so far are kept in the member's nearby cache with the position
// they were asked for, so that a position within 0.01 degrees of it is answered from the cache without a
// request. A further page adds only places not shown yet.
//
// Main thread only.

#include "KNClasses/Floors/Lists/KNModel.h"
#include "platform/base/SequenceChecker.h"

#include <optional>
#include <string>

class KNGroupListModel : public KNModel {
public:
    static constexpr std::string_view kMethod = "lbsgroup/getPOIsByLocation";
    static constexpr std::string_view kNoPositionText = "定位失败，请检查网络设置";
    static constexpr int64_t kNoPositionCode = 20401;
    static constexpr double kSamePlace = 0.01;

    static std::shared_ptr<KNGroupListModel> create() { return std::make_shared<KNGroupListModel>(); }
    KNGroupListModel() { setCurrentPageIdx(0); }

    void loadNearByGroupsFromCacheWithLatitude(const std::optional<std::string>& latitude,
                                               const std::optional<std::string>& longitude);
    void loadMoreNearByGroupsWithLatitude(const std::optional<std::string>& latitude,
                                          const std::optional<std::string>& longitude, bool more);
    bool isSamePlaceWithLatitude(const base::Value& latitude, const base::Value& longitude) const;
    void saveToCache();
    void didFinishLoad(const base::Value& reply) override;

    // The place entry of a row (a dictionary), or null.
    const base::Value& placeAt(size_t index) const;
    void replacePlace(size_t index, base::Value place);

private:
    void failForPosition(int64_t code);

    std::string latitude_;
    std::string longitude_;
    bool more_ = false;
    base::SequenceChecker sequence_;
};
