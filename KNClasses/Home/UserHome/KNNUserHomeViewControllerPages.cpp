// The sub-pages of the native home: the menu's choice, the switch between pages, what a page shows once its
// model answered, the grids, the profile block, the failure states and the comment bar over a timeline row.

#include "KNClasses/Chat/ChatRoutes.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/NewsFeedCell/KNNFeedLeavingBase.h"
#include "KNClasses/Floors/NewsFeedModel/KNNCollectionFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedListModel.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSentComment.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSimpleFeedItem.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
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
#include "KNClasses/Photos/PhotosRoutes.h"

#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/NSDateExt.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>
#include <initializer_list>

namespace {

// Turns the numeric page ids of the menu into the kinds that the base class and the layout switch
// work with. Both kindOf and pageWord go through it, so a page cannot be laid out as one kind and
// named as another. A new sub-page needs a case here: an id without one becomes Other, which
// addModelViewByPageID lays out with no views and a height of 0.
KNNHomePagesViewController::SubPage kindOfPage(int32_t pageId) {
    using SubPage = KNNHomePagesViewController::SubPage;
    switch (pageId) {
    case KNNUserHomeViewController::kVisitorsPage:
        return SubPage::Visitors;
    case KNNUserHomeViewController::kTimelinePage:
        return SubPage::FeedList;
    case KNNUserHomeViewController::kProfilePage:
        return SubPage::Profile;
    case KNNUserHomeViewController::kAlbumsPage:
        return SubPage::Albums;
    case KNNUserHomeViewController::kBlogsPage:
        return SubPage::Blogs;
    case KNNUserHomeViewController::kStatusesPage:
        return SubPage::Statuses;
    case KNNUserHomeViewController::kSharesPage:
        return SubPage::Shares;
    case KNNUserHomeViewController::kFavouritesPage:
        return SubPage::Favourites;
    default:
        return SubPage::Other;
    }
}

} // namespace

KNNHomePagesViewController::SubPage KNNUserHomeViewController::kindOf(int32_t subPageId) const {
    return kindOfPage(subPageId);
}

// Static, so it cannot ask the virtual kindOf and uses the free function instead.
std::string_view KNNUserHomeViewController::pageWord(int32_t pageId) {
    return KNNHomePagesViewController::pageWord(kindOfPage(pageId));
}

// --- The menu

void KNNUserHomeViewController::navigationExtendViewControllerDidSelectIndex(KNNavigationExtendViewController& menu,
                                                                             uint32_t index) {
    // The index is checked before anything changes, because extendItems() is indexed with it
    // further down. An index past the end leaves firstPageDecided_ and the bar as they were.
    if (index >= extendItems().size()) {
        return;
    }
    // Set before the base class acts on the choice, so whatever that call sets off already finds
    // the first page decided.
    firstPageDecided_ = true;
    KNNHomePagesViewController::navigationExtendViewControllerDidSelectIndex(menu, index);
    if (isOwnHome()) {
        const auto& item = extendItems()[index];
        // An empty menu entry counts as page 0, which is none of the sub-page ids.
        buildOwnBarButtons(item ? item->ID : 0);
    }
}

void KNNUserHomeViewController::navigationBar(KNNavigationBar& bar, bool didClickExpand) {
    KNNavigationViewController::navigationBar(bar, didClickExpand);
    // Only opening the menu on the signed-in member's own home is logged, not closing it and not
    // another member's menu. With nobody signed in the owner is compared with 0.
    if (didClickExpand && ownerId_ == KCMainUser::sharedInstance()->userId().value_or(0)) {
        KNActionLogManager::sharedInstance()->addAnActionWithHtf("10230");
    }
}

// --- Switching

std::string KNNUserHomeViewController::ownerWord() const {
    // On another member's home the word is the name from the profile summary, so it is empty while
    // the summary has no "user_name".
    return isOwnHome() ? "我" : std::string(profile_.find("user_name").asString().value_or(""));
}

std::pair<std::string, std::string> KNNUserHomeViewController::timelineOwner() const {
    return {std::string(profile_.find("user_name").asString().value_or("")),
            std::string(profile_.find("main_url").asString().value_or(""))};
}

// Also marks the first page as decided when a page is loaded without a tap in the menu. The strips
// are created on the first load of the own statuses page; the reviewStrips_ test keeps later loads
// of that page from making a second set.
void KNNUserHomeViewController::willLoadPage(int32_t pageId) {
    firstPageDecided_ = true;
    if (pageId == kStatusesPage && isOwnHome() && !reviewStrips_) {
        loadReviewStrips();
    }
}

// Starts the two models this class owns itself and does nothing for other ids. The answers come
// back through the shared models listener and are matched to the page by isModelForCurrentPage.
void KNNUserHomeViewController::loadOtherPage(int32_t pageId) {
    const std::shared_ptr<KNModelDelegate> delegate = listeners().models;
    if (pageId == kVisitorsPage) {
        // Each load of the visitors gets a new model. An answer from the replaced one no longer
        // matches visitorModel_ and so is not taken for the current page.
        visitorModel_ = KNNVisitorDataSource::create();
        visitorModel_->addDelegate(delegate);
        visitorModel_->loadWithUid(ownerId_);
    } else if (pageId == kProfilePage) {
        // Unlike the visitors' model, this one is kept and loaded again. The delegate is added
        // only on creation, so that reloading does not register it a second time.
        if (!profileModel_) {
            profileModel_ = KNNProfileModel::create();
            profileModel_->addDelegate(delegate);
        }
        profileModel_->loadWithUid(ownerId_);
    }
}

// Empties the rows but keeps the models, so later code can still ask them. The profile holds its
// data in two places and needs both cleared; a model that was never created is skipped.
void KNNUserHomeViewController::clearOtherRows(SubPage kind) {
    if (kind == SubPage::Visitors && visitorModel_) {
        visitorModel_->resultAry().clear();
    } else if (kind == SubPage::Profile && profileModel_) {
        profileModel_->clearData();
        profileModel_->resultAry().clear();
    }
}

// --- Model answers

bool KNNUserHomeViewController::isContentEmpty() const {
    // Asks about the requested page, not the shown one, as the two can differ during a switch. A
    // model that does not exist yet counts as empty.
    switch (requestPageId_) {
    case kVisitorsPage:
        return !visitorModel_ || visitorModel_->resultAry().empty();
    case kProfilePage:
        return !profileModel_ || profileModel_->isEmpty();
    default:
        return KNNHomePagesViewController::isContentEmpty();
    }
}

// Compares addresses, not types or ids, so a late answer from another page's model or from a
// replaced visitors' model is turned down. A null member matches nothing, since the argument is a
// reference.
bool KNNUserHomeViewController::isModelForCurrentPage(const KNModel& model) const {
    switch (requestPageId_) {
    case kVisitorsPage:
        return &model == visitorModel_.get();
    case kProfilePage:
        return &model == profileModel_.get();
    default:
        return KNNHomePagesViewController::isModelForCurrentPage(model);
    }
}

std::string KNNUserHomeViewController::emptyText(int32_t pageId) const {
    return pageId == kStatusesPage ? std::string(kEmptyTimelineText) : "暂无" + std::string(pageWord(pageId));
}

// Code 6 shows the network text and 20006 the closed state, and both return true. A missing code
// also returns true, though nothing is shown here. Any other code, such as 104, returns false and
// leaves the display to the caller.
bool KNNUserHomeViewController::showFailureCode(std::optional<int64_t> code, const KCError*) {
    if (code == 6) {
        overlayView()->setErrorText("网络不给力，请稍候重试(6)");
        setOverlayStatus(KNOverlayView::kStatusError);
        return true;
    }
    // An empty optional is unequal to 20006 and therefore enters this branch too, where !code
    // tells it apart from a real code.
    if (code != 20006) {
        return !code;
    }
    setOverlayStatus(KNOverlayView::kStatusForbidden);
    if (requestPageId_ == kProfilePage && !isOwnHome()) {
        // The button's block holds the home weakly, so a button that outlives the home neither
        // keeps it alive nor calls into it.
        std::weak_ptr<KNNUserHomeViewController> weak = self<KNNUserHomeViewController>();
        showRequestButton("加为好友", 10, [weak] {
            if (const auto home = weak.lock()) {
                home->reqFriendBtnClicked();
            }
        });
    }
    return true;
}

void KNNUserHomeViewController::reqFriendBtnClicked() {
    addFriend();
}

// --- Building the page

int32_t KNNUserHomeViewController::visitorGridHeight(int32_t count) {
    // Rounds up to full rows of four. A row takes 108 points, the 96 of a cell plus the 12 of the
    // row margin, and one more margin closes the grid. Five visitors make (5 + 3) / 4 = 2 rows and
    // 2 * 108 + 12 = 228 points; none make 12.
    return (count + 3) / 4 * 108 + 12;
}

// Gives the header for the table by page and owner: the chat button over another member's feed,
// the strips over the own statuses. The strips may not exist yet, hence the third test; every
// other case has no header.
ui::ViewPtr KNNUserHomeViewController::timelineHeaderView() {
    if (shownPageId_ == kTimelinePage && !isOwnHome()) {
        return buildStartChatHeaderView();
    }
    if (shownPageId_ == kStatusesPage && isOwnHome() && reviewStrips_) {
        return reviewStrips_->header();
    }
    return nullptr;
}

// Rebuilds the content for shownPageId_: takes out the views of all pages, puts in those of the
// shown one and sets the height they need. It can be called repeatedly, because title, visitor
// grid and profile block are created once and then reused. Before the content scroll view exists
// it does nothing.
void KNNUserHomeViewController::addModelViewByPageID() {
    if (!contentScrollView_) {
        return;
    }
    const double width = backScrollView_->bounds().width();
    // Only the shown page's views stay in the content.
    for (const ui::ViewPtr& view : std::vector<ui::ViewPtr>{
             tableView_, visitorGridView_, albumGridView_, userHomeTitle_, profileView_, moreBtn_, requestFriendBtn_}) {
        // Many of these views are created on first use and may be null. One that currently sits in
        // another parent is left there.
        if (view && view->superview() == contentScrollView_) {
            view->removeFromSuperview();
        }
    }
    double contentHeight = 0;
    switch (kindOf(shownPageId_)) {
    case SubPage::Visitors: {
        // Let go only after the loop above has taken the grid out of the content; the other way
        // round the old grid would stay there with no member left to remove it.
        albumGridView_ = nullptr;
        const int32_t count = visitorModel_ ? static_cast<int32_t>(visitorModel_->resultAry().size()) : 0;
        // The title shows the model's total() while the grid is sized by the rows it holds, so the
        // two numbers need not agree.
        const std::string title = "最近来访(" + std::to_string(visitorModel_ ? visitorModel_->total() : 0) + ")";
        if (!userHomeTitle_) {
            userHomeTitle_ = KNNUserHomeTitle::create(gfx::Rect(0, 0, width, KNNUserHomeTitle::kHeight), title);
        }
        // Needed although create gets the same text: on later passes the title view is reused and
        // would still show the earlier count.
        userHomeTitle_->title()->setText(title);
        putInContent(userHomeTitle_);
        if (!visitorGridView_) {
            visitorGridView_ = KNGridView::create(gfx::Rect());
            visitorGridView_->setColCount(4);
            // The row margin of 12 and the cell height of 96 below are also built into
            // visitorGridHeight as 108, and the four columns as its divisor. Change them together,
            // or the frame no longer fits the rows.
            visitorGridView_->setColMargin(12);
            visitorGridView_->setRowMargin(12);
            visitorGridView_->setCellWidth(68);
            visitorGridView_->setCellHeight(96);
            visitorGridView_->setDataSourceDelegate(listeners().grids);
            visitorGridView_->setDelegate(listeners().grids);
        }
        // The top is a literal 25, while the content height below adds KNNUserHomeTitle::kHeight.
        // A new title height therefore has to be carried over to this line.
        visitorGridView_->setFrame(gfx::Rect(0, 25, width, visitorGridHeight(count)));
        // Without visitors the grid is neither loaded nor put in; the page is then the title and
        // the 12 points visitorGridHeight gives for 0.
        if (count > 0) {
            // Each row is wrapped in std::any, which instanceGridCellWithFrame and
            // gridViewItemSelected unwrap by exact type. A different pointer type here would leave
            // them with no match.
            visitorGridView_->load(
                std::vector<std::any>(visitorModel_->resultAry().begin(), visitorModel_->resultAry().end()));
            putInContent(visitorGridView_);
        }
        contentHeight = KNNUserHomeTitle::kHeight + visitorGridHeight(count);
        break;
    }
    case SubPage::Profile:
        albumGridView_ = nullptr;
        // After a failed load the profile stays as the failure left it: closed for a code that closes it, an
        // error for any other failure (none kept as "0"), never a closed profile for a broken reply.
        if (usererror_ && *usererror_ != "200") {
            // The three listed codes close the page. "0", kept when the server sent no code, is
            // not among them and gives the error state.
            const bool closed = *usererror_ == "104" || *usererror_ == "10202" || *usererror_ == "20006";
            setOverlayStatus(closed ? KNOverlayView::kStatusForbidden : KNOverlayView::kStatusError);
            finishRefresh();
            // Leaves before setContentHeight, so the content keeps its earlier height, and the
            // profile block removed by the loop stays out. The refresh has to be ended first, as
            // nothing after this point runs.
            return;
        }
        if (!profileView_) {
            profileView_ = KNNProfileView::create(gfx::Rect(0, 0, width, 0));
            profileView_->setRowMargin(0);
            profileView_->setBackgroundColor(gfx::Color::clearColor());
            profileView_->setDelegate(self<KNNProfileViewDelegate>());
        }
        profileView_->setUserid(ownerId_);
        // Until the model has data the block exists but stays out of the content. A newly created
        // one has a height of 0, which is then also the content's height.
        if (profileModel_ && !profileModel_->isEmpty()) {
            putInContent(profileView_);
            // The settings are handed over ahead of load, so they are in place when the block is
            // filled from the model.
            profileView_->setNeedShowNearbyProfile(isNearbyUserHome_);
            profileView_->setIsFriend(isFriend_);
            profileView_->load(profileModel_);
        }
        // Read after load, which may have resized the block. Later changes of its size arrive
        // through nativeProfileViewFrameChanged.
        contentHeight = profileView_->frame().height();
        break;
    case SubPage::Albums:
        contentHeight = layoutAlbums(width);
        break;
    case SubPage::Other:
        break;
    // The feed, blogs, statuses, shares and favourites all end up here, because they share one
    // table.
    default:
        contentHeight = layoutTimeline();
        break;
    }
    setContentHeight(contentHeight);
}

// Created on first use and kept for later layouts. The outer scroll view must exist by then, as
// the width is taken from it.
const std::shared_ptr<KNNStartChatHeaderView>& KNNUserHomeViewController::buildStartChatHeaderView() {
    if (!startChatHeaderView_) {
        startChatHeaderView_ = KNNStartChatHeaderView::create(
            gfx::Rect(0, 0, backScrollView_->bounds().width(), KNNStartChatHeaderView::kHeight));
        // The home owns this view and the view owns the block, so a strong reference to the home
        // would form a cycle and neither would be freed.
        std::weak_ptr<KNNUserHomeViewController> weak = self<KNNUserHomeViewController>();
        startChatHeaderView_->setStartChatBlock(
            base::bindWeak(weak, [](KNNUserHomeViewController& home) { home.startChat(); }));
        startChatHeaderView_->startChatButton()->setTitle("开始聊天吧~", ui::ControlStateNormal);
    }
    return startChatHeaderView_;
}

// Serves both the header's button and the chat button of the profile block. The name comes from
// the profile summary and is empty if that has none.
void KNNUserHomeViewController::startChat() {
    ChatRoutes::kDialogue.push({std::to_string(ownerId_),
                                std::string(profile_.find("user_name").asString().value_or("")), std::nullopt,
                                std::nullopt});
}

// --- Grids

ui::ViewPtr KNNUserHomeViewController::instanceGridCellWithFrame(const gfx::Rect& frame, const std::any& data) {
    // The pointer form of any_cast gives null for another type instead of throwing, which lets one
    // method serve both grids. A null item also fails the test and falls through to the next kind,
    // and in the end to nullptr.
    if (const auto* visitor = std::any_cast<KNNVisitorItemPtr>(&data); visitor && *visitor) {
        auto cell = KNNVisitorGridCell::create(frame, (*visitor)->headUrl);
        cell->name()->setText((*visitor)->name);
        // A visitor without a time, or with one the formatter returns nothing for, gets an empty
        // label.
        cell->time()->setText((*visitor)->time ? NSDateExt::stringForVisitorTitle(*(*visitor)->time).value_or("") : "");
        return cell;
    }
    if (const auto* album = std::any_cast<KNNUserAlbumItemPtr>(&data); album && *album) {
        return KNNUserAlbumGridCell::createForAlbum(frame, **album);
    }
    return nullptr;
}

// The index is not needed because the data carries the item itself. An album is opened under
// ownerId_, the member of this home, while a visitor brings their own id.
void KNNUserHomeViewController::gridViewItemSelected(int32_t, const std::any& data) {
    if (const auto* visitor = std::any_cast<KNNVisitorItemPtr>(&data); visitor && *visitor) {
        openUserHome((*visitor)->userId, (*visitor)->name, (*visitor)->headUrl);
    } else if (const auto* album = std::any_cast<KNNUserAlbumItemPtr>(&data); album && *album) {
        PhotosRoutes::kAlbum.push({ownerId_, (*album)->albumId, std::nullopt, std::nullopt, base::Value()});
    }
}

void KNNUserHomeViewController::loadReviewStrips() {
    std::weak_ptr<KNNUserHomeViewController> weak = self<KNNUserHomeViewController>();
    // Before the view is loaded there is no outer scroll view to measure, so the strips take the
    // screen's width. The callback holds the home weakly, because the home owns the strips.
    reviewStrips_ = KNNHomeReviewStrips::create(
        backScrollView_ ? backScrollView_->bounds().width() : gfx::Screen::size().width, asides(),
        base::bindWeak(weak, [](KNNUserHomeViewController& home) {
            // Shown at once when the statuses are on screen; otherwise with them.
            if (home.shownPageId_ == kStatusesPage && home.requestPageId_ == kStatusesPage && !home.pageIsLoading_ &&
                home.timelineCount() > 0) {
                home.addModelViewByPageID();
            }
        }));
    // Loading starts only after reviewStrips_ is assigned. If the callback ran during the load,
    // timelineHeaderView would otherwise still see null and leave the strips out.
    reviewStrips_->loadWithUid(ownerId_);
}

// Without a visitor it returns before the voices are stopped, so playback goes on when there is
// nothing to open.
void KNNUserHomeViewController::visitorReviewItemSelected(int32_t, const KNNVisitorItemPtr& visitor) {
    if (!visitor) {
        return;
    }
    KNNFeedLeavingBase::stopVoicePlayback();
    openUserHome(visitor->userId, visitor->name, visitor->headUrl);
}

// Only the id goes to the new home; the name and picture are accepted for the callers' sake and
// not used. Outside a navigation controller nothing is pushed and the new home is released on
// return.
void KNNUserHomeViewController::openUserHome(int64_t userId, const std::string&, const std::string&) {
    auto home = KNBaseViewController::make<KNNUserHomeViewController>();
    home->initWithUserId(userId);
    if (const auto navigation = navigationController()) {
        navigation->pushViewController(home, true);
    }
}

// --- Profile block

void KNNUserHomeViewController::nativeProfileViewButtonClicked(KNNProfileModel& model, int32_t buttonId) {
    // A tap that belongs to a model other than the current one is ignored, so the answer to a
    // friend request cannot come from outdated data. This also covers the case where no model
    // exists.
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
    // The name falls back to the header's label only if the summary has no "user_name"; one that
    // is present but empty is used as it is. The label's text is read either way, so nameLabel_
    // must exist.
    if (auto friends = FriendsRoutes::makeList(
            {ownerId_, kind, std::string(profile_.find("user_name").asString().value_or(nameLabel_->text()))})) {
        pushScreen(friends);
    }
}

// Picks the editor by section: 1 basic information, 2 schools, 3 work, 4 contact, 5 interests.
// Schools and work open an adding screen while they have no entries and the editing screen
// afterwards. Other tags open nothing.
void KNNUserHomeViewController::nativeProfileViewUpdate(KNNProfileView& view, int32_t tag) {
    if (!profileModel_) {
        return;
    }
    bool present = false;
    if (tag == 2) {
        const auto& schools = profileModel_->schoolInfo();
        // The schools are grouped by kind, and a kind can be there with an empty list. Two kinds
        // without a school therefore count as not present and lead to the adding screen.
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
        // The conversion gives both branches of the conditional the common base pointer; their own
        // types differ.
        editor = present ? std::shared_ptr<KNNProfileEditViewController>(
                               KNBaseViewController::make<KNNProfileSchoolInfoEditViewController>())
                         : KNBaseViewController::make<KNNAddSchoolInfoViewController>();
        break;
    case 3:
        if (present) {
            editor = KNBaseViewController::make<KNNProfileWorkInfoEditViewController>();
        } else {
            auto add = KNBaseViewController::make<KNNEditWorkInfoViewController>();
            // Set through the derived pointer, since editor is typed as the base class.
            add->setAddNew(true);
            editor = add;
        }
        break;
    case 4: {
        auto contact = KNBaseViewController::make<KNNEditContactInfoViewController>();
        // The contact editor takes the model its own way and leaves before the common steps at the
        // end, so the source, type and update delegate set there do not apply to it.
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
    // Told by the screen that was made. The adding screens start without an existing entry and so
    // get neither the source model nor the section's type.
    const bool adding = std::dynamic_pointer_cast<KNNAddSchoolInfoViewController>(editor) ||
                        std::dynamic_pointer_cast<KNNEditWorkInfoViewController>(editor);
    if (!adding) {
        editor->setOriginSource(profileModel_);
        editor->setProfileType(tag);
    }
    // The editor reports back to the block that asked for it. shared_from_this requires that block
    // to be held by a shared_ptr already, as profileView_ is.
    editor->setUpdateDelegate(std::static_pointer_cast<KNNProfileView>(view.shared_from_this()));
    pushScreen(editor);
}

// The viewer is looked up by class name, so it can be missing; then, or without a source on the
// block, the tap does nothing.
void KNNUserHomeViewController::nativeProfileViewPhotoClicked(KNNProfileView& view, int32_t index) {
    const KNControllerClass* viewer = KNControllerFactory::classNamed("KNPhotoViewController");
    if (!view.source() || !viewer) {
        return;
    }
    base::Array urls;
    for (const base::Value& photo : view.source()->newestPhotoItems()) {
        const std::string large(photo.find("large_url").asString().value_or(""));
        // Every photo adds exactly one entry, even if both addresses are empty. Skipping one would
        // shift the rest, and the tapped index would open the wrong picture.
        urls.emplace_back(large.empty() ? std::string(photo.find("main_url").asString().value_or("")) : large);
    }
    // The arguments follow the order of the parts in the selector text: first the addresses, then
    // the start page.
    auto screen = KNControllerFactory::invoke(*viewer, "initWithPhotoUrlStrings:initialPageIndex:",
                                              {base::Value(std::move(urls)), base::Value(int64_t{index})});
    if (!screen) {
        return;
    }
    auto navigation = KNNavigationController::create(screen);
    navigation->setNavigationBarHidden(true, false);
    KNNFeedLeavingBase::presentOnRoot(navigation, true);
}

// Takes over the new height alone. A full addModelViewByPageID would load the block again, which
// could change its frame and lead back here.
void KNNUserHomeViewController::nativeProfileViewFrameChanged(KNNProfileView& view) {
    setContentHeight(view.frame().height());
}

// --- The comment bar over a timeline row

namespace {

// Kinds not listed are commented on as blogs-like items: kind 2, "id", "user_id".
const KNNHomePagesViewController::CommentKind kUserHomeCommentKinds[] = {
    {{503, 504}, {15, "status_id", "owner_id"}},
    {{580}, {10, "status_id", "owner_id"}},
    {{2108, 2109}, {4, "status_id", "owner_id"}},
    {{1101}, {5, "cid", "uid"}},
    {{1104}, {6, "id", "owner_id"}},
    {{1105}, {7, "want_to_id", "owner_id"}},
    {{601, 2012}, {2, "id", "user_id"}},
    {{701, 8024, 8026, 8028}, {13, "pid", "uid"}},
    {{709}, {0, "aid", "uid"}},
    {{710}, {11, "pid", "uid"}},
    {{2013, 8905}, {1, "pid", "uid"}},
    {{111}, {12, "id", "user_id"}},
    {{103, 8025, 8027, 8029}, {14, "id", "user_id"}},
    {{102, 104, 107, 110, 2003, 2004, 2005, 2006, 2009, 3801, 3802, 3803, 3804, 8001, 8002, 8020, 8022},
     {3, "id", "user_id"}},
};

} // namespace

// Reads only its arguments, so it gives the same result for the same row, frame and owner whatever
// page is shown. The type decides kind and keys, the item's class decides which id is sent.
base::Dictionary KNNUserHomeViewController::publishParams(const KNNNewsFeedItemBase& item, const gfx::Rect& cellFrame,
                                                          int64_t ownerId) {
    const int32_t type = item.type();
    KNNCommentTarget target = commentTargetOf(type, kUserHomeCommentKinds);
    int64_t id = item.feedSourceId();
    // Several photos of one upload are commented on as their album.
    if (type == 2013 && item.attachedPhotoCount() >= 2) {
        // Changes the key and not the id: feedSourceId() is sent either way, under "pid" for a
        // single photo and under "aid" from two photos on.
        target.idKey = "aid";
    }
    if (const auto* favourite = dynamic_cast<const KNNCollectionFeedItem*>(&item)) {
        // A favourite is addressed by its own feed id. This has to come before barParams, which
        // receives the id as an argument.
        id = item.feedId();
        if (type == 65531) {
            // Replaces the kind 2 that 65531 gets as an unlisted type; "id" and "user_id" remain.
            target.kind = favourite->collectionType() == 2 ? 14 : 3;
        }
    }
    base::Dictionary params = KNNSentComment::barParams(item, cellFrame, target, id, ownerId, kCollapsedCover);
    // Added after barParams has made the dictionary, and only for a 580 row that has a voice; in
    // other rows this step sets no "voice_id".
    if (const auto* simple = dynamic_cast<const KNNSimpleFeedItem*>(&item); simple && type == 580 && simple->voice()) {
        params.set("voice_id", base::Value(int64_t{simple->voice()->voiceID()}));
    }
    return params;
}
