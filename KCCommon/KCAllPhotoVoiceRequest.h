#pragma once
// The play count of a photo's voice ("photos/incPlayCount"). Immediate signed calls whose replies are not read and
// whose errors are not shown; a play count below 1 is sent as 1.
//
// Main thread.

#include "KCCommon/KCBaseRequest.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <memory>

class KCAllPhotoVoiceRequest : public KCBaseRequest {
public:
    KCAllPhotoVoiceRequest() { setAutoShowError(false); }
    static std::shared_ptr<KCAllPhotoVoiceRequest> create() { return std::make_shared<KCAllPhotoVoiceRequest>(); }

    void incVoicePhotoPlayCntWithID(int64_t voiceId, int64_t ownerId, int32_t count, int32_t voiceSourceType);

private:
    base::SequenceChecker sequence_;
};
