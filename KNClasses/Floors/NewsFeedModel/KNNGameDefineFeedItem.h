/*
 * Holds the values of one game feed, read-only from outside. Only getNewsFeedWithData fills them,
 * so an item made with the bare constructor has zeros, empty strings and no terminal.
 */
#pragma once
// A game-defined feed (8201): the game's headline, description, icon, players and link.

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"

class KNNGameDefineFeedItem : public KNNNewsFeedItemBase {
public:
    using KNNNewsFeedItemBase::KNNNewsFeedItemBase;
    static std::shared_ptr<KNNGameDefineFeedItem> getNewsFeedWithData(const base::Value& data, int32_t cellType);

    const std::string& appDescription() const { return appDescription_; }
    // The server's "appTitle", which is separate from the "app_name" in appName().
    const std::string& action() const { return action_; }
    const std::shared_ptr<KNNNewsFeedTerminal>& terminal() const { return terminal_; }
    int64_t playerCount() const { return playerCount_; }
    int32_t appId() const { return appId_; }
    // Filled only from a JSON string: a number sent here leaves it empty, while appName() would
    // hold it as text.
    const std::string& appUrl() const { return appUrl_; }
    const std::string& appIcon() const { return appIcon_; }
    const std::string& appName() const { return appName_; }

private:
    std::string appDescription_;
    std::string action_;
    std::shared_ptr<KNNNewsFeedTerminal> terminal_;
    int64_t playerCount_ = 0;
    int32_t appId_ = 0;
    std::string appUrl_;
    std::string appIcon_;
    std::string appName_;
};
