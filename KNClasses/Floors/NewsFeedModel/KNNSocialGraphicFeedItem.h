#pragma once
// A recommendation card of the feed: pages of people the member may know (1209), hot photos (1213), special
// focus (1215), groups and hot feeds (1216, 1221) or applications (8198). The card cell keeps the page shown
// and the applications it shows; the add-friend button marks a person record "already_add".

#include "KNClasses/Floors/NewsFeedModel/KNNAppsRecomendItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"

class KNNSocialGraphicFeedItem : public KNNNewsFeedItemBase {
public:
    using AppItems = std::vector<std::shared_ptr<KNNAppsRecomendItem>>;

    explicit KNNSocialGraphicFeedItem(int32_t type);
    // Nothing without a "type"; every type is taken (the list model chooses).
    static std::shared_ptr<KNNSocialGraphicFeedItem> getNewsFeedWithData(const base::Value& data, int32_t cellType);
    // Whether some application of the card is not installed; false without records.
    bool isNeedShowAppRecomend() const;

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    const std::optional<base::Array>& newsfeedrecords() const { return newsfeedrecords_; }
    void setNewsfeedrecords(std::optional<base::Array> records) { newsfeedrecords_ = std::move(records); }
    // The person record at the index is marked as asked for friendship.
    void markRecordAdded(size_t index);
    int32_t indexRecordCount() const { return indexRecordCount_; }
    void setIndexRecordCount(int32_t count) { indexRecordCount_ = count; }
    const std::optional<AppItems>& appRecommendItems() const { return appRecommendItems_; }
    const std::optional<AppItems>& appFilteredItems() const { return appFilteredItems_; }
    void setAppFilteredItems(std::optional<AppItems> items) { appFilteredItems_ = std::move(items); }
    int32_t currentRecordIndex() const { return currentRecordIndex_; }
    void setCurrentRecordIndex(int32_t index) { currentRecordIndex_ = index; }

private:
    std::optional<std::string> title_;
    std::optional<base::Array> newsfeedrecords_;
    int32_t indexRecordCount_ = 6;
    std::optional<AppItems> appRecommendItems_;
    std::optional<AppItems> appFilteredItems_;
    int32_t currentRecordIndex_ = 0;
};
