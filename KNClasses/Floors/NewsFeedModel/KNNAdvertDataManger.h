#pragma once
// Loads the picture of an advert into the advert's own image view and tells its delegate whether the advert
// can show as the top or the bottom row of the feed. It holds an advert only while its picture loads.
//
// Main thread only.

#include "platform/base/SequenceChecker.h"

#include "KNClasses/Floors/NewsFeedModel/KNNAdvertFeedItem.h"

#include "platform/net/Error.h"

#include <memory>
#include <optional>

class KNNAdvertDataManagerDelegate {
public:
    virtual ~KNNAdvertDataManagerDelegate() = default;
    virtual void advertDataLoadFinish(const std::shared_ptr<KNNAdvertFeedItem>& item, bool isTop) = 0;
    virtual void advertDataLoadFailed(const std::optional<net::Error>& error, bool isTop) = 0;
};

class KNNAdvertDataManger : public std::enable_shared_from_this<KNNAdvertDataManger> {
public:
    static constexpr double kAdvertWidth = 320;
    static constexpr double kAdvertHeight = 50;

    static std::shared_ptr<KNNAdvertDataManger> create() { return std::make_shared<KNNAdvertDataManger>(); }

    // The picture of the item's data URL, into its top or bottom view (made when it has none).
    void loadAdvertWithItem(const std::shared_ptr<KNNAdvertFeedItem>& item, bool isTop);

    const std::shared_ptr<KNNAdvertFeedItem>& topAdvertItem() const { return topAdvertItem_; }
    const std::shared_ptr<KNNAdvertFeedItem>& bottomAdvertItem() const { return bottomAdvertItem_; }
    void setDelegate(std::weak_ptr<KNNAdvertDataManagerDelegate> delegate) { delegate_ = std::move(delegate); }

private:
    void finished(bool isTop, const std::optional<net::Error>* failure);

    std::shared_ptr<KNNAdvertFeedItem> bottomAdvertItem_;
    std::shared_ptr<KNNAdvertFeedItem> topAdvertItem_;
    std::weak_ptr<KNNAdvertDataManagerDelegate> delegate_;
    base::SequenceChecker sequence_;
};
