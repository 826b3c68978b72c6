#pragma once
// A member's or a page's home timeline entry: a status (own 503, forwarded 504, by a page 2108 and 2109, with a
// voice 580) or a blog of the timeline's reply format, with its texts laid out for a cell type. The single-feed
// request and the home's list read them.

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"

// The forwarded status inside a timeline status.
class StatusOriginInfo {
public:
    StatusOriginInfo() = default;
    // initWihtDictionary:inWidth:; empty fields for an empty dictionary.
    StatusOriginInfo(const base::Value& origin, double width);

    const std::shared_ptr<KNNCustomRichText>& content() const { return content_; }
    void setContent(std::shared_ptr<KNNCustomRichText> content) { content_ = std::move(content); }
    const std::string& userName() const { return userName_; }
    void setUserName(std::string name) { userName_ = std::move(name); }
    const std::string& headURL() const { return headURL_; }
    int32_t commentCount() const { return commentCount_; }
    int64_t userID() const { return userID_; }
    int64_t feedID() const { return feedID_; }
    int64_t time() const { return time_; }
    // The quoted text laid out again, at another width.
    void relayoutWithWidth(double width);

private:
    std::shared_ptr<KNNCustomRichText> content_;
    std::string userName_;
    std::string headURL_;
    int32_t commentCount_ = 0;
    int64_t userID_ = 0;
    int64_t feedID_ = 0;
    int64_t time_ = 0;
};

class KNNUserHomeStatusFeedItemClass : public KNNNewsFeedItemBase {
public:
    KNNUserHomeStatusFeedItemClass() : KNNNewsFeedItemBase(0) {}
    // Nothing for a reply that is no status (no id).
    static std::shared_ptr<KNNUserHomeStatusFeedItemClass> getNewsFeedWithData(const base::Value& data,
                                                                               int32_t cellType);

    const std::shared_ptr<KNNCustomRichText>& content() const { return content_; }
    const std::shared_ptr<StatusOriginInfo>& originInfo() const { return originInfo_; }
    const std::shared_ptr<KNNNewsFeedPlace>& place() const { return place_; }
    const std::shared_ptr<KNNNewsFeedVoice>& voice() const { return voice_; }
    int32_t commentsCount() const { return commentsCount_; }
    // The texts, the quoted status and the place laid out again for another cell kind.
    void relayoutWithCellType(int32_t cellType);

private:
    std::shared_ptr<KNNCustomRichText> content_;
    base::Value placeData_;
    int32_t commentsCount_ = 0;
    std::shared_ptr<StatusOriginInfo> originInfo_;
    std::shared_ptr<KNNNewsFeedPlace> place_;
    std::shared_ptr<KNNNewsFeedVoice> voice_;
};

class KNNUserHomeBlogFeedItemClass : public KNNNewsFeedItemBase {
public:
    KNNUserHomeBlogFeedItemClass() : KNNNewsFeedItemBase(0) {}
    // Nothing for a reply that is no blog (no id).
    static std::shared_ptr<KNNUserHomeBlogFeedItemClass> getNewsFeedWithData(const base::Value& data, int32_t cellType);

    const std::shared_ptr<KNNCustomRichText>& title() const { return title_; }
    const std::shared_ptr<KNNCustomRichText>& content() const { return content_; }
    int32_t commentCount() const { return commentCount_; }
    int32_t viewCount() const { return viewCount_; }
    // The blog's category.
    const std::string& cate() const { return cate_; }
    // Who may read the post; 4 and -1 keep it from the public; 99 when the reply's value is no number.
    int32_t visible() const { return visible_; }
    void relayoutWithCellType(int32_t cellType);

private:
    std::shared_ptr<KNNCustomRichText> title_;
    std::shared_ptr<KNNCustomRichText> content_;
    std::string cate_;
    int32_t commentCount_ = -1;
    int32_t viewCount_ = -1;
    int32_t visible_ = 99;
};

// The voice a timeline row plays: of a simple, photo, shared-photo or collected feed or of a timeline status;
// null for other kinds and rows without a voice.
std::shared_ptr<KNNNewsFeedVoice> knnTimelineVoiceOf(const KNNNewsFeedItemBase& item);
