// The public page home's sub-pages: switching by the title menu, the model of each, how the loaded content is
// laid out, the overlay a load leaves, and the table and grid that show the lists.

#include "KNClasses/Floors/NewsFeedCell/KNNFeedLeavingBase.h"
#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedCell.h"
#include "KNClasses/Floors/NewsFeedModel/KNNCollectionFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedListModel.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPubPageAttentionFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSentComment.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSimpleFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/Neighbours/KNNUserHomeFeedItems.h"
#include "KNClasses/Home/UserHome/KNNMoreButton.h"
#include "KNClasses/Home/UserHome/KNNPublicPageHomeViewController.h"
#include "KNClasses/Home/UserHome/KNNUserAlbumDataSource.h"
#include "KNClasses/Home/UserHome/KNNUserAlbumGridCell.h"
#include "KNClasses/Home/UserHome/KNNUserHomeModel.h"
#include "KNClasses/Home/UserHome/KNNUserHomeTitle.h"
#include "KNClasses/Home/UserHome/KNUserHomeParts.h"
#include "KNClasses/Photos/PhotosRoutes.h"

#include "KCCommon/KCError.h"
#include "KCCommon/KCUser.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/WeakCallback.h"

#include <algorithm>
#include <initializer_list>

KNNHomePagesViewController::SubPage KNNPublicPageHomeViewController::kindOf(int32_t subPageId) const {
    switch (subPageId) {
    case kNewsFeedPage:
        return SubPage::FeedList;
    case kProfilePage:
        return SubPage::Profile;
    case kAlbumsPage:
        return SubPage::Albums;
    case kBlogsPage:
        return SubPage::Blogs;
    case kStatusesPage:
        return SubPage::Statuses;
    case kSharesPage:
        return SubPage::Shares;
    case kBoardPage:
        return SubPage::Board;
    default:
        return SubPage::Other;
    }
}

std::string KNNPublicPageHomeViewController::ownerWord() const {
    return isOwnPage() ? "我" : pageName_;
}

void KNNPublicPageHomeViewController::willLoadPage(int32_t) {
    if (const auto& bar = navBar()) {
        bar->setExtendButtonsEnable(false);
    }
}

void KNNPublicPageHomeViewController::loadOtherPage(int32_t subPageId) {
    if (subPageId == kProfilePage) {
        if (!profileModel_) {
            profileModel_ = KNNPublicPageProfileModel::create();
            profileModel_->addDelegate(self<KNModelDelegate>());
        }
        profileModel_->loadWithPageId(ownerId_);
        return;
    }
    if (subPageId == kBoardPage) {
        if (!gossipListModel_) {
            gossipListModel_ = KNCommentListModel::create(fetchGetCommentParams());
            gossipListModel_->addDelegate(self<KNModelDelegate>());
        }
        gossipListModel_->load(false);
        return;
    }
    // An id the menu names that is no sub-page of a public page shows nothing.
    shownPageId_ = subPageId;
    overlayView()->setEmptyText(emptyText(subPageId));
    setOverlayStatus(KNOverlayView::kStatusEmpty);
    pageModelAnswered();
    finishRefresh();
}

void KNNPublicPageHomeViewController::clearOtherRows(SubPage kind) {
    if (kind == SubPage::Profile && profileModel_) {
        profileModel_->clearData();
    }
}

bool KNNPublicPageHomeViewController::isContentEmpty() const {
    if (requestPageId_ == kProfilePage) {
        return !profileModel_ || profileModel_->isEmpty();
    }
    if (requestPageId_ == kBoardPage) {
        return !gossipListModel_ || gossipListModel_->resultAry().empty();
    }
    return KNNHomePagesViewController::isContentEmpty();
}

bool KNNPublicPageHomeViewController::isModelForCurrentPage(const KNModel& model) const {
    if (requestPageId_ == kProfilePage) {
        return &model == profileModel_.get();
    }
    if (requestPageId_ == kBoardPage) {
        return &model == gossipListModel_.get();
    }
    return KNNHomePagesViewController::isModelForCurrentPage(model);
}

void KNNPublicPageHomeViewController::pageModelAnswered() {
    if (const auto& bar = navBar(); bar && !isClose_) {
        bar->setExtendButtonsEnable(true);
    }
}

std::string KNNPublicPageHomeViewController::emptyText(int32_t subPageId) const {
    switch (kindOf(subPageId)) {
    case SubPage::Profile:
        return "还没有填写资料";
    case SubPage::Board:
        return "还没有留言";
    default:
        return "暂无新鲜事";
    }
}

bool KNNPublicPageHomeViewController::showFailureCode(std::optional<int64_t> code, const KCError*) {
    if (!code) {
        // The more sheet then offers nothing.
        moreList_.clear();
        return true;
    }
    if (*code != kFansOnlyCode) {
        // A closed page (20601) shows the server's own text like any other code.
        return false;
    }
    // Only the profile offers to follow: the fans' sub-pages open once the member is one.
    if (requestPageId_ == kProfilePage && !isOwnPage()) {
        std::weak_ptr<KNNPublicPageHomeViewController> weak = self<KNNPublicPageHomeViewController>();
        showRequestButton(std::string(kFollowTitle), 0, [weak] {
            if (const auto home = weak.lock()) {
                home->addFriendbtnClick();
            }
        });
    }
    setOverlayStatus(KNOverlayView::kStatusForbidden);
    return true;
}

void KNNPublicPageHomeViewController::addModelViewByPageID() {
    if (!contentScrollView_) {
        return;
    }
    tableView_->setTableHeaderView(nullptr);
    const double width = backScrollView_->bounds().width();
    double contentHeight = 0;
    const SubPage kind = kindOf(shownPageId_);
    if (kind == SubPage::FeedList || isTimeline(kind)) {
        contentHeight = layoutTimeline();
    } else if (kind == SubPage::Albums) {
        contentHeight = layoutAlbums(width);
    } else if (kind == SubPage::Profile) {
        if (albumGridView_) {
            albumGridView_->removeFromSuperview();
            albumGridView_ = nullptr;
        }
        tableView_->removeFromSuperview();
        // A profile closed to the member stays closed, whatever came with it.
        if (usererror_ && *usererror_ != "200") {
            setOverlayStatus(KNOverlayView::kStatusForbidden);
            finishRefresh();
            return;
        }
        if (!profileView_) {
            profileView_ = KNNPublicPageProfileView::create(gfx::Rect(0, 0, width, 0));
            profileView_->setRowMargin(0);
            profileView_->setBackgroundColor(gfx::Color::clearColor());
        }
        profileView_->setFrame(gfx::Rect(0, 0, width, 0));
        if (profileModel_ && !profileModel_->isEmpty()) {
            putInContent(profileView_);
            profileView_->load(profileModel_);
        }
        if (requestFriendBtn_) {
            requestFriendBtn_->removeFromSuperview();
        }
        contentHeight = profileView_->frame().height();
    } else if (kind == SubPage::Board) {
        if (albumGridView_) {
            albumGridView_->removeFromSuperview();
            albumGridView_ = nullptr;
        }
        if (profileView_) {
            profileView_->removeFromSuperview();
        }
        isLoadMoreEnable_ = gossipListModel_ && gossipListModel_->hasMore();
        if (gossipListModel_ && !gossipListModel_->resultAry().empty()) {
            putInContent(tableView_);
        }
        setTableViewDelegate(true);
        tableView_->reloadData();
        tableView_->layoutIfNeeded();
        contentHeight = tableView_->frame().height();
    }
    setContentHeight(contentHeight);
}

namespace {

// Kinds not listed are commented on as blogs: kind 2, "id", "user_id".
const KNNHomePagesViewController::CommentKind kPageCommentKinds[] = {
    {{102,  103,  104,  107,  110,  2003, 2004, 2005, 2006, 2009, 2032, 2035, 2036,
      3801, 3802, 3803, 3804, 8001, 8002, 8020, 8022, 8025, 8027, 8029, 65531},
     {3, "id", "user_id"}},
    {{111}, {12, "id", "user_id"}},
    {{503, 504}, {15, "status_id", "owner_id"}},
    {{2108, 2109}, {4, "status_id", "owner_id"}},
    {{580}, {10, "status_id", "owner_id"}},
    {{601, 2012}, {2, "id", "user_id"}},
    {{701, 8905, 8024, 8026, 8028, 2013, 2038}, {1, "pid", "uid"}},
    {{709}, {0, "aid", "uid"}},
    {{710}, {11, "pid", "uid"}},
    {{1101}, {5, "cid", "uid"}},
    {{1104}, {6, "id", "owner_id"}},
    {{1105}, {7, "want_to_id", "owner_id"}},
};

} // namespace

base::Dictionary KNNPublicPageHomeViewController::publishParams(const KNNNewsFeedItemBase& item,
                                                                const gfx::Rect& cellFrame, int64_t pageId) {
    const int32_t type = item.type();
    KNNCommentTarget target = commentTargetOf(type, kPageCommentKinds);
    const int32_t kind = target.kind;
    // The timeline's own entries are named by their feed id, everything else by its source.
    int64_t id = item.feedSourceId();
    if (dynamic_cast<const KNNCollectionFeedItem*>(&item) ||
        (kind == 15 || kind == 4 ? dynamic_cast<const KNNUserHomeStatusFeedItemClass*>(&item) != nullptr
                                 : kind == 2 && dynamic_cast<const KNNUserHomeBlogFeedItemClass*>(&item) != nullptr)) {
        id = item.feedId();
    }
    const auto* simple = dynamic_cast<const KNNSimpleFeedItem*>(&item);
    if (type == 580 && !simple) {
        id = 0;
    }
    // Several photos of one upload are commented on as their album.
    if ((type == 2013 || type == 2038) && dynamic_cast<const KNNPhotoFeedItem*>(&item) &&
        item.attachedPhotoCount() >= 2) {
        target.idKey = "aid";
    }
    base::Dictionary params = KNNSentComment::barParams(item, cellFrame, target, id, pageId, kCollapsedCover);
    if (id == 0) {
        params.erase(target.idKey);
    }
    if (KCUser::isPageUser(item.userId())) {
        params.set("isPage", base::Value(true));
    }
    if (simple && type == 580 && simple->voice()) {
        params.set("voice_id", base::Value(int64_t{simple->voice()->voiceID()}));
    }
    return params;
}

bool KNNPublicPageHomeViewController::openSourceOwner(const KNNNewsFeedItemBase& item) {
    const int32_t type = item.type();
    const auto in = [type](std::initializer_list<int32_t> kinds) {
        return std::find(kinds.begin(), kinds.end(), type) != kinds.end();
    };
    if (in({504, 2109})) {
        // A forwarded timeline status names whom it came from; without that the home opens for nobody.
        if (const auto* status = dynamic_cast<const KNNUserHomeStatusFeedItemClass*>(&item)) {
            const auto& origin = status->originInfo();
            openPerson(origin ? origin->userID() : 0, origin ? origin->userName() : "",
                       origin ? origin->headURL() : "");
            return true;
        }
        return false;
    }
    if (in({102, 2003, 2032})) {
        if (dynamic_cast<const KNNUserHomeBlogFeedItemClass*>(&item)) {
            openPerson(item.userId(), item.userName(), item.headUrl());
            return true;
        }
        return false;
    }
    if (type == 2002) {
        if (const auto* followed = dynamic_cast<const KNNPubPageAttentionFeedItem*>(&item)) {
            openPerson(followed->sourceID(), followed->pubPageName(), followed->photoUrl());
            return true;
        }
    }
    return false;
}

void KNNPublicPageHomeViewController::willOpenComments(KNNNewsFeedItemBase& item) {
    item.setUserName(pageName_);
    item.setUserId(ownerId_);
}

// --- Album grid

ui::ViewPtr KNNPublicPageHomeViewController::instanceGridCellWithFrame(const gfx::Rect& frame, const std::any& data) {
    const auto* album = std::any_cast<KNNUserAlbumItemPtr>(&data);
    if (!album || !*album) {
        return nullptr;
    }
    return KNNUserAlbumGridCell::createForAlbum(frame, **album);
}

void KNNPublicPageHomeViewController::gridViewItemSelected(int32_t, const std::any& data) {
    if (const auto* album = std::any_cast<KNNUserAlbumItemPtr>(&data); album && *album) {
        KNNFeedLeavingBase::stopVoicePlayback();
        PhotosRoutes::kAlbum.push({ownerId_, (*album)->albumId, std::nullopt, std::nullopt, base::Value()});
    }
}
