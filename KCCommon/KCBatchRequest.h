#pragma once
// Several API calls in one HTTP request, the method "batch/run". A subclass (friend requests, guide steps,
// contact matching, pages ...) fills requestAry with the inner calls, each a dictionary with "method" in the
// dotted form ("friends.accept") and its own parameters, then calls sendBatchQuery(). Each inner call is
// completed with the identity parameters, signed with the member's secret key and carried in "method_feed";
// the outer call is signed as every call is.
//
// The answer (a JSON array with one result per inner call, or an error object) reaches onCompletion whole;
// errors of single inner calls are inside it. An error of the outer call reaches onError without a heads-up
// message, and a sign-in-again code gets no special treatment here.
//
// Batches are built for a signed-in member only. Main thread.

#include "KCCommon/KCBaseRequest.h"

#include "platform/base/Value.h"
#include "platform/base/SequenceChecker.h"

#include <string>

class KCBatchRequest : public KCBaseRequest {
public:
    static constexpr std::string_view kMethod = "batch/run";

    KCBatchRequest();
    ~KCBatchRequest() override;

    // Sends the inner calls of requestAry as one "batch/run"; nothing when there are none.
    void sendBatchQuery();
    // "method_feed" of the inner calls: a JSON array of their signed query texts, in order.
    static std::string methodFeed(const base::Array& calls);

    NetvaneOperation::CompletionHandler completionHandler() override;

    base::Array& requestAry() { return requestAry_; }
    const base::Array& requestAry() const { return requestAry_; }
    void setRequestAry(base::Array calls) { requestAry_ = std::move(calls); }

private:
    void handleBatchReply(const NetvaneOperation& finished);

    base::Array requestAry_;
    base::SequenceChecker sequence_;
};
