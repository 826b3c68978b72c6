#include "KCCommon/KCAllPhotoVoiceRequest.h"

#include "KCCommon/KCVoicePlayCount.h"

void KCAllPhotoVoiceRequest::incVoicePhotoPlayCntWithID(int64_t voiceId, int64_t ownerId, int32_t count,
                                                        int32_t voiceSourceType) {
    sequence_.check();
    sendQuery(base::Dictionary{{"session_key", KCVoicePlayCount::sessionKey()},
                               {"voice_id", base::Value(voiceId)},
                               {"owner_id", base::Value(ownerId)},
                               {"voice_playCount", base::Value(KCVoicePlayCount::atLeastOne(count))},
                               {"voice_source", base::Value(voiceSourceType)}},
              "photos/incPlayCount");
}
