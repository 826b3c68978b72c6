/*
 * Builds one query from the ids it is given and the values KCVoicePlayCount supplies, and hands it
 * to the base request.
 */
#include "KCCommon/KCVoiceCommentIncPlayCount.h"

#include "KCCommon/KCVoicePlayCount.h"

void KCVoiceCommentIncPlayCount::incVoiceCommentPlayCount(int64_t ownerId, int64_t sourceId, int64_t commentId,
                                                          int32_t addCount, int32_t type) {
    sequence_.check();
    // A count of 0 or -3 goes out as 1, while 5 stays 5.
    sendQuery(base::Dictionary{{"session_key", KCVoicePlayCount::sessionKey()},
                               {"comment_id", base::Value(commentId)},
                               {"source_id", base::Value(sourceId)},
                               {"owner_id", base::Value(ownerId)},
                               {"voice_playCount", base::Value(KCVoicePlayCount::atLeastOne(addCount))},
                               {"ugc_type", base::Value(type)}},
              "voicecomment/incPlayCount");
}
