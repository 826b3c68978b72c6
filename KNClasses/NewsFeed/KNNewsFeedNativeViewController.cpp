#include "KNClasses/NewsFeed/KNNewsFeedNativeViewController.h"

#include "KNClasses/NewsFeed/KNLikeRequest.h"
#include "KNClasses/NewsFeed/KNNCommentListController.h"
#include "KNClasses/NewsFeed/KNNFeedLeaving.h"
#include "KNClasses/NewsFeed/KNNNewsFeedActionSheet.h"

#include "KNClasses/Components/Alert/KVAlertView.h"
#include "KNClasses/Components/Browser/KNWebViewController.h"

#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/KLUtility.h"
#include "KNClasses/Audio/FeedVoice/KNNAudioPlayListManager.h"
#include "KNClasses/NewsFeedCells/KNNNewsFeedBlankCell.h"
#include "KNClasses/NewsFeedModel/KNNCheckInFeedItem.h"
#include "KNClasses/NewsFeedModel/KNNFeedLogPost.h"
#include "KNClasses/NewsFeedModel/KNNNewsFeedFooterParts.h"
#include "KNClasses/NewsFeedModel/KNNNewsFeedPersistenceService.h"
#include "KNClasses/NewsFeedModel/KNNNewsFeedVoice.h"
#include "KNClasses/NewsFeedModel/KNNPhotoFeedItem.h"
#include "KNClasses/NewsFeedModel/KNNSentComment.h"
#include "KNClasses/NewsFeedModel/KNNShareCheckInFeedItem.h"
#include "KNClasses/NewsFeedModel/KNNSharedPhotoFeedItem.h"
#include "KNClasses/NewsFeedModel/KNNSimpleFeedItem.h"
#include "KNClasses/Publishing/Publisher/KNPublisherViewController.h"
#include "KNClasses/Settings/KNActionLogManager.h"
#include "KNClasses/Settings/KNSettingManager.h"
#include "KNClasses/Settings/KNStatistician.h"
#include "KNClasses/Shell/Lists/KNTableView.h"
#include "KNClasses/Shell/Main/KNMainViewController.h"
#include "KNClasses/Shell/Main/KNNavigation.h"
#include "KNClasses/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Shell/Screens/KNOverlayView.h"
#include "KNClasses/Shell/Screens/KNPageIdentity.h"
#include "KNClasses/Shell/Screens/UIViewKNAdditions.h"

#include "KCCommon/DataPersistence/KCRedDotStore.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/Socket/Core/KNDispatchCenter.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"
#include "KNClasses/Shell/KSAppDelegate.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/Lifecycle.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/AnimationGroup.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/KeyframeAnimation.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <numbers>

namespace {

constexpr std::string_view kFeedBackgroundColorKey = "38aFriendListBackgroundColor";
constexpr std::string_view kFeedBlankIdentifier = "BlankCell";
constexpr int kNotifyButtonTag = 1004;
constexpr int kChatButtonTag = KNNewsFeedNativeViewController::kNavChatButtonTag;
constexpr double kSlide = 0.3;
constexpr double kFade = 0.2;
// The bar stops 3 points past its height when a drag pushes it away.
constexpr double kBarTucked = -3;

gfx::ImagePtr feedSkinImage(std::string_view key) {
    return KCResManager::getInstance()->imageForKey(key);
}

double screenHeight() {
    return gfx::Screen::size().height;
}

} // namespace

void KNNewsFeedNativeViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNNewsFeedNativeViewController>(std::string(kClassName)));
}

KNNewsFeedNativeViewController::KNNewsFeedNativeViewController() {
    setDragToRefresh(true);
    curPageId_ = base::UserDefaults::standardUserDefaults().boolForKey(kTimeOrderKey) ? kTimeOrdered : kAllFeeds;
}

KNNewsFeedNativeViewController::~KNNewsFeedNativeViewController() = default;

std::shared_ptr<KNNewsFeedNativeViewController> KNNewsFeedNativeViewController::self() {
    return std::dynamic_pointer_cast<KNNewsFeedNativeViewController>(weak_from_this().lock());
}

std::shared_ptr<KNNNewsFeedListModel> KNNewsFeedNativeViewController::feedModel() const {
    return std::dynamic_pointer_cast<KNNNewsFeedListModel>(model());
}

void KNNewsFeedNativeViewController::createModel() {
    if (model()) {
        return;
    }
    auto feeds = KNNNewsFeedListModel::create(kAllFeeds);
    feeds->setCellType(kCellType);
    setModel(feeds);
    prepareNewsfeed();
}

void KNNewsFeedNativeViewController::initWithParams(const base::Value& params) {
    if (NSDictionaryKNAdditions::intForKey(params, kPushTypeKey, 0) == 2) {
        curPageId_ = kSpecialFocus;
    }
}

void KNNewsFeedNativeViewController::refreshWithParams(const base::Value& params) {
    const int32_t position = NSDictionaryKNAdditions::intForKey(params, kPushTypeKey, 0);
    reloadExtendsItems();
    if (curPageId_ == kSpecialFocus) {
        menuBadgeClear(kSpecialFocus);
    }
    // A position the menu does not have is ignored before anything reads it.
    if (position < 0 || static_cast<size_t>(position) >= extendItems().size()) {
        return;
    }
    setCurrentExtendItemIndex(static_cast<uint32_t>(position));
    const auto& item = extendItems()[static_cast<size_t>(position)];
    setTitle(position > 1 ? item->title : std::string(kNewsFeedTitle));
    if (item->ID == curPageId_) {
        quickRefreshAction();
    } else {
        changePage(item->ID, false);
    }
}

void KNNewsFeedNativeViewController::menuBadgeClear(int32_t id) {
    if (const auto item = extendItemForID(id)) {
        item->badgeNumber = 0;
        if (extendViewController() && extendViewController()->tableView()) {
            extendViewController()->tableView()->reloadData();
        }
    }
}

// --- View life

void KNNewsFeedNativeViewController::loadView() {
    KNNavigationTableViewController::loadView();
    auto manager = KCResManager::getInstance();
    const auto background = manager->colorForKey(kFeedBackgroundColorKey).value_or(gfx::Color::whiteColor());
    view()->setBackgroundColor(background);
    const auto& table = tableView();
    gfx::Rect frame = table->frame();
    frame.origin.y += kNavBarHeight;
    frame.size.height -= kNavBarHeight;
    table->setFrame(frame);
    table->setBackgroundColor(background);

    publishView_ = KNNPublishView::create({0, kNavBarHeight, view()->bounds().width(), kPublishBarHeight});
    publishView_->setDelegate(self());
    view()->insertSubviewAbove(publishView_, table);

    const double bottom = view()->bounds().height() - 47;
    refreshBhView_ = ui::ImageView::create({7, bottom, kRefreshButtonSide, kRefreshButtonSide});
    refreshBhView_->setAutoresizingMask(ui::AutoresizingFlexibleTopMargin);
    refreshBhView_->setUserInteractionEnabled(true);
    refreshBhView_->setImage(feedSkinImage("main_refresh_bk"));
    remindAnimationImageView_ = ui::ImageView::create({7, bottom, kRefreshButtonSide, kRefreshButtonSide});
    remindAnimationImageView_->setAutoresizingMask(ui::AutoresizingFlexibleTopMargin);
    remindAnimationImageView_->setUserInteractionEnabled(true);
    remindAnimationImageView_->setImage(feedSkinImage("newfeed_remind_button_image"));
    remindAnimationImageView_->setHidden(true);
    view()->addSubview(remindAnimationImageView_);
    makeNotificationButton();

    refreshPan_ = ui::PanGestureRecognizer::create(
        base::bindWeak(this, [](KNNewsFeedNativeViewController& screen, ui::PanGestureRecognizer& pan) {
            screen.refreshButtonMove(pan);
        }));
    refreshBtn_ = ui::Button::create({0, 0, kRefreshButtonSide, kRefreshButtonSide});
    refreshBtn_->addTarget(this, ui::ControlEventTouchUpInside,
                           base::bindWeak(this, [](KNNewsFeedNativeViewController& screen, ui::Control&) {
                               screen.quickRefreshAction();
                           }));
    refreshBtn_->setBackgroundImage(feedSkinImage("main_refresh_bksel"), ui::ControlStateHighlighted);
    refreshBtn_->setImage(feedSkinImage("main_refresh_normal"), ui::ControlStateNormal);
    refreshBtn_->setImage(feedSkinImage("main_refresh_normal"), ui::ControlStateHighlighted);
    refreshBhView_->addGestureRecognizer(refreshPan_);
    refreshBhView_->addSubview(refreshBtn_);
    view()->addSubview(refreshBhView_);
}

void KNNewsFeedNativeViewController::viewDidLoad() {
    KNNavigationTableViewController::viewDidLoad();
    scrollWay_ = 0;
    const auto& bar = navBar();
    bar->cleanExtendButtons();
    bar->addExtendButtonWithTarget(
        base::bindWeak(this, [](KNNewsFeedNativeViewController&,
                                ui::Control&) { KNNavigation::showNotifyController(base::Value()); }),
        feedSkinImage("main_icon_msg"), nullptr, kNotifyButtonTag);
    bar->addExtendButtonWithTarget(base::bindWeak(this,
                                                  [](KNNewsFeedNativeViewController&, ui::Control&) {
                                                      KNNavigation::showIMNavigatorAnimated(false);
                                                      base::NotificationCenter::defaultCenter().post(
                                                          "notificationShowSessionList");
                                                  }),
                                   feedSkinImage("main_icon_sx"), nullptr, kChatButtonTag);
    startNearbyGroupLookup();

    if (base::UserDefaults::standardUserDefaults().boolForKey(kTimeOrderKey)) {
        setCurrentExtendItemIndex(1);
    }
    setExtendItemsCode(kNewsFeedMenuCode);
    if (curPageId_ == kSpecialFocus) {
        setCurrentExtendItemIndex(2);
    }
    reloadExtendsItems();

    const auto feeds = feedModel();
    if (feeds && !feeds->resultAry().empty()) {
        reloadTable();
        tableView()->setContentOffset(lastTableViewOffset_);
        lastTableViewOffset_ = {};
    } else if (feeds) {
        if (curPageId_ == kSpecialFocus) {
            feeds->reset(kSpecialFocus);
            menuBadgeClear(kSpecialFocus);
        }
        getNewsFeedFromCache(pageIdToFeedListyType(curPageId_), false);
    }
    hasNewsFeedRemind_ = false;
    isFirstRunController_ = false;
    preloadedFeeds_.clear();
    preloadCells_.clear();
}

void KNNewsFeedNativeViewController::viewWillAppear(bool animated) {
    KNNavigationTableViewController::viewWillAppear(animated);
    // The list takes the finger's drags; only a drag on the bar slides the stack, so the menu and the chat list
    // can be pushed back.
    setpanGestureType(KNNavigationController::kPanGestureTopStrip);
    shrinkPopupPhoto();
    auto& center = base::NotificationCenter::defaultCenter();
    center.post(kNavRedDotNotification, std::make_shared<std::string>(kMessageRedDot));
    center.post(kNavRedDotNotification, std::make_shared<std::string>(kChatRedDot));
}

void KNNewsFeedNativeViewController::setpanGestureType(int32_t type) {
    if (const auto stack = std::dynamic_pointer_cast<KNNavigationController>(navigationController())) {
        stack->setPanGestureType(type);
    }
}

void KNNewsFeedNativeViewController::kelvorViewDidUnload() {
    if (tableView()) {
        lastTableViewOffset_ = tableView()->contentOffset();
    }
    publishView_.reset();
    refreshBhView_.reset();
    refreshBtn_.reset();
    remindAnimationImageView_.reset();
    getMoreButton_.reset();
    noMoreButton_.reset();
    KNNavigationTableViewController::kelvorViewDidUnload();
}

void KNNewsFeedNativeViewController::changeSkinAction(KCResManager& manager) {
    KNNavigationTableViewController::changeSkinAction(manager);
    if (!isViewLoaded()) {
        return;
    }
    const auto background = manager.colorForKey(kFeedBackgroundColorKey).value_or(gfx::Color::whiteColor());
    view()->setBackgroundColor(background);
    if (tableView()) {
        tableView()->setBackgroundColor(background);
    }
    const auto& buttons = navBar()->extendButtons();
    if (buttons.size() > 1) {
        buttons.back()->setImage(manager.imageForKey("main_icon_sx"), ui::ControlStateNormal);
        buttons[buttons.size() - 2]->setImage(manager.imageForKey("main_icon_msg"), ui::ControlStateNormal);
    }
    navBar()->setNeedsLayout();
    reloadTable();
    for (const auto& row : {getMoreButton_, noMoreButton_}) {
        if (row) {
            row->changeSkin();
        }
    }
    if (refreshBhView_) {
        refreshBhView_->setImage(manager.imageForKey("main_refresh_bk"));
        const auto image =
            manager.imageForKey(isFreshButtonAniEnd_ ? "main_refresh_normal" : "refresh_button_rotating");
        refreshBtn_->setImage(image, ui::ControlStateNormal);
        refreshBtn_->setImage(image, ui::ControlStateHighlighted);
        refreshBtn_->setBackgroundImage(manager.imageForKey("main_refresh_bksel"), ui::ControlStateHighlighted);
    }
}

// --- Lists

int32_t KNNewsFeedNativeViewController::pageIdToFeedListyType(int32_t pageId) {
    return pageId >= 101 && pageId <= 106 ? pageId : kAllFeeds;
}

void KNNewsFeedNativeViewController::getNewsFeedFromCache(int32_t category, bool loadMore) {
    const auto feeds = feedModel();
    if (!feeds) {
        return;
    }
    setOverlayStatus(2);
    int64_t boundary = 0;
    if (loadMore && !feeds->resultAry().empty()) {
        if (const auto last = feeds->feedAtIndex(static_cast<int64_t>(feeds->rowCount()) - 1)) {
            boundary = last->feedId();
        }
    }
    std::optional<base::Array> records;
    if (auto cache = KCUserSession::service<KNNNewsFeedPersistenceService>()) {
        records = cache->getRecordsByCategoryBeforeFeedId(category, KNNNewsFeedListModel::kCacheReadCount, boundary,
                                                          hasMoreInCache_);
    }
    if (records && !records->empty()) {
        feeds->setIsFeedListHasMore(hasMoreInCache_);
        feeds->getCellArrayFormCacheData(*records, loadMore);
        return;
    }
    // An empty read ends the wait in every case: a first page goes to the server at once, a further page
    // has nothing more in the cache, so the server serves from here on.
    if (!loadMore) {
        finishGetNewsFeedFromCache();
    } else {
        setOverlayStatus(1);
        needLoadFromCache_ = false;
        stopLoadMoreIndicator();
        feeds->loadMore(true, true);
    }
}

void KNNewsFeedNativeViewController::finishGetNewsFeedFromCache() {
    setOverlayStatus(1);
    stopLoadMoreIndicator();
    if (isFirstTime_ && tableView() && refreshTableHeaderView()) {
        tableView()->setContentOffset({0, -kPullOffset});
        refreshTableHeaderView()->kvRefreshScrollViewDidEndDragging(*tableView());
        isFirstTime_ = false;
    }
    reloadTable();
}

void KNNewsFeedNativeViewController::setTableViewDelegate(bool attached) {
    tableAttached_ = attached;
    if (!tableView()) {
        return;
    }
    if (attached) {
        tableView()->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
        tableView()->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    } else {
        tableView()->setDelegate({});
        tableView()->setDataSource({});
    }
}

bool KNNewsFeedNativeViewController::tableViewIsGettingCellHeight() const {
    const auto table = std::dynamic_pointer_cast<KNTableView>(tableView());
    return table && !table->isTableViewFinishedReload();
}

void KNNewsFeedNativeViewController::changePage(int32_t listType, bool loadNow) {
    if (listType == curPageId_) {
        return;
    }
    setOverlayStatus(1);
    curPageId_ = listType;
    const auto feeds = feedModel();
    if (!loadNow) {
        isFirstTime_ = true;
        if (tableView() && feedRowCount() > 0) {
            tableView()->scrollToRowAtIndexPath(ui::IndexPath::forRow(0, 0), ui::TableViewScrollPosition::Top, false);
        }
        if (feeds) {
            feeds->reset(listType);
        }
    }
    if (listType == kSpecialFocus) {
        menuBadgeClear(kSpecialFocus);
    }
    if (listType == kAllFeeds || listType == kTimeOrdered) {
        if (notificationButton_) {
            notificationButton_->setBFunctionEnabled(true);
        }
    } else {
        hideNewsFeedNotificationBar();
    }
    reloadTable();
    if (!feeds) {
        return;
    }
    if (loadNow) {
        feeds->loadMore(false, true);
    } else {
        getNewsFeedFromCache(feeds->newsFeedListType(), false);
    }
}

void KNNewsFeedNativeViewController::navigationExtendViewControllerDidSelectIndex(
    KNNavigationExtendViewController& menu, uint32_t index) {
    if (index >= extendItems().size()) {
        return;
    }
    const auto item = extendItems()[index];
    KNNavigationTableViewController::navigationExtendViewControllerDidSelectIndex(menu, index);
    setTitle(index > 1 ? item->title : std::string(kNewsFeedTitle));
    navBar()->setIsExpand(false);
    setCurrentExtendItemIndex(index);
    if (item->ID == kAllFeeds || item->ID == kTimeOrdered) {
        base::UserDefaults::standardUserDefaults().setBool(item->ID == kTimeOrdered, kTimeOrderKey);
    }
    changePage(item->ID, false);
}

void KNNewsFeedNativeViewController::navigationBar(KNNavigationBar& bar, bool didClickExpand) {
    KNNavigationTableViewController::navigationBar(bar, didClickExpand);
    if (didClickExpand) {
        KNActionLogManager::getInstance()->addAnActionWithHtf("10160");
    }
}

void KNNewsFeedNativeViewController::showOverlayViewWithStatus(int32_t status) {
    if (status == 3 && overlayView()) {
        overlayView()->setEmptyText(std::string(curPageId_ == kSpecialFocus ? kEmptyFocusText : kEmptyText));
    }
    setOverlayStatus(status);
}

// --- Model callbacks

void KNNewsFeedNativeViewController::modelDidStartLoad(KNModel&) {}

void KNNewsFeedNativeViewController::modelDidFinishLoad(KNModel& loaded) {
    if (getAdvertModel_ && &loaded == getAdvertModel_.get()) {
        advertModelDidFinish();
        return;
    }
    const auto feeds = feedModel();
    const bool isFeeds = feeds && &loaded == feeds.get();
    if (isFeeds) {
        needLoadFromCache_ = false;
        if (feeds->resultAry().empty()) {
            reloadTable();
            KNNavigationTableViewController::modelDidFinishLoad(loaded);
            quickRefreshButtonAnimate(false);
            showOverlayViewWithStatus(3);
            getAdvertWithType(advertType_);
            return;
        }
        setOverlayStatus(1);
        if (curPageId_ == kAllFeeds || curPageId_ == kTimeOrdered) {
            getAdvertWithType(feeds->loadMore() ? kBottomAdvert : advertType_);
        }
    }
    stopLoadMoreIndicator();
    reloadTable();
    if (isFeeds) {
        newsFeedNotifyReset(true);
        KNNavigationTableViewController::modelDidFinishLoad(loaded);
        quickRefreshButtonAnimate(false);
    }
}

void KNNewsFeedNativeViewController::modelDidFailLoadWithError(KNModel& loaded, const KCError& error) {
    if (getAdvertModel_ && &loaded == getAdvertModel_.get()) {
        advertModelDidFail();
        return;
    }
    const auto feeds = feedModel();
    if (feeds && &loaded == feeds.get() && feeds->resultAry().empty()) {
        setOverlayStatus(4);
    }
    KNNavigationTableViewController::modelDidFailLoadWithError(loaded, error);
    quickRefreshButtonAnimate(false);
    stopLoadMoreIndicator();
    error.showHUD();
}

void KNNewsFeedNativeViewController::modelDidCancelLoad(KNModel& loaded) {
    KNNavigationTableViewController::modelDidCancelLoad(loaded);
    quickRefreshButtonAnimate(false);
    stopLoadMoreIndicator();
}

// --- The table

size_t KNNewsFeedNativeViewController::feedRowCount() const {
    const auto feeds = feedModel();
    return feeds ? feeds->rowCount() : 0;
}

void KNNewsFeedNativeViewController::reloadTable() {
    if (tableView() && tableAttached_) {
        tableView()->reloadData();
    }
}

int KNNewsFeedNativeViewController::numberOfSectionsInTableView(ui::TableView&) {
    return 1;
}

int KNNewsFeedNativeViewController::numberOfRowsInSection(ui::TableView&, int) {
    const auto feeds = feedModel();
    const size_t rows = feedRowCount();
    if (rows == 0) {
        return 0;
    }
    // An advert alone is no list to page through.
    if (rows == 1 && feeds->feedAtIndex(0) && feeds->feedAtIndex(0)->type() == 65530) {
        return 1;
    }
    return static_cast<int>(rows) + 1;
}

std::optional<double> KNNewsFeedNativeViewController::heightForRowAtIndexPath(ui::TableView& table,
                                                                              const ui::IndexPath& indexPath) {
    const auto feeds = feedModel();
    const size_t rows = feedRowCount();
    const auto row = static_cast<size_t>(indexPath.row);
    if (row < rows) {
        return KNNNewsFeedCell::cellHeight(&table, feeds->feedAtIndex(indexPath.row), kCellType);
    }
    if (row == rows && feeds && feeds->checkNeedFetchModelData()) {
        base::mainQueue().async(
            base::bindWeak(this, [](KNNewsFeedNativeViewController& screen) { screen.reloadTable(); }));
    }
    if (row == rows && (feeds->isFeedListHasMore() || rows > 0)) {
        return KNNGetMoreTableViewCell::height();
    }
    return 0;
}

ui::TableViewCellPtr KNNewsFeedNativeViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                           const ui::IndexPath& indexPath) {
    const auto feeds = feedModel();
    const size_t rows = feedRowCount();
    const auto row = static_cast<size_t>(indexPath.row);
    if (feeds && feeds->isFeedListHasMore() && row == rows) {
        auto cell = std::dynamic_pointer_cast<KNNGetMoreTableViewCell>(
            table.dequeueReusableCellWithIdentifier(std::string(KNNGetMoreTableViewCell::identifier())));
        if (!cell) {
            cell = KNNGetMoreTableViewCell::create(std::string(KNNGetMoreTableViewCell::identifier()),
                                                   std::string(kLoadMoreTitle));
            cell->setGetMoreTableViewCellDelegate(self());
        }
        getMoreButton_ = cell;
        return cell;
    }
    if (rows > 0 && row == rows) {
        auto cell = std::dynamic_pointer_cast<KNNGetMoreTableViewCell>(
            table.dequeueReusableCellWithIdentifier(std::string(KNNGetMoreTableViewCell::noMoreIdentifier())));
        if (!cell) {
            cell = KNNGetMoreTableViewCell::create(std::string(KNNGetMoreTableViewCell::noMoreIdentifier()),
                                                   std::string(kNoMoreTitle));
        }
        noMoreButton_ = cell;
        return cell;
    }
    if (row < rows) {
        const auto item = feeds->feedAtIndex(indexPath.row);
        const std::string identifier = KNNNewsFeedCell::cellIdentifier(item).value_or(std::string());
        auto cell = std::dynamic_pointer_cast<KNNNewsFeedCell>(table.dequeueReusableCellWithIdentifier(identifier));
        if (!cell) {
            cell = KNNNewsFeedCell::cellWithObject(item, kCellType, identifier);
            cell->setNewsFeedTableCellDelegate(self());
        }
        cell->setFrame({0, 0, table.bounds().width(), *heightForRowAtIndexPath(table, indexPath)});
        cell->setObject(item);
        if (const auto advert = std::dynamic_pointer_cast<KNNAdvertFeedItem>(item);
            advert && !advert->hasSendShowLog() && advert->dataType() != kRelationshipBarType) {
            sendAdveLog(advert, kAdvertLogShown);
        }
        if (!table.isDragging() && !table.isDecelerating()) {
            cell->loadMyImage();
        }
        if (std::abs(srollSpeed_) <= 8) {
            base::mainQueue().async(base::bindWeak(
                this, [](KNNewsFeedNativeViewController& screen) { screen.preloadNewsFeedImages(true); }));
        }
        return cell;
    }
    if (auto blank = table.dequeueReusableCellWithIdentifier(std::string(kFeedBlankIdentifier))) {
        return blank;
    }
    return KNNNewsFeedBlankCell::create(ui::TableViewCellStyle::Default, std::string(kFeedBlankIdentifier));
}

void KNNewsFeedNativeViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    const auto feeds = feedModel();
    const auto cell = table.cellForRowAtIndexPath(indexPath);
    if (feeds && feeds->isFeedListHasMore() && static_cast<size_t>(indexPath.row) == feedRowCount()) {
        if (auto more = std::dynamic_pointer_cast<KNNGetMoreTableViewCell>(cell); more && !more->isLoading()) {
            more->showIndicator();
        }
        return;
    }
    if (auto feedCell = std::dynamic_pointer_cast<KNNNewsFeedCell>(cell)) {
        feedCell->cellDidSelected();
        table.deselectRowAtIndexPath(indexPath, true);
    }
}

void KNNewsFeedNativeViewController::didEndDisplayingCell(ui::TableView&, ui::TableViewCell& cell,
                                                          const ui::IndexPath&) {
    if (auto* feedCell = dynamic_cast<KNNNewsFeedCell*>(&cell)) {
        feedCell->cancelLoadMyImage();
    }
}

void KNNewsFeedNativeViewController::startLoadingAction() {
    const auto feeds = feedModel();
    if (!feeds) {
        return;
    }
    if (needLoadFromCache_) {
        // Further cached pages come from the list shown, not always from the whole feed.
        getNewsFeedFromCache(pageIdToFeedListyType(curPageId_), true);
    } else {
        feeds->loadMore(true, true);
    }
}

void KNNewsFeedNativeViewController::stopLoadMoreIndicator() {
    if (getMoreButton_) {
        getMoreButton_->hideIndicator();
    }
}

// --- Scrolling and the publish bar

void KNNewsFeedNativeViewController::applyTableRule() {
    if (!publishView_ || !tableView()) {
        return;
    }
    const double barY = publishView_->frame().y();
    gfx::Rect frame = tableView()->frame();
    frame.origin.y = barY + kNavBarHeight;
    frame.size.height = screenHeight() - 20 - kNavBarHeight - barY;
    tableView()->setFrame(frame);
}

void KNNewsFeedNativeViewController::scrollViewWillBeginDragging(ui::ScrollView& scrollView) {
    KNNavigationTableViewController::scrollViewWillBeginDragging(scrollView);
    isPublishViewScrollEnabled_ = true;
    scrollWay_ = 0;
    scrollPress_ = true;
}

void KNNewsFeedNativeViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    const double o = scrollView.contentOffset().y;
    const double l = lastContentOffset_.y;
    if (scrollView.isDragging() || scrollView.isDecelerating()) {
        if (remindAnimationImageView_) {
            remindAnimationImageView_->setHidden(true);
        }
        if (refreshBhView_ && refreshBhView_->alpha() == 1) {
            ui::View::animate(kFade, [bh = refreshBhView_] { bh->setAlpha(0); });
        }
    }
    srollSpeed_ = o - l;
    KNNavigationTableViewController::scrollViewDidScroll(scrollView);
    const double contentHeight = scrollView.contentSize().height;
    const double tableHeight = scrollView.bounds().height();
    if (!scrollPress_ && scrollWay_ == 0) {
        if (o < 0 || o > contentHeight - tableHeight) {
            scrollWay_ = -2;
        } else if (l < o) {
            scrollWay_ = 1;
        } else if (l > o) {
            scrollWay_ = -1;
        }
    }
    if (publishView_ && &scrollView == tableView().get()) {
        const double barY = publishView_->frame().y();
        if (scrollPress_ && isPublishViewScrollEnabled_) {
            const double d = o - l;
            const double y = barY - d;
            if (d > 0 && o >= 0) {
                UIViewKNAdditions::setTop(*publishView_, std::max(y, kBarTucked));
                applyTableRule();
                if (y > kBarTucked) {
                    scrollView.setContentOffset(lastContentOffset_);
                    return;
                }
            } else if (d < 0 && (o <= 1 || barY > 0)) {
                UIViewKNAdditions::setTop(*publishView_, std::min(y, kNavBarHeight));
                applyTableRule();
                if (y < kNavBarHeight) {
                    scrollView.setContentOffset(lastContentOffset_);
                    return;
                }
            }
        } else if (!scrollPress_ && o > 0 && o < contentHeight) {
            if (o - l > 0 && barY > 0 && scrollWay_ == 1) {
                UIViewKNAdditions::setTop(*publishView_, std::max(barY - (o - l), 0.0));
                applyTableRule();
            } else if (l - o > 0 && barY < kNavBarHeight && scrollWay_ == -1 && isPublishViewScrollEnabled_) {
                UIViewKNAdditions::setTop(*publishView_, std::min(barY + (l - o), kNavBarHeight));
                applyTableRule();
            }
        }
    }
    lastContentOffset_ = {lastContentOffset_.x, scrollView.contentOffset().y};
}

void KNNewsFeedNativeViewController::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) {
    KNNavigationTableViewController::scrollViewDidEndDragging(scrollView, decelerate);
    scrollPress_ = false;
    scrollWay_ = 0;
    if (decelerate) {
        return;
    }
    fadeRefreshButtonIn();
    snapPublishView();
}

void KNNewsFeedNativeViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    ui::TableView* table = dynamic_cast<ui::TableView*>(&scrollView);
    KNNavigationViewController::scrollViewDidEndDecelerating(scrollView);
    fadeRefreshButtonIn();
    preloadNewsFeedImages(false);
    scrollWay_ = 0;
    snapPublishView();
    const auto feeds = feedModel();
    if (table && feeds && !feeds->isLoadingData() && feeds->isFeedListHasMore() &&
        scrollView.contentSize().height <= scrollView.contentOffset().y + scrollView.bounds().height() &&
        getMoreButton_ && !getMoreButton_->isLoading()) {
        getMoreButton_->showIndicator();
    }
}

void KNNewsFeedNativeViewController::fadeRefreshButtonIn() {
    if (!refreshBhView_ || refreshBhView_->alpha() == 1) {
        return;
    }
    std::weak_ptr<KNNewsFeedNativeViewController> weak = self();
    ui::View::animate(
        kFade, [bh = refreshBhView_] { bh->setAlpha(1); },
        [weak](bool) {
            if (const auto screen = weak.lock(); screen && screen->refreshBhView_) {
                screen->refreshBhView_->setAlpha(1);
                screen->remindAnimationImageView_->setHidden(!screen->hasNewsFeedRemind_);
            }
        });
}

void KNNewsFeedNativeViewController::snapPublishView() {
    if (!publishView_ || !tableView()) {
        return;
    }
    const double barY = publishView_->frame().y();
    if (barY <= kBarTucked || barY >= kNavBarHeight) {
        return;
    }
    const bool show = tableView()->contentOffset().y <= kPublishBarHeight || barY > 21;
    std::weak_ptr<KNNewsFeedNativeViewController> weak = self();
    ui::View::animate(kSlide, [weak, show] {
        if (const auto screen = weak.lock()) {
            UIViewKNAdditions::setTop(*screen->publishView_, show ? kNavBarHeight : 0);
            screen->applyTableRule();
        }
    });
}

void KNNewsFeedNativeViewController::showPublishView(bool show, bool animated) {
    if (!publishView_) {
        return;
    }
    if (!show && publishView_->frame().y() <= 0) {
        return;
    }
    std::weak_ptr<KNNewsFeedNativeViewController> weak = self();
    auto move = [weak, show] {
        if (const auto screen = weak.lock()) {
            UIViewKNAdditions::setTop(*screen->publishView_,
                                      show ? kNavBarHeight : kNavBarHeight - screen->publishView_->frame().height());
            screen->applyTableRule();
        }
    };
    if (animated) {
        ui::View::animate(kSlide, move);
    } else {
        move();
    }
}

// --- Refreshing

void KNNewsFeedNativeViewController::kvRefreshTableHeaderDidTriggerRefresh(KVRefreshTableHeaderView& header) {
    const auto feeds = feedModel();
    if (!dragToRefresh() || !feeds) {
        return;
    }
    if (feeds->isLoadingData()) {
        header.setState(2);
        return;
    }
    advertType_ = hasGotAdvert_ ? 1 : 0;
    handleEventBeforeRefresh(true);
    feeds->loadMore(false, true);
    header.setState(2);
}

bool KNNewsFeedNativeViewController::kvRefreshTableHeaderDataSourceIsLoading(KVRefreshTableHeaderView&) {
    const auto feeds = feedModel();
    return feeds && feeds->isLoadingData();
}

std::shared_ptr<ui::ScrollView>
KNNewsFeedNativeViewController::kvRefreshTableHeaderDataSourceCanceled(KVRefreshTableHeaderView&) {
    if (const auto feeds = feedModel()) {
        feeds->didCancelLoad();
    }
    return tableView();
}

void KNNewsFeedNativeViewController::quickRefreshAction() {
    const auto feeds = feedModel();
    if (!feeds || feeds->isLoadingData()) {
        return;
    }
    if (navBar() && navBar()->isExpand()) {
        navBar()->setIsExpand(false);
        return;
    }
    showPublishView(true, false);
    handleEventBeforeRefresh(true);
    pullRefreshAnimation();
    feeds->loadMore(false, true);
    advertType_ = hasGotAdvert_ ? 1 : 0;
}

void KNNewsFeedNativeViewController::handleEventBeforeRefresh(bool animate) {
    if (hasNewsFeedRemind_) {
        hasNewsFeedRemind_ = false;
        newsFeedRemind(false);
        if (const auto dispatcher = KNDispatchCenter::sharedInstance()) {
            dispatcher->clearNewsFeedData();
        }
        clearNewsFeedBarData();
        base::NotificationCenter::defaultCenter().post(kMainCatalogClearTipNumNotification,
                                                       std::make_shared<ui::IndexPath>(ui::IndexPath::forRow(0, 0)));
    }
    if (animate) {
        quickRefreshButtonAnimate(true);
    }
}

void KNNewsFeedNativeViewController::pullRefreshAnimation() {
    if (!tableView() || !refreshTableHeaderView()) {
        return;
    }
    refreshTableHeaderView()->setState(2);
    tableView()->setContentOffset(
        {0, -(KVRefreshTableHeaderView::kTriggerDistance + 1.5 * tableView()->decelerationRate())});
}

void KNNewsFeedNativeViewController::quickRefreshButtonAnimate(bool rotate) {
    auto manager = KCResManager::getInstance();
    if (rotate) {
        auto animation = ui::KeyframeAnimation::create("transform.rotation.z");
        animation->setValues({static_cast<double>(-2 * std::numbers::pi_v<float>), 0.0});
        animation->setKeyTimes({0, 1});
        animation->setDuration(1.0);
        animation->setRepeatCount(FLT_MAX);
        if (refreshBtn_) {
            const auto image = manager->imageForKey("refresh_button_rotating");
            refreshBtn_->setImage(image, ui::ControlStateNormal);
            refreshBtn_->setImage(image, ui::ControlStateHighlighted);
            isFreshButtonAniEnd_ = false;
            refreshBtn_->layer()->setAnchorPoint({0.5, 0.5});
            refreshBtn_->layer()->addAnimation(animation, std::string(kRotateAnimationKey));
        }
        return;
    }
    isFreshButtonAniEnd_ = true;
    if (refreshBtn_) {
        refreshBtn_->layer()->removeAnimation(std::string(kRotateAnimationKey));
        const auto image = manager->imageForKey("main_refresh_normal");
        refreshBtn_->setImage(image, ui::ControlStateNormal);
        refreshBtn_->setImage(image, ui::ControlStateHighlighted);
    }
}

void KNNewsFeedNativeViewController::refreshButtonMove(ui::PanGestureRecognizer& pan) {
    if (!remindAnimationImageView_ || !refreshBhView_) {
        return;
    }
    remindAnimationImageView_->setCenter(pan.locationInView(view().get()));
    const gfx::Rect frame = calculateNewRefreshButtonFrame(remindAnimationImageView_->frame());
    remindAnimationImageView_->setFrame(frame);
    refreshBhView_->setFrame(frame);
}

gfx::Rect KNNewsFeedNativeViewController::calculateNewRefreshButtonFrame(const gfx::Rect& frame) {
    gfx::Rect clamped = frame;
    const gfx::Rect bounds = view()->bounds();
    clamped.origin.x = std::max(clamped.origin.x, 0.0);
    if (clamped.origin.x + kRefreshButtonSide > bounds.width()) {
        clamped.origin.x = bounds.width() - kRefreshButtonSide;
    }
    clamped.origin.y = std::max(clamped.origin.y, kNavBarHeight);
    if (clamped.origin.y + kRefreshButtonSide > bounds.height()) {
        clamped.origin.y = bounds.height() - kRefreshButtonSide;
    }
    return clamped;
}

// --- Preloading

namespace {
// Six rows above and six below the screen.
constexpr size_t kNewsFeedPreloadCellsKept = 12;
} // namespace

void KNNewsFeedNativeViewController::preloadNewsFeedImages(bool alsoVisible) {
    const auto table = tableView();
    const auto feeds = feedModel();
    if (!table || !feeds) {
        return;
    }
    const auto visible = table->indexPathsForVisibleRows();
    if (visible.empty()) {
        return;
    }
    const int64_t first = visible.front().row;
    int64_t last = visible.back().row;
    if (std::dynamic_pointer_cast<KNNGetMoreTableViewCell>(table->cellForRowAtIndexPath(visible.back()))) {
        --last;
    }
    const auto rows = static_cast<int64_t>(feeds->rowCount());
    const int64_t upper = std::min(rows - 1, last + 6);
    if (alsoVisible) {
        for (int64_t row = first; row <= last; ++row) {
            if (auto cell = std::dynamic_pointer_cast<KNNNewsFeedCell>(
                    table->cellForRowAtIndexPath(ui::IndexPath::forRow(static_cast<int>(row), 0)))) {
                cell->loadMyImage();
            }
        }
    }
    std::vector<int64_t> order;
    for (int64_t row = std::max<int64_t>(0, first - 6); row < first; ++row) {
        order.push_back(row);
    }
    for (int64_t row = upper; row > last; --row) {
        order.push_back(row);
    }
    for (const int64_t row : order) {
        base::mainQueue().async(base::bindWeak(this, [row](KNNewsFeedNativeViewController& screen) {
            const auto list = screen.feedModel();
            if (!list || row >= static_cast<int64_t>(list->rowCount())) {
                return;
            }
            const auto item = list->feedAtIndex(row);
            if (!item || !screen.preloadedFeeds_.insert(item->feedId()).second) {
                return;
            }
            // A cell that is never shown starts the downloads; the real row finds them in the image cache.
            auto cell =
                KNNNewsFeedCell::cellWithObject(item, kCellType, KNNNewsFeedCell::cellIdentifier(item).value_or(""));
            cell->setObject(item);
            cell->loadMyImage();
            screen.preloadCells_.push_back(std::move(cell));
            if (screen.preloadCells_.size() > kNewsFeedPreloadCellsKept) {
                screen.preloadCells_.pop_front();
            }
        }));
    }
}

// --- Cell actions

void KNNewsFeedNativeViewController::newsFeedTableCellAction(int32_t code, const KNNFeedItemPtr& data) {
    if (!data) {
        return;
    }
    closeAdvertWebView();
    if (code < 0 || code > static_cast<int32_t>(KNNFeedActionCode::Merchant)) {
        return;
    }
    switch (const auto action = static_cast<KNNFeedActionCode>(code)) {
    case KNNFeedActionCode::Like:
        likeItem(data, true);
        break;
    case KNNFeedActionCode::CancelLike:
        likeItem(data, false);
        break;
    case KNNFeedActionCode::SendToFriend:
        sendToFriendAction(data);
        break;
    case KNNFeedActionCode::Delete:
        deleteItem(data);
        break;
    case KNNFeedActionCode::SpecialFollow:
        addFocusFriend(data);
        break;
    case KNNFeedActionCode::BlockFriend:
        blockFriend(data);
        break;
    case KNNFeedActionCode::Author:
        authorAction(data);
        break;
    case KNNFeedActionCode::SourceOwner:
        sourceOwnerAction(data);
        break;
    case KNNFeedActionCode::Location:
        locationAction(data);
        break;
    case KNNFeedActionCode::Terminal:
        terminalAction(data);
        break;
    case KNNFeedActionCode::Photo:
        photoAction(data, false);
        break;
    case KNNFeedActionCode::SecondPhoto:
        photoAction(data, true);
        break;
    case KNNFeedActionCode::Album:
        albumAction(data);
        break;
    case KNNFeedActionCode::WebPhoto:
        webPhotoAction(data);
        break;
    case KNNFeedActionCode::Link:
        linkAction(data);
        break;
    case KNNFeedActionCode::Video:
        videoAction(data);
        break;
    case KNNFeedActionCode::Blog:
        blogAction(data);
        break;
    case KNNFeedActionCode::Activity:
    case KNNFeedActionCode::PlayingApplication:
    case KNNFeedActionCode::GameDefine:
        applicationPageAction(action, data);
        break;
    case KNNFeedActionCode::Advert:
        advertAction(data);
        break;
    case KNNFeedActionCode::RelationshipBar:
        relationshipBarAction(data);
        break;
    case KNNFeedActionCode::AdvertClose:
        if (const auto advert = std::dynamic_pointer_cast<KNNAdvertFeedItem>(data)) {
            closeAdvertWithId(advert->advertId());
        }
        break;
    case KNNFeedActionCode::HotFeed:
        hotFeedAction(data);
        break;
    case KNNFeedActionCode::RecommendedApp:
    case KNNFeedActionCode::RecommendedAppDownload:
        recommendedAppAction(action, data);
        break;
    case KNNFeedActionCode::VipIcon:
        vipIconTap();
        break;
    case KNNFeedActionCode::Merchant:
        merchantAction(data);
        break;
    case KNNFeedActionCode::Share:
        turnToSharePublisherWithItem(data, 0);
        recordFeedEvent("share", *data);
        break;
    case KNNFeedActionCode::Collect:
        turnToSharePublisherWithItem(data, 1);
        break;
    case KNNFeedActionCode::CommentList:
        commentListAction(data);
        break;
    default:
        break;
    }
}

bool KNNewsFeedNativeViewController::newsFeedMoreOperation(int32_t mask, const KNNFeedItemPtr& data) {
    auto sheet =
        std::make_shared<KNNNewsFeedActionSheet>(mask, std::string(KNNNewsFeedActionSheet::kMoreOperationsTitle), data);
    sheet->setDelegate(self());
    sheet->showActionSheetWithView(tableView());
    return true;
}

void KNNewsFeedNativeViewController::likeItem(const KNNFeedItemPtr& item, bool like) {
    const std::string owner = std::to_string(item->userId());
    if (like && item->is_like() == 0) {
        item->setLike_count(item->like_count() + 1);
        item->setIs_like(1);
        KNLikeRequest::create()->addLike(item->gid(), owner);
    } else if (!like && item->is_like() == 1) {
        // Taking a like back always clears the flag; the count never goes below 0.
        item->setLike_count(std::max<int64_t>(0, item->like_count() - 1));
        item->setIs_like(0);
        KNLikeRequest::create()->removeLike(item->gid(), owner);
    }
    reloadTable();
}

void KNNewsFeedNativeViewController::recordFeedEvent(std::string_view identifier, const KNNNewsFeedItemBase& item) {
    KNStatistician::sharedStatistican()->addRecordWithIdentifier(
        identifier,
        base::Array{KNPageIdentity::pageIDWithSource(kClassName), std::to_string(item.feedId()),
                    std::to_string(item.type()), "0"},
        "0", false);
}

void KNNewsFeedNativeViewController::deleteItem(const KNNFeedItemPtr& item) {
    recordFeedEvent("delete", *item);
    // Hides the feed for the member on the server too.
    std::make_shared<KNNNewsFeedReadPost>()->requestWithId(base::Value(item->feedId()), item->type(),
                                                           base::Value(item->feedSourceId()), base::Value(int64_t{0}));
    stopVoicePlayback();
    const auto feeds = feedModel();
    if (!feeds) {
        return;
    }
    setTableViewDelegate(false);
    auto& rows = feeds->resultAry();
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const KNModel::Row& row) {
        const auto* feed = std::any_cast<KNNNewsFeedItemPtr>(&row);
        return feed && *feed && (*feed)->feedId() == item->feedId();
    });
    if (it != rows.end()) {
        rows.erase(it);
    }
    setTableViewDelegate(true);
    reloadTable();
    if (rows.empty()) {
        showOverlayViewWithStatus(3);
    }
}

void KNNewsFeedNativeViewController::deleteRowbyIndex(size_t row) {
    const auto feeds = feedModel();
    if (!feeds || row >= feeds->resultAry().size()) {
        return;
    }
    feeds->resultAry().erase(feeds->resultAry().begin() + static_cast<std::ptrdiff_t>(row));
    reloadTable();
}

void KNNewsFeedNativeViewController::addFocusFriend(const KNNFeedItemPtr& item) {
    auto request = KCBaseRequest::create();
    request->setAutoShowError(false);
    const std::string name = item->userName();
    request->setOnCompletion(
        base::bindWeak(this, [name](KNNewsFeedNativeViewController& screen, const base::Value& reply) {
            if (reply.isDictionary() && reply.size() > 0) {
                screen.showSimpleHUD("你已关注好友" + name);
            }
        }));
    request->setOnError(base::bindWeak(this, [](KNNewsFeedNativeViewController& screen, const KCError& error) {
        screen.showSimpleHUD(error.titleForError());
    }));
    request->sendQuery(base::Dictionary{{"session_key", KCMainUser::getInstance()->sessionKey()},
                                        {"uid", base::Value(item->userId())}},
                       "friends/addFocusFriend");
}

void KNNewsFeedNativeViewController::blockFriend(const KNNFeedItemPtr& item) {
    const int64_t uid = item->userId();
    auto alert = KVAlertView::alertViewWith(
        "确定屏蔽 " + item->userName() + " 的新鲜事吗？", std::string("提示：可在设置里取消屏蔽。"), "取消", nullptr,
        "确定", base::bindWeak(this, [uid](KNNewsFeedNativeViewController& screen) {
            auto request = KCBaseRequest::create();
            request->setAutoShowError(false);
            request->setOnCompletion(
                base::bindWeak(&screen, [](KNNewsFeedNativeViewController& shown, const base::Value& reply) {
                    shown.showSimpleHUD(blockResultText(reply), kBlockResultSeconds);
                }));
            request->setOnError(
                base::bindWeak(&screen, [](KNNewsFeedNativeViewController& shown, const KCError& error) {
                    shown.showSimpleHUD(error.titleForError(), kBlockResultSeconds);
                }));
            request->sendQuery(
                base::Dictionary{{"session_key", KCMainUser::getInstance()->sessionKey()}, {"uid", base::Value(uid)}},
                "friends/banfriend");
        }));
    alert->show();
}

std::string KNNewsFeedNativeViewController::blockResultText(const base::Value& reply) {
    if (reply.find("result").asInt64().value_or(0) == 1) {
        return "屏蔽成功";
    }
    const std::string message(reply.find("error_msg").asString().value_or(""));
    return message.empty() ? std::string("屏蔽失败啦～") : message;
}

void KNNewsFeedNativeViewController::openUserHome(int64_t userId) {
    if (userId == 0 || KCUser::isPageUser(userId) || !navigationController()) {
        return;
    }
    KNNavigation::pushFromNavigation(navigationController(), "userhome",
                                     base::Value(base::Dictionary{{"fid", base::Value(userId)}}));
}

bool KNNewsFeedNativeViewController::attributedLabelAtAction(const std::shared_ptr<KCUser>& user) {
    if (user && user->userId()) {
        showPersonOrPage(*user);
    }
    return true;
}

bool KNNewsFeedNativeViewController::attributedLabelLinkAction(const std::string& linkUrl) {
    if (linkUrl.empty() || !navigationController()) {
        return true;
    }
    navigationController()->pushViewController(KNWebViewController::create(linkUrl, std::nullopt), true);
    return true;
}

void KNNewsFeedNativeViewController::openCommentList(const KNNFeedItemPtr& item) {
    if (const auto navigation = navigationController()) {
        navigation->pushViewController(KNNCommentListController::withItem(item), true);
    }
}

// --- New-feed announcements

void KNNewsFeedNativeViewController::prepareNewsfeed() {
    if (!observers_.empty()) {
        return;
    }
    auto& center = base::NotificationCenter::defaultCenter();
    // The dispatcher posts on its own queue; everything here happens on the main thread.
    observers_.push_back(center.addObserver(
        kKNMessageNotificationName, base::mainQueue(),
        base::bindWeak(this, [](KNNewsFeedNativeViewController& screen, const base::Notification& notice) {
            screen.onGetNewsFeedNotification(notice);
        })));
    observers_.push_back(
        center.addObserver(base::kApplicationDidEnterBackgroundNotification, base::mainQueue(),
                           base::bindWeak(this, [](KNNewsFeedNativeViewController& screen, const base::Notification&) {
                               screen.cleanAllAdver();
                           })));
    observers_.push_back(
        center.addObserver(kKNNotifyNewsFeedsBarShowing, base::mainQueue(),
                           base::bindWeak(this, [](KNNewsFeedNativeViewController& screen, const base::Notification&) {
                               screen.onHighLightedRefreshButton();
                           })));
}

void KNNewsFeedNativeViewController::onGetNewsFeedNotification(const base::Notification& notification) {
    const auto object = notification.objectAs<const base::Value>();
    const int64_t kind = object ? object->asInt64().value_or(0) : 0;
    if (kind == 11) {
        handleSpecialFeedRemind();
        return;
    }
    if (kind != 2 || !notification.userInfo().isDictionary() || notification.userInfo().size() == 0) {
        return;
    }
    const auto dispatcher = KNDispatchCenter::sharedInstance();
    const base::Array data = dispatcher ? dispatcher->newsFeedData() : base::Array();
    setNewsFeedBarData(data);
    if (!data.empty()) {
        hasNewsFeedRemind_ = true;
        handelNewsFeedRemind(static_cast<int64_t>(data.size()));
    }
}

void KNNewsFeedNativeViewController::handelNewsFeedRemind(int64_t count) {
    base::NotificationCenter::defaultCenter().post(kMainCatalogTipNumNotification,
                                                   std::make_shared<ui::IndexPath>(ui::IndexPath::forRow(0, 0)),
                                                   base::Value(base::Dictionary{{"tipNum", base::Value(count)}}));
    if (curPageId_ == kAllFeeds || curPageId_ == kTimeOrdered) {
        newsFeedRemind(hasNewsFeedRemind_);
    }
}

void KNNewsFeedNativeViewController::newsFeedRemind(bool on) {
    if (!refreshBtn_ || (on && !isFreshButtonAniEnd_)) {
        return;
    }
    if (on) {
        startRemindAnimation();
    } else {
        stopRemindAnimation();
    }
}

void KNNewsFeedNativeViewController::startRemindAnimation() {
    if (!remindAnimationImageView_) {
        return;
    }
    auto fade = ui::BasicAnimation::create("opacity");
    fade->setFromValue(1.0);
    fade->setToValue(0.1);
    auto grow = ui::KeyframeAnimation::create("transform.scale");
    grow->setValues({1.1, 1.4, 1.1});
    auto group = ui::AnimationGroup::create();
    group->setAnimations({fade, grow});
    group->setDuration(4.0);
    group->setRemovedOnCompletion(false);
    group->setRepeatCount(FLT_MAX);
    remindAnimationImageView_->setHidden(false);
    remindAnimationImageView_->layer()->addAnimation(group, std::string(kRemindAnimationKey));
}

void KNNewsFeedNativeViewController::stopRemindAnimation() {
    if (remindAnimationImageView_) {
        remindAnimationImageView_->layer()->removeAllAnimations();
        remindAnimationImageView_->setHidden(true);
    }
}

void KNNewsFeedNativeViewController::handleSpecialFeedRemind() {
    if (const auto item = extendItemForID(kSpecialFocus)) {
        item->badgeNumber = 1;
        if (extendViewController() && extendViewController()->tableView()) {
            extendViewController()->tableView()->reloadData();
        }
    }
}

namespace {

// The announcements belong to the member who was signed in when they came.
std::optional<std::string> barKey() {
    const auto user = KCMainUser::getInstance()->userId();
    if (!user) {
        return std::nullopt;
    }
    return std::string(KNNewsFeedNativeViewController::kNewsFeedBarKey) + "_" + std::to_string(*user);
}

} // namespace

std::optional<base::Array> KNNewsFeedNativeViewController::newsFeedBarData() const {
    const auto key = barKey();
    if (!key) {
        return std::nullopt;
    }
    const base::Value stored = base::UserDefaults::standardUserDefaults().objectForKey(*key);
    if (!stored.isArray()) {
        return std::nullopt;
    }
    return stored.asArray();
}

void KNNewsFeedNativeViewController::setNewsFeedBarData(const base::Array& data) {
    if (const auto key = barKey()) {
        base::UserDefaults::standardUserDefaults().setObject(base::Value(data), *key);
    }
}

void KNNewsFeedNativeViewController::clearNewsFeedBarData() {
    if (const auto key = barKey()) {
        base::UserDefaults::standardUserDefaults().removeObjectForKey(*key);
    }
}

void KNNewsFeedNativeViewController::newsFeedNotifyReset(bool hide) {
    if (hide) {
        hideNewsFeedNotificationBar();
    } else if (notificationButton_) {
        notificationButton_->setTitle(std::string(kUpdatingTitle), ui::ControlStateNormal);
    }
    if (notificationButton_) {
        notificationButton_->setNotificationCountBackup(0);
    }
    if (const auto dispatcher = KNDispatchCenter::sharedInstance()) {
        dispatcher->clearNewsFeedData();
    }
    clearNewsFeedBarData();
}

void KNNewsFeedNativeViewController::onHighLightedRefreshButton() {
    const auto stored = newsFeedBarData();
    if (stored && !stored->empty()) {
        hasNewsFeedRemind_ = true;
        handelNewsFeedRemind(static_cast<int64_t>(stored->size()));
    }
}

// --- Comments from the list

namespace {

KNNCommentTarget commentTargetFor(const KNNNewsFeedItemBase& item) {
    const int32_t type = item.type();
    auto in = [type](std::initializer_list<int32_t> types) {
        return std::find(types.begin(), types.end(), type) != types.end();
    };
    if (in({102,  104,  107,  110,  2003, 2004, 2005, 2006, 2009, 2032, 2035,
            2036, 3801, 3802, 3803, 3804, 8001, 8002, 8020, 8022, 65531})) {
        return {3, "id", "user_id"};
    }
    if (in({103, 8025, 8027, 8029})) {
        return {14, "id", "user_id"};
    }
    if (type == 111) {
        return {12, "id", "user_id"};
    }
    if (in({503, 504})) {
        return {15, "status_id", "owner_id"};
    }
    if (in({2108, 2109})) {
        return {4, "status_id", "owner_id"};
    }
    if (type == 580) {
        return {10, "status_id", "owner_id"};
    }
    if (in({701, 8024, 8026, 8028})) {
        return {13, "pid", "uid"};
    }
    if (type == 710) {
        return {11, "pid", "uid"};
    }
    if (type == 709) {
        return {0, "aid", "uid"};
    }
    if (in({2013, 2038})) {
        const auto* photo = dynamic_cast<const KNNPhotoFeedItem*>(&item);
        return {1, photo && photo->photos().size() >= 2 ? "aid" : "pid", "uid"};
    }
    if (type == 8905) {
        return {1, "pid", "uid"};
    }
    if (type == 1101) {
        return {5, "cid", "uid"};
    }
    if (type == 1104) {
        return {6, "id", "owner_id"};
    }
    if (type == 1105) {
        return {7, "want_to_id", "owner_id"};
    }
    return {2, "id", "user_id"};
}

} // namespace

base::Dictionary KNNewsFeedNativeViewController::publishParams(const KNNNewsFeedItemBase& item,
                                                               const gfx::Rect& cellFrame) {
    return KNNSentComment::barParams(item, cellFrame, commentTargetFor(item), item.feedSourceId(), item.userId(), 0.0);
}

bool KNNewsFeedNativeViewController::newsFeedTableCellActionCellFrame(int32_t code, const KNNFeedItemPtr& data,
                                                                      const gfx::Rect& frame) {
    if (code != static_cast<int32_t>(KNNFeedActionCode::Comment) || !data || !isViewLoaded()) {
        return true;
    }
    if (!nativePlugIn_) {
        nativePlugIn_ = std::make_shared<KNNativePlugIn>(self());
        nativePlugIn_->setOtherDelegate(std::weak_ptr<KNMiniPublisherDelegate>(self()));
    }
    statisticalParams_ = base::Dictionary{{"identifier", "reply"},
                                          {"extra1", KNPageIdentity::pageIDWithSource(kClassName)},
                                          {"extra2", std::to_string(data->feedId())},
                                          {"extra3", std::to_string(data->type())},
                                          {"expand", std::to_string(data->userId())}};
    base::Dictionary params = publishParams(*data, frame);
    const auto* footer = dynamic_cast<const KNNNewsFeedFooterParts*>(data.get());
    if (footer &&
        (dynamic_cast<const KNNSimpleFeedItem*>(data.get()) || dynamic_cast<const KNNPhotoFeedItem*>(data.get()) ||
         dynamic_cast<const KNNCheckInFeedItem*>(data.get()) ||
         dynamic_cast<const KNNSharedPhotoFeedItem*>(data.get()) ||
         dynamic_cast<const KNNShareCheckInFeedItem*>(data.get()))) {
        params.set("misc",
                   KNActionLogManager::getInstance()->getMiscWithHtf(std::nullopt, footer->voice() != nullptr, 0));
    }
    isPublishViewScrollEnabled_ = false;
    showPublishView(false, true);
    nativePlugIn_->createMiniPublisher(params);
    return true;
}

bool KNNewsFeedNativeViewController::atFriendFinished(const base::Array& friends, bool dismissed) {
    if (dismissed) {
        atFriendsInfo_ = friends;
    }
    return true;
}

void KNNewsFeedNativeViewController::onClickMiniPublisherSendButton(const base::Dictionary& info,
                                                                    const base::Dictionary& userInfo) {
    KNNFeedLeaving::recordSentComment(*this, statisticalParams_, atFriendsInfo_);
    const int64_t feedId = userInfo.find("cell_feed_id").asInt64().value_or(0);
    const auto feeds = feedModel();
    if (feedId == 0 || !feeds) {
        return;
    }
    KNNFeedItemPtr item;
    for (size_t i = 0; i < feeds->rowCount(); ++i) {
        if (auto row = feeds->feedAtIndex(static_cast<int64_t>(i)); row && row->feedId() == feedId) {
            item = row;
            break;
        }
    }
    auto* footer = dynamic_cast<KNNNewsFeedFooterParts*>(item.get());
    if (!footer) {
        return;
    }
    // Laid out as the list lays out a feed's comments.
    auto comment = KNNSentComment::comment(info, userInfo, gfx::Screen::size().width - 72);
    KNNSentComment::addToSummary(*footer, item, std::move(comment), [](const KNNNewsFeedComment& replaced) {
        KNNAudioPlayListManager::shareInstance()->stopSpecial(
            NSStringEx::md5(replaced.voice()->voiceUrl().value_or("")).value_or(""),
            KLUtility::getInstanceAddress(&replaced));
    });
    isTableViewNeedUpdate_ = true;
}

void KNNewsFeedNativeViewController::pullDownFinished() {
    isPublishViewScrollEnabled_ = true;
    if (isTableViewNeedUpdate_) {
        isTableViewNeedUpdate_ = false;
        reloadTable();
    }
}

// --- Share and collect

void KNNewsFeedNativeViewController::turnToSharePublisherWithItem(const KNNFeedItemPtr& item, int32_t optionType) {
    KNNFeedLeaving::turnToSharePublisher(item, optionType, *this);
}
