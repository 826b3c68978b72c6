#pragma once
// What the comment bar asks the server about its target: how many comments it has, and whom the member may
// @-mention under it (its privacy level). A newer question cancels the one before.
//
// Main thread only.

#include "KCCommon/KCBaseRequest.h"

#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class KNMiniPublisherCounts final : public std::enable_shared_from_this<KNMiniPublisherCounts> {
public:
    // The count the server gave (none when the reply had none), after every answer.
    using CountAnswer = std::function<void(std::optional<int32_t>)>;
    using PrivacyAnswer = std::function<void(int64_t)>;

    KNMiniPublisherCounts(CountAnswer count, PrivacyAnswer privacy);
    ~KNMiniPublisherCounts();

    // Both ask with the keys the comment type takes from the target's query.
    void askCommentCount(const base::Dictionary& query, int commentType);
    void askPrivacy(const base::Dictionary& query, int commentType);

private:
    CountAnswer count_;
    PrivacyAnswer privacy_;
    std::shared_ptr<KCBaseRequest> countRequest_ = KCBaseRequest::create();
    std::shared_ptr<KCBaseRequest> privacyRequest_ = KCBaseRequest::create();
    base::SequenceChecker sequence_;
};
