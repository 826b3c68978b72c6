#pragma once
// An activity (the list model sends type 411 here): headline, body, picture and link, with the client footer.

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"

class KNNActivityFeedItem : public KNNNewsFeedItemBase {
public:
    using KNNNewsFeedItemBase::KNNNewsFeedItemBase;
    // Takes every type: the list model decides what reaches it.
    static std::shared_ptr<KNNActivityFeedItem> getNewsFeedWithData(const base::Value& data, int32_t cellType);

    const std::string& activityDescription() const { return activityDescription_; }
    const std::string& clickUrl() const { return clickUrl_; }
    const std::shared_ptr<KNNNewsFeedTerminal>& terminal() const { return terminal_; }
    const std::string& content() const { return content_; }
    const std::optional<std::string>& photoUrl() const { return photoUrl_; }

    // The steps the promotion kinds share: type and cell type, author and ids, the plain head URL, the time
    // and the footer. No like data.
    static void loadPromotionBase(const base::Value& data, int32_t cellType, KNNNewsFeedItemBase& item,
                                  std::shared_ptr<KNNNewsFeedTerminal>& terminal);

private:
    std::string activityDescription_;
    std::string clickUrl_;
    std::shared_ptr<KNNNewsFeedTerminal> terminal_;
    std::string content_;
    std::optional<std::string> photoUrl_;
};
