#pragma once
// The queued post behind almost every publishing action: statuses, shares, blogs, comments and replies,
// check-ins, voice statuses and voice comments (with or without a photo), photo deletes and tags, each photo
// of a multi-photo publish and the closing "photos/sendFeed" of the photo upload manager.
//
//     auto post = std::make_shared<KCPublishPost>();
//     post->postState()->setTitle("发状态");
//     post->setOnError([weak](const KCError& error) { ... });
//     post->publishPostWith(nullptr, fields, "status/set");       // a form post
//     post->publishPostWith(photo, recording, fields, "status/createVoice");   // multipart
//
// The body: without a photo or a recording the URL-encoded form of the signed fields; otherwise a multipart
// form (boundary "DmZo9UjKGfH") of the fields, then the photo as part "data" ("tmp_filename.jpg",
// "image/jpg", with imageExifInfo's "{Exif}", "{TIFF}" and "{GPS}" written into it), then the recording as
// part "voicedata" ("tmp_filename.mp3", "audio/mepg" after a photo, "Audio/mp3" alone).
//
// Outcome: didFinishUploadVoicePhoto hears a reply without "error_code" (by default it records a voice that
// went online, below); onError a reply with it, an empty or unreadable reply (code 1) or a transport failure.
// A photo publish that succeeded posts "uploadPhotoSuccessNotification". While a member is signed in, the
// photo upload manager hears how each photo of a multi-photo publish and its closing call ended. A post that
// carries a place hands itself to the location cache when queued and after it succeeded. A post read back
// after a restart keeps its fields but none of its caller's callbacks.
//
// Main thread; the body that bodySource() builds is built on the engine's worker from copies.

#include "KCCommon/KCBasePost.h"
#include "KCCommon/KCError.h"

#include "platform/base/Value.h"
#include "platform/gfx/Image.h"
#include "platform/base/SequenceChecker.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Posted after a photo publish succeeded; userInfo {"aid": the album id of the last photo publish} (null
// userInfo when that publish named no album).
inline constexpr std::string_view kUploadPhotoSuccessNotification = "uploadPhotoSuccessNotification";

class KCPublishPost final : public KCBasePost {
public:
    static constexpr double kJpegQuality = 0.98;
    static constexpr double kThumbnailSide = 35;
    // User default: the "aid" of the last photo publish.
    static constexpr std::string_view kPublishPhotoIdKey = "PublishPhotoId";
    static constexpr std::string_view kPhotoVoiceTitle = "上传照片";
    static constexpr std::string_view kVoiceAfterPhotoContentType = "audio/mepg";
    static constexpr std::string_view kVoiceAloneContentType = "Audio/mp3";

    using DidFinishUploadVoicePhoto = std::function<void(const base::Value& reply)>;
    using OnError = std::function<void(const KCError& error)>;

    KCPublishPost();

    // Photo and voice: the image as JPEG (with a 35 x 35 thumbnail), the recording with "voice_size", the
    // caller's fields and the common ones, signed and queued. Nothing without fields.
    void publishPostWith(const gfx::ImagePtr& image, const base::Bytes& voice,
                         const std::optional<base::Dictionary>& paramDic, std::string_view method);
    // The image (if any) as JPEG with a thumbnail, then publishPostWithPhotoData.
    void publishPostWith(const gfx::ImagePtr& image, const std::optional<base::Dictionary>& paramDic,
                         std::string_view method);
    // Ready JPEG bytes (each photo of a multi-photo publish); no thumbnail, no recording.
    void publishPostWithPhotoData(const base::Bytes& photoData, const std::optional<base::Dictionary>& paramDic,
                                  std::string_view method);
    // Binds the post to the method with the fields (they become pair), installs the reply handlers, queues it
    // and, with isLocation, hands it to the location cache.
    void sendQuery(const base::Dictionary& fields, std::string_view method);

    // The JPEG with imageExifInfo's dictionaries written in over what it carries (pixels untouched); the bytes
    // as they were when nothing can be written.
    base::Bytes writeExif(const base::Bytes& jpeg) const;
    // "PostImage" in the member's folder; kept for callers that park a picture there.
    std::filesystem::path cachePostImageName() const;

    // The outcome steps: the queued post's own, then the location cache, the photo notice and the photo upload
    // manager.
    void operationSucceeded() override;
    void operationFailedWithError(const net::Error& error) override;

    // --- Fields
    const base::Dictionary& pair() const { return pair_; }
    void setPair(base::Dictionary pair) { pair_ = std::move(pair); }
    const base::Bytes& photoData() const { return photoData_; }
    void setPhotoData(base::Bytes data) { photoData_ = std::move(data); }
    const base::Bytes& voiceData() const { return voiceData_; }
    void setVoiceData(base::Bytes data) { voiceData_ = std::move(data); }
    bool isPhoto() const { return isPhoto_; }
    void setIsPhoto(bool value) { isPhoto_ = value; }
    // The post carries a place (check-ins, reports): the location cache reads its reply. Not kept in the file.
    bool isLocation() const { return isLocation_; }
    void setIsLocation(bool value) { isLocation_ = value; }
    bool isSendFeed() const { return isSendFeed_; }
    void setIsSendFeed(bool value) { isSendFeed_ = value; }
    bool isPhotoLocation() const { return isPhotoLocation_; }
    void setIsPhotoLocation(bool value) { isPhotoLocation_ = value; }
    // "{Exif}", "{TIFF}" and "{GPS}" dictionaries (keys of platform/gfx/ImageProperties.h).
    const base::Dictionary& imageExifInfo() const { return imageExifInfo_; }
    void setImageExifInfo(base::Dictionary info) { imageExifInfo_ = std::move(info); }
    bool isHDPhoto() const { return isHDPhoto_; }
    void setIsHDPhoto(bool value) { isHDPhoto_ = value; }
    // The key of the recording in the voice file cache.
    const std::string& voiceFileKey() const { return voiceFileKey_; }
    void setVoiceFileKey(std::string key) { voiceFileKey_ = std::move(key); }
    // Empty while the default is in use: a reply with "voice" marks that voice heard; a reply with
    // "voice_url" to a recording without photo maps its local key to the URL and moves its file there.
    const DidFinishUploadVoicePhoto& didFinishUploadVoicePhoto() const { return didFinishUploadVoicePhoto_; }
    // An empty callback puts the default back.
    void setDidFinishUploadVoicePhoto(DidFinishUploadVoicePhoto callback) {
        didFinishUploadVoicePhoto_ = std::move(callback);
    }
    // What a reply without "error_code" leads to: the caller's callback, or the default one with this post's
    // fields.
    void finishUploadVoicePhoto(const base::Value& reply) const;
    const OnError& onError() const { return onError_; }
    void setOnError(OnError callback) { onError_ = std::move(callback); }

    std::shared_ptr<NetvaneOperation> copy() const override;
    std::string archiveClassName() const override { return "KCPublishPost"; }
    // KCBasePost's keys, then "publishParameter", "publsihIsPhoto", "publishPhotoData", "photolocation",
    // "imageExifInfo", "isHDPhoto", "voiceFileKey", "voiceData", "isSendFeed".
    void encodeWithCoder(base::KeyedArchiver& coder) const override;
    void decodePublishWithCoder(base::KeyedUnarchiver& coder);

protected:
    BodySource bodySource() const override;

private:
    // photoData, isPhoto and, with a photo, "PublishPhotoId" from the caller's "aid".
    void takePhotoData(base::Bytes jpeg, bool present, const base::Dictionary& paramDic);
    // pair, sendTime, the common fields and the signature, then sendQuery.
    void signAndSend(base::Dictionary pair, const std::string& callId, std::string_view fallbackSig,
                     std::string_view method);
    void defaultDidFinishUploadVoicePhoto(const base::Value& reply) const;
    void handToLocationCache() const;

    base::Dictionary pair_;
    base::Bytes photoData_;
    base::Bytes voiceData_;
    bool isPhoto_ = false;
    bool isLocation_ = false;
    bool isSendFeed_ = false;
    bool isPhotoLocation_ = false;
    base::Dictionary imageExifInfo_;
    bool isHDPhoto_ = false;
    std::string voiceFileKey_;
    DidFinishUploadVoicePhoto didFinishUploadVoicePhoto_;
    OnError onError_;
    base::SequenceChecker sequence_;
};
