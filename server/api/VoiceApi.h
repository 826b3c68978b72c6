#pragma once
// Voice statuses beyond their upload ("status/createVoice" is PhotoApi's): the fetch of one voice, the play
// counts of statuses, photo voices and voice comments, and the deletes. Every call is in the request log;
// the play counts are summed per voice for tests.
//
// "status/getVoiceById": voice_id, owner_id -> the voice with its URL on the image host and a length.
// "status/incPlayCount": voice_id, owner_id, voice_playCount (at least 1).
// "photos/incPlayCount": the same and voice_source (3 or 4).
// "voicecomment/incPlayCount": comment_id, source_id, owner_id, voice_playCount, ugc_type (1 to 4).
// "status/delVoice": voice_id. "status/delVoiceComment": voice_id, comment_id.

#include "server/ApiRouter.h"

namespace server {

struct VoiceApi {
    static void registerIn(ApiRouter& router);
};

} // namespace server
