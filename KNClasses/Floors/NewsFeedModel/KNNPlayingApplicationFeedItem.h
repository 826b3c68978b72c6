/*
 * Declares a feed item whose own fields are filled once, by getNewsFeedWithData, and can
 * afterwards only be read.
 */
#pragma once
// A friend is playing an application (8197): the application's name, icon, summary, players and store link.

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"

class KNNPlayingApplicationFeedItem : public KNNNewsFeedItemBase {
public:
    using KNNNewsFeedItemBase::KNNNewsFeedItemBase;
    // The one place that writes the private fields below. Unlike factories that check the type, it
    // returns an item for whatever type the data holds.
    static std::shared_ptr<KNNPlayingApplicationFeedItem> getNewsFeedWithData(const base::Value& data,
                                                                              int32_t cellType);

    // Holds the feed's "title"; the application's name is kept apart in appName.
    const std::string& action() const { return action_; }
    const std::shared_ptr<KNNNewsFeedTerminal>& terminal() const { return terminal_; }
    int64_t playerCount() const { return playerCount_; }
    int32_t appId() const { return appId_; }
    const std::string& appIosDownloadUrl() const { return appIosDownloadUrl_; }
    const std::string& appSummary() const { return appSummary_; }
    const std::string& appIosUrl() const { return appIosUrl_; }
    const std::string& appIcon() const { return appIcon_; }
    const std::string& appName() const { return appName_; }

private:
    std::string action_;
    // Filled by the promotion loader, which gets this member by name, and not by a key read in
    // this class.
    std::shared_ptr<KNNNewsFeedTerminal> terminal_;
    int64_t playerCount_ = 0;
    int32_t appId_ = 0;
    std::string appIosDownloadUrl_;
    std::string appSummary_;
    std::string appIosUrl_;
    std::string appIcon_;
    std::string appName_;
};
