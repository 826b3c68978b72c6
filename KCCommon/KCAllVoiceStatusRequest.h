#pragma once
// The fetch of one voice status and its play count ("status/getVoiceById", "status/incPlayCount"). Immediate signed
// calls whose replies are not read and whose errors are not shown; a play count below 1 is sent as 1.
//
// Main thread.

#include "KCCommon/KCBaseRequest.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <memory>

class KCAllVoiceStatusRequest : public KCBaseRequest {
public:
    KCAllVoiceStatusRequest() { setAutoShowError(false); }
    static std::shared_ptr<KCAllVoiceStatusRequest> create() { return std::make_shared<KCAllVoiceStatusRequest>(); }

    void getVoiceStatusWithID(int64_t voiceId, int64_t ownerId);
    void incVoiceStatusPlayCntWithID(int64_t voiceId, int64_t ownerId, int32_t count);

private:
    base::SequenceChecker sequence_;
};
