#pragma once
// The feed list's picture preloading: after a scroll stops, the pictures of six rows above and six below the
// screen start downloading in unseen cells (and the visible rows' own, when asked), each feed once.
//
// Main thread only.

#include "platform/base/SequenceChecker.h"

#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedCell.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <set>

class KNNewsFeedNativeViewController;

class KNNewsFeedPreloader final : public std::enable_shared_from_this<KNNewsFeedPreloader> {
public:
    explicit KNNewsFeedPreloader(KNNewsFeedNativeViewController& screen) : screen_(screen) {}

    void preloadNewsFeedImages(bool alsoVisible);
    // A fresh list preloads again.
    void reset();
    const std::set<int64_t>& preloadedFeeds() const { return preloadedFeeds_; }

private:
    void preloadRow(int64_t row);
    KNNewsFeedNativeViewController& screen_;
    std::set<int64_t> preloadedFeeds_;
    // The unseen cells that preload rows' pictures: a picture load ends with its view, so they live until
    // later preloads take their place.
    std::deque<std::shared_ptr<KNNNewsFeedCell>> preloadCells_;
    base::SequenceChecker sequence_;
};
