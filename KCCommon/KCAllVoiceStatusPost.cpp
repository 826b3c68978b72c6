#include "KCCommon/KCAllVoiceStatusPost.h"

#include "platform/base/KeyedUnarchiver.h"

void KCAllVoiceStatusPost::send(int32_t itemType, base::Dictionary fields, std::string_view method) {
    markSendTime(itemType);
    pair_ = std::move(fields);
    hasPair_ = true;
    sendQuery(pair_, method);
}

void KCAllVoiceStatusPost::delVoiceStatusWithVoiceID(int64_t voiceId) {
    sequence_.check();
    send(0, base::Dictionary{{"voice_id", base::Value(voiceId)}}, "status/delVoice");
}

void KCAllVoiceStatusPost::publishVoiceStatusComment(const std::string& content, int64_t voiceId,
                                                     int32_t commentOwnerId, int32_t statusOwnerId) {
    sequence_.check();
    send(1,
         base::Dictionary{{"voice_id", base::Value(voiceId)},
                          {"owner_id", base::Value(commentOwnerId)},
                          {"content", base::Value(content)},
                          {"rid", base::Value(statusOwnerId)}},
         "status/createVoiceComment");
}

void KCAllVoiceStatusPost::delVoiceStatusCommentWithVoiceID(int64_t voiceId, int64_t commentId) {
    sequence_.check();
    send(0, base::Dictionary{{"voice_id", base::Value(voiceId)}, {"comment_id", base::Value(commentId)}},
         "status/delVoiceComment");
}

std::shared_ptr<NetvaneOperation> KCAllVoiceStatusPost::copy() const {
    auto post = std::make_shared<KCAllVoiceStatusPost>();
    copyFormInto(*post);
    return post;
}

namespace {

const base::ArchiveRegistration voiceStatusPostRegistration("KCAllVoiceStatusPost", [](base::KeyedUnarchiver& coder) {
    auto post = std::make_shared<KCAllVoiceStatusPost>();
    post->decodePostWithCoder(coder);
    return std::shared_ptr<NetvaneOperation>(post);
});

} // namespace
