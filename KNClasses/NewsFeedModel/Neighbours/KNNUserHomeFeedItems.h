#pragma once
// What the feed model reads of a member's home timeline: a status or a blog of the timeline's reply format,
// with its text laid out for a cell type. Only the fields the single-feed request copies are kept.

#include "KNClasses/NewsFeedModel/KNNNewsFeedItemBase.h"

// The forwarded status inside a timeline status.
class StatusOriginInfo {
public:
    const std::shared_ptr<KNNCustomRichText>& content() const { return content_; }
    void setContent(std::shared_ptr<KNNCustomRichText> content) { content_ = std::move(content); }
    const std::string& userName() const { return userName_; }
    void setUserName(std::string name) { userName_ = std::move(name); }

private:
    std::shared_ptr<KNNCustomRichText> content_;
    std::string userName_;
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

private:
    std::shared_ptr<KNNCustomRichText> content_;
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
    // Who may read the post; 4 and -1 keep it from the public.
    int32_t visible() const { return visible_; }

private:
    std::shared_ptr<KNNCustomRichText> title_;
    std::shared_ptr<KNNCustomRichText> content_;
    int32_t commentCount_ = 0;
    int32_t visible_ = 0;
};
