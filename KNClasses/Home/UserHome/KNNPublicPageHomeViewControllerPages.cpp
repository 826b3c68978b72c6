// The public page home's sub-pages: switching by the title menu, the model of each, how the loaded content is
// laid out, the overlay a load leaves, and the table and grid that show the lists.

#include "KNClasses/Home/UserHome/KNNMoreButton.h"
#include "KNClasses/Home/UserHome/KNNPublicPageHomeViewController.h"
#include "KNClasses/Home/UserHome/KNNUserAlbumDataSource.h"
#include "KNClasses/Home/UserHome/KNNUserAlbumGridCell.h"
#include "KNClasses/Home/UserHome/KNNUserHomeModel.h"
#include "KNClasses/Home/UserHome/KNNUserHomeTitle.h"
#include "KNClasses/Home/UserHome/KNUserHomeParts.h"
#include "KNClasses/NewsFeedModel/Cell/KNNFeedLeavingBase.h"
#include "KNClasses/NewsFeedModel/Cell/KNNNewsFeedCell.h"
#include "KNClasses/NewsFeedModel/KNNNewsFeedListModel.h"
#include "KNClasses/Photos/PhotosRoutes.h"

#include "KCCommon/KCError.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/WeakCallback.h"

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
    // Sub-pages this screen does not show yet: said so at once.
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
    return KNNHomePagesViewController::isContentEmpty();
}

bool KNNPublicPageHomeViewController::isModelForCurrentPage(const KNModel& model) const {
    if (requestPageId_ == kProfilePage) {
        return &model == profileModel_.get();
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
    }
    setContentHeight(contentHeight);
}

void KNNPublicPageHomeViewController::newsFeedTableCellAction(int32_t, const KNNFeedItemPtr&) {}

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
