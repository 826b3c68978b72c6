// What both homes do with the taps their feed and timeline cells report: other homes, places, sources, links,
// videos, blogs, shares, the comment screen, likes and deletes.

#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/Home/UserHome/KNNHomePagesViewController.h"
#include "KNClasses/Home/UserHome/KNNUserHomeDeletePosts.h"
#include "KNClasses/Home/UserHome/KNNUserHomeModel.h"
#include "KNClasses/NewsFeed/NewsFeedRoutes.h"
#include "KNClasses/Floors/NewsFeedCell/KNLikeRequest.h"
#include "KNClasses/Floors/NewsFeedCell/KNNFeedActionTargets.h"
#include "KNClasses/Floors/NewsFeedCell/KNNFeedLeavingBase.h"
#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedActionSheet.h"
#include "KNClasses/Floors/NewsFeedModel/KNNBlogFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNCheckInFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNCollectionFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNFeedLogPost.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedFooterParts.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedListModel.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedShareParts.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedLinkFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedVideoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSimpleFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/Neighbours/KNNUserHomeFeedItems.h"
#include "KNClasses/Photos/PhotosRoutes.h"
#include "KNClasses/Places/PlacesRoutes.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Tessel/TesselRoutes.h"

#include "KCCommon/KCMainSendQueue.h"
#include "KCCommon/KCUser.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"

#include "platform/ui/NavigationController.h"

#include <algorithm>
#include <initializer_list>

namespace {

bool homeKindIn(int32_t type, std::initializer_list<int32_t> kinds) {
    return std::find(kinds.begin(), kinds.end(), type) != kinds.end();
}

} // namespace

// The type number and the item's class must agree before a place is read: an item of type 701 that
// is not a KNNPhotoFeedItem gets no address, even if it carries a place. A
// KNNUserHomeStatusFeedItemClass passes under the same five numbers as a KNNSimpleFeedItem.
std::optional<std::string> KNNHomePagesViewController::placeAddress(const KNNNewsFeedItemBase& item) {
    const int32_t type = item.type();
    const bool timelineStatus = dynamic_cast<const KNNUserHomeStatusFeedItemClass*>(&item) != nullptr;
    const bool fits = (homeKindIn(type, {503, 1101, 1104, 1105, 2108}) &&
                       (dynamic_cast<const KNNSimpleFeedItem*>(&item) || timelineStatus)) ||
                      (homeKindIn(type, {701, 709, 710, 2013, 2038}) && dynamic_cast<const KNNPhotoFeedItem*>(&item)) ||
                      (homeKindIn(type, {8024, 8026, 8028}) && dynamic_cast<const KNNCheckInFeedItem*>(&item));
    std::shared_ptr<KNNNewsFeedPlace> found;
    // When `fits` is false both pointers are null and `found` stays empty, so the one test below
    // covers a wrong kind as well as a missing place. Footer parts are tried first; a timeline
    // status is asked for its own place only when the item has none of them.
    if (const auto* footer = fits ? dynamic_cast<const KNNNewsFeedFooterParts*>(&item) : nullptr) {
        found = footer->place();
    } else if (const auto* status = fits ? dynamic_cast<const KNNUserHomeStatusFeedItemClass*>(&item) : nullptr) {
        found = status->place();
    }
    const auto& host = TesselSettings::shareInstance().defaultHost();
    if (!found || !host || host->empty()) {
        return std::nullopt;
    }
    const KNNNewsFeedPlace& place = *found;
    // A pid wins and is the whole tail of the path. Without one the tail is built from two ids:
    // user 7 with place id 42 gives 7/42, and only this form carries the query.
    if (!place.pid().empty()) {
        return "http://" + *host + "/place/poi/" + place.pid();
    }
    // The place page of the member's own check-in; "0" where no whisper value is known.
    return "http://" + *host + "/place/poi/" + std::to_string(item.userId()) + "/" + std::to_string(place.placeId()) +
           "?no_feed=1&no_whisper=0";
}

// Does nothing without a navigation controller or with a null screen, so callers hand over a
// route's result without testing it.
void KNNHomePagesViewController::pushScreen(const std::shared_ptr<ui::ViewController>& screen) {
    if (const auto navigation = navigationController(); navigation && screen) {
        navigation->pushViewController(screen, true);
    }
}

// Sends each cell code to its handler; a code without a case is ignored. Photo, Album, Location,
// Link and Video stop voice playback only after a target was found, so a tap that leads nowhere
// leaves the voice playing. Keep that order when adding a case.
void KNNHomePagesViewController::newsFeedTableCellAction(int32_t code, const KNNFeedItemPtr& data) {
    // The cases below dereference `data` without testing it again.
    if (!data) {
        return;
    }
    const int32_t type = data->type();
    switch (static_cast<KNNFeedActionCode>(code)) {
    case KNNFeedActionCode::Author:
        openPerson(data->userId(), data->userName(), data->headUrl());
        break;
    case KNNFeedActionCode::SourceOwner:
        // The home's own rule goes first, and true ends the case. After that an owner id of 0
        // counts as unknown: a shared photo whose attachment names no owner still gets a try
        // through its share parts, and when no id is left nothing opens.
        if (openSourceOwner(*data)) {
            break;
        }
        // The person a share came from: of a shared photo or album its attachment's owner; of a favourite its
        // owner.
        if (const auto* photo = dynamic_cast<const KNNSharedPhotoFeedItem*>(data.get());
            photo && photo->attachMent() && photo->attachMent()->sourceOwnerID()) {
            openPerson(photo->attachMent()->sourceOwnerID(), photo->sourceUserName(), "");
        } else if (const auto* share = dynamic_cast<const KNNNewsFeedShareParts*>(data.get());
                   share && share->sourceOwnerID()) {
            openPerson(share->sourceOwnerID(), share->sourceUserName(), "");
        } else if (const auto* favourite = dynamic_cast<const KNNCollectionFeedItem*>(data.get());
                   favourite && favourite->sourceOwnerID()) {
            openPerson(favourite->sourceOwnerID(), "", "");
        }
        break;
    case KNNFeedActionCode::Photo:
    case KNNFeedActionCode::SecondPhoto:
        // Both photo codes share this path and differ only in the flag, which is true for the
        // second photo.
        if (const auto photo =
                KNNFeedActionTargets::photo(*data, code == static_cast<int32_t>(KNNFeedActionCode::SecondPhoto),
                                            KNNFeedActionTargets::Screen::CommentList)) {
            KNNFeedLeavingBase::stopVoicePlayback();
            const auto& ref = photo->ref;
            if (auto viewer = KNNFeedLeavingBase::withoutBar(
                    PhotosRoutes::kPhoto.make({ref.uid, ref.pid, ref.shareId, ref.shareUid,
                                               photo->withLikeInfo ? data->likeInfoDic() : base::Value()}))) {
                KNNFeedLeavingBase::presentOnRoot(viewer, false);
            }
        }
        break;
    case KNNFeedActionCode::Album:
        // The target leads one of three ways, tested in this order: a web address, an album that
        // must first be asked for by its photo, or an album id already at hand. An empty target
        // ignores the tap.
        if (const auto album = albumTarget(*data)) {
            KNNFeedLeavingBase::stopVoicePlayback();
            if (album->webUrl) {
                KNNFeedLeavingBase::openModalWebPage(*album->webUrl, "");
            } else if (album->byPhoto) {
                // On the navigation that shows the home, which may be the chat area's.
                KNNFeedLeavingBase::askAlbumOfPhoto(
                    album->ref, *this, [ref = album->ref](KNBaseViewController& shown, std::optional<int64_t> albumId) {
                        // `ref` is captured by copy so that the callback does not depend on
                        // `album`, which ends with this case. The answer may come without an album
                        // id, and no like info goes along here, unlike the direct push below.
                        PhotosRoutes::kAlbum.pushFrom(shown,
                                                      {ref.uid, albumId, ref.shareId, ref.shareUid, base::Value()});
                    });
            } else {
                const auto& ref = album->ref;
                PhotosRoutes::kAlbum.pushFrom(
                    *this, {ref.uid, album->albumId, ref.shareId, ref.shareUid, data->likeInfoDic()});
            }
        }
        break;
    case KNNFeedActionCode::Location:
        if (const auto address = placeAddress(*data)) {
            KNNFeedLeavingBase::stopVoicePlayback();
            pushScreen(PlacesRoutes::kPlacePage.make({*address}));
        }
        break;
    // The case needs its braces: without them the later labels would jump past the initialised
    // locals, which C++ does not allow.
    case KNNFeedActionCode::Terminal: {
        const auto* footer = dynamic_cast<const KNNNewsFeedFooterParts*>(data.get());
        // The conditional yields a temporary, which the const reference keeps alive to the end of
        // the block.
        const auto& terminal = footer ? footer->terminal() : nullptr;
        if (!terminal || type == 2013) {
            break;
        }
        // A page id other than 0 wins over the address. The web page takes the address as its
        // second argument too, where links and videos pass their title.
        if (terminal->pageId() != 0) {
            HomeRoutes::kPageHome.push({terminal->pageId()});
        } else if (!terminal->url().empty()) {
            KNNFeedLeavingBase::openModalWebPage(terminal->url(), terminal->url());
        }
        break;
    }
    case KNNFeedActionCode::Share:
    case KNNFeedActionCode::Collect:
        turnToSharePublisherWithItem(data, code == static_cast<int32_t>(KNNFeedActionCode::Share) ? 0 : 1);
        break;
    case KNNFeedActionCode::Delete:
        deleteFeed(data);
        break;
    case KNNFeedActionCode::Link:
        // Class, type and address must all fit, and a reachability status of 0 also drops the tap.
        // The video case makes no such network test.
        if (const auto* link = dynamic_cast<const KNNSharedLinkFeedItem*>(data.get());
            link && homeKindIn(type, {107, 2005, 8001, 8002}) && !link->linkUrl().empty() &&
            KCMainSendQueue::sharedMainQueue()->reachabilityStatus() != 0) {
            KNNFeedLeavingBase::stopVoicePlayback();
            KNNFeedLeavingBase::openModalWebPage(link->linkUrl(), link->title() ? link->title()->richText() : "");
        }
        break;
    case KNNFeedActionCode::Video:
        if (const auto* video = dynamic_cast<const KNNSharedVideoFeedItem*>(data.get());
            video && homeKindIn(type, {110, 2006}) && !video->videoLinkUrl().empty()) {
            KNNFeedLeavingBase::stopVoicePlayback();
            KNNFeedLeavingBase::openModalWebPage(video->videoLinkUrl(),
                                                 video->title() ? video->title()->richText() : "");
        }
        break;
    case KNNFeedActionCode::CommentList:
        KNNFeedLeavingBase::stopVoicePlayback();
        // The hook gets the item itself, not a copy, and runs before the comment list is made from
        // it, so what a home changes there is already in place.
        willOpenComments(*data);
        pushScreen(NewsFeedRoutes::commentListOf(data));
        break;
    case KNNFeedActionCode::Blog:
        // Other types are ignored. The blog is named by the item's feedSourceId, and the type is
        // passed on with it.
        if (homeKindIn(type, {601, 2012, 102, 2003, 2032})) {
            KNNFeedLeavingBase::stopVoicePlayback();
            if (const auto navigation = navigationController()) {
                TesselRoutes::kBlog.pushOn(navigation, {data->feedSourceId(), data->userId(), data->userName(), type});
            }
        }
        break;
    case KNNFeedActionCode::Like:
        // The count and mark change at once, without waiting for the request's answer. Testing the
        // mark first makes a repeated tap harmless: 5 becomes 6 once, and one request is sent.
        if (data->is_like() == 0) {
            data->setLike_count(data->like_count() + 1);
            data->setIs_like(1);
            KNLikeRequest::create()->addLike(data->gid(), std::to_string(data->userId()));
        }
        tableView_->reloadData();
        break;
    case KNNFeedActionCode::CancelLike:
        if (data->is_like() == 1) {
            // The mark goes with the withdrawal, whatever the count said; the count never goes below 0.
            data->setIs_like(0);
            // With the mark set but a count of 0 this is max(0, -1), so 0. The explicit int64_t
            // lets both arguments have one type.
            data->setLike_count(std::max<int64_t>(0, data->like_count() - 1));
            KNLikeRequest::create()->removeLike(data->gid(), std::to_string(data->userId()));
        }
        tableView_->reloadData();
        break;
    case KNNFeedActionCode::VipIcon:
        KNNFeedLeavingBase::vipIconTap();
        break;
    default:
        break;
    }
}

// The table is detached while the list shrinks, so it cannot ask for rows that are going. `item`
// must not be null. The shown sub-page's kind, not the item's type, picks the request and the
// list; for a kind outside the feed list and timelines nothing is sent or removed.
void KNNHomePagesViewController::deleteFeed(const KNNFeedItemPtr& item) {
    setTableViewDelegate(false);
    // Matches by feedId rather than by pointer and erases the first match only. The pointer form
    // of any_cast gives null for a row holding something else, where the other form would throw,
    // so such rows are passed over.
    const auto removeFrom = [&item](KNModel::Rows& rows) {
        const auto found = std::find_if(rows.begin(), rows.end(), [&item](const KNModel::Row& row) {
            const auto* feed = std::any_cast<KNNFeedItemPtr>(&row);
            return feed && *feed && (*feed)->feedId() == item->feedId();
        });
        if (found != rows.end()) {
            rows.erase(found);
        }
    };
    const SubPage kind = kindOf(shownPageId_);
    if (kind == SubPage::FeedList && newsFeedListModel_) {
        // An entry of the news feed goes out through KNNNewsFeedReadPost, not through one of the
        // delete posts that the timelines use.
        std::make_shared<KNNNewsFeedReadPost>()->requestWithId(base::Value(item->feedId()), item->type(),
                                                               base::Value(item->feedSourceId()), base::Value(1));
        removeFrom(newsFeedListModel_->resultAry());
    } else if (userHomeModel_ && isTimeline(kind)) {
        // Blogs and statuses are deleted by feedSourceId, the rest by feedId. As isTimeline admits
        // four kinds, the last branch sees only shares (flag true) and favourites (flag false).
        if (kind == SubPage::Blogs) {
            KNNBlogDeletePost::requestWithId(item->feedSourceId());
        } else if (kind == SubPage::Statuses) {
            KNNStatusDeletePost::requestWithId(item->feedSourceId());
        } else {
            KNNShareDeletePost::requestWithId(item->feedId(), kind == SubPage::Shares);
        }
        removeFrom(userHomeModel_->resultAry());
    }
    // Must come before reloadData, which asks the attached objects for the rows that are left.
    setTableViewDelegate(true);
    if (isContentEmpty()) {
        // After the last entry the table leaves the view and the overlay takes over, given this
        // sub-page's text before it switches to the empty state.
        tableView_->removeFromSuperview();
        overlayView()->setEmptyText(emptyText(shownPageId_));
        setOverlayStatus(KNOverlayView::kStatusEmpty);
    } else {
        tableView_->reloadData();
    }
}

// The sheet gets the mask unchanged and reports to this home as its delegate. The answer is true
// whatever the mask.
bool KNNHomePagesViewController::newsFeedMoreOperation(int32_t mask, const KNNFeedItemPtr& data) {
    auto sheet =
        std::make_shared<KNNNewsFeedActionSheet>(mask, std::string(KNNNewsFeedActionSheet::kMoreOperationsTitle), data);
    sheet->setDelegate(self<NewsFeedTableCellDelegate>());
    sheet->showActionSheetWithView(tableView_);
    return true;
}

// Resolves under the same CommentList screen rules as the photo taps above.
std::optional<KNNFeedActionTargets::Album> KNNHomePagesViewController::albumTarget(const KNNNewsFeedItemBase& item) const {
    return KNNFeedActionTargets::album(item, KNNFeedActionTargets::Screen::CommentList);
}

// The shared way for both options; `option` is passed on as it came, with this home as the screen
// to start from.
void KNNHomePagesViewController::turnToSharePublisherWithItem(const KNNFeedItemPtr& item, int32_t option) {
    KNNFeedLeavingBase::turnToSharePublisher(item, option, *this);
}
