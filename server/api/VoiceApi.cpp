/*
 * Answers the fetch, play count and delete calls for voices by checking their parameters and
 * replying with fixed or derived values. Each handler first runs missing over its required ids,
 * then tests narrower ranges, and the count calls end with badCount. A failed check returns its
 * error reply at once; otherwise the call ends in done, or in the voice itself for the fetch.
 * Nothing is stored by these handlers.
 */
#include "server/api/VoiceApi.h"

#include "server/ApiError.h"

#include <string>

namespace server {

namespace {

base::Value done() {
    base::Value reply;
    reply.set("result", int64_t{1});
    return reply;
}

// A play count the client sends is at least 1; anything else is a fault of the client.
std::optional<base::Value> badCount(const ApiCall& call) {
    // The presence test must come first, since an empty optional may not be dereferenced. An
    // absent count therefore gets the same error as a count of 0.
    const auto count = call.id("voice_playCount");
    if (!count || *count < 1) {
        return errorReply(ApiError::MissingParameter, "参数 voice_playCount 无效");
    }
    return std::nullopt;
}

// Keys are checked in the order given and the first failure is the one named, so a call lacking
// both voice_id and owner_id hears about voice_id.
std::optional<base::Value> missing(const ApiCall& call, std::initializer_list<std::string_view> keys) {
    for (const auto key : keys) {
        if (!call.id(key)) {
            return errorReply(ApiError::MissingParameter, "缺少参数 " + std::string(key));
        }
    }
    return std::nullopt;
}

base::Value getVoiceById(ApiCall& call) {
    if (auto error = missing(call, {"voice_id", "owner_id"})) {
        return *error;
    }
    // Reading the ids without a further test relies on the check above having passed.
    const std::string id = std::to_string(*call.id("voice_id"));
    const std::string owner = std::to_string(*call.id("owner_id"));
    base::Value reply;
    reply.set("voice_id", static_cast<int64_t>(*call.id("voice_id")));
    reply.set("owner_id", static_cast<int64_t>(*call.id("owner_id")));
    // Owner 7 and voice 42 give status_7_42_12s.mp3. The 12 in the name matches voice_length
    // below, so change both together.
    reply.set("voice_url", "{img}/voice/status_" + owner + "_" + id + "_12s.mp3");
    reply.set("voice_length", int64_t{12});
    reply.set("voice_rate", int64_t{16000});
    return reply;
}

base::Value incStatusPlayCount(ApiCall& call) {
    if (auto error = missing(call, {"voice_id", "owner_id"})) {
        return *error;
    }
    // The count error wins if there is one; otherwise the plain success is sent.
    return badCount(call).value_or(done());
}

base::Value incPhotoPlayCount(ApiCall& call) {
    if (auto error = missing(call, {"voice_id", "owner_id", "voice_source"})) {
        return *error;
    }
    // This is read only after missing has confirmed it, so the dereference holds; keep that order.
    const uint64_t source = *call.id("voice_source");
    if (source != 3 && source != 4) {
        return errorReply(ApiError::MissingParameter, "参数 voice_source 无效");
    }
    return badCount(call).value_or(done());
}

base::Value incCommentPlayCount(ApiCall& call) {
    if (auto error = missing(call, {"comment_id", "source_id", "owner_id", "ugc_type"})) {
        return *error;
    }
    const uint64_t type = *call.id("ugc_type");
    if (type < 1 || type > 4) {
        return errorReply(ApiError::MissingParameter, "参数 ugc_type 无效");
    }
    return badCount(call).value_or(done());
}

base::Value delVoice(ApiCall& call) {
    // No further range applies to a delete: any id that can be read is confirmed.
    return missing(call, {"voice_id"}).value_or(done());
}

base::Value delVoiceComment(ApiCall& call) {
    return missing(call, {"voice_id", "comment_id"}).value_or(done());
}

} // namespace

void VoiceApi::registerIn(ApiRouter& router) {
    router.add("status/getVoiceById", ApiRouter::Access::Session, getVoiceById);
    router.add("status/incPlayCount", ApiRouter::Access::Session, incStatusPlayCount);
    router.add("photos/incPlayCount", ApiRouter::Access::Session, incPhotoPlayCount);
    router.add("voicecomment/incPlayCount", ApiRouter::Access::Session, incCommentPlayCount);
    router.addPublishing("status/delVoice", ApiRouter::Access::Session, delVoice);
    router.addPublishing("status/delVoiceComment", ApiRouter::Access::Session, delVoiceComment);
}

} // namespace server
