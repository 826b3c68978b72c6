/*
 * Declares the item of a followed page: a factory that fills it from a feed, and accessors through
 * which callers can read and replace each of its own fields.
 */
#pragma once
// A member followed a public page (2002): the page's name and picture.

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"

class KNNPubPageAttentionFeedItem : public KNNNewsFeedItemBase {
public:
    using KNNNewsFeedItemBase::KNNNewsFeedItemBase;
    static std::shared_ptr<KNNPubPageAttentionFeedItem> getNewsFeedWithData(const base::Value& data, int32_t cellType);

    // The feed's "source_id", kept in 64 bits.
    int64_t sourceID() const { return sourceID_; }
    void setSourceID(int64_t id) { sourceID_ = id; }
    const std::string& action() const { return action_; }
    void setAction(std::string action) { action_ = std::move(action); }
    const std::string& pubPageName() const { return pubPageName_; }
    void setPubPageName(std::string name) { pubPageName_ = std::move(name); }
    const std::string& photoUrl() const { return photoUrl_; }
    void setPhotoUrl(std::string url) { photoUrl_ = std::move(url); }
    const std::string& photoMainUrl() const { return photoMainUrl_; }
    void setPhotoMainUrl(std::string url) { photoMainUrl_ = std::move(url); }
    // Has no value until an attachment was read or a caller set it, so test it before use; the
    // other two URLs are plain strings and start empty.
    const std::optional<std::string>& photoLargeUrl() const { return photoLargeUrl_; }
    void setPhotoLargeUrl(std::optional<std::string> url) { photoLargeUrl_ = std::move(url); }
    // Height and width come from the first attachment's "big_height" and "big_width" and stay 0
    // without one, so check for 0 before dividing by them.
    int32_t big_height() const { return bigHeight_; }
    void setBig_height(int32_t height) { bigHeight_ = height; }
    int32_t big_width() const { return bigWidth_; }
    void setBig_width(int32_t width) { bigWidth_ = width; }

private:
    int64_t sourceID_ = 0;
    // The words for "followed". The factory leaves them alone, so they stand unless setAction
    // replaces them.
    std::string action_ = "关注了";
    std::string pubPageName_;
    std::string photoUrl_;
    std::string photoMainUrl_;
    std::optional<std::string> photoLargeUrl_;
    int32_t bigHeight_ = 0;
    int32_t bigWidth_ = 0;
};
