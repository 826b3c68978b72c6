/*
 * Builds a signed voice upload, puts it on the main send queue and archives what is needed to
 * build its body again. publishPostWith completes and signs the fields, sendQuery sets up the POST
 * with its handlers and queues it, and bodySource assembles the multipart body from the kept
 * fields and recording. The two callbacks are not written to the archive here, so a decoded post
 * starts with the default ones.
 */
#include "KCCommon/KCUploadVoiceStatus.h"

#include "KCCommon/KCFeedVoiceStore.h"
#include "KCCommon/KCMainSendQueue.h"
#include "KCCommon/KCPostForm.h"
#include "KCCommon/KCRequestSupport.h"

KCUploadVoiceStatus::KCUploadVoiceStatus() {
    postState()->setTitle(std::string(kTitle));
    postState()->setIsVoicePost(true);
}

void KCUploadVoiceStatus::standardFinish(const base::Value& reply) {
    const auto url = reply["voice_url"].asString();
    if (reply.contains("voice_id") && url) {
        if (const auto store = KCFeedVoiceStore::current()) {
            store->setAudioRead(std::string(*url));
        }
    }
}

void KCUploadVoiceStatus::publishPostWith(const base::Bytes& voiceData, const std::optional<base::Dictionary>& paramDic,
                                          std::optional<std::string_view> method) {
    sequence_.check();
    if (!paramDic || voiceData.empty()) {
        return;
    }
    method_ = std::string(method.value_or(kMethod));
    voiceData_ = voiceData;
    base::Dictionary pair = *paramDic;
    // One call id serves as both the record's send time and the request's common field, so the two
    // agree.
    const std::string callId = KCPostForm::callIdText();
    postState()->setSendTime(callId);
    KCPostForm::addCommonFields(pair, callId);
    pair.set("voice_size", base::Value(static_cast<int64_t>(voiceData_.size())));
    // Signing comes last because it works on the fields as they stand; one added afterwards, such
    // as the size, would not be covered.
    KCPostForm::addSignature(pair, "gordon quilter8");
    // bodySource reads this copy, not the fields given to sendQuery, which does not store them.
    // Without it the body would be empty.
    pair_ = pair;
    sendQuery(pair, method_);
}

void KCUploadVoiceStatus::sendQuery(const base::Dictionary& fields, std::string_view method) {
    sequence_.check();
    initWithURLString(KCRequestSupport::methodURL(method), fields, "POST");
    // The handlers hold copies of the callbacks rather than the post, which avoids an ownership
    // cycle. Callbacks set after this point do not affect this call.
    onCompletion(
        [didFinish = didFinishUploadVoice_, onError = onError_](const std::shared_ptr<NetvaneOperation>& done) {
            KCPostForm::deliverReply(done->responseData(), didFinish, onError);
        },
        KCPostForm::transportErrorHandler(onError_));
    // Queueing comes last, so the queue receives a post whose URL and handlers are already set.
    KCMainSendQueue::sharedMainQueue()->addToLinearQueue(sharedFromThisAs<KCBasePost>());
}

NetvaneOperation::BodySource KCUploadVoiceStatus::bodySource() const {
    if (!pair_) {
        return [] { return NetvaneRequestBody::Built{}; };
    }
    return [pair = *pair_, voice = voiceData_] {
        return NetvaneRequestBody::Built::described(
            KCPostForm::multipartBody(
                pair, {{KCPostForm::kVoicePartName, KCPostForm::kVoiceFileName, kVoiceContentType, voice}}),
            KCPostForm::kContentType);
    };
}

std::shared_ptr<NetvaneOperation> KCUploadVoiceStatus::copy() const {
    // A member added to this class must be copied here too, and added to both archive methods if
    // it is to outlast the process.
    auto post = std::make_shared<KCUploadVoiceStatus>();
    copyPostInto(*post);
    post->voiceData_ = voiceData_;
    post->pair_ = pair_;
    post->method_ = method_;
    post->voiceFileKey_ = voiceFileKey_;
    post->didFinishUploadVoice_ = didFinishUploadVoice_;
    post->onError_ = onError_;
    return post;
}

void KCUploadVoiceStatus::encodeWithCoder(base::KeyedArchiver& coder) const {
    KCBasePost::encodeWithCoder(coder);
    if (pair_) {
        coder.encodeValue(base::Value(*pair_), "publishParameter");
    }
    // The recording is written even when empty, while absent fields and an absent key are left out
    // and stay unset after decoding.
    coder.encodeBytes(voiceData_, "publishVoiceData");
    if (voiceFileKey_) {
        coder.encodeValue(base::Value(*voiceFileKey_), "voiceFileKey");
    }
}

void KCUploadVoiceStatus::decodeUploadWithCoder(base::KeyedUnarchiver& coder) {
    sequence_.check();
    decodePostWithCoder(coder);
    const base::Value pair = coder.decodeValueForKey("publishParameter");
    if (pair.isDictionary()) {
        pair_ = pair.asDictionary();
    }
    voiceData_ = coder.decodeBytesForKey("publishVoiceData").value_or(base::Bytes());
    if (const auto key = coder.decodeValueForKey("voiceFileKey").asString()) {
        voiceFileKey_ = std::string(*key);
    }
}

namespace {

// The name must equal archiveClassName(), which ties an archived post to this factory.
const base::ArchiveRegistration voiceRegistration("KCUploadVoiceStatus", [](base::KeyedUnarchiver& coder) {
    auto post = std::make_shared<KCUploadVoiceStatus>();
    post->decodeUploadWithCoder(coder);
    return std::static_pointer_cast<base::Archivable>(post);
});

} // namespace
