#pragma once
// The people the member may know: "friends/recommend", 20 a page from page 1. A first page starts the list
// again (its people replace the old ones, so a refresh lists nobody twice); a next page adds its people, and
// none is asked for once the server's total is held (nor before any total came).
//
// Main thread only.

#include "KNClasses/Friends/KNFriendsForFindModel.h"
#include "platform/base/SequenceChecker.h"

#include <memory>
#include <string_view>

class KNRecommendFriendsModel final : public KNFriendsForFindModel {
public:
    static constexpr std::string_view kMethod = "friends/recommend";

    static std::shared_ptr<KNRecommendFriendsModel> create() { return std::make_shared<KNRecommendFriendsModel>(); }
    KNRecommendFriendsModel();

    void load(bool more) override;
    void didFinishLoad(const base::Value& reply) override;

    // The page last asked for.
    int32_t page() const { return page_; }
    void setPage(int32_t page) { page_ = page; }

private:
    int32_t page_ = 1;
    base::SequenceChecker sequence_;
};
