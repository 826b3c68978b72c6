#pragma once
// The queued post that uploads one photo as a multipart form (boundary "DmZo9UjKGfH") to an API method the
// caller names: a head photo ("photos/uploadHead"), a cover ("photos/uploadCover"), the head photo of a
// location-based group ("lbsgroup/updateGroupHeadPhoto") or a one-photo post in a group
// ("photos/uploadbin").
//
//     auto upload = std::make_shared<KCPhotosUpload>();
//     upload->postState()->setTitle("上传头像");
//     upload->postState()->setItemType(KCPostState::kItemPhoto);
//     upload->setDidFinishUploadPhoto([weak](const base::Value& reply) { ... });
//     upload->setOnError([weak](const KCError& error) { ... });
//     upload->uploadPhoto(image, {}, "photos/uploadHead");
//
// The body: the signed fields of pair, then the photo as part "data" ("tmp_filename.jpg", "image/jpg").
// didFinishUploadPhoto hears a reply without "error_code"; onError a reply with it, an empty or unreadable
// reply (code 1), or a transport failure. The callbacks are copied with the post but not written to its file:
// a post read back after a restart reports only to the queue.
//
// Main thread; the body that bodySource() builds is built on the engine's worker from copies.

#include "KCCommon/KCBasePost.h"
#include "KCCommon/KCError.h"

#include "platform/base/Value.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KCPhotosUpload final : public KCBasePost {
public:
    static constexpr double kJpegQuality = 0.7;
    static constexpr double kThumbnailSide = 35;

    using DidFinishUploadPhoto = std::function<void(const base::Value& reply)>;
    using OnError = std::function<void(const KCError& error)>;

    KCPhotosUpload();

    // The main entry: the photo as JPEG, a 35 x 35 thumbnail, the caller's fields and the common ones, signed,
    // sent to the method through the send queue. Nothing without an image.
    void uploadPhoto(const gfx::ImagePtr& image, const base::Dictionary& paramDic, std::string_view method);
    // Into an album: "aid" (unless 0), "caption", and unless for a head photo "upload_type" and "place_data";
    // to "photos/uploadHead" with the header flag, else "photos/uploadbin".
    void uploadPhoto(const gfx::ImagePtr& image, const std::optional<std::string>& caption,
                     const std::optional<std::string>& album, const std::optional<std::string>& placeJson,
                     int32_t uploadType, bool isHeader);
    // A cover with the shown part of it: "x_scale", "y_scale", "height_scale", "width_scale"; to
    // "photos/uploadCover". Neither of these two forms makes a thumbnail; like the main entry they stamp the
    // send time, so that the post has an id of its own in the queue.
    void uploadCoverPhoto(const gfx::ImagePtr& image, const gfx::Rect& displayScale, int32_t uploadType);
    // Binds the post to the method with the fields, installs the reply handlers and queues it.
    void sendQuery(const base::Dictionary& fields, std::string_view method);

    const base::Bytes& photoData() const { return photoData_; }
    void setPhotoData(base::Bytes data) { photoData_ = std::move(data); }
    const std::optional<base::Dictionary>& pair() const { return pair_; }
    void setPair(std::optional<base::Dictionary> pair) { pair_ = std::move(pair); }
    const DidFinishUploadPhoto& didFinishUploadPhoto() const { return didFinishUploadPhoto_; }
    void setDidFinishUploadPhoto(DidFinishUploadPhoto callback) { didFinishUploadPhoto_ = std::move(callback); }
    const OnError& onError() const { return onError_; }
    void setOnError(OnError callback) { onError_ = std::move(callback); }

    std::shared_ptr<NetvaneOperation> copy() const override;
    std::string archiveClassName() const override { return "KCPhotosUpload"; }
    // KCBasePost's keys, then "photoData" and "pair".
    void encodeWithCoder(base::KeyedArchiver& coder) const override;
    void decodeUploadWithCoder(base::KeyedUnarchiver& coder);

protected:
    // The multipart body; nothing (and no header) without pair.
    BodySource bodySource() const override;

private:
    // The JPEG of a new photo; false without an image.
    bool takePhoto(const gfx::ImagePtr& image);
    // Common fields and signature, then sendQuery.
    void signAndSend(base::Dictionary pair, std::string_view fallbackSig, std::string_view method);

    base::Bytes photoData_;
    std::optional<base::Dictionary> pair_;
    DidFinishUploadPhoto didFinishUploadPhoto_;
    OnError onError_;
    base::SequenceChecker sequence_;
};
