/*
 * Turns an image, a recording and a set of fields into one signed POST, queues it and passes on
 * how it ended. The publish methods keep the payload in members, signAndSend completes and signs
 * the fields, and sendQuery binds them to a URL, installs the reply handlers and queues the post.
 * bodySource builds the body from those same members, so they have to be set before the post is
 * queued. The outcome methods inform the photo upload manager, and a success also reaches the
 * location cache and the notification observers. The copy and coder methods carry the payload into
 * a duplicate or an archive.
 */
#include "KCCommon/KCPublishPost.h"

#include "KCCommon/KCFeedVoiceStore.h"
#include "KCCommon/KCMainSendQueue.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCPhotosUploadManager.h"
#include "KCCommon/KCPostForm.h"
#include "KCCommon/KCPublishLocationCache.h"
#include "KCCommon/KCReplyParser.h"
#include "KCCommon/KCRequestSupport.h"
#include "KCCommon/KCVoiceFileStore.h"
#include "KCCommon/KSToolHelper.h"

#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/Text.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/Exif.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/gfx/ImageProperties.h"
#include "platform/gfx/ImageSource.h"

namespace {

// Only these three dictionaries are merged by jpegWithExif; anything else in imageExifInfo_ is
// ignored.
constexpr std::string_view kMetadataKeys[] = {gfx::prop::kExifDictionary, gfx::prop::kTIFFDictionary,
                                              gfx::prop::kGPSDictionary};

// A "result" that says yes: true, a non-zero number, or a text that reads as true.
bool isTrue(const base::Value& value) {
    // Text is tested first because it needs its own reading as a boolean; a value that is neither
    // text nor convertible counts as false.
    if (const auto textValue = value.asString()) {
        return base::text::boolValue(*textValue);
    }
    return value.asBool().value_or(false);
}

// Gives a copy, so the text does not depend on the reply staying alive; a number or null gives
// nothing rather than a converted text.
std::optional<std::string> textOf(const base::Value& value) {
    if (const auto textValue = value.asString()) {
        return std::string(*textValue);
    }
    return std::nullopt;
}

} // namespace

KCPublishPost::KCPublishPost() = default;

// --- Publishing ----------------------------------------------------------------------------------------------

void KCPublishPost::publishPostWith(const gfx::ImagePtr& image, const base::Bytes& voice,
                                    const std::optional<base::Dictionary>& paramDic, std::string_view method) {
    sequence_.check();
    // Leaving before anything is assigned keeps the post, its thumbnail and the stored album id as
    // they were.
    if (!paramDic) {
        return;
    }
    // Made once per publish, because signAndSend uses the same text as the send time and for the
    // common fields.
    const std::string callId = KCPostForm::callIdText();
    base::Bytes jpeg;
    if (image) {
        jpeg = gfx::ImageEncoder::jpeg(*image, kJpegQuality).value_or(base::Bytes());
        postState()->setThumbnails(UIImageKNAdditions::scaleImage(image, {kThumbnailSide, kThumbnailSide}));
    }
    // Presence is judged by the image and not by the bytes, so an image whose encoding failed
    // still makes this a photo post, with empty photo bytes.
    takePhotoData(std::move(jpeg), image != nullptr, *paramDic);
    base::Dictionary pair = *paramDic;
    if (!voice.empty()) {
        // Added before signAndSend so that the size is among the fields when the signature is
        // made; a recording of 12000 bytes gives "voice_size" 12000.
        pair.set("voice_size", base::Value(static_cast<int64_t>(voice.size())));
        voiceData_ = voice;
        if (isPhoto_) {
            postState()->setTitle(std::string(kPhotoVoiceTitle));
        }
    }
    signAndSend(std::move(pair), callId, "gordon quilter6", method);
}

// Encodes first and leaves the check of the fields to publishPostWithPhotoData, so without fields
// the thumbnail and photoData_ are still set although nothing is queued.
void KCPublishPost::publishPostWith(const gfx::ImagePtr& image, const std::optional<base::Dictionary>& paramDic,
                                    std::string_view method) {
    sequence_.check();
    base::Bytes jpeg;
    if (image) {
        postState()->setThumbnails(UIImageKNAdditions::scaleImage(image, {kThumbnailSide, kThumbnailSide}));
        jpeg = gfx::ImageEncoder::jpeg(*image, kJpegQuality).value_or(base::Bytes());
    }
    photoData_ = jpeg;
    publishPostWithPhotoData(jpeg, paramDic, method);
}

// Here the bytes alone decide whether this is a photo post: empty data sends the fields as a post
// without a photo part.
void KCPublishPost::publishPostWithPhotoData(const base::Bytes& photoData,
                                             const std::optional<base::Dictionary>& paramDic, std::string_view method) {
    sequence_.check();
    if (!paramDic) {
        return;
    }
    const std::string callId = KCPostForm::callIdText();
    takePhotoData(photoData, !photoData.empty(), *paramDic);
    signAndSend(*paramDic, callId, "gordon quilter7", method);
}

// Sets the photo members together, so that isPhoto_ never keeps the value of an earlier publish. A
// post without a photo leaves the stored album id alone: a status sent after a photo with "aid" 12
// does not disturb the 12 that the photo's success notice will read.
void KCPublishPost::takePhotoData(base::Bytes jpeg, bool present, const base::Dictionary& paramDic) {
    sequence_.check();
    photoData_ = present ? std::move(jpeg) : base::Bytes();
    isPhoto_ = present;
    if (!present) {
        return;
    }
    auto& defaults = base::UserDefaults::standardUserDefaults();
    if (paramDic.contains("aid")) {
        defaults.setObject(paramDic.find("aid"), kPublishPhotoIdKey);
    } else {
        // Without this, a photo that names no album would be announced with the album of the photo
        // before it.
        defaults.removeObjectForKey(kPublishPhotoIdKey);
    }
}

// Works on its own copy of the fields, so the caller's dictionary is not changed. The signature
// has to come last, after the common fields have been added, and sendQuery must get the dictionary
// unaltered afterwards.
void KCPublishPost::signAndSend(base::Dictionary pair, const std::string& callId, std::string_view fallbackSig,
                                std::string_view method) {
    sequence_.check();
    postState()->setSendTime(callId);
    KCPostForm::addCommonFields(pair, callId);
    KCPostForm::addSignature(pair, fallbackSig);
    sendQuery(pair, method);
}

// Sends the fields exactly as given: a caller that comes here directly, not through signAndSend,
// must already have added the common fields, the signature and the send time.
void KCPublishPost::sendQuery(const base::Dictionary& fields, std::string_view method) {
    sequence_.check();
    // Stored before queuing, since both bodySource and the location cache read the fields from
    // pair_.
    pair_ = fields;
    initWithURLString(KCRequestSupport::methodURL(method), fields, "POST");
    // The handlers travel with every copy the queue sends. The reply goes to the callback of the copy that
    // completed (the same one), so that the default callback reads the fields of the post that was sent.
    onCompletion(
        [onError = onError_](const std::shared_ptr<NetvaneOperation>& done) {
            auto post = std::dynamic_pointer_cast<KCPublishPost>(done);
            KCPostForm::deliverReply(
                done->responseData(),
                [post](const base::Value& reply) {
                    if (post) {
                        post->finishUploadVoicePhoto(reply);
                    }
                },
                onError);
        },
        KCPostForm::transportErrorHandler(onError_));
    // Queued only after the fields and handlers are in place, as the queue may copy the post. The
    // location cache gets its first call after this, and a second one from operationSucceeded.
    KCMainSendQueue::sharedMainQueue()->addToLinearQueue(sharedFromThisAs<KCBasePost>());
    if (isLocation_) {
        handToLocationCache();
    }
}

void KCPublishPost::handToLocationCache() const {
    // Without a current cache the place is not handed on; the post itself is sent all the same.
    if (auto cache = KCPublishLocationCache::current()) {
        cache->dealPublisherDataResponse(*this, pair_, isPhoto_, isPhotoLocation_);
    }
}

// --- Body ----------------------------------------------------------------------------------------------------

namespace {

// The JPEG with the dictionaries of `exif` written over what it carries, key by key; as it was when nothing
// can be written.
base::Bytes jpegWithExif(const base::Bytes& jpeg, const base::Dictionary& exif) {
    const auto source = gfx::ImageSource::create(jpeg);
    // An unreadable JPEG gives a null value here, so the merge below starts from nothing and uses
    // only the given dictionaries.
    const base::Value carried = source ? source->propertiesAt(0) : base::Value();
    base::Dictionary properties;
    for (std::string_view key : kMetadataKeys) {
        // Starts from what the JPEG carries so that names missing in `exif` survive. If the file
        // has {a: 1, b: 2} and `exif` gives {b: 3, c: 4}, the result is {a: 1, b: 3, c: 4}.
        base::Value merged = carried[key].isDictionary() ? carried[key] : base::Value();
        const base::Value& given = exif.find(key);
        for (const auto& [name, value] : given.asDictionary()) {
            merged.set(name, value);
        }
        // A key that neither side has stays null and is left out, rather than being written as an
        // empty dictionary.
        if (merged.isDictionary()) {
            properties.set(std::string(key), std::move(merged));
        }
    }
    auto written = gfx::Exif::writeIntoJpeg(jpeg, base::Value(std::move(properties)));
    return written ? std::move(*written) : jpeg;
}

} // namespace

base::Bytes KCPublishPost::writeExif(const base::Bytes& jpeg) const {
    return jpegWithExif(jpeg, imageExifInfo_);
}

NetvaneOperation::BodySource KCPublishPost::bodySource() const {
    if (!isPhoto_ && voiceData_.empty()) {
        return NetvaneOperation::bodySource(); // the signed form
    }
    // Captures values and not `this`, because the body is built on another thread while the post's
    // setters may run. It calls jpegWithExif and not writeExif for the same reason, and later
    // changes to the post do not reach this body.
    return [pair = pair_, isPhoto = isPhoto_, photoData = photoData_, exif = imageExifInfo_, voice = voiceData_] {
        std::vector<KCPostForm::FilePart> parts;
        // Declared outside the if so that it lives until multipartBody has read the parts.
        base::Bytes photo; // the parts see its bytes
        if (isPhoto) {
            // With no metadata to add, or no bytes to add it to, the photo goes out unchanged and
            // the JPEG is not parsed.
            photo = exif.empty() || photoData.empty() ? photoData : jpegWithExif(photoData, exif);
            parts.push_back(
                {KCPostForm::kPhotoPartName, KCPostForm::kPhotoFileName, KCPostForm::kPhotoContentType, photo});
        }
        // The photo is pushed before the recording, which fixes their order in the form; the
        // recording's content type depends on whether a photo came first.
        if (!voice.empty()) {
            parts.push_back({KCPostForm::kVoicePartName, KCPostForm::kVoiceFileName,
                             isPhoto ? kVoiceAfterPhotoContentType : kVoiceAloneContentType, voice});
        }
        return NetvaneRequestBody::Built::described(KCPostForm::multipartBody(pair, parts), KCPostForm::kContentType);
    };
}

// --- Outcome -------------------------------------------------------------------------------------------------

void KCPublishPost::operationSucceeded() {
    sequence_.check();
    // The base class step runs first, so the steps below work on a post whose own completion is
    // done.
    KCBasePost::operationSucceeded();
    if (isLocation_) {
        handToLocationCache();
    }
    const std::optional<base::Bytes> body = responseData();
    static const base::Bytes kNoBody;
    // A missing body is parsed as empty bytes and fails like an empty reply. FirstElement unwraps
    // an array: "[7]" becomes 7, which is readable but no record, while "[]" becomes an empty
    // dictionary and counts as an answer.
    const auto parsed = KCReplyParser::parse(body ? *body : kNoBody, KCReplyParser::Arrays::FirstElement);
    const bool readable = parsed.has_value();
    const bool succeeded = readable && responseCode() == kSuccessCode;
    // A photo's answer is a record: a list of numbers or a bare value says nothing of the photo.
    const bool photoAnswered = readable && parsed->isDictionary();
    if (isPhoto_ && succeeded) {
        // Read back from the defaults and not from pair_, so if another photo was published in the
        // meantime, the notice carries that one's album.
        const base::Value aid = base::UserDefaults::standardUserDefaults().objectForKey(kPublishPhotoIdKey);
        base::NotificationCenter::defaultCenter().post(kUploadPhotoSuccessNotification,
                                                       aid.isNull() ? base::Value()
                                                                    : base::Value(base::Dictionary{{"aid", aid}}));
    }
    // From here on only the upload manager is informed, and its queues matter only while a member
    // is signed in.
    if (!KCMainUser::sharedInstance()->checkLoginInfo()) {
        return;
    }
    const auto manager = KCPhotosUploadManager::current();
    if (!manager) {
        return;
    }
    const KCPostState& state = *postState();
    // The closing call is judged by "result" alone, and a reply without a true one is reported as
    // failed. This test and the multi-photo test are independent, so a post with both flags
    // reports both.
    if (isSendFeed_) {
        const base::Value reply = KSToolHelper::sharedInstance().dictionaryWithContentsOfData(body, false);
        if (isTrue(reply["result"])) {
            manager->sendFeedSuccess(state.queueId());
        } else {
            manager->sendFeedFailed(state.queueId());
        }
    }
    // Three endings are told apart: no record came back, the server answered with an error text,
    // or the photo arrived. The server error is reported for the queue with its text, without a
    // photo id.
    if (state.isMultiPhotosPost()) {
        if (!photoAnswered) {
            // Nothing says the photo arrived: it failed like a lost connection.
            manager->failedSendOnePhotoInQueue(state.queueId(), state.photoId(), KCError::brokenReplyError());
        } else if (!state.error().empty()) {
            manager->failedSendPhotoBecauseServerErrorInQueue(state.queueId(), state.error());
        } else {
            manager->successSendOnePhotoInQueue(state.queueId(), state.photoId());
        }
    }
}

// Unlike on success, the upload manager hears first and the base class step runs last. Without a
// signed-in member or a manager only the base class step runs.
void KCPublishPost::operationFailedWithError(const net::Error& error) {
    sequence_.check();
    if (KCMainUser::sharedInstance()->checkLoginInfo()) {
        if (const auto manager = KCPhotosUploadManager::current()) {
            const KCPostState& state = *postState();
            if (isSendFeed_) {
                manager->sendFeedFailed(state.queueId());
            }
            if (state.isMultiPhotosPost()) {
                manager->failedSendOnePhotoInQueue(state.queueId(), state.photoId(), error);
            }
        }
    }
    KCBasePost::operationFailedWithError(error);
}

// A caller's callback replaces the default entirely, so such a caller has to do the voice
// bookkeeping itself if it needs it.
void KCPublishPost::finishUploadVoicePhoto(const base::Value& reply) const {
    if (didFinishUploadVoicePhoto_) {
        didFinishUploadVoicePhoto_(reply);
    } else {
        defaultDidFinishUploadVoicePhoto(reply);
    }
}

void KCPublishPost::defaultDidFinishUploadVoicePhoto(const base::Value& reply) const {
    // A reply with "voice" is finished in this branch even when its URL or id is missing, so it
    // never reaches the handling of a top-level "voice_url". For example, {"voice": {"voice_url":
    // u, "voice_id": 5}} marks u as read.
    if (reply.contains("voice")) {
        const base::Value& voice = reply["voice"];
        const auto url = textOf(voice["voice_url"]);
        if (url && voice.contains("voice_id")) {
            if (auto store = KCFeedVoiceStore::current()) {
                store->setAudioRead(*url);
            }
        }
        return;
    }
    const auto url = textOf(reply["voice_url"]);
    // The local key is needed to link the recording to its URL, so without a key or a URL there is
    // nothing to record; photo posts are left out as well.
    if (isPhoto_ || voiceFileKey_.empty() || !url) {
        return;
    }
    if (auto store = KCFeedVoiceStore::current()) {
        store->recordFilekeyMapLocal(voiceFileKey_, *url);
    }
    // Independent of the mapping above: either store may be absent and the other step still runs.
    if (auto files = KCVoiceFileStore::current()) {
        files->removeCacheFile(voiceFileKey_, KCVoiceFileStore::kCommentVoices, *url, KCVoiceFileStore::kFeedVoices);
    }
}

std::filesystem::path KCPublishPost::cachePostImageName() const {
    const auto folder = KCMainUser::sharedInstance()->userDocumentPath();
    // An empty folder is returned as it is; appending to it would give the relative path
    // "PostImage" in the working directory.
    return folder.empty() ? folder : folder / "PostImage";
}

// --- Copy and archive ----------------------------------------------------------------------------------------

std::shared_ptr<NetvaneOperation> KCPublishPost::copy() const {
    // A field added to the class must be copied here too, or queued copies lose it. onError_ is
    // not assigned because the handlers installed by sendQuery hold their own copy.
    auto post = std::make_shared<KCPublishPost>();
    copyPostInto(*post);
    post->pair_ = pair_;
    post->isPhoto_ = isPhoto_;
    post->isLocation_ = isLocation_;
    post->photoData_ = photoData_;
    post->voiceData_ = voiceData_;
    post->isPhotoLocation_ = isPhotoLocation_;
    post->imageExifInfo_ = imageExifInfo_;
    post->isHDPhoto_ = isHDPhoto_;
    post->didFinishUploadVoicePhoto_ = didFinishUploadVoicePhoto_;
    post->voiceFileKey_ = voiceFileKey_;
    post->isSendFeed_ = isSendFeed_;
    return post;
}

void KCPublishPost::encodeWithCoder(base::KeyedArchiver& coder) const {
    // These keys are the stored format and must match decodePublishWithCoder letter for letter.
    // Respelling "publsihIsPhoto", for instance, would make posts already archived lose their
    // photo flag.
    KCBasePost::encodeWithCoder(coder);
    coder.encodeValue(base::Value(pair_), "publishParameter");
    coder.encodeBool(isPhoto_, "publsihIsPhoto");
    coder.encodeBytes(photoData_, "publishPhotoData");
    coder.encodeBool(isPhotoLocation_, "photolocation");
    coder.encodeValue(base::Value(imageExifInfo_), "imageExifInfo");
    coder.encodeBool(isHDPhoto_, "isHDPhoto");
    coder.encodeString(voiceFileKey_, "voiceFileKey");
    coder.encodeBytes(voiceData_, "voiceData");
    coder.encodeBool(isSendFeed_, "isSendFeed");
}

void KCPublishPost::decodePublishWithCoder(base::KeyedUnarchiver& coder) {
    sequence_.check();
    // The base fields are read first, mirroring the encoder. Missing bytes or texts become empty,
    // so a restored post then behaves as one without that payload.
    decodePostWithCoder(coder);
    pair_ = coder.decodeValueForKey("publishParameter").asDictionary();
    isPhoto_ = coder.decodeBoolForKey("publsihIsPhoto");
    photoData_ = coder.decodeBytesForKey("publishPhotoData").value_or(base::Bytes());
    isPhotoLocation_ = coder.decodeBoolForKey("photolocation");
    imageExifInfo_ = coder.decodeValueForKey("imageExifInfo").asDictionary();
    isHDPhoto_ = coder.decodeBoolForKey("isHDPhoto");
    voiceFileKey_ = coder.decodeStringForKey("voiceFileKey").value_or(std::string());
    voiceData_ = coder.decodeBytesForKey("voiceData").value_or(base::Bytes());
    isSendFeed_ = coder.decodeBoolForKey("isSendFeed");
}

namespace {

// Registers the factory during static initialisation, under the same name that archiveClassName()
// returns; if the two differed, an archived post would not find its factory.
const base::ArchiveRegistration publishPostRegistration("KCPublishPost", [](base::KeyedUnarchiver& coder) {
    auto post = std::make_shared<KCPublishPost>();
    post->decodePublishWithCoder(coder);
    return std::static_pointer_cast<base::Archivable>(post);
});

} // namespace
