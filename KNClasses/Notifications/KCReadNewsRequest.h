#pragma once
// Marks notices read on the server ("news/readNewsBySourceId"): one call per notice in one batch when a list
// is cleared, or a single call. The type sent is 635 for a like, else the record's own. The answers are not
// read.
//
// Main thread.

#include "KCCommon/KCBatchRequest.h"

#include "platform/base/Value.h"
#include "platform/base/SequenceChecker.h"

#include <memory>

class KCReadNewsRequest : public KCBatchRequest {
public:
    static std::shared_ptr<KCReadNewsRequest> create() { return std::make_shared<KCReadNewsRequest>(); }

    void readNewsBatchRequestWithDataArray(base::ArrayView records);
    void readNewsRequestWithData(const base::Value& record);

    // The type the server is told of: "635" for a record with "likeMsg" 1, else its "type" as text.
    static std::string readType(const base::Value& record);

private:
    base::SequenceChecker sequence_;
};
