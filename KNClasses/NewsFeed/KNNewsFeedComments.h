#pragma once
// Commenting from the feed list: a row's comment button opens the comment bar over the list (the publish bar
// steps aside while it shows), the friends picked with "@" are kept for the record of the sent comment, and a
// sent comment joins the feed's summary, shown once the bar is pulled down.
//
// Main thread only.

#include "KNClasses/Floors/NewsFeedCell/NewsFeedTableCellDelegate.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"
#include "KNClasses/Floors/TesselPage/KNNativePlugIn.h"

#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"
#include "platform/gfx/Geometry.h"

#include <memory>

class KNNewsFeedNativeViewController;
class KNMiniPublisherDelegate;

class KNNewsFeedComments final {
public:
    explicit KNNewsFeedComments(KNNewsFeedNativeViewController& screen) : screen_(screen) {}

    // The comment parameters of a feed: its comment kind, the id and owner keys, the tapped cell's place.
    static base::Dictionary publishParams(const KNNNewsFeedItemBase& item, const gfx::Rect& cellFrame);
    // The comment bar for the feed, made at the first comment tap (when the screen sits in its stack).
    void openBar(const KNNFeedItemPtr& data, const gfx::Rect& frame, std::weak_ptr<KNMiniPublisherDelegate> listener);
    void sent(const base::Dictionary& info, const base::Dictionary& userInfo);
    // The friends chosen in the comment bar's @-picker, kept until the comment is sent.
    bool atFriendFinished(const base::Array& friends, bool dismissed);
    void pullDownFinished();

    const std::shared_ptr<KNNativePlugIn>& nativePlugIn() const { return nativePlugIn_; }
    const base::Array& atFriendsInfo() const { return atFriendsInfo_; }
    const base::Dictionary& statisticalParams() const { return statisticalParams_; }
    bool isTableViewNeedUpdate() const { return isTableViewNeedUpdate_; }

private:
    KNNewsFeedNativeViewController& screen_;
    std::shared_ptr<KNNativePlugIn> nativePlugIn_;
    base::Dictionary statisticalParams_;
    base::Array atFriendsInfo_;
    bool isTableViewNeedUpdate_ = false;
    base::SequenceChecker sequence_;
};
