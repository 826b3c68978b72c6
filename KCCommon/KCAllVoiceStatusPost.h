#pragma once
// Queued changes of a voice status: deleting it ("status/delVoice"), and adding ("status/createVoiceComment")
// or deleting ("status/delVoiceComment") a comment on it. Deletes stay off the send-queue screen; a new
// comment is listed there. Each object sends one change.
//
// Main thread; the queue sends from its own worker.

#include "KCCommon/KCFormPost.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <memory>
#include <string>

class KCAllVoiceStatusPost final : public KCFormPost {
public:
    static std::shared_ptr<KCAllVoiceStatusPost> create() { return std::make_shared<KCAllVoiceStatusPost>(); }

    void delVoiceStatusWithVoiceID(int64_t voiceId);
    // publishVoiceStatusComment:VoiceID:CommentOwnerID:statusOwnerID:
    void publishVoiceStatusComment(const std::string& content, int64_t voiceId, int32_t commentOwnerId,
                                   int32_t statusOwnerId);
    void delVoiceStatusCommentWithVoiceID(int64_t voiceId, int64_t commentId);

    std::shared_ptr<NetvaneOperation> copy() const override;
    std::string archiveClassName() const override { return "KCAllVoiceStatusPost"; }

private:
    void send(int32_t itemType, base::Dictionary fields, std::string_view method);
    base::SequenceChecker sequence_;
};
