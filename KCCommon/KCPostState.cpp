/*
 * Creates, copies and archives the record of a queued post. A new record starts waiting with the
 * current second as its timestamp, while one read from an archive starts zeroed and takes its
 * values from the stored keys. Copying through copy() counts as a use and changes the source; the
 * plain copy constructor does not count. Thumbnails pass through a pair of helpers that store PNG
 * bytes together with the scale.
 */
#include "KCCommon/KCPostState.h"

#include "KLBaseLibs/Categories/NSStringEx.h"

#include "platform/base/Clock.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/ImageEncoder.h"

#include <cmath>

namespace {

// A thumbnail is kept as PNG with its scale, so that it comes back at the same size in points.
base::Value encodedImage(const gfx::Image& image) {
    auto png = gfx::ImageEncoder::png(image);
    // An image that cannot be encoded is stored as a null value, which decodedImage turns back
    // into no thumbnail.
    if (!png) {
        return base::Value();
    }
    return base::Value(base::Dictionary{{"png", base::Value(std::move(*png))}, {"scale", base::Value(image.scale())}});
}

gfx::ImagePtr decodedImage(const base::Value& value) {
    const base::Value& png = value["png"];
    if (!png.isBytes()) {
        return nullptr;
    }
    // A missing scale counts as 1.0. An image 200 pixels wide saved at scale 2 comes back 100
    // points wide; without its scale it would be 200.
    return gfx::ImageDecoder::decode(png.asBytes(), value["scale"].asDouble().value_or(1.0));
}

} // namespace

// The timestamp drops the fraction, so 1300000000.9 is kept as 1300000000. Members not listed here
// keep the zero defaults of the class.
KCPostState::KCPostState()
    : ePostState_(kStateWaiting), itemType_(kItemText), canRemoveFromQueue_(true),
      timestamp_(static_cast<int64_t>(std::trunc(base::Clock::currentNow()))), isFirstPostAction_(true) {}

std::string KCPostState::uniqueID() const {
    // The id follows both texts, so it changes when either is set anew, and two posts with equal
    // send time and title share one. It is empty when no digest can be made.
    return NSStringEx::md5(sendTime_ + title_).value_or(std::string());
}

std::string KCPostState::description() const {
    return title_ + "," + sendTime_ + "," + error_ + ",count = " + std::to_string(requestCount_) + ".";
}

std::shared_ptr<KCPostState> KCPostState::copy() {
    sequence_.check();
    // The counters go up before the copy is made: with retrySendCount 0, source and copy both hold
    // 1 afterwards.
    ++retrySendCount_;
    ++requestCount_;
    return std::make_shared<KCPostState>(*this);
}

// The keys must stay the same as those in fromArchive, or queues already saved lose the value.
void KCPostState::encodeWithCoder(base::KeyedArchiver& coder) const {
    coder.encodeInt64(ePostState_, "ePostState");
    coder.encodeString(error_, "error");
    coder.encodeString(title_, "title");
    coder.encodeString(sendTime_, "sendTime");
    if (thumbnails_) {
        coder.encodeValue(encodedImage(*thumbnails_), "thumbnails");
    }
    coder.encodeString(imageURL_, "imageurl");
    coder.encodeInt64(itemType_, "itemType");
    coder.encodeBool(canRemoveFromQueue_, "canRemoveFromQueue");
    coder.encodeInt64(retrySendCount_, "retrySendCount");
    coder.encodeBool(isTryingSend_, "isTryingSend");
    coder.encodeBool(isServerError_, "isServerError");
    coder.encodeBool(isFirstPostAction_, "isFirstPostAction");
    coder.encodeBool(isIgnoreCachePost_, "isIgnoreCachePost");
    coder.encodeInt64(timestamp_, "timestamp");
    coder.encodeBool(isVoicePost_, "isVoicePost");
    coder.encodeInt64(queueId_, "queueId");
    coder.encodeInt64(photoId_, "photoId");
    coder.encodeBool(isMultiPhotosPost_, "isMultiPhotosPost");
    coder.encodeBool(isHiddenRetrySendButton_, "isHiddenRetrySendButton");
}

std::shared_ptr<base::Archivable> KCPostState::fromArchive(base::KeyedUnarchiver& coder) {
    // Plain new is used because make_shared cannot reach the private constructor.
    auto state = std::shared_ptr<KCPostState>(new KCPostState(Zeroed{}));
    // The archived ePostState is not read: a send that was running when the record was saved is no
    // longer running now.
    state->ePostState_ = kStateWaiting;
    state->requestCount_ = 0;
    state->error_ = coder.decodeStringForKey("error").value_or(std::string());
    state->title_ = coder.decodeStringForKey("title").value_or(std::string());
    state->sendTime_ = coder.decodeStringForKey("sendTime").value_or(std::string());
    state->thumbnails_ = decodedImage(coder.decodeValueForKey("thumbnails"));
    state->imageURL_ = coder.decodeStringForKey("imageurl").value_or(std::string());
    state->itemType_ = static_cast<int32_t>(coder.decodeInt64ForKey("itemType"));
    state->canRemoveFromQueue_ = coder.decodeBoolForKey("canRemoveFromQueue");
    state->retrySendCount_ = static_cast<int32_t>(coder.decodeInt64ForKey("retrySendCount"));
    state->isTryingSend_ = coder.decodeBoolForKey("isTryingSend");
    state->isServerError_ = coder.decodeBoolForKey("isServerError");
    state->isFirstPostAction_ = coder.decodeBoolForKey("isFirstPostAction");
    state->isIgnoreCachePost_ = coder.decodeBoolForKey("isIgnoreCachePost");
    state->timestamp_ = coder.decodeInt64ForKey("timestamp");
    state->isVoicePost_ = coder.decodeBoolForKey("isVoicePost");
    state->queueId_ = coder.decodeInt64ForKey("queueId");
    state->photoId_ = static_cast<int32_t>(coder.decodeInt64ForKey("photoId"));
    state->isMultiPhotosPost_ = coder.decodeBoolForKey("isMultiPhotosPost");
    state->isHiddenRetrySendButton_ = coder.decodeBoolForKey("isHiddenRetrySendButton");
    return state;
}

// Ties the class name to its reader; the text has to match archiveClassName().
const base::ArchiveRegistration KCPostState::registration_("KCPostState", &KCPostState::fromArchive);
