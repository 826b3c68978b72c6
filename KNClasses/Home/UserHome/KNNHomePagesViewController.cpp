/*
 * Drives a user's home page: a cover with name and head above a content area that shows one
 * sub-page at a time, as a timeline table, an album grid or another page. changePage notes the
 * wanted page in requestPageId_, clears the old rows and starts the model; the answer comes back
 * through the listeners, and shownPageId_ catches up only when it came from the wanted page's
 * model. The gap between these two ids tells what to clear and what to extend. pageIsLoading_
 * holds back further paging during a load, and isDragRefreshing_ keeps the old rows on screen
 * during a pull. buildPages has to run before a page is laid out.
 */
#include "KNClasses/Home/UserHome/KNNHomePagesViewController.h"

#include "KNClasses/Floors/Shell/KSPannableNavigation.h"

#include "KNClasses/Floors/Audio/FeedVoice/KNNAudioPlayListManager.h"
#include "KNClasses/Floors/NewsFeedCell/KNNFeedLeavingBase.h"
#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedCell.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedListModel.h"
#include "KNClasses/Home/UserHome/KNNHomePageDescribeCell.h"
#include "KNClasses/Home/UserHome/KNNMoreButton.h"
#include "KNClasses/Home/UserHome/KNNUserAlbumDataSource.h"
#include "KNClasses/Home/UserHome/KNNUserAlbumGridCell.h"
#include "KNClasses/Home/UserHome/KNNUserHomeModel.h"
#include "KNClasses/Home/UserHome/KNNUserHomeTitle.h"
#include "KNClasses/Home/UserHome/KNUserHomeParts.h"

#include "KCCommon/KCError.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/UserDefaults.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"

namespace {

// Given both when the feed list model is created and when it is reset, so a reused model asks for
// the same kind of list as a new one.
constexpr int32_t kFeedListType = 100;
// The button's top and height also place the overlay below it: showRequestButton moves the overlay
// to 10 + 47 + gap.
constexpr double kRequestButtonTop = 10;
constexpr double kRequestButtonHeight = 47;

} // namespace

// The owner's information may still be on its way when the home goes, so the request is cancelled
// rather than left to answer nobody.
KNNHomePagesViewController::~KNNHomePagesViewController() {
    if (userInfoRequest_) {
        userInfoRequest_->cancelRequest();
    }
}

// Made at the first use and not in a constructor, since self() needs a shared pointer to own the
// home already. Later calls give the same set, so every model and view reports to the same
// listeners.
KNNHomeListeners& KNNHomePagesViewController::listeners() {
    if (!listeners_) {
        listeners_ = std::make_unique<KNNHomeListeners>(self<KNNHomePagesViewController>());
    }
    return *listeners_;
}

// A kind without a word of its own gives an empty string, so pageTitle then ends after "的".
std::string_view KNNHomePagesViewController::pageWord(SubPage kind) {
    switch (kind) {
    case SubPage::Visitors:
        return "最近来访";
    case SubPage::FeedList:
        return "新鲜事";
    case SubPage::Profile:
        return "资料";
    case SubPage::Albums:
        return "相册";
    case SubPage::Blogs:
        return "日志";
    case SubPage::Statuses:
        return "状态";
    case SubPage::Shares:
        return "分享";
    case SubPage::Favourites:
        return "收藏";
    case SubPage::Board:
        return "留言板";
    default:
        return "";
    }
}

std::string KNNHomePagesViewController::pageTitle(int32_t subPageId) const {
    return ownerWord() + "的" + std::string(pageWord(kindOf(subPageId)));
}

// Two albums share a row and an odd last one takes a row alone: 3 albums make (3 + 1) / 2 = 2 rows
// and 2 * 132 + 8 = 272 points, while none still gives 8.
int32_t KNNHomePagesViewController::albumGridHeight(int32_t count) {
    return (count + 1) / 2 * 132 + 8;
}

// --- Building

void KNNHomePagesViewController::buildPages(bool ownHead) {
    auto skin = KCResManager::sharedInstance();
    const gfx::Size screen = gfx::Screen::size();
    view()->setBackgroundColor(gfx::Color::whiteColor());
    // The scroll views start at the lower edge of the navigation bar, or at 44 when there is no
    // bar.
    const double top = navBar() ? navBar()->frame().maxY() : 44;
    const auto views = KNUserHomeParts::buildScrollViews(*view(), top, kCoverHeight, kCollapsedCover, overlayView(),
                                                         self<ui::ScrollViewDelegate>());
    backScrollView_ = views.back;
    contentScrollView_ = views.content;
    tableView_ = views.table;
    const double width = backScrollView_->bounds().width();

    userCoverView_ = KVUICover::create(gfx::Rect(0, 0, width, kCoverHeight));
    if (const auto pattern = skin->imageForKey("cover_heard")) {
        userCoverView_->setBackgroundColor(gfx::Color::patternImage(pattern));
    }
    userCoverView_->setDelegate(self<KNCoverEditingHost>());
    backScrollView_->addSubview(userCoverView_);
    coverEditor_ = makeCoverEditor();
    // Sits right above the cover, at a negative y, so it comes into sight only when the outer
    // scroll view is pulled down past its top.
    refreshHeader_ = KVRefreshTableHeaderView::create(gfx::Rect(0, -kCoverHeight, width, kCoverHeight));
    refreshHeader_->setDelegate(listeners().header);
    backScrollView_->addSubview(refreshHeader_);

    nameBlock_ = ui::View::create(gfx::Rect(0, kNameBlockTop, width, kNameBlockHeight));
    nameBlock_->setTag(kNameBandTag);
    nameBlock_->setBackgroundColor(skin->colorForKey("35aProfilePageNameLabelBG").value_or(gfx::Color::white(1, 0.9)));
    nameLabel_ = ui::Label::create(gfx::Rect(97, 5, 0, 30));
    nameLabel_->setTag(kNameLabelTag);
    nameLabel_->setBackgroundColor(gfx::Color::clearColor());
    nameLabel_->setTextColor(gfx::Color::rgb255(66, 70, 71));
    skin->setLabel(nameLabel_.get(), "35ProfilePageNameLabel");
    // The size is set after the skin's label style, so that 19 points hold whatever font the style
    // brings. changeSkinAction keeps the same order.
    nameLabel_->setFont(gfx::Font::systemFont(19));
    nameBlock_->addSubview(nameLabel_);
    backScrollView_->addSubview(nameBlock_);

    // The 82 point frame leaves 6 points around the 70 point head on each side: 9 + 6 = 15 and 162
    // + 6 = 168. layoutSubviews keeps that distance when the cover changes height.
    headFrame_ = ui::ImageView::create(gfx::Rect(9, 162, 82, 82));
    headFrame_->setTag(kHeadFrameTag);
    headFrame_->setImage(skin->imageForKey("cover_head_profile"));
    backScrollView_->addSubview(headFrame_);
    headView_ = KNUserHead::create(gfx::Rect(15, 168, 70, 70));
    headView_->setTag(kHeadTag);
    headView_->setUserInteractionEnabled(true);
    headView_->setImage(skin->imageForKey("main_head_profile"));
    backScrollView_->addSubview(headView_);
    // The touch layer lies over the head picture and reports to the header listener, which leads
    // to the touch methods below.
    headTouchView_ = KNUserHomeParts::headTouchLayer(ownHead, listeners().header);
    headView_->addSubview(headTouchView_);

    view()->addSubview(backScrollView_);
    // The outer content is the cover and the whole content view together, so the outer view can
    // scroll the cover away before the inner one moves.
    backScrollView_->setContentSize(gfx::Size(screen.width, kCoverHeight + contentScrollView_->bounds().height()));
}

std::shared_ptr<KNUserHomeCoverEditor> KNNHomePagesViewController::makeCoverEditor() {
    return KNUserHomeCoverEditor::create(userCoverView_, view(), KNCoverWire(), self<KNCoverEditingHost>());
}

// --- Cover

namespace {
constexpr int32_t kHomePanGesture = 3;
} // namespace

void KNNHomePagesViewController::coverDidUpdate(float offset) {
    // The kept cover information is read again at the next fetch.
    base::UserDefaults::standardUserDefaults().removeObjectForKey("MainuserCoverInfo");
    // A cover in state 2 keeps its present layout, though the kept information has been dropped by
    // then.
    if (!userCoverView_ || userCoverView_->coverstate() == 2) {
        return;
    }
    // Truncation goes towards zero: an offset of -0.5 counts as 0 and passes, while -1 is refused
    // below.
    const double d = std::trunc(offset);
    if (d < 0) {
        return;
    }
    gfx::Rect frame = userCoverView_->frame();
    // The offset is taken off the full cover height, not the present one, so repeated calls don't
    // add up. layoutSubviews stops the result at kCollapsedCover.
    frame.size.height = kCoverHeight - d;
    layoutSubviews(frame);
}

// Sets the cover's height and moves everything that hangs below or over its lower edge, so it is
// the one place to change when a view is added there.
void KNNHomePagesViewController::layoutSubviews(const gfx::Rect& coverFrame) {
    if (!userCoverView_) {
        return;
    }
    gfx::Rect frame = coverFrame;
    frame.size.height = std::max(coverFrame.height(), kCollapsedCover);
    const double h = frame.height();
    // The change is measured against the old frame, so it has to be read before setFrame replaces
    // it.
    const double d = h - userCoverView_->frame().height();
    userCoverView_->setFrame(frame);
    // The content size and the offset move by the same amount as the cover, so what the user is
    // looking at stays put: a cover shrinking by 30 takes an offset of 50 to 20.
    if (backScrollView_ && d != 0) {
        const gfx::Size content = backScrollView_->contentSize();
        backScrollView_->setContentSize({backScrollView_->bounds().width(), content.height + d});
        const gfx::Point offset = backScrollView_->contentOffset();
        backScrollView_->setContentOffset({offset.x, offset.y + d});
    }
    const auto moveTo = [](const ui::ViewPtr& view, double y) {
        if (view) {
            gfx::Rect moved = view->frame();
            moved.origin.y = y;
            view->setFrame(moved);
        }
    };
    // These views are placed from the cover's lower edge. At a height of 246 the frame comes to
    // 162 and the head to 168, the places buildPages gives them.
    moveTo(nameBlock_, h - 46);
    moveTo(headFrame_, h - 84);
    moveTo(headView_, h - 78);
    moveTo(contentScrollView_, h);
    if (refreshHeader_ && backScrollView_) {
        refreshHeader_->kvRefreshScrollViewDataSourceDidFinishedLoading(backScrollView_.get());
    }
}

// Calls come in pairs: the one with true stores the scroll view's top, and the one with false
// slides back to it. Two calls with true in a row would store the raised top instead.
void KNNHomePagesViewController::coverEditingChanged(bool editing) {
    if (!backScrollView_ || !contentScrollView_) {
        return;
    }
    // The animation blocks hold this shared copy and not the home, so the view outlives the slide
    // even if the home does not.
    const auto back = backScrollView_;
    // Null when the home stands in another kind of navigation stack; the pan gesture is then left
    // alone.
    const auto navigation = std::dynamic_pointer_cast<KSPannableNavigation>(navigationController());
    if (editing) {
        // Both scrolls to the top, then the cover slides up to the screen's top as the panel comes.
        backScrollTop_ = back->frame().minY();
        back->setContentOffset({0, 0}, true);
        contentScrollView_->setContentOffset({0, 0}, true);
        ui::View::animate(KNUserHomeCoverEditor::kSlide, [back] {
            back->setContentOffset({0, 0});
            gfx::Rect frame = back->frame();
            frame.origin.y = -1;
            back->setFrame(frame);
        });
        // The stack's pan would compete with dragging the cover, so it is off for as long as the
        // editing lasts.
        if (navigation) {
            navigation->setPanGestureType(KSPannableNavigation::kPanGestureOff);
        }
    } else {
        const double top = backScrollTop_;
        ui::View::animate(KNUserHomeCoverEditor::kSlide, [back, top] {
            gfx::Rect frame = back->frame();
            frame.origin.y = top;
            back->setFrame(frame);
        });
        if (navigation) {
            // The homes' stacks pan from anywhere on the screen.
            navigation->setPanGestureType(kHomePanGesture);
        }
    }
    // Both scroll views stay locked while the cover is edited, so neither can leave the top
    // position set above.
    back->setScrollEnabled(!editing);
    contentScrollView_->setScrollEnabled(!editing);
    setNavBarHidden(editing, true);
}

void KNNHomePagesViewController::touchBeginWithHeaderView(KNCatalogHeaderView& header) {
    KNUserHomeParts::shadeHead(header);
}

void KNNHomePagesViewController::touchCancelWithHeaderView(KNCatalogHeaderView& header) {
    KNUserHomeParts::unshadeHead(header);
}

void KNNHomePagesViewController::touchEndWithHeaderView(KNCatalogHeaderView& header, bool isInside) {
    // The shade goes first, whether or not the finger was lifted inside; only a lift inside counts
    // as a tap.
    KNUserHomeParts::unshadeHead(header);
    if (isInside) {
        headTapped();
    }
}

void KNNHomePagesViewController::viewDidAppear(bool animated) {
    KNNavigationViewController::viewDidAppear(animated);
    std::weak_ptr<KNNHomePagesViewController> weak = self<KNNHomePagesViewController>();
    // The home owns the observer and the block holds the home weakly, so the two don't keep each
    // other alive. Play counts are followed from here until viewWillDisappear.
    playObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        KNNAudioPlayListManager::kBeginDownLoadingNotification, [weak](const base::Notification& notice) {
            const auto home = weak.lock();
            if (!home) {
                return;
            }
            // The player sends the voice as the notice's object, the downloader in its information.
            if (const auto voice = notice.objectAs<base::Value>()) {
                home->increasePlayCount(*voice);
            } else {
                home->increasePlayCount(notice.userInfo());
            }
        });
}

void KNNHomePagesViewController::viewWillDisappear(bool animated) {
    // The observer goes before the playback is stopped, so nothing sent during the stop reaches a
    // home that is leaving.
    playObserver_ = {};
    KNNFeedLeavingBase::stopVoicePlayback();
    KNNavigationViewController::viewWillDisappear(animated);
}

void KNNHomePagesViewController::changeSkinAction(KCResManager& manager) {
    KNNavigationViewController::changeSkinAction(manager);
    // The skin can change before buildPages has made the views; there is nothing to repaint then.
    // The other views are made along with this one, so one check covers them.
    if (!backScrollView_) {
        return;
    }
    // A skin without this colour leaves the band as it is.
    if (const auto band = manager.colorForKey("35aProfilePageNameLabelBG")) {
        nameBlock_->setBackgroundColor(*band);
    }
    manager.setLabel(nameLabel_.get(), "35ProfilePageNameLabel");
    nameLabel_->setFont(gfx::Font::systemFont(19));
    headFrame_->setImage(manager.imageForKey("cover_head_profile"));
    if (const auto background = manager.colorForKey("38aFriendListBackgroundColor")) {
        backScrollView_->setBackgroundColor(*background);
        contentScrollView_->setBackgroundColor(*background);
        tableView_->setBackgroundColor(*background);
    }
    // The title row takes its stripe when it is shown again.
    tableView_->reloadData();
    if (getMoreButton_) {
        getMoreButton_->changeSkin();
    }
}

void KNNHomePagesViewController::enableMoreButton(bool enabled) {
    // The more button is the last of the bar's extend buttons. Without a bar or buttons the call
    // does nothing.
    if (const auto& bar = navBar(); bar && !bar->extendButtons().empty()) {
        bar->extendButtons().back()->setEnabled(enabled);
    }
}

// --- The comment bar

std::shared_ptr<KNNativePlugIn> KNNHomePagesViewController::getPluginInstance() {
    // Made once and kept, so its settings are those found at the first call.
    if (plugin_) {
        return plugin_;
    }
    // Without a shared owner there is no host to give the plug-in, and callers must be ready for
    // null.
    const auto host = self<KNNHomePagesViewController>();
    if (!host) {
        return nullptr;
    }
    const base::Value& settings =
        TesselSettings::shareInstance().pluginSettings().find(std::string(KNNativePlugIn::kClassName));
    plugin_ = settings.isNull() ? std::make_shared<KNNativePlugIn>(host)
                                : std::make_shared<KNNativePlugIn>(host, std::optional<base::Value>(settings));
    plugin_->setOtherDelegate(listeners().commentBar);
    return plugin_;
}

// The chosen friends are kept only when the picker has closed; a call before that leaves the
// earlier choice. Either way it answers true.
bool KNNHomePagesViewController::atFriendFinished(const base::Array& friends, bool dismissed) {
    if (dismissed) {
        atFriendsInfo_ = friends;
    }
    return true;
}

// --- Switching

void KNNHomePagesViewController::navigationExtendViewControllerDidSelectIndex(KNNavigationExtendViewController& menu,
                                                                              uint32_t index) {
    // The index comes from the menu or from selectExtendIndex and is checked before the base class
    // sees it.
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
        // The sub-page follows once the header has arrived.
        requestPageId_ = item->ID;
        // requestPageId_ already holds the new page, so changePage would take the later call for a
        // repeat and return. This flag lets it through once, and changePage clears it.
        isUserNameEmpty_ = true;
        getUserInfo(true);
    }
}

// Takes the same path as a tap in the menu, and does nothing when there is no menu.
void KNNHomePagesViewController::selectExtendIndex(uint32_t index) {
    if (const auto& menu = extendViewController()) {
        navigationExtendViewControllerDidSelectIndex(*menu, index);
    }
}

void KNNHomePagesViewController::changePage(int32_t subPageId) {
    // Asking for the page already wanted does nothing, except during a pull to refresh or when the
    // page has been waiting for the owner's name.
    if (subPageId == requestPageId_ && !isDragRefreshing_ && !isUserNameEmpty_) {
        return;
    }
    requestPageId_ = subPageId;
    isUserNameEmpty_ = false;
    // A pull keeps the old rows on screen until the new ones arrive; a switch clears them at once.
    if (!isDragRefreshing_) {
        clearExpiredData();
    }
    KNNFeedLeavingBase::stopVoicePlayback();
    if (contentScrollView_) {
        contentScrollView_->setScrollsToTop(false);
        contentScrollView_->setContentOffset(gfx::Point());
    }
    if (tableView_) {
        tableView_->setContentOffset(gfx::Point());
    }
    // A load still running for the page before must not hold back paging on the new one.
    pageIsLoading_ = false;
    willLoadPage(subPageId);
    loadPageModel(subPageId);
    // Cleared only after the load has been started, since modelDidStartLoad reads it to keep the
    // loading overlay away during a pull.
    isDragRefreshing_ = false;
}

void KNNHomePagesViewController::loadPageModel(int32_t subPageId) {
    const std::shared_ptr<KNModelDelegate> delegate = listeners().models;
    const SubPage kind = kindOf(subPageId);
    if (kind == SubPage::FeedList) {
        // The feed model is made once and kept. It is reset only when another kind of page was
        // shown in between; a refresh of the feed itself goes on with the model as it is.
        if (!newsFeedListModel_) {
            newsFeedListModel_ = KNNNewsFeedListModel::create(kFeedListType);
            newsFeedListModel_->addDelegate(delegate);
            newsFeedListModel_->query().set("uid", std::to_string(ownerId_));
        } else if (kindOf(shownPageId_) != SubPage::FeedList) {
            newsFeedListModel_->reset(kFeedListType);
            // The owner's id is set again after each reset, as at creation, so the query names
            // this home's owner.
            newsFeedListModel_->query().set("uid", std::to_string(ownerId_));
        }
        newsFeedListModel_->setCellType(0);
        newsFeedListModel_->loadMore(false, true);
    } else if (kind == SubPage::Albums) {
        // A new model for every album load. An answer from the one before no longer matches
        // albumModel_ and is not laid out.
        albumModel_ = KNNUserAlbumDataSource::create();
        albumModel_->addDelegate(delegate);
        albumModel_->loadWithUid(ownerId_, false);
    } else if (isTimeline(kind)) {
        // One model serves all the timelines and is pointed at another page by its request method,
        // so its rows belong to whichever timeline was loaded last.
        if (!userHomeModel_) {
            userHomeModel_ = KNNUserHomeModel::create(ownerId_, subPageId);
            userHomeModel_->addDelegate(delegate);
        } else {
            userHomeModel_->setRequestMethodWithPageID(subPageId, ownerId_);
        }
        // The owner's name and head go in before the load, so that they are there when the rows
        // arrive.
        const auto [name, head] = timelineOwner();
        userHomeModel_->setOwner(name, head);
        userHomeModel_->setCellType(kind == SubPage::Blogs ? 1 : 0);
        userHomeModel_->loadMore(false, true);
    } else {
        loadOtherPage(subPageId);
    }
}

void KNNHomePagesViewController::clearListRows() {
    // changePage has set requestPageId_ already while shownPageId_ still names the page on screen.
    // Going from the feed to the albums therefore clears the feed's rows, not the albums'.
    const SubPage shown = kindOf(shownPageId_);
    const SubPage asked = kindOf(requestPageId_);
    const bool leaving = requestPageId_ != shownPageId_;
    if (leaving && shown == SubPage::FeedList) {
        if (newsFeedListModel_) {
            newsFeedListModel_->resultAry().clear();
        }
    } else if (leaving && shown == SubPage::Albums) {
        if (albumModel_) {
            albumModel_->resultAry().clear();
        }
    } else if (leaving && (shown == SubPage::Profile || shown == SubPage::Visitors)) {
        clearOtherRows(shown);
    } else if (!leaving && (isTimeline(asked) || asked == SubPage::Board)) {
        // The same list is asked again: it stays until the new rows come.
    } else if (userHomeModel_) {
        userHomeModel_->resultAry().clear();
    }
}

void KNNHomePagesViewController::clearExpiredData() {
    // The table is detached while the rows go, so it can't ask for a row that has just been
    // removed.
    setTableViewDelegate(false);
    clearListRows();
    setTableViewDelegate(true);
    // The content loses every view but the overlay, so a new load never stacks on the old.
    if (contentScrollView_) {
        // Walks a copy of the list, as removeFromSuperview changes the original during the loop.
        for (const ui::ViewPtr& view : std::vector<ui::ViewPtr>(contentScrollView_->subviews())) {
            if (view != overlayView()) {
                view->removeFromSuperview();
            }
        }
    }
}

// --- Model answers

bool KNNHomePagesViewController::isContentEmpty() const {
    // Judged by the page asked for, not the one shown. A kind without a model here counts as
    // empty.
    const SubPage kind = kindOf(requestPageId_);
    if (kind == SubPage::FeedList) {
        return !newsFeedListModel_ || newsFeedListModel_->resultAry().empty();
    }
    if (kind == SubPage::Albums) {
        return !albumModel_ || albumModel_->resultAry().empty();
    }
    if (isTimeline(kind)) {
        return !userHomeModel_ || userHomeModel_->resultAry().empty();
    }
    return true;
}

// Compares addresses, so a late answer from another page's model is not taken for the current
// page. Kinds without a model here accept any.
bool KNNHomePagesViewController::isModelForCurrentPage(const KNModel& model) const {
    const SubPage kind = kindOf(requestPageId_);
    if (kind == SubPage::FeedList) {
        return &model == newsFeedListModel_.get();
    }
    if (kind == SubPage::Albums) {
        return &model == albumModel_.get();
    }
    if (isTimeline(kind)) {
        return &model == userHomeModel_.get();
    }
    return true;
}

void KNNHomePagesViewController::finishRefresh() {
    if (contentScrollView_) {
        contentScrollView_->setScrollEnabled(true);
    }
    pageIsLoading_ = false;
    if (refreshHeader_) {
        refreshHeader_->kvRefreshScrollViewDataSourceDidFinishedLoading(backScrollView_.get());
    }
}

void KNNHomePagesViewController::modelDidStartLoad(KNModel&) {
    pageIsLoading_ = true;
    // The loading overlay comes only when there is nothing to look at; with rows on screen, or
    // during a pull, they stay visible.
    if (isContentEmpty() && !isDragRefreshing_) {
        setOverlayStatus(KNOverlayView::kStatusLoading);
    }
}

void KNNHomePagesViewController::modelDidFinishLoad(KNModel& model) {
    pageModelAnswered();
    if (isModelForCurrentPage(model)) {
        // The shown page follows only here, on a matching answer, empty or not. After a failure or
        // a cancel it still names the last page that loaded.
        shownPageId_ = requestPageId_;
        if (isContentEmpty()) {
            overlayView()->setEmptyText(emptyText(shownPageId_));
            setOverlayStatus(KNOverlayView::kStatusEmpty);
            // The table's title row still says whose page it is.
            if (hasTitleRow(kindOf(shownPageId_)) && tableView_) {
                tableView_->reloadData();
            }
        } else {
            setOverlayStatus(KNOverlayView::kStatusNone);
            addModelViewByPageID();
        }
    }
    finishRefresh();
}

void KNNHomePagesViewController::modelDidCancelLoad(KNModel&) {
    setOverlayStatus(KNOverlayView::kStatusNone);
    finishRefresh();
}

void KNNHomePagesViewController::modelDidFailLoadWithError(KNModel&, const KCError& error) {
    showLoadFailure(&error);
}

// The error may be null. Loading marks are taken down first, whatever is shown afterwards.
void KNNHomePagesViewController::showLoadFailure(const KCError* error) {
    enableMoreButton(true);
    if (getMoreButton_) {
        getMoreButton_->hideIndicator();
    }
    if (moreBtn_) {
        moreBtn_->hideIndicator();
    }
    finishRefresh();
    if (!isContentEmpty()) {
        // The content stays; the error is only told.
        setOverlayStatus(KNOverlayView::kStatusNone);
        if (error) {
            error->showHUD();
        }
        return;
    }
    // showRequestButton may have pushed the overlay down for an earlier answer, so it returns to
    // the top before a new message.
    moveOverlayTo(0);
    usererror_ = "0";
    const base::Value* code = error ? &error->userInfo().find("error_code") : nullptr;
    // An error without a code in its information is shown with its title alone, and usererror_
    // stays "0".
    if (!code || code->isNull()) {
        overlayView()->setErrorText(error ? error->titleForError() : std::string());
        setOverlayStatus(KNOverlayView::kStatusError);
        showFailureCode(std::nullopt, error);
        return;
    }
    usererror_ = std::to_string(error->code());
    // showFailureCode may deal with a code itself by answering true; the overlay states below are
    // for the rest.
    if (showFailureCode(error->code(), error)) {
        return;
    }
    switch (error->code()) {
    case 104:
    case 200:
    case 10202:
        setOverlayStatus(KNOverlayView::kStatusForbidden);
        break;
    default:
        // An empty failed load is an error, not a closed page.
        overlayView()->setErrorText(error->titleForError());
        setOverlayStatus(KNOverlayView::kStatusError);
        break;
    }
}

void KNNHomePagesViewController::moveOverlayTo(double top) {
    gfx::Rect frame = overlayView()->frame();
    frame.origin = gfx::Point(0, top);
    overlayView()->setFrame(frame);
}

// The title and the action count only at the first call, which makes the button. Later calls put
// that button back and move the overlay.
void KNNHomePagesViewController::showRequestButton(const std::string& title, double gap, std::function<void()> action) {
    if (!requestFriendBtn_) {
        requestFriendBtn_ = KNUserHomeParts::wideAcceptButton(
            title, gfx::Rect(11, kRequestButtonTop, contentScrollView_->bounds().width() - 22, kRequestButtonHeight));
        requestFriendBtn_->addTarget(this, ui::ControlEventTouchUpInside,
                                     [action = std::move(action)](ui::Control&) { action(); });
    }
    putInContent(requestFriendBtn_);
    // With a gap of 8 the overlay starts at 10 + 47 + 8 = 65, clear of the button.
    moveOverlayTo(kRequestButtonTop + kRequestButtonHeight + gap);
}

// --- Laying out

void KNNHomePagesViewController::putInContent(const ui::ViewPtr& view) {
    // A view already in place isn't added again, which would bring it in front of its neighbours.
    if (view && contentScrollView_ && view->superview() != contentScrollView_) {
        contentScrollView_->addSubview(view);
    }
}

void KNNHomePagesViewController::setContentHeight(double height) {
    // In a view 400 high, a page of 900 gives 900, while 300 and 400 both give 401.
    const gfx::Size own = contentScrollView_->bounds().size;
    // Always one point taller than the view, so that it can be pulled.
    contentScrollView_->setContentSize(height > own.height ? gfx::Size(own.width, height)
                                                           : gfx::Size(own.width, own.height + 1));
}

double KNNHomePagesViewController::layoutTimeline() {
    // The grid is dropped rather than hidden; layoutAlbums makes a new one when the albums come
    // back.
    if (albumGridView_) {
        albumGridView_->removeFromSuperview();
        albumGridView_ = nullptr;
    }
    if (getMoreButton_) {
        getMoreButton_->hideIndicator();
    }
    isLoadMoreEnable_ = listHasMore();
    tableView_->setTableHeaderView(timelineHeaderView());
    // clearExpiredData took the table out of the content, so it is put back here, but only when
    // there are rows.
    if (listCount() > 0) {
        putInContent(tableView_);
    }
    setTableViewDelegate(true);
    tableView_->reloadData();
    // The rows are made now, not at the next drawing: what reads the table next sees them.
    tableView_->layoutIfNeeded();
    // The table's own frame and not the height of its rows, which the table scrolls itself.
    return tableView_->frame().height();
}

double KNNHomePagesViewController::layoutAlbums(double width) {
    tableView_->removeFromSuperview();
    const int32_t count = albumModel_ ? static_cast<int32_t>(albumModel_->resultAry().size()) : 0;
    // The title tells the total the model reports, which can be more than the albums loaded so
    // far.
    const std::string title = "共有" + std::to_string(albumModel_ ? albumModel_->total() : 0) + "个相册";
    if (!userHomeTitle_) {
        userHomeTitle_ = KNNUserHomeTitle::create(gfx::Rect(0, 0, width, kAlbumTitleHeight), title);
    }
    userHomeTitle_->title()->setText(title);
    putInContent(userHomeTitle_);
    if (!albumGridView_) {
        albumGridView_ = KNGridView::create(gfx::Rect());
        // Has to agree with albumGridHeight, which counts two albums to a row.
        albumGridView_->setColCount(2);
        albumGridView_->setColMargin(8);
        albumGridView_->setRowMargin(17);
        albumGridView_->setCellWidth(KNNUserAlbumGridCell::kWidth);
        albumGridView_->setCellHeight(124);
        albumGridView_->setDataSourceDelegate(listeners().grids);
        albumGridView_->setDelegate(listeners().grids);
    }
    albumGridView_->setFrame(gfx::Rect(0, kAlbumTitleHeight, width, albumGridHeight(count)));
    isLoadMoreEnable_ = false;
    if (count > 0) {
        const std::vector<std::any> rows(albumModel_->resultAry().begin(), albumModel_->resultAry().end());
        putInContent(albumGridView_);
        // After a next page the grid is told to extend itself, after a first load to start afresh.
        // In both cases it gets all the albums loaded so far.
        if (albumModel_->loadMore()) {
            albumGridView_->loadNextPageData(rows);
            if (moreBtn_) {
                moreBtn_->hideIndicator();
                moreBtn_->removeFromSuperview();
                // The old button goes with its indicator; a new one is made below if albums are
                // still left.
                moreBtn_ = nullptr;
            }
        } else {
            albumGridView_->load(rows);
        }
        // With 20 albums loaded out of 45 there is more to ask for; at 45 the button no longer
        // comes.
        isLoadMoreEnable_ = count < albumModel_->total();
    }
    double height = kAlbumTitleHeight + albumGridHeight(count);
    if (isLoadMoreEnable_) {
        const gfx::Rect frame(0, albumGridHeight(count) + 25, width, 50);
        if (!moreBtn_) {
            moreBtn_ = KNNMoreButton::create(frame, "点击查看更多");
            // The home owns the button and the button owns this action, so a strong pointer would
            // keep both alive for good.
            std::weak_ptr<KNNHomePagesViewController> weak = self<KNNHomePagesViewController>();
            moreBtn_->title()->addTarget(
                this, ui::ControlEventTouchUpInside,
                base::bindWeak(weak, [](KNNHomePagesViewController& home, ui::Control&) { home.loadNextPage(); }));
        }
        moreBtn_->setFrame(frame);
        putInContent(moreBtn_);
        height += 50;
    }
    return height;
}

// --- Scrolling, paging and refresh

double KNNHomePagesViewController::lockOffset() const {
    // The distance the cover can still travel before only its collapsed strip is left. It follows
    // the present cover height: a cover 30 lower locks 30 points sooner.
    const double cover = userCoverView_ ? userCoverView_->frame().height() : kCoverHeight;
    return cover - kCollapsedCover;
}

void KNNHomePagesViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    // While the cover is being edited coverEditingChanged moves the scroll views itself, and
    // following those moves would disturb its slide.
    if ((coverEditor_ && coverEditor_->isCoverChange()) || !backScrollView_) {
        return;
    }
    KNUserHomeParts::followScroll(scrollView, backScrollView_, *contentScrollView_, tableView_.get(), lockOffset());
    // Only the outer view's pull concerns the refresh header; the table and the content view
    // report here too.
    if (&scrollView == backScrollView_.get() && refreshHeader_) {
        refreshHeader_->kvRefreshScrollViewDidScroll(*backScrollView_);
    }
}

void KNNHomePagesViewController::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) {
    KNNavigationViewController::scrollViewDidEndDragging(scrollView, decelerate);
    if (&scrollView == backScrollView_.get() && refreshHeader_) {
        refreshHeader_->kvRefreshScrollViewDidEndDragging(*backScrollView_);
    }
    // A drag that ends without a glide gets no end of deceleration, so the check for the next page
    // is made here.
    if (!decelerate) {
        scrollViewDidEndDecelerating(scrollView);
    }
}

void KNNHomePagesViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    KNNavigationViewController::scrollViewDidEndDecelerating(scrollView);
    if (!isLoadMoreEnable_ || pageIsLoading_) {
        return;
    }
    // An offset of 600 in a view 400 high has reached the end of 1000 points of content, and the
    // next page is loaded.
    if (scrollView.contentOffset().y + scrollView.bounds().height() >= scrollView.contentSize().height) {
        loadNextPage();
    }
}

void KNNHomePagesViewController::loadNextPage() {
    if (!isLoadMoreEnable_ || pageIsLoading_) {
        return;
    }
    // Albums have no get-more row: the model is asked directly and the button shows the wait.
    if (kindOf(shownPageId_) == SubPage::Albums && albumModel_) {
        albumModel_->loadWithUid(ownerId_, true);
        if (moreBtn_) {
            moreBtn_->showIndicator();
        }
        return;
    }
    if (getMoreButton_ && !getMoreButton_->isLoading()) {
        // The row asks back through startLoadingAction.
        getMoreButton_->showIndicator();
    } else if (!getMoreButton_) {
        startLoadingAction();
    }
}

// Goes by the shown page, since it is the rows on screen that are extended. The first argument of
// loadMore asks for the next page, where loadPageModel passes false for a first one.
void KNNHomePagesViewController::startLoadingAction() {
    if (pageIsLoading_) {
        return;
    }
    const SubPage kind = kindOf(shownPageId_);
    if (kind == SubPage::FeedList && newsFeedListModel_) {
        newsFeedListModel_->loadMore(true, true);
    } else if (isTimeline(kind) && userHomeModel_) {
        userHomeModel_->loadMore(true, true);
    }
}

void KNNHomePagesViewController::kvRefreshTableHeaderDidTriggerRefresh(KVRefreshTableHeaderView& header) {
    // Set before the owner's information is fetched, so that a changePage to the same page gets
    // through and leaves the old rows in place.
    isDragRefreshing_ = true;
    KNNFeedLeavingBase::stopVoicePlayback();
    getUserInfo(true);
    header.setState(2);
}

bool KNNHomePagesViewController::kvRefreshTableHeaderDataSourceIsLoading(KVRefreshTableHeaderView&) {
    return pageIsLoading_;
}

std::shared_ptr<ui::ScrollView>
KNNHomePagesViewController::kvRefreshTableHeaderDataSourceCanceled(KVRefreshTableHeaderView&) {
    // Both the request and the flags are undone, so the next changePage is not taken for part of
    // the pull that was given up.
    if (userInfoRequest_) {
        userInfoRequest_->cancelRequest();
    }
    pageIsLoading_ = false;
    isDragRefreshing_ = false;
    if (contentScrollView_) {
        contentScrollView_->setScrollEnabled(true);
    }
    return backScrollView_;
}
