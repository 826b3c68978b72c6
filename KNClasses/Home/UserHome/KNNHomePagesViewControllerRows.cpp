// The homes' table and what its cells report: the feed and timeline rows with their title and get-more rows,
// the taps of the cells (other homes, places, sources, links, videos, blogs, shares, the comment screen, likes
// and deletes), the comment bar over a row with the sent comment shown under it at once, the ways out through
// texts, and the play counts of the shown voices.

#include "KNClasses/Home/UserHome/KNNHomePagesViewController.h"

#include "KNClasses/Floors/Audio/FeedVoice/KNNAudioPlayListManager.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/NewsFeedCell/KNLikeRequest.h"
#include "KNClasses/Floors/NewsFeedCell/KNNFeedActionTargets.h"
#include "KNClasses/Floors/NewsFeedCell/KNNFeedLeavingBase.h"
#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedActionSheet.h"
#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedCell.h"
#include "KNClasses/Floors/NewsFeedModel/KNNBlogFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNCheckInFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNCollectionFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNFeedLogPost.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedFooterParts.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedListModel.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedShareParts.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSentComment.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedLinkFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedVideoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSimpleFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/Neighbours/KNNUserHomeFeedItems.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Shell/Screens/KNPageIdentity.h"
#include "KNClasses/Groups/GroupsRoutes.h"
#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/Home/UserHome/KNNHomePageDescribeCell.h"
#include "KNClasses/Home/UserHome/KNNUserHomeDeletePosts.h"
#include "KNClasses/Home/UserHome/KNNUserHomeModel.h"
#include "KNClasses/Home/UserHome/KNUserHomeParts.h"
#include "KNClasses/NewsFeed/NewsFeedRoutes.h"
#include "KNClasses/Photos/PhotosRoutes.h"
#include "KNClasses/Places/PlacesRoutes.h"
#include "KNClasses/Tessel/TesselRoutes.h"

#include "KCCommon/KCAllPhotoVoiceRequest.h"
#include "KCCommon/KCAllVoiceStatusRequest.h"
#include "KCCommon/KCMainSendQueue.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUser.h"
#include "KCCommon/KCVoiceCommentIncPlayCount.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/KLUtility.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <initializer_list>

namespace {

// Turns the shown page's entries into table rows, and the codes its cells report into screens,
// posts or changes to the entries. The row count, cell and height methods share one layout taken
// from shownPageId_: an optional title row, the entries, then a closing row if there are entries.
// Entries come from newsFeedListModel_ on the feed page and userHomeModel_ on the timelines, with
// listCount and listItem hiding the difference. Likes, deletes and sent comments change the items
// first and reload the table afterwards. The comment bar leaves its log fields in
// statisticalParams_ for the send that follows.
std::string_view titleIdentifier(KNNHomePagesViewController::SubPage kind) {
    using SubPage = KNNHomePagesViewController::SubPage;
    switch (kind) {
    case SubPage::Visitors:
        return "ZZ_VISTORS_PROFILE_EXTEND_ITEM";
    case SubPage::FeedList:
        return "ZZ_NEWSFEED_PROFILE_EXTEND_ITEM";
    case SubPage::Profile:
        return "ZZ_INFO_PROFILE_EXTEND_ITEM";
    case SubPage::Albums:
        return "ZZ_PHOTO_PROFILE_EXTEND_ITEM";
    case SubPage::Blogs:
        return "ZZ_BLOG_PROFILE_EXTEND_ITEM";
    case SubPage::Statuses:
        return "ZZ_STATUS_PROFILE_EXTEND_ITEM";
    case SubPage::Shares:
        return "ZZ_SHARE_PROFILE_EXTEND_ITEM";
    case SubPage::Board:
        return "GOSSIP_PAGEPROFILE_EXTEND_ITEM";
    // A kind without a case of its own shares this identifier and so its reused cells. That does
    // no harm to the title, because cellForRowAtIndexPath sets the text again on each use.
    default:
        return "ZZ_FAVORITES_PROFILE_EXTEND_ITEM";
    }
}

bool homeKindIn(int32_t type, std::initializer_list<int32_t> kinds) {
    return std::find(kinds.begin(), kinds.end(), type) != kinds.end();
}

} // namespace

// Gives the address of the item's place page, or nullopt when the item has no place to show, which
// makes the Location tap do nothing.
std::optional<std::string> KNNHomePagesViewController::placeAddress(const KNNNewsFeedItemBase& item) {
    const int32_t type = item.type();
    const bool timelineStatus = dynamic_cast<const KNNUserHomeStatusFeedItemClass*>(&item) != nullptr;
    // Type and class must both match: type 701 fits as a KNNPhotoFeedItem but not as a
    // KNNSimpleFeedItem. A new type has to be added to the group of the class that carries it.
    const bool fits = (homeKindIn(type, {503, 1101, 1104, 1105, 2108}) &&
                       (dynamic_cast<const KNNSimpleFeedItem*>(&item) || timelineStatus)) ||
                      (homeKindIn(type, {701, 709, 710, 2013, 2038}) && dynamic_cast<const KNNPhotoFeedItem*>(&item)) ||
                      (homeKindIn(type, {8024, 8026, 8028}) && dynamic_cast<const KNNCheckInFeedItem*>(&item));
    std::shared_ptr<KNNNewsFeedPlace> found;
    // An item that doesn't fit turns both casts into null, so found stays empty. Footer parts are
    // asked first; the timeline status class is the second source for items without them.
    if (const auto* footer = fits ? dynamic_cast<const KNNNewsFeedFooterParts*>(&item) : nullptr) {
        found = footer->place();
    } else if (const auto* status = fits ? dynamic_cast<const KNNUserHomeStatusFeedItemClass*>(&item) : nullptr) {
        found = status->place();
    }
    // The host comes from the settings and may be unset, in which case no address can be built
    // even for a known place.
    const auto& host = TesselSettings::shareInstance().defaultHost();
    if (!found || !host || host->empty()) {
        return std::nullopt;
    }
    const KNNNewsFeedPlace& place = *found;
    // A pid names the place by itself and wins. Without one, the address needs both the member and
    // the place id: user 12 at place 34 gives the path /place/poi/12/34.
    if (!place.pid().empty()) {
        return "http://" + *host + "/place/poi/" + place.pid();
    }
    // The place page of the member's own check-in; "0" where no whisper value is known.
    return "http://" + *host + "/place/poi/" + std::to_string(item.userId()) + "/" + std::to_string(place.placeId()) +
           "?no_feed=1&no_whisper=0";
}

// Does nothing when the home is outside a navigation or the screen is null, so callers can pass on
// what a route made without testing it.
void KNNHomePagesViewController::pushScreen(const std::shared_ptr<ui::ViewController>& screen) {
    if (const auto navigation = navigationController(); navigation && screen) {
        navigation->pushViewController(screen, true);
    }
}

// Sends each code to its handler. Most cases check that the item really has a target before they
// stop the voice, so a tap that leads nowhere lets the voice play on. A code without a case is
// ignored.
void KNNHomePagesViewController::newsFeedTableCellAction(int32_t code, const KNNFeedItemPtr& data) {
    if (!data) {
        return;
    }
    const int32_t type = data->type();
    switch (static_cast<KNNFeedActionCode>(code)) {
    case KNNFeedActionCode::Author:
        openPerson(data->userId(), data->userName(), data->headUrl());
        break;
    case KNNFeedActionCode::SourceOwner:
        // openSourceOwner gets the first say; when it returns true the tap is done and the item
        // classes below aren't looked at.
        if (openSourceOwner(*data)) {
            break;
        }
        // The person a share came from: of a shared photo or album its attachment's owner; of a favourite its
        // owner.
        if (const auto* photo = dynamic_cast<const KNNSharedPhotoFeedItem*>(data.get());
            photo && photo->attachMent() && photo->attachMent()->sourceOwnerID()) {
            // An owner id of 0 counts as missing and lets the next class be tried: a shared photo
            // without an owner in its attachment can still be opened through its share parts.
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
        // Both photo codes share this path; the flag passed here is what tells the second photo
        // from the first. No photo for the item means no viewer.
        if (const auto photo =
                KNNFeedActionTargets::photo(*data, code == static_cast<int32_t>(KNNFeedActionCode::SecondPhoto),
                                            KNNFeedActionTargets::Screen::CommentList)) {
            KNNFeedLeavingBase::stopVoicePlayback();
            const auto& ref = photo->ref;
            // The like information goes along just when the target asks for it; otherwise the
            // viewer gets an empty value in its place.
            if (auto viewer = KNNFeedLeavingBase::withoutBar(
                    PhotosRoutes::kPhoto.make({ref.uid, ref.pid, ref.shareId, ref.shareUid,
                                               photo->withLikeInfo ? data->likeInfoDic() : base::Value()}))) {
                KNNFeedLeavingBase::presentOnRoot(viewer, false);
            }
        }
        break;
    case KNNFeedActionCode::Album:
        if (const auto album = albumTarget(*data)) {
            KNNFeedLeavingBase::stopVoicePlayback();
            // The order matters: a web address wins over the other two, then an album known by one
            // of its photos, whose id must be asked for first, and last an album whose id is at
            // hand.
            if (album->webUrl) {
                KNNFeedLeavingBase::openModalWebPage(*album->webUrl, "");
            } else if (album->byPhoto) {
                // On the navigation that shows the home, which may be the chat area's.
                KNNFeedLeavingBase::askAlbumOfPhoto(
                    album->ref, *this, [ref = album->ref](KNBaseViewController& shown, std::optional<int64_t> albumId) {
                        // ref was copied into the callback because album ends with this case,
                        // while the answer may come later. The push goes on the controller handed
                        // in, and albumId may be empty.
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
    case KNNFeedActionCode::Terminal: {
        const auto* footer = dynamic_cast<const KNNNewsFeedFooterParts*>(data.get());
        const auto& terminal = footer ? footer->terminal() : nullptr;
        // An item of type 2013 opens nothing here, even when it has a terminal.
        if (!terminal || type == 2013) {
            break;
        }
        // A page id wins over a url. When the url is used it also serves as the second argument,
        // where the link and video cases pass the item's title.
        if (terminal->pageId() != 0) {
            HomeRoutes::kPageHome.push({terminal->pageId()});
        } else if (!terminal->url().empty()) {
            KNNFeedLeavingBase::openModalWebPage(terminal->url(), terminal->url());
        }
        break;
    }
    case KNNFeedActionCode::Share:
    case KNNFeedActionCode::Collect:
        // The publisher tells the two codes apart by the option: 0 for Share, 1 for Collect.
        turnToSharePublisherWithItem(data, code == static_cast<int32_t>(KNNFeedActionCode::Share) ? 0 : 1);
        break;
    case KNNFeedActionCode::Delete:
        deleteFeed(data);
        break;
    case KNNFeedActionCode::Link:
        // Class, type, a non-empty url and a reachability status other than 0 must all hold. The
        // type list is checked beside the class, so a link item of another type stays shut.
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
        // Called with the item before the comment screen is pushed, while the home is still the
        // shown screen.
        willOpenComments(*data);
        pushScreen(NewsFeedRoutes::commentListOf(data));
        break;
    case KNNFeedActionCode::Blog:
        // Blog entries are recognised by type alone, with no cast, because the blog screen is
        // built from fields that the base item has.
        if (homeKindIn(type, {601, 2012, 102, 2003, 2032})) {
            KNNFeedLeavingBase::stopVoicePlayback();
            if (const auto navigation = navigationController()) {
                TesselRoutes::kBlog.pushOn(navigation, {data->feedSourceId(), data->userId(), data->userName(), type});
            }
        }
        break;
    case KNNFeedActionCode::Like:
        // Guards against counting twice: a count of 4 becomes 5 on the first tap and stays 5 on a
        // repeated one, with no second request. The reload runs in both cases, so the cells are
        // drawn from the item's state again.
        if (data->is_like() == 0) {
            data->setLike_count(data->like_count() + 1);
            data->setIs_like(1);
            KNLikeRequest::create()->addLike(data->gid(), std::to_string(data->userId()));
        }
        tableView_->reloadData();
        break;
    case KNNFeedActionCode::CancelLike:
        // The mirror of Like: an item that isn't marked as liked sends nothing. A marked item with
        // count 0 stays at 0, since max(0, -1) is 0.
        if (data->is_like() == 1) {
            // The mark goes with the withdrawal, whatever the count said; the count never goes below 0.
            data->setIs_like(0);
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

// Posts the deletion and takes the row out of the shown list in the same call, without waiting for
// an answer. The page decides both the post and the model.
void KNNHomePagesViewController::deleteFeed(const KNNFeedItemPtr& item) {
    // The table is cut off from its data source and delegate while the rows change, so it can't
    // ask for a row by an index that no longer fits.
    setTableViewDelegate(false);
    const auto removeFrom = [&item](KNModel::Rows& rows) {
        // Finds the row by feed id and removes the first match. The pointer form of any_cast gives
        // null for a row that holds another type, where the reference form would throw, so such
        // rows are passed over.
        const auto found = std::find_if(rows.begin(), rows.end(), [&item](const KNModel::Row& row) {
            const auto* feed = std::any_cast<KNNFeedItemPtr>(&row);
            return feed && *feed && (*feed)->feedId() == item->feedId();
        });
        if (found != rows.end()) {
            rows.erase(found);
        }
    };
    const SubPage kind = kindOf(shownPageId_);
    // On a page that is neither the feed nor a timeline, or whose model is missing, nothing is
    // posted or removed; the table is still attached again below.
    if (kind == SubPage::FeedList && newsFeedListModel_) {
        std::make_shared<KNNNewsFeedReadPost>()->requestWithId(base::Value(item->feedId()), item->type(),
                                                               base::Value(item->feedSourceId()), base::Value(1));
        removeFrom(newsFeedListModel_->resultAry());
    } else if (userHomeModel_ && isTimeline(kind)) {
        // Blogs and statuses are deleted by their source id, the other timelines by feed id, with
        // a flag that is true on the shares page.
        if (kind == SubPage::Blogs) {
            KNNBlogDeletePost::requestWithId(item->feedSourceId());
        } else if (kind == SubPage::Statuses) {
            KNNStatusDeletePost::requestWithId(item->feedSourceId());
        } else {
            KNNShareDeletePost::requestWithId(item->feedId(), kind == SubPage::Shares);
        }
        removeFrom(userHomeModel_->resultAry());
    }
    // Must come before the reload: without a data source the table would have no rows to draw.
    setTableViewDelegate(true);
    // Asked after the removal, so deleting the last entry swaps the table for the overlay with
    // this page's empty text.
    if (isContentEmpty()) {
        tableView_->removeFromSuperview();
        overlayView()->setEmptyText(emptyText(shownPageId_));
        setOverlayStatus(KNOverlayView::kStatusEmpty);
    } else {
        tableView_->reloadData();
    }
}

bool KNNHomePagesViewController::newsFeedMoreOperation(int32_t mask, const KNNFeedItemPtr& data) {
    auto sheet =
        std::make_shared<KNNNewsFeedActionSheet>(mask, std::string(KNNNewsFeedActionSheet::kMoreOperationsTitle), data);
    // The sheet reports to the same listener object that cellForRowAtIndexPath gives the cells,
    // and it is set before the sheet is shown so that no choice is missed.
    sheet->setDelegate(listeners().cells);
    sheet->showActionSheetWithView(tableView_);
    return true;
}

std::optional<KNNFeedActionTargets::Album>
KNNHomePagesViewController::albumTarget(const KNNNewsFeedItemBase& item) const {
    // Uses the same CommentList rules as the photo taps, so photo and album of one row are
    // resolved for the same kind of screen.
    return KNNFeedActionTargets::album(item, KNNFeedActionTargets::Screen::CommentList);
}

void KNNHomePagesViewController::turnToSharePublisherWithItem(const KNNFeedItemPtr& item, int32_t option) {
    KNNFeedLeavingBase::turnToSharePublisher(item, option, *this);
}

// --- Table

size_t KNNHomePagesViewController::listCount() const {
    // Counts entries alone, without the title or closing row; the row methods add those
    // themselves. A missing model, or a page that is neither the feed nor a timeline, counts as 0.
    const SubPage kind = kindOf(shownPageId_);
    if (kind == SubPage::FeedList) {
        return newsFeedListModel_ ? newsFeedListModel_->resultAry().size() : 0;
    }
    return isTimeline(kind) && userHomeModel_ ? userHomeModel_->resultAry().size() : 0;
}

// Takes an index into the entries, not a table row: the caller subtracts the title row first. The
// result can be null, so it has to be tested.
KNNFeedItemPtr KNNHomePagesViewController::listItem(size_t index) const {
    if (kindOf(shownPageId_) == SubPage::FeedList) {
        return newsFeedListModel_ ? newsFeedListModel_->feedAtIndex(static_cast<int64_t>(index)) : nullptr;
    }
    return userHomeModel_ ? userHomeModel_->feedAtIndex(index) : nullptr;
}

// Decides how the closing row looks, not whether it exists: that row is there whenever the page
// has entries.
bool KNNHomePagesViewController::listHasMore() const {
    if (kindOf(shownPageId_) == SubPage::FeedList) {
        return newsFeedListModel_ && newsFeedListModel_->isFeedListHasMore();
    }
    return userHomeModel_ && userHomeModel_->isFeedListHasMore();
}

// Attaches or detaches both ends together. deleteFeed calls it in pairs around its change; a home
// without a table yet is left alone.
void KNNHomePagesViewController::setTableViewDelegate(bool attached) {
    if (!tableView_) {
        return;
    }
    if (attached) {
        tableView_->setDataSource(listeners().rows);
        tableView_->setDelegate(self<ui::TableViewDelegate>());
    } else {
        tableView_->setDataSource({});
        tableView_->setDelegate({});
    }
}

int KNNHomePagesViewController::numberOfRowsInSection(ui::TableView&, int) {
    const size_t count = listCount();
    // With a title, 20 entries make 22 rows and no entries make 1. The cell and height methods
    // rely on the same sum, so a change here must be made there too.
    return static_cast<int>(count + (count > 0 ? 1 : 0) + (hasTitleRow(kindOf(shownPageId_)) ? 1 : 0));
}

// Maps a table row to its cell. With a title and 20 entries, row 0 is the title, rows 1 to 20 are
// entries 0 to 19, and row 21 gives 21 - 1 = 20, which equals the count and is the closing row.
ui::TableViewCellPtr KNNHomePagesViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                       const ui::IndexPath& indexPath) {
    const SubPage kind = kindOf(shownPageId_);
    const int titleRows = hasTitleRow(kind) ? 1 : 0;
    const size_t count = listCount();
    ui::TableViewCellPtr cell;
    // Title rows are settled first. The subtraction further down is cast to size_t, and a negative
    // result would turn into a huge index.
    if (indexPath.row < titleRows) {
        const std::string identifier(titleIdentifier(kind));
        auto title =
            std::dynamic_pointer_cast<KNNHomePageDescribeCell>(tableView.dequeueReusableCellWithIdentifier(identifier));
        if (!title) {
            title = KNNHomePageDescribeCell::create(identifier, pageTitle(shownPageId_));
        }
        // Set on reused cells as well as new ones, because a dequeued cell still has the text it
        // was last given.
        title->titleLabel()->label()->setText(pageTitle(shownPageId_));
        cell = title;
    } else if (const auto row = static_cast<size_t>(indexPath.row - titleRows); row == count && count > 0) {
        cell =
            KNUserHomeParts::timelineLastRow(tableView, listHasMore(), listeners().rows, getMoreButton_, noMoreButton_);
    } else if (const KNNFeedItemPtr item = listItem(row)) {
        const bool blogs = kind == SubPage::Blogs;
        if (const auto feed = KNUserHomeParts::timelineCell(tableView, item, listeners().cells, blogs)) {
            if (isTimeline(kind)) {
                // A timeline's entries are the owner's.
                item->setUserId(ownerId_);
                // A blog keeps the name it came with, and an unknown owner name doesn't wipe the
                // one already there. The change is made on the shared item before it is shown, so
                // the cell and a later tap on the author both use it.
                if (const std::string name = timelineOwner().first; !blogs && !name.empty()) {
                    item->setUserName(name);
                }
            }
            KNUserHomeParts::show(*feed, item, tableView, blogs);
            cell = feed;
        }
    }
    // The table must be given a cell for each row, so a missing item or one without a timeline
    // cell gets a blank one.
    if (!cell) {
        cell = tableView.dequeueReusableCellWithIdentifier("BlankCell");
        if (!cell) {
            cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, "BlankCell");
        }
    }
    // Runs for each kind of cell, reused ones included, so the selection looks the same all over
    // the table.
    auto selected = ui::ImageView::create();
    selected->setImage(UIImageKNAdditions::middleStretchableImageWithKey("kn_common_cell_select_bg"));
    cell->setSelectedBackgroundView(selected);
    return cell;
}

std::optional<double> KNNHomePagesViewController::heightForRowAtIndexPath(ui::TableView& tableView,
                                                                          const ui::IndexPath& indexPath) {
    const SubPage kind = kindOf(shownPageId_);
    const int titleRows = hasTitleRow(kind) ? 1 : 0;
    // Tests the rows in the same order as cellForRowAtIndexPath, so that each height belongs to
    // the cell built for that row.
    if (indexPath.row < titleRows) {
        return KNNHomePageDescribeCell::getHeight();
    }
    const auto row = static_cast<size_t>(indexPath.row - titleRows);
    // Past the entries there is just the closing row: with a title and 20 entries, row 21 becomes
    // 20 and gets its height here.
    if (row >= listCount()) {
        return KNNGetMoreTableViewCell::height();
    }
    const KNNFeedItemPtr item = listItem(row);
    // The blogs page uses cell kind 1 for all its entries; elsewhere the item names its own kind,
    // and a missing item counts as 0.
    const int32_t cellKind = kind == SubPage::Blogs ? 1 : (item ? item->newsFeedCellType() : 0);
    return KNNNewsFeedCell::cellHeight(&tableView, item, cellKind);
}

void KNNHomePagesViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    if (indexPath.row < (hasTitleRow(kindOf(shownPageId_)) ? 1 : 0)) {
        return;
    }
    const auto cell = tableView.cellForRowAtIndexPath(indexPath);
    // Goes by the class of the cell rather than by row arithmetic. A closing cell that isn't
    // active fails both tests, so tapping it starts nothing.
    if (const auto more = std::dynamic_pointer_cast<KNNGetMoreTableViewCell>(cell); more && more->isActive()) {
        more->showIndicator();
    } else if (const auto feed = std::dynamic_pointer_cast<KNNNewsFeedCell>(cell)) {
        feed->cellDidSelected();
        tableView.deselectRowAtIndexPath(indexPath, false);
    }
}

void KNNHomePagesViewController::willDisplayCell(ui::TableView&, ui::TableViewCell& cell,
                                                 const ui::IndexPath& indexPath) {
    // The row test alone isn't enough: on a page without a title, row 0 is an entry. If the image
    // is missing the cell keeps its colour.
    if (indexPath.row == 0 && hasTitleRow(kindOf(shownPageId_))) {
        if (const auto stripe = KCResManager::sharedInstance()->imageForKey("userhome_title_bg")) {
            cell.setBackgroundColor(gfx::Color::patternImage(stripe));
        }
    }
}

void KNNHomePagesViewController::didEndDisplayingCell(ui::TableView&, ui::TableViewCell& cell, const ui::IndexPath&) {
    // A cell that has left the screen needs its image no longer. The title, closing and blank
    // cells fail the cast and are skipped.
    if (auto* feed = dynamic_cast<KNNNewsFeedCell*>(&cell)) {
        feed->cancelLoadMyImage();
    }
}

// Walks the table in order and returns the target of the first row that lists the type, so a type
// listed twice takes the earlier target. An unlisted type gets a default-made target, not an
// error.
KNNCommentTarget KNNHomePagesViewController::commentTargetOf(int32_t type, std::span<const CommentKind> kinds) {
    for (const CommentKind& row : kinds) {
        if (std::find(row.types.begin(), row.types.end(), type) != row.types.end()) {
            return row.target;
        }
    }
    return KNNCommentTarget();
}

std::optional<std::string> KNNHomePagesViewController::feedMisc(const KNNNewsFeedItemBase& item) {
    // The misc value exists for these three classes; nullopt for the rest keeps the key out of the
    // bar's parameters altogether.
    if (!dynamic_cast<const KNNSimpleFeedItem*>(&item) && !dynamic_cast<const KNNPhotoFeedItem*>(&item) &&
        !dynamic_cast<const KNNSharedPhotoFeedItem*>(&item)) {
        return std::nullopt;
    }
    const auto* footer = dynamic_cast<const KNNNewsFeedFooterParts*>(&item);
    // The flag says whether the item has a voice. An item without footer parts counts as having
    // none.
    return KNActionLogManager::sharedInstance()->getMiscWithHtf(std::nullopt, footer && footer->voice() != nullptr, 0);
}

bool KNNHomePagesViewController::newsFeedTableCellActionCellFrame(int32_t code, const KNNFeedItemPtr& data,
                                                                  const gfx::Rect& frame) {
    // Handles the Comment code alone. It returns true on this early way out as well, so the result
    // doesn't tell whether a bar was opened.
    if (code != static_cast<int32_t>(KNNFeedActionCode::Comment) || !data || !plugin_) {
        return true;
    }
    base::Dictionary params = commentParams(*data, frame);
    if (const auto misc = feedMisc(*data)) {
        params.set("misc", *misc);
    }
    // Kept as a member because the send comes in a later call that no longer has the item. It is
    // filled before the bar is created, and opening another bar overwrites it.
    statisticalParams_ = base::Dictionary{{"identifier", "reply"},
                                          {"extra1", KNPageIdentity::pageIDWithSource(*this)},
                                          {"extra2", std::to_string(data->feedId())},
                                          {"extra3", std::to_string(data->type())},
                                          {"expand", std::to_string(data->userId())}};
    plugin_->createMiniPublisher(params);
    return true;
}

void KNNHomePagesViewController::onClickMiniPublisherSendButton(const base::Dictionary& info,
                                                                const base::Dictionary& userInfo) {
    // Logs the send with the fields kept when the bar was opened, before the row is looked for, so
    // a comment whose row has gone is still recorded.
    KNNFeedLeavingBase::recordSentComment(*this, statisticalParams_, atFriendsInfo_);
    showSentComment(info, userInfo);
}

void KNNHomePagesViewController::showSentComment(const base::Dictionary& info, const base::Dictionary& userInfo) {
    // The feed id travels with the bar and comes back here; a missing one reads as 0 and ends the
    // method before any search.
    const int64_t feedId = userInfo.find("cell_feed_id").asInt64().value_or(0);
    if (feedId == 0) {
        return;
    }
    KNNFeedItemPtr item;
    // The search goes by id because the list may have changed while the bar was open. It ends at
    // the first match, as item is then set.
    for (size_t i = 0; i < listCount() && !item; ++i) {
        if (auto row = listItem(i); row && row->feedId() == feedId) {
            item = std::move(row);
        }
    }
    // A null item casts to null, so a row that was not found and an item without footer parts both
    // end here.
    auto* footer = dynamic_cast<KNNNewsFeedFooterParts*>(item.get());
    if (!footer) {
        return;
    }
    auto comment = KNNSentComment::comment(info, userInfo, gfx::Screen::size().width - 37, true);
    // The callback refers to item, a local, so it must not be kept beyond this call. It reads the
    // replaced comment's voice without a test and so needs a comment that has one.
    KNNSentComment::addToSummary(*footer, item, std::move(comment), [&item](const KNNNewsFeedComment& replaced) {
        KNNAudioPlayListManager::shareInstance()->stopSpecial(
            NSStringEx::md5(replaced.voice()->voiceUrl().value_or("")).value_or(""),
            KLUtility::getInstanceAddress(item.get()));
    });
    tableView_->reloadData();
}

bool KNNHomePagesViewController::attributedLabelAtAction(const std::shared_ptr<KCUser>& user) {
    const int64_t id = user ? user->userId().value_or(0) : 0;
    // A missing user and a user without an id both read as 0 and open nothing, yet the tap still
    // counts as handled.
    if (id == 0) {
        return true;
    }
    // Pages and people share one id space here, and the id itself decides which home opens. A page
    // needs just its id; a person's name and picture go along.
    if (KCUser::isPageUser(id)) {
        KNNFeedLeavingBase::stopVoicePlayback();
        HomeRoutes::kPageHome.pushFrom(*this, {id});
    } else {
        openPerson(id, user->userName().value_or(""), user->headurl().value_or(""));
    }
    return true;
}

bool KNNHomePagesViewController::attributedLabelLinkAction(const std::string& linkUrl) {
    // Without the empty test, an empty link would pass as all digits, since all_of holds for an
    // empty range.
    if (!linkUrl.empty() &&
        std::all_of(linkUrl.begin(), linkUrl.end(), [](unsigned char c) { return std::isdigit(c); })) {
        // A bare number names a location-based group; one too long for an id opens nothing, never a web page.
        int64_t groupId = 0;
        const auto [end, error] = std::from_chars(linkUrl.data(), linkUrl.data() + linkUrl.size(), groupId);
        // The end check makes sure the whole text was read, the error check that it fitted: 19
        // digits can fit an int64_t, 20 without leading zeros can't.
        if (error == std::errc() && end == linkUrl.data() + linkUrl.size()) {
            GroupsRoutes::kGroupPage.push({groupId, std::nullopt});
        }
        return true;
    }
    KNNFeedLeavingBase::stopVoicePlayback();
    auto request = KCBaseRequest::create();
    // A failed request isn't shown as an error, because the error callback below opens the tapped
    // link instead.
    request->setAutoShowError(false);
    // Weak, so that the pending request and the home don't keep each other alive: the home holds
    // the request in linkRequest_.
    std::weak_ptr<KNNHomePagesViewController> weak = self<KNNHomePagesViewController>();
    request->setOnCompletion([weak, linkUrl](const base::Value& reply) {
        const std::string page(reply.find("pageUrl").asString().value_or(""));
        if (const auto home = weak.lock()) {
            // The server's page wins when it names one; an empty answer leads to the link as
            // tapped.
            home->openUrlLink(page.empty() ? linkUrl : page);
        }
    });
    request->setOnError(base::bindWeak(
        weak, [linkUrl](KNNHomePagesViewController& home, const KCError&) { home.openUrlLink(linkUrl); }));
    request->sendQuery(base::Dictionary{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                                        {"user_id", base::Value(KCMainUser::sharedInstance()->userId().value_or(0))},
                                        {"min_url", base::Value(linkUrl)},
                                        {"lat", base::Value(int64_t{0})},
                                        {"lon", base::Value(int64_t{0})}},
                       "place/getEventPageInfo");
    linkRequest_ = request;
    return true;
}

void KNNHomePagesViewController::openUrlLink(const std::string& url) {
    // Both reply callbacks end here, so an empty tapped link with no page from the server is
    // stopped at this one place.
    if (!url.empty()) {
        KNNFeedLeavingBase::openModalWebPage(url, "");
    }
}

void KNNHomePagesViewController::increasePlayCount(const base::Value& info) {
    const int64_t owner = info.find("ownerId").asInt64().value_or(0);
    const int64_t audio = info.find("audioId").asInt64().value_or(0);
    // Both ids must be positive; an absent one reads as 0 and is dropped before a model is
    // touched.
    if (owner <= 0 || audio <= 0) {
        return;
    }
    const std::string url(info.find("url").asString().value_or(""));
    bool counted = false;
    if (newsFeedListModel_) {
        // Each model is asked before the || looks at the earlier result, so a voice listed in both
        // has its count raised in both.
        counted = newsFeedListModel_->incPlayCountByFeedVoiceUrl(url, 1) || counted;
    }
    if (userHomeModel_) {
        counted = userHomeModel_->incPlayCountByFeedVoiceUrl(url, 1) || counted;
    }
    if (!counted) {
        return;
    }
    const int64_t user = info.find("userId").asInt64().value_or(0);
    const int64_t source = info.find("sourcetype").asInt64().value_or(0);
    // The last argument follows from the source: 2 becomes 3 and 3 becomes 4 for photo voices,
    // while comment voices subtract 4, so 5 becomes 1 and 8 becomes 4. A source outside these
    // branches sends no request.
    if (source == 1) {
        std::make_shared<KCAllVoiceStatusRequest>()->incVoiceStatusPlayCntWithID(audio, user, 1);
    } else if (source == 2 || source == 3) {
        std::make_shared<KCAllPhotoVoiceRequest>()->incVoicePhotoPlayCntWithID(audio, user, 1, source == 2 ? 3 : 4);
    } else if (source >= 5 && source <= 8) {
        // The owner's whole id: its low half alone names somebody else.
        std::make_shared<KCVoiceCommentIncPlayCount>()->incVoiceCommentPlayCount(user, 0, audio, 1,
                                                                                 static_cast<int32_t>(source - 4));
    }
}
