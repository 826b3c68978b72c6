/*
 * Turns an image and some fields into a signed multipart post and hands it to the send queue. The
 * upload methods store the JPEG and collect their fields, signAndSend() completes and signs them,
 * and sendQuery() binds the request and queues it. The body is built later by the function from
 * bodySource(), out of copies of the photo and of pair_. Callbacks must be set before an upload
 * starts, because sendQuery() captures them as they are then.
 */
#include "KCCommon/KCPhotosUpload.h"

#include "KCCommon/KCMainSendQueue.h"
#include "KCCommon/KCPostForm.h"
#include "KCCommon/KCRequestSupport.h"

#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/Text.h"
#include "platform/gfx/ImageEncoder.h"

namespace {

// Six decimals, whatever the value: 0.5 becomes "0.500000".
std::string doubleText(float value) {
    return base::text::format("%f", static_cast<double>(value));
}

} // namespace

KCPhotosUpload::KCPhotosUpload() = default;

bool KCPhotosUpload::takePhoto(const gfx::ImagePtr& image) {
    sequence_.check();
    if (!image) {
        return false;
    }
    photoData_ = gfx::ImageEncoder::jpeg(*image, kJpegQuality).value_or(base::Bytes());
    return true;
}

void KCPhotosUpload::uploadPhoto(const gfx::ImagePtr& image, const base::Dictionary& paramDic,
                                 std::string_view method) {
    sequence_.check();
    if (!takePhoto(image)) {
        return;
    }
    postState()->setThumbnails(UIImageKNAdditions::scaleImage(image, {kThumbnailSide, kThumbnailSide}));
    signAndSend(paramDic, "gordon quilter1", method);
}

void KCPhotosUpload::uploadPhoto(const gfx::ImagePtr& image, const std::optional<std::string>& caption,
                                 const std::optional<std::string>& album, const std::optional<std::string>& placeJson,
                                 int32_t uploadType, bool isHeader) {
    sequence_.check();
    if (!takePhoto(image)) {
        return;
    }
    base::Dictionary pair;
    // The number is parsed only for this test; the album's own text is what gets sent. "12" is
    // sent as "aid", "0" is not.
    if (album && base::text::intValue(*album) != 0) {
        pair.set("aid", base::Value(*album));
    }
    if (caption) {
        pair.set("caption", base::Value(*caption));
    }
    if (!isHeader) {
        pair.set("upload_type", base::Value(std::to_string(uploadType)));
        if (placeJson) {
            pair.set("place_data", base::Value(*placeJson));
        }
    }
    signAndSend(std::move(pair), "gordon quilter3", isHeader ? "photos/uploadHead" : "photos/uploadbin");
}

void KCPhotosUpload::uploadCoverPhoto(const gfx::ImagePtr& image, const gfx::Rect& displayScale, int32_t) {
    sequence_.check();
    if (!takePhoto(image)) {
        return;
    }
    // The shown part travels in single precision, as the cover screen measures it.
    base::Dictionary pair{
        {"x_scale", base::Value(doubleText(static_cast<float>(displayScale.origin.x)))},
        {"y_scale", base::Value(doubleText(static_cast<float>(displayScale.origin.y)))},
        {"height_scale", base::Value(doubleText(static_cast<float>(displayScale.size.height)))},
        {"width_scale", base::Value(doubleText(static_cast<float>(displayScale.size.width)))},
    };
    signAndSend(std::move(pair), "gordon quilter5", "photos/uploadCover");
}

void KCPhotosUpload::signAndSend(base::Dictionary pair, std::string_view fallbackSig, std::string_view method) {
    sequence_.check();
    // One call id serves both as a field of the request and as the post's send time.
    const std::string callId = KCPostForm::callIdText();
    KCPostForm::addCommonFields(pair, callId);
    postState()->setSendTime(callId);
    // The signature comes after the other fields are in place; a field added or changed later
    // would not be covered by it.
    KCPostForm::addSignature(pair, fallbackSig);
    // Kept before queueing, because bodySource() builds from pair_ and not from the fields given
    // to sendQuery(). Whoever calls sendQuery() directly has to call setPair() first.
    pair_ = pair;
    sendQuery(pair, method);
}

void KCPhotosUpload::sendQuery(const base::Dictionary& fields, std::string_view method) {
    sequence_.check();
    initWithURLString(KCRequestSupport::methodURL(method), fields, "POST");
    // The handlers travel with every copy the queue sends; they hold the callbacks, never the post.
    onCompletion(
        [didFinish = didFinishUploadPhoto_, onError = onError_](const std::shared_ptr<NetvaneOperation>& done) {
            KCPostForm::deliverReply(done->responseData(), didFinish, onError);
        },
        KCPostForm::transportErrorHandler(onError_));
    // The queue shares ownership of the post, so the object must already be held by a shared_ptr,
    // as make_shared gives; one on the stack cannot be sent.
    KCMainSendQueue::sharedMainQueue()->addToLinearQueue(sharedFromThisAs<KCBasePost>());
}

NetvaneOperation::BodySource KCPhotosUpload::bodySource() const {
    if (!pair_) {
        return [] { return NetvaneRequestBody::Built{}; };
    }
    // Photo and fields are captured by value, so the worker that builds the body does not touch
    // this object while the main thread may change it.
    return [pair = *pair_, photo = photoData_] {
        return NetvaneRequestBody::Built::described(
            KCPostForm::multipartBody(
                pair, {{KCPostForm::kPhotoPartName, KCPostForm::kPhotoFileName, KCPostForm::kPhotoContentType, photo}}),
            KCPostForm::kContentType);
    };
}

// The copy gets a sequence checker of its own; the photo, fields and callbacks are taken over, so
// it can be sent and answered like the first.
std::shared_ptr<NetvaneOperation> KCPhotosUpload::copy() const {
    auto post = std::make_shared<KCPhotosUpload>();
    copyPostInto(*post);
    post->photoData_ = photoData_;
    post->pair_ = pair_;
    post->didFinishUploadPhoto_ = didFinishUploadPhoto_;
    post->onError_ = onError_;
    return post;
}

void KCPhotosUpload::encodeWithCoder(base::KeyedArchiver& coder) const {
    KCBasePost::encodeWithCoder(coder);
    coder.encodeBytes(photoData_, "photoData");
    // Without fields no key is written, and a post read back then has no pair_ and yields an empty
    // body.
    if (pair_) {
        coder.encodeValue(base::Value(*pair_), "pair");
    }
}

void KCPhotosUpload::decodeUploadWithCoder(base::KeyedUnarchiver& coder) {
    sequence_.check();
    decodePostWithCoder(coder);
    photoData_ = coder.decodeBytesForKey("photoData").value_or(base::Bytes());
    const base::Value pair = coder.decodeValueForKey("pair");
    if (pair.isDictionary()) {
        pair_ = pair.asDictionary();
    }
}

namespace {

// The name must equal archiveClassName(), by which a stored post finds this decoder. The cast
// gives the base type and keeps shared ownership.
const base::ArchiveRegistration photosUploadRegistration("KCPhotosUpload", [](base::KeyedUnarchiver& coder) {
    auto post = std::make_shared<KCPhotosUpload>();
    post->decodeUploadWithCoder(coder);
    return std::static_pointer_cast<base::Archivable>(post);
});

} // namespace
