// The native home's two nested scroll views: the header collapses before the sub-page scrolls, a pull past
// the sub-page's top lets the header come back, the refresh header over the cover reloads everything, and a
// list scrolled to its end asks for its next page.

#include "KNClasses/Home/UserHome/KNNMoreButton.h"
#include "KNClasses/Home/UserHome/KNNUserAlbumDataSource.h"
#include "KNClasses/Home/UserHome/KNNUserHomeModel.h"
#include "KNClasses/Home/UserHome/KNNUserHomeViewController.h"
#include "KNClasses/Home/UserHome/KNUserHomeParts.h"
#include "KNClasses/NewsFeedModel/KNNNewsFeedListModel.h"

#include <cmath>

// How far the outer view scrolls before the header counts as collapsed: the cover's height less
// the strip that stays visible. The live frame is used once the cover exists, so a cover of
// another height moves the lock point with it, and kCoverHeight stands in until then.
double KNNUserHomeViewController::lockOffset() const {
    const double cover = userCoverView_ ? userCoverView_->frame().height() : kCoverHeight;
    return cover - kCollapsedCover;
}

void KNNUserHomeViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    // While the cover is being changed, neither view follows the other and the refresh header
    // stays still.
    if ((coverEditor_ && coverEditor_->isCoverChange()) || !backScrollView_) {
        return;
    }
    KNUserHomeParts::followScroll(scrollView, backScrollView_, *contentScrollView_, tableView_.get(), lockOffset());
    // Both scroll views report here, but only the outer one may drive the refresh header. A pull
    // inside the sub-page must not start a reload.
    if (&scrollView == backScrollView_.get() && refreshHeader_) {
        refreshHeader_->kvRefreshScrollViewDidScroll(*backScrollView_);
    }
}

void KNNUserHomeViewController::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) {
    KNNavigationViewController::scrollViewDidEndDragging(scrollView, decelerate);
    if (&scrollView == backScrollView_.get() && refreshHeader_) {
        refreshHeader_->kvRefreshScrollViewDidEndDragging(*backScrollView_);
    }
    // A drag released without momentum brings no deceleration callback, so the end-of-list check
    // is run by hand. Without this, a slow drag to the bottom would not ask for the next page.
    if (!decelerate) {
        scrollViewDidEndDecelerating(scrollView);
    }
}

void KNNUserHomeViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    KNNavigationViewController::scrollViewDidEndDecelerating(scrollView);
    if (!isLoadMoreEnable_ || pageIsLoading_) {
        return;
    }
    // The bottom edge of what is visible. At offset 600 with a height of 400 the edge is 1000, so
    // content 1000 high asks for a page and content 1001 high does not. Content shorter than the
    // view passes even at offset 0.
    const double end = scrollView.contentOffset().y + scrollView.bounds().height();
    if (scrollView.contentSize().height <= end) {
        loadNextPage();
    }
}

void KNNUserHomeViewController::loadNextPage() {
    if (!isLoadMoreEnable_ || pageIsLoading_) {
        return;
    }
    // Albums load through their own model and show progress on their own button, so this branch
    // returns before the timeline's last row is considered.
    if (pageId_ == kAlbumsPage && albumModel_) {
        albumModel_->loadWithUid(userId_, true);
        if (moreBtn_) {
            moreBtn_->showIndicator();
        }
        return;
    }
    // A row that is already loading matches neither branch, which keeps one page from being asked
    // for twice. With no row made yet there is nothing to animate, so the load starts directly.
    if (getMoreButton_ && !getMoreButton_->isLoading()) {
        // The row asks back through startLoadingAction.
        getMoreButton_->showIndicator();
    } else if (!getMoreButton_) {
        startLoadingAction();
    }
}

void KNNUserHomeViewController::startLoadingAction() {
    // Tested again because the last row can call in here without passing through loadNextPage.
    if (pageIsLoading_) {
        return;
    }
    if (pageId_ == kTimelinePage && newsFeedListModel_) {
        // The test below is a range, so it depends on the order of the page constants: a page
        // numbered between blogs and favourites would load through userHomeModel_ too.
        newsFeedListModel_->loadMore(true, true);
    } else if (userHomeModel_ && pageId_ >= kBlogsPage && pageId_ <= kFavouritesPage) {
        userHomeModel_->loadMore(true, true);
    }
}

void KNNUserHomeViewController::kvRefreshTableHeaderDidTriggerRefresh(KVRefreshTableHeaderView& header) {
    // Raised before the request, so whatever getUserInfo runs at once already sees that a drag
    // began it.
    isDragRefreshing_ = true;
    getUserInfo(true);
    header.setState(2);
}

bool KNNUserHomeViewController::kvRefreshTableHeaderDataSourceIsLoading(KVRefreshTableHeaderView&) {
    return pageIsLoading_;
}

std::shared_ptr<ui::ScrollView>
KNNUserHomeViewController::kvRefreshTableHeaderDataSourceCanceled(KVRefreshTableHeaderView&) {
    if (userInfoRequest_) {
        userInfoRequest_->cancelRequest();
    }
    // Both flags must drop along with the request. A pageIsLoading_ left true would stop every
    // later page load at the guards above.
    pageIsLoading_ = false;
    isDragRefreshing_ = false;
    return backScrollView_;
}
