#pragma once
// The members an address-book upload found: "contact/getFriends", 20 a page. Every page adds its people to those
// held (a screen may hand the model the upload's own first rows, so page 1 adds too); there are more while fewer
// than the reported count are held.
//
// Main thread only.

#include "KNClasses/Floors/FriendsShared/KNRecommendFriendsItem.h"
#include "KNClasses/Floors/Lists/KNModel.h"
#include "platform/base/SequenceChecker.h"

#include <memory>
#include <string_view>
#include <vector>

class KNFriendsForFindModel : public KNModel {
public:
    static constexpr std::string_view kMethod = "contact/getFriends";
    static constexpr int32_t kPageSize = 20;

    KNFriendsForFindModel();

    void didFinishLoad(const base::Value& reply) override;
    // The people of a reply's list, appended in order (entries that are no objects are skipped).
    void appendPeople(const base::Value& list);

    const std::vector<std::shared_ptr<KNRecommendFriendsItem>>& people() const { return people_; }

protected:
    void clearPeople();

private:
    std::vector<std::shared_ptr<KNRecommendFriendsItem>> people_;
    base::SequenceChecker sequence_;
};
