#pragma once
// One photo of a feed's attachment list: the URLs the grids load, whether it is animated, its large size, and
// the ids the screens need when it is tapped (the shared object, its owner, the media).

#include <cstdint>
#include <string>

class KNNNewsSharePhotoAttacheMent {
public:
    int64_t sourceID() const { return sourceID_; }
    void setSourceID(int64_t id) { sourceID_ = id; }
    int64_t sourceOwnerID() const { return sourceOwnerID_; }
    void setSourceOwnerID(int64_t id) { sourceOwnerID_ = id; }
    const std::string& type() const { return type_; }
    void setType(std::string type) { type_ = std::move(type); }
    const std::string& digest() const { return digest_; }
    void setDigest(std::string digest) { digest_ = std::move(digest); }
    const std::string& url() const { return url_; }
    void setUrl(std::string url) { url_ = std::move(url); }
    const std::string& mainUrl() const { return mainUrl_; }
    void setMainUrl(std::string url) { mainUrl_ = std::move(url); }
    const std::string& largeUrl() const { return largeUrl_; }
    void setLargeUrl(std::string url) { largeUrl_ = std::move(url); }
    bool isGif() const { return isGif_; }
    void setIsGif(bool gif) { isGif_ = gif; }
    int64_t mediaID() const { return mediaID_; }
    void setMediaID(int64_t id) { mediaID_ = id; }
    int32_t big_height() const { return bigHeight_; }
    void setBig_height(int32_t height) { bigHeight_ = height; }
    int32_t big_width() const { return bigWidth_; }
    void setBig_width(int32_t width) { bigWidth_ = width; }

private:
    int64_t sourceID_ = 0;
    int64_t sourceOwnerID_ = 0;
    std::string type_;
    std::string digest_;
    std::string url_;
    std::string mainUrl_;
    std::string largeUrl_;
    bool isGif_ = false;
    int64_t mediaID_ = 0;
    int32_t bigHeight_ = 0;
    int32_t bigWidth_ = 0;
};
