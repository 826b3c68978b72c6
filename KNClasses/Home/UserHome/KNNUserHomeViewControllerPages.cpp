// The sub-pages of the native home: the menu's choice, the switch between pages, what a page shows once its
// model answered, the grids, the profile block and the failure states.

#include "KNClasses/Chat/ChatRoutes.h"
#include "KNClasses/Friends/FriendsRoutes.h"
#include "KNClasses/Home/UserHome/KNNEditContactInfoViewController.h"
#include "KNClasses/Home/UserHome/KNNMoreButton.h"
#include "KNClasses/Home/UserHome/KNNProfileBasicInfoEditViewController.h"
#include "KNClasses/Home/UserHome/KNNProfileEditViewControllers.h"
#include "KNClasses/Home/UserHome/KNNProfileModel.h"
#include "KNClasses/Home/UserHome/KNNStartChatHeaderView.h"
#include "KNClasses/Home/UserHome/KNNUserAlbumDataSource.h"
#include "KNClasses/Home/UserHome/KNNUserAlbumGridCell.h"
#include "KNClasses/Home/UserHome/KNNUserHomeModel.h"
#include "KNClasses/Home/UserHome/KNNUserHomeTitle.h"
#include "KNClasses/Home/UserHome/KNNUserHomeViewController.h"
#include "KNClasses/Home/UserHome/KNNVisitorDataSource.h"
#include "KNClasses/Home/UserHome/KNNVisitorGridCell.h"
#include "KNClasses/Home/UserHome/KNUserHomeParts.h"
#include "KNClasses/NewsFeedModel/Cell/KNNFeedLeavingBase.h"
#include "KNClasses/NewsFeedModel/KNNNewsFeedListModel.h"
#include "KNClasses/Photos/PhotosRoutes.h"
#include "KNClasses/Settings/KNActionLogManager.h"
#include "KNClasses/Shell/Main/KNNavigation.h"
#include "KNClasses/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Shell/Screens/KNNavigationController.h"

#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/NSDateExt.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/NavigationController.h"

namespace {

constexpr int32_t kHomeTimelineListType = 100;
constexpr double kRequestFriendTop = 10;
constexpr double kRequestFriendHeight = 47;

bool isTimelinePage(int32_t pageId) {
    return pageId == KNNUserHomeViewController::kTimelinePage ||
           (pageId >= KNNUserHomeViewController::kBlogsPage && pageId <= KNNUserHomeViewController::kFavouritesPage);
}

} // namespace

// --- The menu

void KNNUserHomeViewController::navigationExtendViewControllerDidSelectIndex(KNNavigationExtendViewController& menu,
                                                                             uint32_t index) {
    if (index >= extendItems().size()) {
        return;
    }
    KNNavigationViewController::navigationExtendViewControllerDidSelectIndex(menu, index);
    firstPageDecided_ = true;
    const auto& item = extendItems()[index];
    if (item) {
        if (nameKnown_) {
            changePage(item->ID);
        } else {
            // The page follows once the member's name is known.
            requestPageId_ = item->ID;
            isUserNameEmpty_ = true;
            getUserInfo(true);
        }
    }
    if (isOwnHome()) {
        buildOwnBarButtons(item ? item->ID : 0);
    }
}

void KNNUserHomeViewController::selectExtendIndex(uint32_t index) {
    if (const auto& menu = extendViewController()) {
        navigationExtendViewControllerDidSelectIndex(*menu, index);
    }
}

void KNNUserHomeViewController::navigationBar(KNNavigationBar& bar, bool didClickExpand) {
    KNNavigationViewController::navigationBar(bar, didClickExpand);
    if (didClickExpand &&
        static_cast<int32_t>(userId_) == static_cast<int32_t>(KCMainUser::getInstance()->userId().value_or(0))) {
        KNActionLogManager::getInstance()->addAnActionWithHtf("10230");
    }
}

// --- Switching

std::string_view KNNUserHomeViewController::pageWord(int32_t pageId) {
    switch (pageId) {
    case kVisitorsPage:
        return "最近来访";
    case kTimelinePage:
        return "新鲜事";
    case kProfilePage:
        return "资料";
    case kAlbumsPage:
        return "相册";
    case kBlogsPage:
        return "日志";
    case kStatusesPage:
        return "状态";
    case kSharesPage:
        return "分享";
    case kFavouritesPage:
        return "收藏";
    default:
        return "";
    }
}

std::string KNNUserHomeViewController::pageTitle(int32_t pageId) const {
    const std::string owner = isOwnHome() ? "我" : std::string(profile_.find("user_name").asString().value_or(""));
    return owner + "的" + std::string(pageWord(pageId));
}

void KNNUserHomeViewController::changePage(int32_t pageId) {
    if (pageId == requestPageId_ && !isDragRefreshing_ && !isUserNameEmpty_) {
        return;
    }
    requestPageId_ = pageId;
    isUserNameEmpty_ = false;
    if (!isDragRefreshing_) {
        clearExpiredData();
    }
    firstPageDecided_ = true;
    if (contentScrollView_) {
        contentScrollView_->setScrollsToTop(false);
        contentScrollView_->setContentOffset(gfx::Point(0, 0));
    }
    if (tableView_) {
        tableView_->setContentOffset(gfx::Point(0, 0));
    }
    pageIsLoading_ = false;
    loadPageModel(pageId);
    isDragRefreshing_ = false;
}

void KNNUserHomeViewController::clearExpiredData() {
    setTableViewDelegate(false);
    if (requestPageId_ >= kVisitorsPage && requestPageId_ <= kFavouritesPage) {
        if (requestPageId_ != pageId_) {
            // The page left gives up its rows.
            switch (pageId_) {
            case kVisitorsPage:
                if (visitorModel_) {
                    visitorModel_->resultAry().clear();
                }
                break;
            case kTimelinePage:
                if (newsFeedListModel_) {
                    newsFeedListModel_->resultAry().clear();
                }
                break;
            case kProfilePage:
                if (profileModel_) {
                    profileModel_->clearData();
                    profileModel_->resultAry().clear();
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
        } else if (requestPageId_ <= kAlbumsPage && userHomeModel_) {
            userHomeModel_->resultAry().clear();
        }
    }
    setTableViewDelegate(true);
    // The page's views leave the content; the overlay stays.
    for (const ui::ViewPtr& view : std::vector<ui::ViewPtr>{
             tableView_, visitorGridView_, albumGridView_, userHomeTitle_, profileView_, moreBtn_, requestFriendBtn_}) {
        if (view && contentScrollView_ && view->superview() == contentScrollView_) {
            view->removeFromSuperview();
        }
    }
}

void KNNUserHomeViewController::loadPageModel(int32_t pageId) {
    const auto delegate = self<KNModelDelegate>();
    switch (pageId) {
    case kVisitorsPage:
        visitorModel_ = KNNVisitorDataSource::create();
        visitorModel_->addDelegate(delegate);
        visitorModel_->loadWithUid(userId_);
        break;
    case kTimelinePage:
        if (!newsFeedListModel_) {
            newsFeedListModel_ = KNNNewsFeedListModel::create(kHomeTimelineListType);
            newsFeedListModel_->addDelegate(delegate);
            newsFeedListModel_->query().set("uid", std::to_string(userId_));
        } else if (requestPageId_ != pageId_) {
            newsFeedListModel_->reset(kHomeTimelineListType);
            newsFeedListModel_->query().set("uid", std::to_string(userId_));
        }
        newsFeedListModel_->setCellType(0);
        newsFeedListModel_->loadMore(false, true);
        break;
    case kProfilePage:
        if (!profileModel_) {
            profileModel_ = KNNProfileModel::create();
            profileModel_->addDelegate(delegate);
        }
        profileModel_->loadWithUid(userId_);
        break;
    case kAlbumsPage:
        albumModel_ = KNNUserAlbumDataSource::create();
        albumModel_->addDelegate(delegate);
        albumModel_->loadWithUid(userId_, false);
        break;
    case kBlogsPage:
    case kStatusesPage:
    case kSharesPage:
    case kFavouritesPage:
        if (pageId == kStatusesPage && isOwnHome() && !reviewStrips_) {
            loadReviewStrips();
        }
        if (!userHomeModel_) {
            userHomeModel_ = KNNUserHomeModel::create(userId_, pageId);
            userHomeModel_->addDelegate(delegate);
        } else {
            userHomeModel_->setRequestMethodWithPageID(pageId, userId_);
        }
        userHomeModel_->setOwner(std::string(profile_.find("user_name").asString().value_or("")),
                                 std::string(profile_.find("main_url").asString().value_or("")));
        userHomeModel_->setCellType(pageId == kBlogsPage ? 1 : 0);
        userHomeModel_->loadMore(false, true);
        break;
    default:
        break;
    }
}

// --- Model answers

bool KNNUserHomeViewController::isContentEmpty() const {
    switch (requestPageId_) {
    case kVisitorsPage:
        return !visitorModel_ || visitorModel_->resultAry().empty();
    case kTimelinePage:
        return !newsFeedListModel_ || newsFeedListModel_->resultAry().empty();
    case kProfilePage:
        return !profileModel_ || profileModel_->isEmpty();
    case kAlbumsPage:
        return !albumModel_ || albumModel_->resultAry().empty();
    case kBlogsPage:
    case kStatusesPage:
    case kSharesPage:
    case kFavouritesPage:
        return !userHomeModel_ || userHomeModel_->resultAry().empty();
    default:
        return true;
    }
}

bool KNNUserHomeViewController::isModelForCurrentPage(const KNModel& model) const {
    switch (requestPageId_) {
    case kVisitorsPage:
        return &model == visitorModel_.get();
    case kTimelinePage:
        return &model == newsFeedListModel_.get();
    case kProfilePage:
        return &model == profileModel_.get();
    case kAlbumsPage:
        return &model == albumModel_.get();
    case kBlogsPage:
    case kStatusesPage:
    case kSharesPage:
    case kFavouritesPage:
        return &model == userHomeModel_.get();
    default:
        return true;
    }
}

void KNNUserHomeViewController::modelDidStartLoad(KNModel&) {
    pageIsLoading_ = true;
    if (isContentEmpty() && !isDragRefreshing_) {
        setOverlayStatus(KNOverlayView::kStatusLoading);
    }
}

void KNNUserHomeViewController::finishRefresh() {
    if (contentScrollView_) {
        contentScrollView_->setScrollEnabled(true);
    }
    pageIsLoading_ = false;
    if (refreshHeader_) {
        refreshHeader_->kvRefreshScrollViewDataSourceDidFinishedLoading(backScrollView_.get());
    }
}

void KNNUserHomeViewController::modelDidFinishLoad(KNModel& model) {
    enableMoreButton(true);
    if (isModelForCurrentPage(model)) {
        pageId_ = requestPageId_;
        if (isContentEmpty()) {
            overlayView()->setEmptyText(pageId_ == kStatusesPage ? std::string(kEmptyTimelineText)
                                                                 : "暂无" + std::string(pageWord(pageId_)));
            setOverlayStatus(KNOverlayView::kStatusEmpty);
            // The table's title row still says whose page it is.
            if (isTimelinePage(pageId_) && tableView_) {
                tableView_->reloadData();
            }
        } else {
            setOverlayStatus(KNOverlayView::kStatusNone);
            addModelViewByPageID();
        }
    }
    finishRefresh();
}

void KNNUserHomeViewController::modelDidCancelLoad(KNModel&) {
    setOverlayStatus(KNOverlayView::kStatusNone);
    finishRefresh();
}

void KNNUserHomeViewController::modelDidFailLoadWithError(KNModel&, const KCError& error) {
    showLoadFailure(&error);
}

void KNNUserHomeViewController::showLoadFailure(const KCError* error) {
    enableMoreButton(true);
    if (getMoreButton_) {
        getMoreButton_->hideIndicator();
    }
    if (moreBtn_) {
        moreBtn_->hideIndicator();
    }
    finishRefresh();
    if (!isContentEmpty()) {
        // Content stays; the error is only told.
        setOverlayStatus(KNOverlayView::kStatusNone);
        if (error) {
            error->showHUD();
        }
        return;
    }
    moveOverlayTo(0);
    usererror_ = "0";
    const base::Value* code = error ? &error->userInfo().find("error_code") : nullptr;
    if (!code || code->isNull()) {
        overlayView()->setErrorText(error ? error->titleForError() : std::string());
        setOverlayStatus(KNOverlayView::kStatusError);
        return;
    }
    const int64_t number = error->code();
    usererror_ = std::to_string(number);
    switch (number) {
    case 6:
        overlayView()->setErrorText("网络不给力，请稍候重试(6)");
        setOverlayStatus(KNOverlayView::kStatusError);
        break;
    case 104:
    case 200:
    case 10202:
        setOverlayStatus(KNOverlayView::kStatusForbidden);
        break;
    case 20006:
        setOverlayStatus(KNOverlayView::kStatusForbidden);
        if (requestPageId_ == kProfilePage && !isOwnHome()) {
            showRequestFriendButton();
        }
        break;
    default:
        // An empty failed load is an error, not a closed profile.
        overlayView()->setErrorText(error->titleForError());
        setOverlayStatus(KNOverlayView::kStatusError);
        break;
    }
}

void KNNUserHomeViewController::showRequestFriendButton() {
    if (!requestFriendBtn_) {
        requestFriendBtn_ = KNUserHomeParts::wideAcceptButton(
            "加为好友",
            gfx::Rect(11, kRequestFriendTop, contentScrollView_->bounds().width() - 22, kRequestFriendHeight));
        std::weak_ptr<KNNUserHomeViewController> weak = self<KNNUserHomeViewController>();
        requestFriendBtn_->addTarget(
            this, ui::ControlEventTouchUpInside,
            base::bindWeak(weak, [](KNNUserHomeViewController& home, ui::Control&) { home.reqFriendBtnClicked(); }));
    }
    putInContent(requestFriendBtn_);
    moveOverlayTo(kRequestFriendTop + kRequestFriendHeight + 10);
}

void KNNUserHomeViewController::moveOverlayTo(double top) {
    gfx::Rect frame = overlayView()->frame();
    frame.origin = gfx::Point(0, top);
    overlayView()->setFrame(frame);
}

void KNNUserHomeViewController::reqFriendBtnClicked() {
    addFriend();
}

// --- Building the page

int32_t KNNUserHomeViewController::visitorGridHeight(int32_t count) {
    return (count + 3) / 4 * 108 + 12;
}

int32_t KNNUserHomeViewController::albumGridHeight(int32_t count) {
    return (count + 1) / 2 * 132 + 8;
}

void KNNUserHomeViewController::putInContent(const ui::ViewPtr& view) {
    if (view && view->superview() != contentScrollView_) {
        contentScrollView_->addSubview(view);
    }
}

void KNNUserHomeViewController::setContentHeight(double width, double height) {
    const gfx::Size own = contentScrollView_->bounds().size;
    // Always one point taller than the view, so that it can be pulled.
    contentScrollView_->setContentSize(height > own.height ? gfx::Size(width, height)
                                                           : gfx::Size(own.width, own.height + 1));
}

void KNNUserHomeViewController::addModelViewByPageID() {
    if (!contentScrollView_) {
        return;
    }
    const double width = backScrollView_->bounds().width();
    // Only the shown page's views stay in the content.
    for (const ui::ViewPtr& view : std::vector<ui::ViewPtr>{
             tableView_, visitorGridView_, albumGridView_, userHomeTitle_, profileView_, moreBtn_, requestFriendBtn_}) {
        if (view && view->superview() == contentScrollView_) {
            view->removeFromSuperview();
        }
    }
    double contentHeight = 0;
    double contentWidth = width;
    const auto titleBar = [&](const std::string& text) {
        if (!userHomeTitle_) {
            userHomeTitle_ = KNNUserHomeTitle::create(gfx::Rect(0, 0, width, KNNUserHomeTitle::kHeight), text);
        }
        userHomeTitle_->title()->setText(text);
        putInContent(userHomeTitle_);
    };
    const auto rowsOf = [](const KNModel& model) {
        return std::vector<std::any>(model.resultAry().begin(), model.resultAry().end());
    };
    switch (pageId_) {
    case kVisitorsPage: {
        albumGridView_ = nullptr;
        const int32_t count = visitorModel_ ? static_cast<int32_t>(visitorModel_->resultAry().size()) : 0;
        titleBar("最近来访(" + std::to_string(visitorModel_ ? visitorModel_->total() : 0) + ")");
        if (!visitorGridView_) {
            visitorGridView_ = KNGridView::create(gfx::Rect());
            visitorGridView_->setColCount(4);
            visitorGridView_->setColMargin(12);
            visitorGridView_->setRowMargin(12);
            visitorGridView_->setCellWidth(68);
            visitorGridView_->setCellHeight(96);
            visitorGridView_->setDataSourceDelegate(self<KNGridDataSourceDelegate>());
            visitorGridView_->setDelegate(self<KNGridViewDelegate>());
        }
        visitorGridView_->setFrame(gfx::Rect(0, 25, width, visitorGridHeight(count)));
        if (count > 0) {
            visitorGridView_->load(rowsOf(*visitorModel_));
            putInContent(visitorGridView_);
        }
        contentHeight = KNNUserHomeTitle::kHeight + visitorGridHeight(count);
        break;
    }
    case kTimelinePage:
    case kBlogsPage:
    case kStatusesPage:
    case kSharesPage:
    case kFavouritesPage:
        albumGridView_ = nullptr;
        if (getMoreButton_) {
            getMoreButton_->hideIndicator();
        }
        isLoadMoreEnable_ = timelineHasMore();
        tableView_->setTableHeaderView(nullptr);
        if (timelineCount() > 0) {
            putInContent(tableView_);
        }
        if (pageId_ == kTimelinePage && !isOwnHome()) {
            tableView_->setTableHeaderView(buildStartChatHeaderView());
        } else if (pageId_ == kStatusesPage && isOwnHome() && reviewStrips_ && reviewStrips_->header()) {
            tableView_->setTableHeaderView(reviewStrips_->header());
        }
        tableView_->reloadData();
        // The rows are made now, not at the next drawing: what reads the table next sees them.
        tableView_->layoutIfNeeded();
        contentHeight = tableView_->frame().height();
        break;
    case kProfilePage:
        albumGridView_ = nullptr;
        // After a failed load the profile stays as the failure left it: closed for a code that closes it, an
        // error for any other failure (none kept as "0"), never a closed profile for a broken reply.
        if (usererror_ && *usererror_ != "200") {
            const bool closed = *usererror_ == "104" || *usererror_ == "10202" || *usererror_ == "20006";
            setOverlayStatus(closed ? KNOverlayView::kStatusForbidden : KNOverlayView::kStatusError);
            finishRefresh();
            return;
        }
        if (!profileView_) {
            profileView_ = KNNProfileView::create(gfx::Rect(0, 0, width, 0));
            profileView_->setRowMargin(0);
            profileView_->setBackgroundColor(gfx::Color::clearColor());
            profileView_->setDelegate(self<KNNProfileViewDelegate>());
        }
        profileView_->setUserid(userId_);
        if (profileModel_ && !profileModel_->isEmpty()) {
            putInContent(profileView_);
            profileView_->setNeedShowNearbyProfile(isNearbyUserHome_);
            profileView_->setIsFriend(isFriend_);
            profileView_->load(profileModel_);
        }
        contentHeight = profileView_->frame().height();
        break;
    case kAlbumsPage: {
        const int32_t count = albumModel_ ? static_cast<int32_t>(albumModel_->resultAry().size()) : 0;
        titleBar("共有" + std::to_string(albumModel_ ? albumModel_->total() : 0) + "个相册");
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
        albumGridView_->setFrame(gfx::Rect(0, KNNUserHomeTitle::kHeight, width, albumGridHeight(count)));
        if (count > 0) {
            putInContent(albumGridView_);
            if (albumModel_->loadMore()) {
                albumGridView_->loadNextPageData(rowsOf(*albumModel_));
                if (moreBtn_) {
                    moreBtn_->hideIndicator();
                    moreBtn_->removeFromSuperview();
                    moreBtn_ = nullptr;
                }
            } else {
                albumGridView_->load(rowsOf(*albumModel_));
            }
            isLoadMoreEnable_ = count < albumModel_->total();
        } else {
            isLoadMoreEnable_ = false;
        }
        contentHeight = KNNUserHomeTitle::kHeight + albumGridHeight(count);
        if (isLoadMoreEnable_) {
            const gfx::Rect frame(0, albumGridHeight(count) + 25, width, 50);
            if (moreBtn_) {
                moreBtn_->setFrame(frame);
                putInContent(moreBtn_);
            } else {
                moreBtn_ = KNNMoreButton::create(frame, "点击查看更多");
                std::weak_ptr<KNNUserHomeViewController> weak = self<KNNUserHomeViewController>();
                moreBtn_->title()->addTarget(
                    this, ui::ControlEventTouchUpInside,
                    base::bindWeak(weak, [](KNNUserHomeViewController& home, ui::Control&) { home.loadNextPage(); }));
                putInContent(moreBtn_);
                contentHeight += 50;
            }
        }
        break;
    }
    default:
        contentWidth = 0;
        break;
    }
    setContentHeight(contentWidth, contentHeight);
}

const std::shared_ptr<KNNStartChatHeaderView>& KNNUserHomeViewController::buildStartChatHeaderView() {
    if (!startChatHeaderView_) {
        startChatHeaderView_ = KNNStartChatHeaderView::create(
            gfx::Rect(0, 0, backScrollView_->bounds().width(), KNNStartChatHeaderView::kHeight));
        std::weak_ptr<KNNUserHomeViewController> weak = self<KNNUserHomeViewController>();
        startChatHeaderView_->setStartChatBlock(
            base::bindWeak(weak, [](KNNUserHomeViewController& home) { home.startChat(); }));
        startChatHeaderView_->startChatButton()->setTitle("开始聊天吧~", ui::ControlStateNormal);
    }
    return startChatHeaderView_;
}

void KNNUserHomeViewController::startChat() {
    ChatRoutes::kDialogue.push({std::to_string(userId_),
                                std::string(profile_.find("user_name").asString().value_or("")), std::nullopt,
                                std::nullopt});
}

// --- Grids

ui::ViewPtr KNNUserHomeViewController::instanceGridCellWithFrame(const gfx::Rect& frame, const std::any& data) {
    if (const auto* visitor = std::any_cast<KNNVisitorItemPtr>(&data); visitor && *visitor) {
        auto cell = KNNVisitorGridCell::create(frame, (*visitor)->headUrl);
        cell->name()->setText((*visitor)->name);
        cell->time()->setText((*visitor)->time ? NSDateExt::stringForVisitorTitle(*(*visitor)->time).value_or("") : "");
        return cell;
    }
    if (const auto* album = std::any_cast<KNNUserAlbumItemPtr>(&data); album && *album) {
        return KNNUserAlbumGridCell::createForAlbum(frame, **album);
    }
    return nullptr;
}

void KNNUserHomeViewController::gridViewItemSelected(int32_t, const std::any& data) {
    if (const auto* visitor = std::any_cast<KNNVisitorItemPtr>(&data); visitor && *visitor) {
        openUserHome((*visitor)->userId, (*visitor)->name, (*visitor)->headUrl);
    } else if (const auto* album = std::any_cast<KNNUserAlbumItemPtr>(&data); album && *album) {
        PhotosRoutes::kAlbum.push({userId_, (*album)->albumId, std::nullopt, std::nullopt, base::Value()});
    }
}

void KNNUserHomeViewController::loadReviewStrips() {
    std::weak_ptr<KNNUserHomeViewController> weak = self<KNNUserHomeViewController>();
    reviewStrips_ = KNNHomeReviewStrips::create(
        backScrollView_ ? backScrollView_->bounds().width() : gfx::Screen::size().width,
        self<KNNVisitorReviewDelegate>(), base::bindWeak(weak, [](KNNUserHomeViewController& home) {
            // Shown at once when the statuses are on screen; otherwise with them.
            if (home.pageId_ == kStatusesPage && home.requestPageId_ == kStatusesPage && !home.pageIsLoading_ &&
                home.timelineCount() > 0) {
                home.addModelViewByPageID();
            }
        }));
    reviewStrips_->loadWithUid(userId_);
}

void KNNUserHomeViewController::visitorReviewItemSelected(int32_t, const KNNVisitorItemPtr& visitor) {
    if (!visitor) {
        return;
    }
    KNNFeedLeavingBase::stopVoicePlayback();
    openUserHome(visitor->userId, visitor->name, visitor->headUrl);
}

void KNNUserHomeViewController::openUserHome(int64_t userId, const std::string&, const std::string&) {
    auto home = KNBaseViewController::make<KNNUserHomeViewController>();
    home->initWithUserId(userId);
    if (const auto navigation = navigationController()) {
        navigation->pushViewController(home, true);
    }
}

// --- Profile block

void KNNUserHomeViewController::nativeProfileViewButtonClicked(KNNProfileModel& model, int32_t buttonId) {
    if (&model != profileModel_.get()) {
        return;
    }
    switch (buttonId) {
    case KNNProfileView::kAddFriendButton:
        addFriend();
        break;
    case KNNProfileView::kAcceptButton:
    case KNNProfileView::kDenyButton:
        answerFriendRequest(buttonId == KNNProfileView::kAcceptButton);
        break;
    case KNNProfileView::kChatButton:
        startChat();
        break;
    default:
        break;
    }
}

void KNNUserHomeViewController::nativeProfileViewFriendsItemClicked(KNNProfileView&, int32_t kind) {
    KNNFeedLeavingBase::stopVoicePlayback();
    if (auto friends = FriendsRoutes::kList.make(
            {userId_, kind, std::string(profile_.find("user_name").asString().value_or(nameLabel_->text()))})) {
        pushScreen(friends);
    }
}

void KNNUserHomeViewController::nativeProfileViewUpdate(KNNProfileView& view, int32_t tag) {
    if (!profileModel_) {
        return;
    }
    bool present = false;
    if (tag == 2) {
        const auto& schools = profileModel_->schoolInfo();
        present = schools &&
                  std::any_of(schools->begin(), schools->end(), [](const auto& kind) { return !kind.second.empty(); });
    } else if (tag == 3) {
        present = profileModel_->workplaceInfo() && !profileModel_->workplaceInfo()->empty();
    }
    std::shared_ptr<KNNProfileEditViewController> editor;
    switch (tag) {
    case 1:
        editor = KNBaseViewController::make<KNNProfileBasicInfoEditViewController>();
        break;
    case 2:
        editor = present ? std::shared_ptr<KNNProfileEditViewController>(
                               KNBaseViewController::make<KNNProfileSchoolInfoEditViewController>())
                         : KNBaseViewController::make<KNNAddSchoolInfoViewController>();
        break;
    case 3:
        if (present) {
            editor = KNBaseViewController::make<KNNProfileWorkInfoEditViewController>();
        } else {
            auto add = KNBaseViewController::make<KNNEditWorkInfoViewController>();
            add->setAddNew(true);
            editor = add;
        }
        break;
    case 4: {
        auto contact = KNBaseViewController::make<KNNEditContactInfoViewController>();
        contact->setSourceData(profileModel_);
        pushScreen(contact);
        return;
    }
    case 5:
        editor = KNBaseViewController::make<KNNProfileInterestEditViewController>();
        break;
    default:
        return;
    }
    const bool adding = std::dynamic_pointer_cast<KNNAddSchoolInfoViewController>(editor) ||
                        std::dynamic_pointer_cast<KNNEditWorkInfoViewController>(editor);
    if (!adding) {
        editor->setOriginSource(profileModel_);
        editor->setProfileType(tag);
    }
    editor->setUpdateDelegate(std::static_pointer_cast<KNNProfileView>(view.shared_from_this()));
    pushScreen(editor);
}

void KNNUserHomeViewController::nativeProfileViewPhotoClicked(KNNProfileView& view, int32_t index) {
    const KNControllerClass* viewer = KNControllerFactory::classNamed("KNPhotoViewController");
    if (!view.source() || !viewer) {
        return;
    }
    base::Array urls;
    for (const base::Value& photo : view.source()->newestPhotoItems()) {
        const std::string large(photo.find("large_url").asString().value_or(""));
        urls.emplace_back(large.empty() ? std::string(photo.find("main_url").asString().value_or("")) : large);
    }
    auto screen = KNControllerFactory::invoke(*viewer, "initWithPhotoUrlStrings:initialPageIndex:",
                                              {base::Value(std::move(urls)), base::Value(int64_t{index})});
    if (!screen) {
        return;
    }
    auto navigation = KNNavigationController::create(screen);
    navigation->setNavigationBarHidden(true, false);
    KNNFeedLeavingBase::presentOnRoot(navigation, true);
}

void KNNUserHomeViewController::nativeProfileViewFrameChanged(KNNProfileView& view) {
    setContentHeight(contentScrollView_->bounds().width(), view.frame().height());
}
