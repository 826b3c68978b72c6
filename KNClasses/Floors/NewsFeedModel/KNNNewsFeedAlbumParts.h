#pragma once
// What the photo uploads and the check-ins with photos share: the photos in feed order, the album they went
// to, the caption (the first photo's digest), the "上传N张" line, and the paid-promotion click URL. A single
// photo is known by its photo id, several by their album id.

#include "KNClasses/Floors/NewsFeedModel/KNNNewsSharePhotoAttacheMent.h"
#include "KNClasses/Floors/RichText/KNNCustomRichText.h"

#include "platform/base/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class KNNNewsFeedItemBase;

class KNNNewsFeedAlbumParts {
public:
    using Attachments = std::vector<std::shared_ptr<KNNNewsSharePhotoAttacheMent>>;

    const Attachments& photos() const { return photos_; }
    void setPhotos(Attachments photos) { photos_ = std::move(photos); }
    const std::string& albumName() const { return albumName_; }
    void setAlbumName(std::string name) { albumName_ = std::move(name); }
    const std::string& albumId() const { return albumId_; }
    void setAlbumId(std::string id) { albumId_ = std::move(id); }
    const std::shared_ptr<KNNCustomRichText>& photoDescription() const { return photoDescription_; }
    void setPhotoDescription(std::shared_ptr<KNNCustomRichText> text) { photoDescription_ = std::move(text); }
    const std::string& uploadCount() const { return uploadCount_; }
    void setUploadCount(std::string text) { uploadCount_ = std::move(text); }
    // The number of photos uploaded, as the server counts them.
    int32_t photoCount() const { return photoCount_; }
    void setPhotoCount(int32_t count) { photoCount_ = count; }
    const std::string& ppClickUrl() const { return ppClickUrl_; }
    void setPpClickUrl(std::string url) { ppClickUrl_ = std::move(url); }
    const std::optional<std::string>& chewenClickUrl() const { return chewenClickUrl_; }
    void setChewenClickUrl(std::optional<std::string> url) { chewenClickUrl_ = std::move(url); }

protected:
    ~KNNNewsFeedAlbumParts() = default;

    // The photos of "attachement_list" with the feed's source id; the caption from the first digest.
    void loadUploadedPhotos(const base::Value& data, double width, KNNNewsFeedItemBase& item);
    // Album name, id and count, the upload line, the source id of several photos, the promotion URL.
    void loadAlbum(const base::Value& data, KNNNewsFeedItemBase& item);

    Attachments photos_;
    std::shared_ptr<KNNCustomRichText> photoDescription_;

private:
    std::string albumName_;
    std::string albumId_;
    std::string uploadCount_;
    int32_t photoCount_ = 0;
    std::string ppClickUrl_;
    std::optional<std::string> chewenClickUrl_;
};
