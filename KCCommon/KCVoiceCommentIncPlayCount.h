#pragma once
// The play count of a voice comment ("voicecomment/incPlayCount"). Immediate signed calls whose replies are not read
// and whose errors are not shown; a play count below 1 is sent as 1.
//
// Main thread.

#include "KCCommon/KCBaseRequest.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <memory>

class KCVoiceCommentIncPlayCount : public KCBaseRequest {
public:
    KCVoiceCommentIncPlayCount() { setAutoShowError(false); }
    static std::shared_ptr<KCVoiceCommentIncPlayCount> create() {
        return std::make_shared<KCVoiceCommentIncPlayCount>();
    }

    void incVoiceCommentPlayCount(int64_t ownerId, int64_t sourceId, int64_t commentId, int32_t addCount, int32_t type);

private:
    base::SequenceChecker sequence_;
};
