/*
 * Runs the news feed screen: a table fed by one list model, with a publish bar above it that
 * slides away as the list scrolls. A list is first read from the member's cache; an empty read
 * turns to the server, and the model callbacks then end the wait, reload the table and ask for
 * adverts. curPageId_ names the list shown, and changePage is the way to switch it.
 * lastContentOffset_, scrollPress_ and scrollWay_ carry the scroll state from one callback to the
 * next. The model outlives the view, so an unloaded view can be built again over the same rows.
 */
#include "KNClasses/NewsFeed/KNNewsFeedNativeViewController.h"

#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/NewsFeed/KNNCommentListController.h"
#include "KNClasses/NewsFeed/KNNFeedLeaving.h"

#include "KNClasses/Floors/Components/Browser/KNWebViewController.h"

#include "KNClasses/Floors/Components/Table/KNNNewsFeedBlankCell.h"
#include "KNClasses/Floors/Lists/KNTableView.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/NewsFeedModel/KNNFeedLogPost.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedPersistenceService.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedVoice.h"
#include "KNClasses/Floors/Publisher/KNPublisherViewController.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "KNClasses/Floors/Shell/Screens/KNPageIdentity.h"
#include "KNClasses/Floors/Shell/Screens/UIViewKNAdditions.h"

#include "KCCommon/DataPersistence/KCRedDotStore.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/Socket/Core/KNDispatchCenter.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/Lifecycle.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr std::string_view kFeedBackgroundColorKey = "38aFriendListBackgroundColor";
constexpr std::string_view kFeedBlankIdentifier = "BlankCell";
constexpr int kNotifyButtonTag = 1004;
// Taken from the class constant, so this button and other users of that constant agree on one tag.
constexpr int kChatButtonTag = KNNewsFeedNativeViewController::kNavChatButtonTag;
constexpr double kSlide = 0.3;
// The bar stops 3 points past its height when a drag pushes it away.
constexpr double kBarTucked = -3;

// Asks the resource manager on each call and keeps nothing, so the picture is the one the manager
// gives at that moment.
gfx::ImagePtr feedSkinImage(std::string_view key) {
    return KCResManager::sharedInstance()->imageForKey(key);
}

double screenHeight() {
    return gfx::Screen::size().height;
}

} // namespace

void KNNewsFeedNativeViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNNewsFeedNativeViewController>(std::string(kClassName)));
}

// The starting list comes from the stored time order choice, which
// navigationExtendViewControllerDidSelectIndex writes. initWithParams may still replace it before
// the view loads.
KNNewsFeedNativeViewController::KNNewsFeedNativeViewController() {
    setDragToRefresh(true);
    curPageId_ = base::UserDefaults::standardUserDefaults().boolForKey(kTimeOrderKey) ? kTimeOrdered : kAllFeeds;
}

KNNewsFeedNativeViewController::~KNNewsFeedNativeViewController() = default;

// Null until a shared_ptr owns the screen and again while it is being destroyed, so neither the
// constructor nor the destructor can use it. The cast is needed because weak_from_this comes from
// a base class.
std::shared_ptr<KNNewsFeedNativeViewController> KNNewsFeedNativeViewController::self() {
    return std::dynamic_pointer_cast<KNNewsFeedNativeViewController>(weak_from_this().lock());
}

// Null both before createModel and when the model held is of another class, so callers check the
// result before using it.
std::shared_ptr<KNNNewsFeedListModel> KNNewsFeedNativeViewController::feedModel() const {
    return std::dynamic_pointer_cast<KNNNewsFeedListModel>(model());
}

// A second call keeps the model and the rows it holds. The model starts as the all-feeds list
// whatever curPageId_ says; viewDidLoad resets it when the screen opens on the special focus list.
void KNNewsFeedNativeViewController::createModel() {
    if (model()) {
        return;
    }
    auto feeds = KNNNewsFeedListModel::create(kAllFeeds);
    feeds->setCellType(kCellType);
    setModel(feeds);
    prepareNewsfeed();
}

// Only push type 2 changes the list; a missing key reads as 0 and leaves the constructor's choice.
// viewDidLoad later selects menu index 2 to match.
void KNNewsFeedNativeViewController::initWithParams(const base::Value& params) {
    if (NSDictionaryKNAdditions::intForKey(params, kPushTypeKey, 0) == 2) {
        curPageId_ = kSpecialFocus;
    }
}

// Reads the push type as a position in the menu, so the menu items are reloaded before the
// position is checked against their count. A missing key gives 0, the first item.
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
    // Positions 0 and 1 keep the common title, and from 2 on the item's own title shows.
    // navigationExtendViewControllerDidSelectIndex follows the same rule, so change both together.
    setTitle(position > 1 ? item->title : std::string(kNewsFeedTitle));
    // changePage returns at once for the list already shown, so that case needs a refresh of its
    // own.
    if (item->ID == curPageId_) {
        quickRefreshAction();
    } else {
        changePage(item->ID, false);
    }
}

// Takes a list id, not a menu position. The number is cleared even when the menu's table does not
// exist yet; the reload is only for a menu already drawn.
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
    auto manager = KCResManager::sharedInstance();
    const auto background = manager->colorForKey(kFeedBackgroundColorKey).value_or(gfx::Color::whiteColor());
    view()->setBackgroundColor(background);
    const auto& table = tableView();
    gfx::Rect frame = table->frame();
    // Moves the top down by the navigation bar's height and takes the same amount off the height,
    // so the bottom edge stays where the base class put it.
    frame.origin.y += kNavBarHeight;
    frame.size.height -= kNavBarHeight;
    table->setFrame(frame);
    table->setBackgroundColor(background);

    // The bar starts at kNavBarHeight, its fully shown position and the upper limit used by all
    // the sliding code below. It goes above the table so that the list cannot cover it.
    publishView_ = KNNPublishView::create({0, kNavBarHeight, view()->bounds().width(), kPublishBarHeight});
    publishView_->setDelegate(listener(publishListener_));
    view()->insertSubviewAbove(publishView_, table);

    refresh_->makeMark();
    remind_->makeNotificationButton(listener(remindListener_));
    refresh_->makeButton();
}

void KNNewsFeedNativeViewController::viewDidLoad() {
    KNNavigationTableViewController::viewDidLoad();
    scrollWay_ = 0;
    const auto& bar = navBar();
    // Cleared first so that loading the view again does not add the buttons twice. The order of
    // adding matters too: changeSkinAction finds the chat button as the last one and the message
    // button as the one before it.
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
    // Comes after the time order check, so a screen opened on the special focus list selects index
    // 2 even when time order is stored.
    if (curPageId_ == kSpecialFocus) {
        setCurrentExtendItemIndex(2);
    }
    reloadExtendsItems();

    // Rows are still there when only the view was unloaded. They are shown again without a load,
    // at the offset kelvorViewDidUnload saved, which is then cleared so that it is used once.
    const auto feeds = feedModel();
    if (feeds && !feeds->resultAry().empty()) {
        reloadTable();
        tableView()->setContentOffset(lastTableViewOffset_);
        lastTableViewOffset_ = {};
    } else if (feeds) {
        // The model was created for all feeds, so it must be reset to the special focus list
        // before the cache fills it.
        if (curPageId_ == kSpecialFocus) {
            feeds->reset(kSpecialFocus);
            menuBadgeClear(kSpecialFocus);
        }
        getNewsFeedFromCache(pageIdToFeedListyType(curPageId_), false);
    }
    remind_->forget();
    isFirstRunController_ = false;
    preloader_->reset();
}

void KNNewsFeedNativeViewController::viewWillAppear(bool animated) {
    KNNavigationTableViewController::viewWillAppear(animated);
    // The list takes the finger's drags; only a drag on the bar slides the stack, so the menu and the chat list
    // can be pushed back.
    setpanGestureType(KNNavigationController::kPanGestureTopStrip);
    shrinkPopupPhoto();
    auto& center = base::NotificationCenter::defaultCenter();
    // One notification name serves both red dots; the string sent with it says which dot is meant,
    // hence two posts.
    center.post(kNavRedDotNotification, std::make_shared<std::string>(kMessageRedDot));
    center.post(kNavRedDotNotification, std::make_shared<std::string>(kChatRedDot));
    // Back on the feed, its pages are a tap away again: the web engine, ended a minute after the last page, is
    // warmed again (its first warming waits for the feed's first page).
    if (pagesWarmed_) {
        KSShellPages::get()->warmPages();
    }
}

// Does nothing when the screen sits in another kind of navigation controller or in none.
void KNNewsFeedNativeViewController::setpanGestureType(int32_t type) {
    if (const auto stack = std::dynamic_pointer_cast<KNNavigationController>(navigationController())) {
        stack->setPanGestureType(type);
    }
}

// The offset is read before the base class unloads the view, and viewDidLoad puts it back.
// Dropping the bar and the two last-row cells keeps later calls off views of the old table; the
// bar's methods return early while publishView_ is null.
void KNNewsFeedNativeViewController::kelvorViewDidUnload() {
    if (tableView()) {
        lastTableViewOffset_ = tableView()->contentOffset();
    }
    publishView_.reset();
    refresh_->unload();
    getMoreButton_.reset();
    noMoreButton_.reset();
    KNNavigationTableViewController::kelvorViewDidUnload();
}

void KNNewsFeedNativeViewController::changeSkinAction(KCResManager& manager) {
    KNNavigationTableViewController::changeSkinAction(manager);
    // Nothing to repaint without a view: loadView asks the manager for the colour itself when the
    // view is built.
    if (!isViewLoaded()) {
        return;
    }
    const auto background = manager.colorForKey(kFeedBackgroundColorKey).value_or(gfx::Color::whiteColor());
    view()->setBackgroundColor(background);
    if (tableView()) {
        tableView()->setBackgroundColor(background);
    }
    const auto& buttons = navBar()->extendButtons();
    // Counts from the end because viewDidLoad adds the message button and then the chat button.
    // With fewer than two buttons the second index would fall outside the list.
    if (buttons.size() > 1) {
        buttons.back()->setImage(manager.imageForKey("main_icon_sx"), ui::ControlStateNormal);
        buttons[buttons.size() - 2]->setImage(manager.imageForKey("main_icon_msg"), ui::ControlStateNormal);
    }
    navBar()->setNeedsLayout();
    // Feed rows are drawn again by the reload, while the two last-row cells kept in members are
    // told of the new skin directly.
    reloadTable();
    for (const auto& row : {getMoreButton_, noMoreButton_}) {
        if (row) {
            row->changeSkin();
        }
    }
    refresh_->changeSkin(manager);
}

// --- Lists

int32_t KNNewsFeedNativeViewController::pageIdToFeedListyType(int32_t pageId) {
    return pageId >= 101 && pageId <= 106 ? pageId : kAllFeeds;
}

// Reads one page for a category: the first page when loadMore is false, otherwise the page before
// the last feed held. Without a member session there are no records, which takes the same path as
// an empty cache.
void KNNewsFeedNativeViewController::getNewsFeedFromCache(int32_t category, bool loadMore) {
    const auto feeds = feedModel();
    if (!feeds) {
        return;
    }
    setOverlayStatus(2);
    // A first page passes 0 as its boundary. With 20 rows held, a further page takes the id of the
    // feed at index 19, so the read goes on where the list ends.
    int64_t boundary = 0;
    if (loadMore && !feeds->resultAry().empty()) {
        if (const auto last = feeds->feedAtIndex(static_cast<int64_t>(feeds->rowCount()) - 1)) {
            boundary = last->feedId();
        }
    }
    std::optional<base::Array> records;
    if (const auto member = KCUserSession::current()) {
        records = member->feedCache().getRecordsByCategoryBeforeFeedId(category, KNNNewsFeedListModel::kCacheReadCount,
                                                                       boundary, hasMoreInCache_);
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
        // From here startLoadingAction asks the server directly, as another cache read would come
        // back empty too.
        needLoadFromCache_ = false;
        stopLoadMoreIndicator();
        feeds->loadMore(true, true);
    }
}

void KNNewsFeedNativeViewController::finishGetNewsFeedFromCache() {
    setOverlayStatus(1);
    stopLoadMoreIndicator();
    // Imitates a pull let go by the finger: the table is moved down past its top and the header is
    // told that the drag ended. The flag allows this once per list, until changePage sets it
    // again; later calls only reload.
    if (isFirstTime_ && tableView() && refreshTableHeaderView()) {
        tableView()->setContentOffset({0, -kPullOffset});
        refreshTableHeaderView()->kvRefreshScrollViewDidEndDragging(*tableView());
        isFirstTime_ = false;
    }
    reloadTable();
}

void KNNewsFeedNativeViewController::setTableViewDelegate(bool attached) {
    // Kept even when there is no table, because reloadTable reads it: a detached table is not
    // reloaded while it has no data source.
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

// True only while a KNTableView reports its reload as unfinished. Having no table, or a table of
// another class, gives false.
bool KNNewsFeedNativeViewController::tableViewIsGettingCellHeight() const {
    const auto table = std::dynamic_pointer_cast<KNTableView>(tableView());
    return table && !table->isTableViewFinishedReload();
}

// With loadNow false the list is emptied and filled from the cache; with loadNow true the rows
// stay until the server's answer. Asking for the list already shown does nothing, so a refresh has
// to go through quickRefreshAction.
void KNNewsFeedNativeViewController::changePage(int32_t listType, bool loadNow) {
    if (listType == curPageId_) {
        return;
    }
    setOverlayStatus(1);
    curPageId_ = listType;
    const auto feeds = feedModel();
    if (!loadNow) {
        isFirstTime_ = true;
        // Scrolls before the reset below, while row 0 still exists. Without rows there is no index
        // path to scroll to.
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
    // New-feed announcements belong to the all-feeds and time-ordered lists; on the others the
    // notification bar is hidden.
    if (listType == kAllFeeds || listType == kTimeOrdered) {
        remind_->enableNotificationButton();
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
    // Held by value, so the item stays alive if the base class call below replaces the menu's
    // items.
    const auto item = extendItems()[index];
    KNNavigationTableViewController::navigationExtendViewControllerDidSelectIndex(menu, index);
    setTitle(index > 1 ? item->title : std::string(kNewsFeedTitle));
    navBar()->setIsExpand(false);
    setCurrentExtendItemIndex(index);
    // Only the choice between these two lists is stored. Picking another list leaves the stored
    // value alone, and the next screen opens on whichever of the two was picked last.
    if (item->ID == kAllFeeds || item->ID == kTimeOrdered) {
        base::UserDefaults::standardUserDefaults().setBool(item->ID == kTimeOrdered, kTimeOrderKey);
    }
    changePage(item->ID, false);
}

void KNNewsFeedNativeViewController::navigationBar(KNNavigationBar& bar, bool didClickExpand) {
    KNNavigationTableViewController::navigationBar(bar, didClickExpand);
    if (didClickExpand) {
        KNActionLogManager::sharedInstance()->addAnActionWithHtf("10160");
    }
}

void KNNewsFeedNativeViewController::showOverlayViewWithStatus(int32_t status) {
    // The text is set before the status, so the overlay already has the right words for this list
    // when it shows the empty state.
    if (status == 3 && overlayView()) {
        overlayView()->setEmptyText(std::string(curPageId_ == kSpecialFocus ? kEmptyFocusText : kEmptyText));
    }
    setOverlayStatus(status);
}

// --- Model callbacks

void KNNewsFeedNativeViewController::modelDidStartLoad(KNModel&) {}

// Adverts report here as well as the feed, so they are sorted out first and never touch the feed's
// state. A model that is neither only stops the row's indicator and reloads the table.
void KNNewsFeedNativeViewController::modelDidFinishLoad(KNModel& loaded) {
    if (adverts_->isAdvertModel(loaded)) {
        adverts_->advertModelDidFinish(listener(advertListener_));
        return;
    }
    const auto feeds = feedModel();
    const bool isFeeds = feeds && &loaded == feeds.get();
    if (isFeeds) {
        // The server has answered, so further pages come from it and no longer from the cache.
        needLoadFromCache_ = false;
        // The pages the feed links to are a tap away from here on.
        if (!pagesWarmed_) {
            pagesWarmed_ = true;
            KSShellPages::get()->warmPages();
        }
        // An empty list ends here, with the empty text and an advert asked for on whichever list
        // is shown. The path below asks for adverts only on the all-feeds and time-ordered lists.
        if (feeds->resultAry().empty()) {
            reloadTable();
            KNNavigationTableViewController::modelDidFinishLoad(loaded);
            quickRefreshButtonAnimate(false);
            showOverlayViewWithStatus(3);
            getAdvertWithType(adverts_->advertType());
            return;
        }
        setOverlayStatus(1);
        if (curPageId_ == kAllFeeds || curPageId_ == kTimeOrdered) {
            // loadMore() without arguments tells whether this was a further page: then the bottom
            // advert is asked for, and after a refresh the type held by adverts_.
            getAdvertWithType(feeds->loadMore() ? kBottomAdvert : adverts_->advertType());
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
    // Returns before showHUD, so a failed advert shows no error from here.
    if (adverts_->isAdvertModel(loaded)) {
        adverts_->advertModelDidFail();
        return;
    }
    const auto feeds = feedModel();
    // The failure overlay is for a list with nothing to show. When rows exist they stay in view
    // and only the HUD tells of the error.
    if (feeds && &loaded == feeds.get() && feeds->resultAry().empty()) {
        setOverlayStatus(4);
    }
    KNNavigationTableViewController::modelDidFailLoadWithError(loaded, error);
    quickRefreshButtonAnimate(false);
    stopLoadMoreIndicator();
    error.showHUD();
}

// Stops the refresh button and the last row's indicator alike, since the load given up may have
// been a refresh or a further page.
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

// The one way this screen reloads its table: it is skipped without a view and while
// setTableViewDelegate has the table detached.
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
    // The count is 0 without a model, so past the next check feeds can be used without a null
    // test.
    const size_t rows = feedRowCount();
    if (rows == 0) {
        return 0;
    }
    // An advert alone is no list to page through.
    if (rows == 1 && feeds->feedAtIndex(0) && feeds->feedAtIndex(0)->type() == 65530) {
        return 1;
    }
    // One row more than the feeds, for the load-more or no-more cell. Twelve feeds give 13 rows,
    // with index 12 as that last row.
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
        // Posted to the next turn of the main queue because the table is asking for heights right
        // now, and a reload from inside that question would re-enter it.
        base::postWeak(base::mainQueue(), this, [](KNNewsFeedNativeViewController& screen) { screen.reloadTable(); });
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
    // Index rows is one past the last feed. While more can come it is the load-more cell;
    // otherwise the next block makes it the no-more cell, but only below at least one feed.
    if (feeds && feeds->isFeedListHasMore() && row == rows) {
        auto cell = std::dynamic_pointer_cast<KNNGetMoreTableViewCell>(
            table.dequeueReusableCellWithIdentifier(std::string(KNNGetMoreTableViewCell::identifier())));
        if (!cell) {
            cell = KNNGetMoreTableViewCell::create(std::string(KNNGetMoreTableViewCell::identifier()),
                                                   std::string(kLoadMoreTitle));
            // Set only on creation, as a reused cell keeps its delegate. The no-more cell gets
            // none, since it starts no load.
            cell->setGetMoreTableViewCellDelegate(listener(getMoreListener_));
        }
        // Remembered so that stopLoadMoreIndicator, the skin change and the load at the end of a
        // scroll can reach the row without asking the table.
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
        // The identifier depends on the item, so a cell is reused only for items that share it. An
        // item without one falls back to the empty string.
        const std::string identifier = KNNNewsFeedCell::cellIdentifier(item).value_or(std::string());
        auto cell = std::dynamic_pointer_cast<KNNNewsFeedCell>(table.dequeueReusableCellWithIdentifier(identifier));
        if (!cell) {
            cell = KNNNewsFeedCell::cellWithObject(item, kCellType, identifier);
            cell->setNewsFeedTableCellDelegate(self());
        }
        // The frame comes before setObject, so the cell takes its content at its final width and
        // height.
        cell->setFrame({0, 0, table.bounds().width(), *heightForRowAtIndexPath(table, indexPath)});
        cell->setObject(item);
        // The shown log is sent when an advert's cell is prepared, and not again once the advert
        // says it was sent. Adverts of the relationship bar type are left out.
        if (const auto advert = std::dynamic_pointer_cast<KNNAdvertFeedItem>(item);
            advert && !advert->hasSendShowLog() && advert->dataType() != kRelationshipBarType) {
            sendAdveLog(advert, kAdvertLogShown);
        }
        // Only a table at rest loads the cell's picture at once. During a drag or a glide that
        // would start loads for rows that are soon gone.
        if (!table.isDragging() && !table.isDecelerating()) {
            cell->loadMyImage();
        }
        // The speed is the change of offset between the last two scroll callbacks: 100 to 106
        // gives 6 and allows the preload, 100 to 120 gives 20 and skips it. It is posted so that
        // the table can finish with this cell first.
        if (std::abs(srollSpeed_) <= 8) {
            base::postWeak(base::mainQueue(), this,
                           [](KNNewsFeedNativeViewController& screen) { screen.preloadNewsFeedImages(true); });
        }
        return cell;
    }
    // The row counts given above never lead here. The blank cell answers an index past the last
    // row, as when the list shrinks between the count and this call, because the table needs some
    // cell for it.
    if (auto blank = table.dequeueReusableCellWithIdentifier(std::string(kFeedBlankIdentifier))) {
        return blank;
    }
    return KNNNewsFeedBlankCell::create(ui::TableViewCellStyle::Default, std::string(kFeedBlankIdentifier));
}

void KNNewsFeedNativeViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    const auto feeds = feedModel();
    const auto cell = table.cellForRowAtIndexPath(indexPath);
    // A tap anywhere on the load-more row counts, not just one on its button. A row already
    // loading is left alone, so repeated taps do not ask again.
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
    // A cell out of view may soon be reused for another feed, so its pending picture load is given
    // up. The last-row cells fail the cast and are passed over.
    if (auto* feedCell = dynamic_cast<KNNNewsFeedCell*>(&cell)) {
        feedCell->cancelLoadMyImage();
    }
}

void KNNewsFeedNativeViewController::startLoadingAction() {
    const auto feeds = feedModel();
    if (!feeds) {
        return;
    }
    // Further pages come from the cache until the server has answered once or a further cached
    // page comes back empty; both clear the flag.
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
    // A new touch allows the bar to move again and clears the direction of the last glide, so the
    // finger alone decides.
    isPublishViewScrollEnabled_ = true;
    scrollWay_ = 0;
    scrollPress_ = true;
}

void KNNewsFeedNativeViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    const double o = scrollView.contentOffset().y;
    const double l = lastContentOffset_.y;
    if (scrollView.isDragging() || scrollView.isDecelerating()) {
        refresh_->fadeOut();
    }
    // Taken before lastContentOffset_ is updated at the end, so it is the distance since the
    // previous callback.
    srollSpeed_ = o - l;
    KNNavigationTableViewController::scrollViewDidScroll(scrollView);
    const double contentHeight = scrollView.contentSize().height;
    const double tableHeight = scrollView.bounds().height();
    // The direction of a glide is fixed at its first step after the finger lifts: 1 towards the
    // end of the list, -1 towards its top. Starting outside the content sets -2, which matches
    // neither case below, so the bounce back does not move the bar.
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
        // Under the finger the bar takes the movement before the list does. With the bar at 20 and
        // the offset going from 100 to 110, y is 10: the bar and table move up 10 and the offset
        // goes back to 100, or the content would travel twice as far. Going to 125 gives y = -5:
        // the bar stops at -3 and the list keeps its new offset.
        if (scrollPress_ && isPublishViewScrollEnabled_) {
            const double d = o - l;
            const double y = barY - d;
            if (d > 0 && o >= 0) {
                UIViewKNAdditions::setTop(*publishView_, std::max(y, kBarTucked));
                applyTableRule();
                if (y > kBarTucked) {
                    scrollView.setContentOffset(lastContentOffset_);
                    // Leaves lastContentOffset_ as it is, because the table was just put back to
                    // that offset and the next step must be measured from it.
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
    // A list that glides on is not finished yet; scrollViewDidEndDecelerating does the fading in
    // and the snapping then, so the bar is not animated while the glide still moves it.
    if (decelerate) {
        return;
    }
    refresh_->fadeIn();
    snapPublishView();
}

void KNNewsFeedNativeViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    ui::TableView* table = dynamic_cast<ui::TableView*>(&scrollView);
    KNNavigationViewController::scrollViewDidEndDecelerating(scrollView);
    refresh_->fadeIn();
    preloadNewsFeedImages(false);
    scrollWay_ = 0;
    snapPublishView();
    const auto feeds = feedModel();
    // Coming to rest at the very end acts like a tap on the load-more row. Content 2000 high with
    // offset 1500 in a table 500 high meets the test, as 2000 <= 1500 + 500. The loading checks
    // keep a second request from starting.
    if (table && feeds && !feeds->isLoadingData() && feeds->isFeedListHasMore() &&
        scrollView.contentSize().height <= scrollView.contentOffset().y + scrollView.bounds().height() &&
        getMoreButton_ && !getMoreButton_->isLoading()) {
        getMoreButton_->showIndicator();
    }
}

void KNNewsFeedNativeViewController::snapPublishView() {
    if (!publishView_ || !tableView()) {
        return;
    }
    const double barY = publishView_->frame().y();
    // A tucked or fully shown bar is already at rest; only the positions between the two are
    // settled.
    if (barY <= kBarTucked || barY >= kNavBarHeight) {
        return;
    }
    // Near the top of the list the bar always comes out. Further down its position decides: at 22
    // it slides out in full, at 15 it goes to 0.
    const bool show = tableView()->contentOffset().y <= kPublishBarHeight || barY > 21;
    std::weak_ptr<KNNewsFeedNativeViewController> weak = self();
    ui::View::animate(kSlide, base::bindWeak(weak, [show](KNNewsFeedNativeViewController& screen) {
                          UIViewKNAdditions::setTop(*screen.publishView_, show ? kNavBarHeight : 0);
                          screen.applyTableRule();
                      }));
}

void KNNewsFeedNativeViewController::showPublishView(bool show, bool animated) {
    if (!publishView_) {
        return;
    }
    // Already out of the way, including when tucked below 0, so hiding must not move it again.
    // Showing has no such check and sets the position each time.
    if (!show && publishView_->frame().y() <= 0) {
        return;
    }
    // The move holds the screen weakly, so an animation does not keep it alive. The same closure
    // serves both cases, which makes the animated and the immediate end position equal.
    std::weak_ptr<KNNewsFeedNativeViewController> weak = self();
    auto move = base::bindWeak(weak, [show](KNNewsFeedNativeViewController& screen) {
        UIViewKNAdditions::setTop(*screen.publishView_,
                                  show ? kNavBarHeight : kNavBarHeight - screen.publishView_->frame().height());
        screen.applyTableRule();
    });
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
    // A load is already under way, so the header only takes its loading state and no second
    // request starts.
    if (feeds->isLoadingData()) {
        header.setState(2);
        return;
    }
    // Reset before the load, because modelDidFinishLoad asks for an advert of the type held here.
    adverts_->resetType();
    handleEventBeforeRefresh(true);
    feeds->loadMore(false, true);
    header.setState(2);
}

bool KNNewsFeedNativeViewController::kvRefreshTableHeaderDataSourceIsLoading(KVRefreshTableHeaderView&) {
    const auto feeds = feedModel();
    return feeds && feeds->isLoadingData();
}

// Called when the wait is given up from the header: it cancels the model's load and hands back the
// table, which is null while no view is loaded.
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
    // With the menu open the first call only closes it; the refresh needs another one.
    if (navBar() && navBar()->isExpand()) {
        navBar()->setIsExpand(false);
        return;
    }
    // The bar is put back without animation because it changes the table's frame, which should be
    // settled before pullRefreshAnimation sets the offset.
    showPublishView(true, false);
    handleEventBeforeRefresh(true);
    pullRefreshAnimation();
    feeds->loadMore(false, true);
    adverts_->resetType();
}

void KNNewsFeedNativeViewController::handleEventBeforeRefresh(bool animate) {
    remind_->takeIn();
    if (animate) {
        quickRefreshButtonAnimate(true);
    }
}

void KNNewsFeedNativeViewController::pullRefreshAnimation() {
    if (!tableView() || !refreshTableHeaderView()) {
        return;
    }
    refreshTableHeaderView()->setState(2);
    // The offset lies just beyond the trigger distance: a deceleration rate of 1 adds 1.5 points.
    // The header's state is set first, so scroll callbacks caused by this move find it loading
    // already.
    tableView()->setContentOffset(
        {0, -(KVRefreshTableHeaderView::kTriggerDistance + 1.5 * tableView()->decelerationRate())});
}

// The values are told apart by position: page id, feed id, feed type, then "0". The page id is
// made from the class name used in registerClass.
void KNNewsFeedNativeViewController::recordFeedEvent(std::string_view identifier, const KNNNewsFeedItemBase& item) {
    KNStatistician::sharedStatistican()->addRecordWithIdentifier(
        identifier,
        base::Array{KNPageIdentity::pageIDWithSource(kClassName), std::to_string(item.feedId()),
                    std::to_string(item.type()), "0"},
        "0", false);
}

// Takes the feed out of the list in memory only; neither the server nor the cache is told here. An
// index past the end is ignored, and the reload keeps the table's row count in step with the list.
void KNNewsFeedNativeViewController::deleteRowbyIndex(size_t row) {
    const auto feeds = feedModel();
    if (!feeds || row >= feeds->resultAry().size()) {
        return;
    }
    feeds->resultAry().erase(feeds->resultAry().begin() + static_cast<std::ptrdiff_t>(row));
    reloadTable();
}

// Opens homes of persons only: id 0 and the ids of page users are ignored. Names tapped in a text
// go through showPersonOrPage instead, which takes both.
void KNNewsFeedNativeViewController::openUserHome(int64_t userId) {
    if (userId == 0 || KCUser::isPageUser(userId) || !navigationController()) {
        return;
    }
    HomeRoutes::kUserHome.pushOn(navigationController(), {userId});
}

// Answers true even when there is no user or the id is 0, so the tap counts as handled though
// nothing opens. attributedLabelLinkAction does the same for an empty link.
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
    // Registering again would handle each notification twice, so a filled list means the work is
    // done. The callbacks hold the screen weakly, and the notification center does not keep it
    // alive.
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

// --- Comments from the list

bool KNNewsFeedNativeViewController::newsFeedTableCellActionCellFrame(int32_t code, const KNNFeedItemPtr& data,
                                                                      const gfx::Rect& frame) {
    // Only the comment action is acted on, and only with a feed and a loaded view to show the bar
    // in. Other codes do nothing here, yet the answer is true for them as well.
    if (code == static_cast<int32_t>(KNNFeedActionCode::Comment) && data && isViewLoaded()) {
        comments_.openBar(data, frame, listener(commentListener_));
    }
    return true;
}

// --- Share and collect

void KNNewsFeedNativeViewController::turnToSharePublisherWithItem(const KNNFeedItemPtr& item, int32_t optionType) {
    KNNFeedLeaving::turnToSharePublisher(item, optionType, *this);
}
