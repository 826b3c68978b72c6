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

namespace {

constexpr int32_t kPageFeedListType = 100;
constexpr double kAlbumTitleHeight = 27;

} // namespace

bool KNNPublicPageHomeViewController::isTimelinePage(int32_t subPageId) const {
    return subPageId >= kBlogsPage && subPageId <= kSharesPage;
}

double KNNPublicPageHomeViewController::albumGridHeight(int32_t count) {
    return ((count + 1) / 2) * 132 + 8;
}

void KNNPublicPageHomeViewController::navigationExtendViewControllerDidSelectIndex(
    KNNavigationExtendViewController& menu, uint32_t index) {
    if (index >= extendItems().size()) {
        return;
    }
    KNNavigationViewController::navigationExtendViewControllerDidSelectIndex(menu, index);
    const auto& item = extendItems()[index];
    if (!item) {
        return;
    }
    if (nameKnown_) {
        changePage(item->ID);
    } else {
        // Opened once the header has arrived.
        requestPageId_ = item->ID;
        isUserNameEmpty_ = true;
        getUserInfo(true);
    }
}

void KNNPublicPageHomeViewController::selectExtendIndex(uint32_t index) {
    if (const auto& menu = extendViewController()) {
        navigationExtendViewControllerDidSelectIndex(*menu, index);
    }
}

void KNNPublicPageHomeViewController::changePage(int32_t subPageId) {
    if (subPageId == requestPageId_ && !isDragRefreshing_ && !isUserNameEmpty_) {
        return;
    }
    requestPageId_ = subPageId;
    isUserNameEmpty_ = false;
    if (!isDragRefreshing_) {
        clearExpiredData();
    }
    KNNFeedLeavingBase::stopVoicePlayback();
    contentScrollView_->setContentOffset(gfx::Point());
    if (tableView_) {
        tableView_->setContentOffset(gfx::Point());
    }
    pageIsLoading_ = false;
    if (const auto& bar = navBar()) {
        bar->setExtendButtonsEnable(false);
    }
    loadPageModel(subPageId);
    isDragRefreshing_ = false;
}

void KNNPublicPageHomeViewController::loadPageModel(int32_t subPageId) {
    const auto delegate = self<KNModelDelegate>();
    switch (subPageId) {
    case kNewsFeedPage:
        if (!newsFeedListModel_) {
            newsFeedListModel_ = KNNNewsFeedListModel::create(kPageFeedListType);
            newsFeedListModel_->addDelegate(delegate);
            newsFeedListModel_->query().set("uid", std::to_string(pageId_));
        } else if (shownPageId_ != kNewsFeedPage) {
            newsFeedListModel_->reset(kPageFeedListType);
            newsFeedListModel_->query().set("uid", std::to_string(pageId_));
        }
        newsFeedListModel_->setCellType(0);
        newsFeedListModel_->loadMore(false, true);
        break;
    case kAlbumsPage:
        albumModel_ = KNNUserAlbumDataSource::create();
        albumModel_->addDelegate(delegate);
        albumModel_->loadWithUid(pageId_, false);
        break;
    case kBlogsPage:
    case kStatusesPage:
    case kSharesPage:
        if (!userHomeModel_) {
            userHomeModel_ = KNNUserHomeModel::create(pageId_, subPageId);
            userHomeModel_->addDelegate(delegate);
        } else {
            userHomeModel_->setRequestMethodWithPageID(subPageId, pageId_);
        }
        userHomeModel_->setOwner(pageName_, mainurl_);
        userHomeModel_->setCellType(subPageId == kBlogsPage ? 1 : 0);
        userHomeModel_->loadMore(false, true);
        break;
    default:
        // Sub-pages this screen does not show yet: said so at once.
        shownPageId_ = subPageId;
        overlayView()->setEmptyText(std::string(kEmptyText));
        setOverlayStatus(KNOverlayView::kStatusEmpty);
        if (const auto& bar = navBar(); bar && !isClose_) {
            bar->setExtendButtonsEnable(true);
        }
        finishRefresh();
        break;
    }
}

void KNNPublicPageHomeViewController::clearExpiredData() {
    setTableViewDelegate(false);
    switch (shownPageId_) {
    case kNewsFeedPage:
        if (newsFeedListModel_) {
            newsFeedListModel_->resultAry().clear();
        }
        break;
    case kAlbumsPage:
        if (albumModel_) {
            albumModel_->resultAry().clear();
        }
        break;
    default:
        if (userHomeModel_) {
            userHomeModel_->resultAry().clear();
        }
        break;
    }
    // The content loses every view but the overlay, so a new load never stacks on the old.
    for (const ui::ViewPtr& view : std::vector<ui::ViewPtr>(contentScrollView_->subviews())) {
        if (view != overlayView()) {
            view->removeFromSuperview();
        }
    }
    requestFriendBtn_ = nullptr;
    albumGridView_ = nullptr;
    moreBtn_ = nullptr;
    setTableViewDelegate(true);
}

bool KNNPublicPageHomeViewController::isContentEmpty() const {
    switch (requestPageId_) {
    case kNewsFeedPage:
        return !newsFeedListModel_ || newsFeedListModel_->resultAry().empty();
    case kAlbumsPage:
        return !albumModel_ || albumModel_->resultAry().empty();
    case kBlogsPage:
    case kStatusesPage:
    case kSharesPage:
        return !userHomeModel_ || userHomeModel_->resultAry().empty();
    default:
        return true;
    }
}

bool KNNPublicPageHomeViewController::isModelForCurrentPage(const KNModel& model) const {
    switch (requestPageId_) {
    case kNewsFeedPage:
        return &model == newsFeedListModel_.get();
    case kAlbumsPage:
        return &model == albumModel_.get();
    case kBlogsPage:
    case kStatusesPage:
    case kSharesPage:
        return &model == userHomeModel_.get();
    default:
        return true;
    }
}

void KNNPublicPageHomeViewController::finishRefresh() {
    contentScrollView_->setScrollEnabled(true);
    pageIsLoading_ = false;
    if (refreshHeader_) {
        refreshHeader_->kvRefreshScrollViewDataSourceDidFinishedLoading(backScrollView_.get());
    }
}

void KNNPublicPageHomeViewController::modelDidStartLoad(KNModel&) {
    pageIsLoading_ = true;
    if (isContentEmpty() && !isDragRefreshing_) {
        setOverlayStatus(KNOverlayView::kStatusLoading);
    }
}

void KNNPublicPageHomeViewController::modelDidFinishLoad(KNModel& model) {
    if (const auto& bar = navBar(); bar && !isClose_) {
        bar->setExtendButtonsEnable(true);
    }
    if (isModelForCurrentPage(model)) {
        shownPageId_ = requestPageId_;
        if (isContentEmpty()) {
            overlayView()->setEmptyText(shownPageId_ == kAlbumsPage ? "暂无相册" : std::string(kEmptyText));
            setOverlayStatus(KNOverlayView::kStatusEmpty);
        } else {
            setOverlayStatus(KNOverlayView::kStatusNone);
            addModelViewByPageID();
        }
    }
    finishRefresh();
}

void KNNPublicPageHomeViewController::modelDidCancelLoad(KNModel&) {
    setOverlayStatus(KNOverlayView::kStatusNone);
    finishRefresh();
}

void KNNPublicPageHomeViewController::modelDidFailLoadWithError(KNModel&, const KCError& error) {
    showLoadFailure(&error);
}

void KNNPublicPageHomeViewController::showLoadFailure(const KCError* error) {
    if (!isClose_) {
        setMoreBtnEnabled(true);
    }
    if (getMoreButton_) {
        getMoreButton_->hideIndicator();
    }
    if (moreBtn_) {
        moreBtn_->hideIndicator();
    }
    finishRefresh();
    if (!isContentEmpty()) {
        // The list stays; the error is only told.
        setOverlayStatus(KNOverlayView::kStatusNone);
        if (error) {
            error->showHUD();
        }
        return;
    }
    overlayView()->setFrame(gfx::Rect(gfx::Point(), overlayView()->frame().size));
    usererror_ = "0";
    const base::Value* code = error ? &error->userInfo().find("error_code") : nullptr;
    if (!code || code->isNull()) {
        overlayView()->setErrorText(error ? error->titleForError() : std::string());
        setOverlayStatus(KNOverlayView::kStatusError);
        moreList_.clear();
        return;
    }
    const int64_t number = error->code();
    usererror_ = std::to_string(number);
    switch (number) {
    case kClosedPageCode:
        overlayView()->setErrorText(error->titleForError());
        setOverlayStatus(KNOverlayView::kStatusError);
        break;
    case kFansOnlyCode:
        if (!isOwnPage()) {
            showRequestFriendButton();
        }
        setOverlayStatus(KNOverlayView::kStatusForbidden);
        break;
    case 104:
    case 200:
    case 10202:
        setOverlayStatus(KNOverlayView::kStatusForbidden);
        break;
    default:
        overlayView()->setErrorText(error->titleForError());
        setOverlayStatus(KNOverlayView::kStatusError);
        break;
    }
}

void KNNPublicPageHomeViewController::showRequestFriendButton() {
    if (!requestFriendBtn_) {
        requestFriendBtn_ = KNUserHomeParts::wideAcceptButton(
            std::string(kFollowTitle), gfx::Rect(11, 10, contentScrollView_->bounds().width() - 22, 47));
        std::weak_ptr<KNNPublicPageHomeViewController> weak = self<KNNPublicPageHomeViewController>();
        requestFriendBtn_->addTarget(this, ui::ControlEventTouchUpInside,
                                     base::bindWeak(weak, [](KNNPublicPageHomeViewController& home, ui::Control&) {
                                         home.addFriendbtnClick();
                                     }));
    }
    if (requestFriendBtn_->superview() != contentScrollView_) {
        contentScrollView_->addSubview(requestFriendBtn_);
    }
    // The closed state starts below the button.
    gfx::Rect frame = overlayView()->frame();
    frame.origin.y = 10 + 47;
    overlayView()->setFrame(frame);
}

void KNNPublicPageHomeViewController::setContentHeight(double height) {
    const gfx::Size own = contentScrollView_->bounds().size;
    // Always one point taller than the view, so that it can be pulled.
    contentScrollView_->setContentSize(height > own.height ? gfx::Size(own.width, height)
                                                           : gfx::Size(own.width, own.height + 1));
}

void KNNPublicPageHomeViewController::addModelViewByPageID() {
    if (!contentScrollView_) {
        return;
    }
    tableView_->setTableHeaderView(nullptr);
    const double width = backScrollView_->bounds().width();
    double contentHeight = 0;
    const auto putInContent = [this](const ui::ViewPtr& view) {
        if (view && view->superview() != contentScrollView_) {
            contentScrollView_->addSubview(view);
        }
    };
    switch (shownPageId_) {
    case kNewsFeedPage:
    case kBlogsPage:
    case kStatusesPage:
    case kSharesPage:
        if (albumGridView_) {
            albumGridView_->removeFromSuperview();
            albumGridView_ = nullptr;
        }
        if (getMoreButton_) {
            getMoreButton_->hideIndicator();
        }
        isLoadMoreEnable_ = listHasMore();
        if (listCount() > 0) {
            putInContent(tableView_);
        }
        setTableViewDelegate(true);
        tableView_->reloadData();
        tableView_->layoutIfNeeded();
        contentHeight = tableView_->frame().height();
        break;
    case kAlbumsPage: {
        tableView_->removeFromSuperview();
        const auto count = static_cast<int32_t>(albumModel_ ? albumModel_->resultAry().size() : 0);
        if (!userHomeTitle_) {
            userHomeTitle_ = KNNUserHomeTitle::create(gfx::Rect(0, 0, width, kAlbumTitleHeight), "");
        }
        userHomeTitle_->title()->setText("共有" + std::to_string(albumModel_ ? albumModel_->total() : 0) + "个相册");
        putInContent(userHomeTitle_);
        if (!albumGridView_) {
            albumGridView_ = KNGridView::create(gfx::Rect());
            albumGridView_->setColCount(2);
            albumGridView_->setColMargin(8);
            albumGridView_->setRowMargin(17);
            albumGridView_->setCellWidth(KNNUserAlbumGridCell::kWidth);
            albumGridView_->setCellHeight(124);
            albumGridView_->setDataSourceDelegate(self<KNGridDataSourceDelegate>());
            albumGridView_->setDelegate(self<KNGridViewDelegate>());
        }
        albumGridView_->setFrame(gfx::Rect(0, kAlbumTitleHeight, width, albumGridHeight(count)));
        const std::vector<std::any> rows(albumModel_->resultAry().begin(), albumModel_->resultAry().end());
        putInContent(albumGridView_);
        if (albumModel_->loadMore()) {
            albumGridView_->loadNextPageData(rows);
            if (moreBtn_) {
                moreBtn_->hideIndicator();
                moreBtn_->removeFromSuperview();
                moreBtn_ = nullptr;
            }
        } else {
            albumGridView_->load(rows);
        }
        isLoadMoreEnable_ = count < albumModel_->total();
        contentHeight = kAlbumTitleHeight + albumGridHeight(count);
        if (isLoadMoreEnable_) {
            if (!moreBtn_) {
                moreBtn_ = KNNMoreButton::create(gfx::Rect(0, albumGridHeight(count) + 25, width, 50), "点击查看更多");
                std::weak_ptr<KNNPublicPageHomeViewController> weak = self<KNNPublicPageHomeViewController>();
                moreBtn_->title()->addTarget(this, ui::ControlEventTouchUpInside,
                                             base::bindWeak(weak, [](KNNPublicPageHomeViewController& home,
                                                                     ui::Control&) { home.loadNextPage(); }));
            }
            moreBtn_->setFrame(gfx::Rect(0, albumGridHeight(count) + 25, width, 50));
            putInContent(moreBtn_);
            contentHeight += 50;
        }
        break;
    }
    default:
        break;
    }
    setContentHeight(contentHeight);
}

// --- Table

size_t KNNPublicPageHomeViewController::listCount() const {
    if (shownPageId_ == kNewsFeedPage) {
        return newsFeedListModel_ ? newsFeedListModel_->resultAry().size() : 0;
    }
    return isTimelinePage(shownPageId_) && userHomeModel_ ? userHomeModel_->resultAry().size() : 0;
}

KNNFeedItemPtr KNNPublicPageHomeViewController::listItem(size_t index) const {
    if (shownPageId_ == kNewsFeedPage) {
        return newsFeedListModel_ ? newsFeedListModel_->feedAtIndex(static_cast<int64_t>(index)) : nullptr;
    }
    return userHomeModel_ ? userHomeModel_->feedAtIndex(index) : nullptr;
}

bool KNNPublicPageHomeViewController::listHasMore() const {
    if (shownPageId_ == kNewsFeedPage) {
        return newsFeedListModel_ && newsFeedListModel_->isFeedListHasMore();
    }
    return userHomeModel_ && userHomeModel_->isFeedListHasMore();
}

void KNNPublicPageHomeViewController::setTableViewDelegate(bool attached) {
    if (!tableView_) {
        return;
    }
    if (attached) {
        tableView_->setDataSource(self<ui::TableViewDataSource>());
        tableView_->setDelegate(self<ui::TableViewDelegate>());
    } else {
        tableView_->setDataSource({});
        tableView_->setDelegate({});
    }
}

int KNNPublicPageHomeViewController::numberOfRowsInSection(ui::TableView&, int) {
    const size_t count = listCount();
    return static_cast<int>(count + (count > 0 ? 1 : 0));
}

ui::TableViewCellPtr KNNPublicPageHomeViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                            const ui::IndexPath& indexPath) {
    const size_t count = listCount();
    const auto row = static_cast<size_t>(indexPath.row);
    ui::TableViewCellPtr cell;
    if (row == count && count > 0) {
        cell = KNUserHomeParts::timelineLastRow(tableView, listHasMore(), self<KNNGetMoreTableViewCellDelegate>(),
                                                getMoreButton_, noMoreButton_);
    } else if (const KNNFeedItemPtr item = listItem(row)) {
        const bool blogs = shownPageId_ == kBlogsPage;
        if (const auto feed =
                KNUserHomeParts::timelineCell(tableView, item, self<NewsFeedTableCellDelegate>(), blogs)) {
            KNUserHomeParts::show(*feed, item, tableView, blogs);
            cell = feed;
        }
    }
    if (!cell) {
        cell = tableView.dequeueReusableCellWithIdentifier("BlankCell");
        if (!cell) {
            cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, "BlankCell");
        }
    }
    return cell;
}

std::optional<double> KNNPublicPageHomeViewController::heightForRowAtIndexPath(ui::TableView& tableView,
                                                                               const ui::IndexPath& indexPath) {
    const auto row = static_cast<size_t>(indexPath.row);
    if (row >= listCount()) {
        return KNNGetMoreTableViewCell::height();
    }
    const KNNFeedItemPtr item = listItem(row);
    const int32_t kind = shownPageId_ == kBlogsPage ? 1 : (item ? item->newsFeedCellType() : 0);
    return KNNNewsFeedCell::cellHeight(&tableView, item, kind);
}

void KNNPublicPageHomeViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                              const ui::IndexPath& indexPath) {
    const auto cell = tableView.cellForRowAtIndexPath(indexPath);
    if (const auto more = std::dynamic_pointer_cast<KNNGetMoreTableViewCell>(cell); more && more->isActive()) {
        more->showIndicator();
    } else if (const auto feed = std::dynamic_pointer_cast<KNNNewsFeedCell>(cell)) {
        feed->cellDidSelected();
        tableView.deselectRowAtIndexPath(indexPath, false);
    }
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
        PhotosRoutes::kAlbum.push({pageId_, (*album)->albumId, std::nullopt, std::nullopt, base::Value()});
    }
}
