#pragma once
// The people the member may know: "friends/recommend", 20 a page from page 1. A first page starts the list
// again (its people replace the old ones); a next page adds its people until the server's total is listed.
// Every entry is a proposed person's record, in reply order.
//
// Main thread only.

#include "KNClasses/Friends/Shared/KNRecommendFriendsItem.h"
#include "KNClasses/Shell/Lists/KNModel.h"

#include <memory>
#include <string_view>
#include <vector>

class KNRecommendFriendsModel final : public KNModel {
public:
    static constexpr std::string_view kMethod = "friends/recommend";
    static constexpr int32_t kPageSize = 20;

    static std::shared_ptr<KNRecommendFriendsModel> create() { return std::make_shared<KNRecommendFriendsModel>(); }
    KNRecommendFriendsModel();

    const std::vector<std::shared_ptr<KNRecommendFriendsItem>>& people() const { return people_; }

    void didFinishLoad(const base::Value& reply) override;

private:
    std::vector<std::shared_ptr<KNRecommendFriendsItem>> people_;
};
