/*
 * Builds the parameters of two calls about a single voice status, session key included, and leaves
 * common fields, signing and queueing to the inherited sendQuery.
 */
#include "KCCommon/KCAllVoiceStatusRequest.h"

#include "KCCommon/KCVoicePlayCount.h"

// The request must already be held by a std::shared_ptr, because sendQuery takes a shared
// reference to it.
void KCAllVoiceStatusRequest::getVoiceStatusWithID(int64_t voiceId, int64_t ownerId) {
    sendQuery(base::Dictionary{{"session_key", KCVoicePlayCount::sessionKey()},
                               {"voice_id", base::Value(voiceId)},
                               {"owner_id", base::Value(ownerId)}},
              "status/getVoiceById");
}

void KCAllVoiceStatusRequest::incVoiceStatusPlayCntWithID(int64_t voiceId, int64_t ownerId, int32_t count) {
    sendQuery(base::Dictionary{{"session_key", KCVoicePlayCount::sessionKey()},
                               {"voice_id", base::Value(voiceId)},
                               {"owner_id", base::Value(ownerId)},
                               {"voice_playCount", base::Value(KCVoicePlayCount::atLeastOne(count))}},
              "status/incPlayCount");
}
