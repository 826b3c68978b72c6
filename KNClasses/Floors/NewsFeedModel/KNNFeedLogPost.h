#pragma once
// The feed's small logs (advert records, read marks): hidden posts of the one outgoing queue, sent one at a
// time in order, off the send-queue screen, signed with the member's secret as a form. Nobody waits for their
// answer; the queue records it in the post's state.
//
// Main thread; the queue sends from its own worker.

#include "KCCommon/KCFormPost.h"

#include <optional>
#include <string>

class KNNFeedLogPost : public KCFormPost {
protected:
    // Item type 0 keeps it off the send-queue screen; the send time names it.
    void markHidden() { markSendTime(0); }
};

// "ads/record": one record of an advert (shown, clicked, closed, picture loaded).
class KNNAidPost final : public KNNFeedLogPost {
public:
    // A second call sends the first parameters again.
    void requestWithParams(const base::Value& params);

    std::shared_ptr<NetvaneOperation> copy() const override;
    std::string archiveClassName() const override { return "KNNAidPost"; }
};

// "feed/read": marks one feed as read.
class KNNNewsFeedReadPost final : public KNNFeedLogPost {
public:
    // Nothing without a feed id. "type" and "source_id" go only with the link feeds 8001 to 8004 and 8015,
    // "is_mini_feed" only when it is 1.
    void requestWithId(const base::Value& feedId, int32_t newsFeedType, const base::Value& sourceId,
                       const base::Value& isMiniFeed);
    int64_t targetFeedId() const { return targetFeedId_; }

    std::shared_ptr<NetvaneOperation> copy() const override;
    std::string archiveClassName() const override { return "KNNNewsFeedReadPost"; }

private:
    int64_t targetFeedId_ = 0;
};
