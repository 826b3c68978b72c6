#pragma once
// How a feed cell (and the sheets and cards inside it) reports a tap to the screen that shows it: one action
// code and one data object, usually the cell's feed item. The feed screen, the feed detail screen and the home
// screens implement it with the same code meanings (KNNFeedActionCode).
//
// Every operation but the first is optional: the defaults answer "not implemented" (false or nothing), and a
// caller that needs to know whether the screen answers looks at that result. Cells never own their delegate.
//
// Main thread only.

#include "platform/gfx/Geometry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class KNNNewsFeedItemBase;
class KCUser;

namespace ui {
class View;
struct IndexPath;
} // namespace ui

// The codes a cell reports; the numbers are the client's.
enum class KNNFeedActionCode : int32_t {
    Author = 0,
    SourceOwner = 1,
    Location = 2,
    Terminal = 3,
    Comment = 4,
    Share = 5,
    SendToFriend = 6,
    Collect = 7,
    Delete = 8,
    BlockFriend = 9,
    SpecialFollow = 10,
    Unused = 11,
    Photo = 12,
    Link = 13,
    SecondPhoto = 14,
    Album = 15,
    Video = 16,
    CommentList = 17,
    Blog = 18,
    Advert = 19,
    RelationshipBar = 20,
    AdvertClose = 21,
    Like = 22,
    CancelLike = 23,
    VipIcon = 24,
    Activity = 25,
    HotFeed = 26,
    GroupJoin = 27,
    GroupCard = 28,
    GroupChat = 29,
    PlayingApplication = 30,
    GameDefine = 31,
    RecommendedApp = 32,
    RecommendedAppDownload = 33,
    WebPhoto = 34,
    Merchant = 35,
};

using KNNFeedItemPtr = std::shared_ptr<KNNNewsFeedItemBase>;

class NewsFeedTableCellDelegate {
public:
    virtual ~NewsFeedTableCellDelegate() = default;

    virtual void newsFeedTableCellAction(int32_t code, const KNNFeedItemPtr& data) = 0;

    // --- Optional; false: not implemented.
    virtual bool newsFeedTableCellActionCellFrame(int32_t code, const KNNFeedItemPtr& data, const gfx::Rect& frame) {
        (void)code, (void)data, (void)frame;
        return false;
    }
    virtual bool newsFeedMoreOperation(int32_t mask, const KNNFeedItemPtr& data) {
        (void)mask, (void)data;
        return false;
    }
    virtual bool attributedLabelTitleAction(const KNNFeedItemPtr& data, int32_t actionType) {
        (void)data, (void)actionType;
        return false;
    }
    virtual bool attributedLabelAtAction(const std::shared_ptr<KCUser>& user) {
        (void)user;
        return false;
    }
    virtual bool attributedLabelLinkAction(const std::string& linkUrl) {
        (void)linkUrl;
        return false;
    }
    virtual std::optional<bool> checkIsMyHomePage() { return std::nullopt; }
    virtual std::optional<int32_t> currentHomePageSubPage() { return std::nullopt; }
    virtual bool deleteRowbyIndexPath(const ui::IndexPath& indexPath) {
        (void)indexPath;
        return false;
    }
    virtual bool popupPhotoView(const std::shared_ptr<ui::View>& imageView, const gfx::Rect& fromFrame,
                                const KNNFeedItemPtr& data) {
        (void)imageView, (void)fromFrame, (void)data;
        return false;
    }
    virtual bool newsFeedTableCellActionIndex(int32_t code, const KNNFeedItemPtr& data, int32_t index,
                                              const std::shared_ptr<ui::View>& view) {
        (void)code, (void)data, (void)index, (void)view;
        return false;
    }
};
