#pragma once
// One photo as the photos API sends it: its pictures and sizes, ids, owner, caption, place, voice, like
// state and people tags. Built once from the reply; the viewer alone updates the counts, tags and like state
// of a photo it shows.

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedVoice.h"

#include "platform/base/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The place a photo was taken at; the coordinates stay the server's integers.
class KNPhotoLbsItem {
public:
    KNPhotoLbsItem() = default;
    explicit KNPhotoLbsItem(const base::Value& dictionary);

    int64_t lbsId() const { return lbsId_; }
    const std::string& lbsPid() const { return lbsPid_; }
    const std::string& pname() const { return pname_; }
    const std::string& location() const { return location_; }
    int64_t longitude() const { return longitude_; }
    int64_t latitude() const { return latitude_; }

private:
    int64_t lbsId_ = 0;
    std::string lbsPid_;
    std::string pname_;
    std::string location_;
    int64_t longitude_ = 0;
    int64_t latitude_ = 0;
};

class KNPhotoItem {
public:
    // initWithDictionary:
    explicit KNPhotoItem(const base::Value& dictionary);

    const std::optional<std::string>& imgMain() const { return imgMain_; }
    const std::optional<std::string>& imgLarge() const { return imgLarge_; }
    double imgLargeWidth() const { return imgLargeWidth_; }
    double imgLargeHeight() const { return imgLargeHeight_; }
    const std::string& imgHead() const { return imgHead_; }
    const std::string& imgOrigin() const { return imgOrigin_; }
    double imgOriginWidth() const { return imgOriginWidth_; }
    double imgOriginHeight() const { return imgOriginHeight_; }
    // Present (even empty) for an animated picture.
    const std::optional<std::string>& imgGif() const { return imgGif_; }
    int64_t pid() const { return pid_; }
    int64_t userId() const { return userId_; }
    int64_t albumId() const { return albumId_; }
    void setAlbumId(int64_t id) { albumId_ = id; }
    const std::string& albumName() const { return albumName_; }
    const std::string& caption() const { return caption_; }
    const std::string& userName() const { return userName_; }
    const std::string& head_url() const { return headUrl_; }
    double time() const { return time_; }
    int32_t viewCount() const { return viewCount_; }
    int32_t commentCount() const { return commentCount_; }
    void setCommentCount(int32_t count) { commentCount_ = count; }
    const std::optional<KNPhotoLbsItem>& lbsItem() const { return lbsItem_; }
    // The voice of a voice photo; its play count is raised in place.
    const std::shared_ptr<KNNNewsFeedVoice>& voiceItem() const { return voiceItem_; }
    std::optional<int64_t> privacyLevel() const { return privacyLevel_; }
    // The like object as the server sent it; null when the photo came without one.
    const base::Value& likeInfoDic() const { return likeInfoDic_; }
    void setLikeInfoDic(base::Value like) { likeInfoDic_ = std::move(like); }
    std::optional<int64_t> tagListCount() const { return tagListCount_; }
    void setTagListCount(std::optional<int64_t> count) { tagListCount_ = count; }
    // The people tags as the server gives them; null when the photo came without a tag list.
    const base::Value& tagList() const { return tagList_; }
    void setTagList(base::Value tags) { tagList_ = std::move(tags); }

private:
    std::optional<std::string> imgMain_;
    std::optional<std::string> imgLarge_;
    double imgLargeWidth_ = 0;
    double imgLargeHeight_ = 0;
    std::string imgHead_;
    std::string imgOrigin_;
    double imgOriginWidth_ = 0;
    double imgOriginHeight_ = 0;
    std::optional<std::string> imgGif_;
    int64_t pid_ = 0;
    int64_t userId_ = 0;
    int64_t albumId_ = 0;
    std::string albumName_;
    std::string caption_;
    std::string userName_;
    std::string headUrl_;
    double time_ = 0;
    int32_t viewCount_ = 0;
    int32_t commentCount_ = 0;
    std::optional<KNPhotoLbsItem> lbsItem_;
    std::shared_ptr<KNNNewsFeedVoice> voiceItem_;
    std::optional<int64_t> privacyLevel_;
    base::Value likeInfoDic_;
    std::optional<int64_t> tagListCount_;
    base::Value tagList_;
};
