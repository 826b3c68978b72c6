#pragma once
// Asks "user/getBar" for the advert of one slot of the news feed and keeps it as the one row of resultAry
// (a KNNAdvertFeedItem), or no row when the slot has no advert. Each load sends only the keys it is given
// (with the member's session key), so a slot of an earlier load is never sent again by mistake.
//
// Main thread only.

#include "KNClasses/Floors/Lists/KNModel.h"
#include "KNClasses/Floors/NewsFeedModel/KNNAdvertFeedItem.h"
#include "platform/base/SequenceChecker.h"

class KNNGetAdvertModel : public KNModel {
public:
    static constexpr std::string_view kMethod = "user/getBar";

    KNNGetAdvertModel();
    static std::shared_ptr<KNNGetAdvertModel> create() { return std::make_shared<KNNGetAdvertModel>(); }

    // slot_id, screen_scale, access_type, mobile_operator, ua, place_data and user_id of the dictionary.
    void loadWithParams(const base::Value& params);
    void dealResult(const base::Value& reply);
    // The advert of the last load; nothing when the slot had none.
    std::shared_ptr<KNNAdvertFeedItem> advert() const;

    void didStartLoad() override;
    void didFinishLoad(const base::Value& reply) override;
    void didFailLoadWithError(const KCError& error) override;
    void didCancelLoad() override;

private:
    base::SequenceChecker sequence_;
};
