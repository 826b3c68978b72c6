/*
 * Feeds a friend table from the letter sections of its KNFriendsModel and keeps the pull header,
 * the overlay and the search in step with each load. A reload starts in rsReloadData for the pull
 * or in refreshFriends for the button; both raise haveFriendRequest_ and end in load(false) on the
 * model. The outcome comes back through modelDidFinishLoad, modelDidCancelLoad or
 * recoverFromFailedLoad, which lower the flag again. The table methods read the model directly, so
 * the table has to be reloaded after the sections change. markedExtendSectionView_ remembers the
 * title bar whose surname strip was opened last.
 */
#include "KNClasses/Floors/FriendsShared/KNFriendsBaseViewController.h"

#include "KNClasses/Floors/FriendsShared/KNPickerBar.h"

#include "KNClasses/Floors/Shell/KSPannableNavigation.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"

#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/DispatchQueue.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TextField.h"

#include <algorithm>

KNFriendsBaseViewController::KNFriendsBaseViewController() {
    setDragToRefresh(true);
}

KNFriendsBaseViewController::~KNFriendsBaseViewController() = default;

// friendsModel() casts the model without a check, so an override must also install a
// KNFriendsModel or a class derived from it.
void KNFriendsBaseViewController::createModel() {
    auto model = KNFriendsModel::create(KCMainUser::sharedInstance()->userId());
    model->setFromCache(true);
    setModel(model);
}

void KNFriendsBaseViewController::loadView() {
    KNNavigationTableViewController::loadView();
    if (refreshTableHeaderView()) {
        refreshTableHeaderView()->refreshLastUpdatedDate();
    }
    tableView()->setBackgroundColor(KCResManager::sharedInstance()->colorForKey("38aFriendListBackgroundColor"));
    setOverlayStatus(KNOverlayView::kStatusLoading);
    haveFriendRequest_ = false;
}

void KNFriendsBaseViewController::viewDidLoad() {
    KNNavigationTableViewController::viewDidLoad();
    // This only starts the read. The list arrives in a later turn of the main queue through the
    // model's delegates, so the loading overlay set in loadView stays up until then.
    friendsModel().loadFromCache();
}

void KNFriendsBaseViewController::viewWillAppear(bool animated) {
    KNNavigationTableViewController::viewWillAppear(animated);
    markedExtendSectionView_.reset();
}

void KNFriendsBaseViewController::viewDidAppear(bool animated) {
    KNNavigationTableViewController::viewDidAppear(animated);
    // The hook gets false on the first appearance and true on later ones, so firstAppear_ may be
    // cleared only after the call.
    showFriendRequestHeaderActionWithAnimation(!firstAppear_);
    firstAppear_ = false;
    if (tableView()) {
        tableView()->setContentInset({});
    }
}

void KNFriendsBaseViewController::viewWillDisappear(bool animated) {
    // An open surname strip is folded on the way out, so the screen does not come back with it
    // still open.
    resetSectionViewState();
    KNNavigationTableViewController::viewWillDisappear(animated);
}

void KNFriendsBaseViewController::kelvorViewDidUnload() {
    searchBarLine_.reset();
    KNNavigationTableViewController::kelvorViewDidUnload();
}

bool KNFriendsBaseViewController::showFriendRequestHeaderActionWithAnimation(bool) {
    return false;
}

// --- Model

void KNFriendsBaseViewController::modelDidStartLoad(KNModel& model) {
    KNNavigationTableViewController::modelDidStartLoad(model);
    haveFriendRequest_ = true;
}

// The search gets the new list first, then the table reloads, and only then are the header and the
// overlay settled. An override that does not call this must lower haveFriendRequest_ itself, or
// refreshFriends goes on ignoring taps.
void KNFriendsBaseViewController::modelDidFinishLoad(KNModel&) {
    // The search always covers the list last loaded.
    if (const auto results = searchViewController()) {
        // A results screen with another kind of model makes the cast null, and then nothing is
        // handed over.
        if (const auto searchModel = std::dynamic_pointer_cast<KNFriendsModel>(results->model())) {
            searchModel->setChatPersons(friendsModel().chatPersons());
        }
    }
    if (const auto& table = tableView()) {
        table->setContentOffset({0, 0});
        table->reloadData();
    }
    rsReloadDataFinished();
    changeEmptyShow();
}

void KNFriendsBaseViewController::modelDidCancelLoad(KNModel& model) {
    changeEmptyShow();
    haveFriendRequest_ = false;
    KNNavigationTableViewController::modelDidCancelLoad(model);
}

void KNFriendsBaseViewController::rsReloadData() {
    // Raised before the load because the pull header asks for this flag in
    // kvRefreshTableHeaderDataSourceIsLoading.
    haveFriendRequest_ = true;
    if (refreshTableHeaderView()) {
        refreshTableHeaderView()->setState(KVRefreshTableHeaderView::kStateRefreshing);
    }
    friendsModel().load(false);
}

void KNFriendsBaseViewController::rsReloadDataFinished() {
    haveFriendRequest_ = false;
    if (refreshTableHeaderView() && tableView()) {
        refreshTableHeaderView()->kvRefreshScrollViewDataSourceDidFinishedLoading(tableView().get());
    }
}

void KNFriendsBaseViewController::changeEmptyShow() {
    showEmptyState(kEmptyText);
}

// Goes by the persons and not by the sections, so the extra head section of the focus list does
// not count as a friend.
void KNFriendsBaseViewController::showEmptyState(std::string_view text) {
    if (friendsModel().chatPersons().empty()) {
        if (overlayView()) {
            overlayView()->setEmptyText(std::string(text));
        }
        setOverlayStatus(KNOverlayView::kStatusEmpty);
    } else {
        setOverlayStatus(KNOverlayView::kStatusNone);
    }
}

void KNFriendsBaseViewController::resetSectionViewState() {
    if (markedExtendSectionView_) {
        markedExtendSectionView_->extendByBtnIsOpenOrNot(false);
    }
    markedExtendSectionView_.reset();
}

// --- Sections

const KNFriendsSection* KNFriendsBaseViewController::sectionAt(int section) const {
    const auto& sections = friendsModel().chatSectionPersons();
    // Takes off the fixed sections a subclass puts in front. With an offset of 2, table section 3
    // is model section 1, while table section 1 becomes -1 and gives nullptr.
    const int index = section - modelSectionOffset();
    return index >= 0 && index < static_cast<int>(sections.size()) ? &sections[static_cast<size_t>(index)] : nullptr;
}

// Expects a model section, without the offset that sectionAt takes off; an index out of range
// gives nullptr. The pointer leads into the model's sections and is good only until they are next
// rebuilt.
const base::Value* KNFriendsBaseViewController::personAt(int modelSection, int row) const {
    const auto& sections = friendsModel().chatSectionPersons();
    if (modelSection < 0 || modelSection >= static_cast<int>(sections.size())) {
        return nullptr;
    }
    const base::Array& persons = sections[static_cast<size_t>(modelSection)].personsInfo;
    return row >= 0 && row < static_cast<int>(persons.size()) ? &persons[static_cast<size_t>(row)] : nullptr;
}

int KNFriendsBaseViewController::numberOfSectionsInTableView(ui::TableView&) {
    return static_cast<int>(friendsModel().chatSectionPersons().size()) + modelSectionOffset();
}

int KNFriendsBaseViewController::numberOfRowsInSection(ui::TableView&, int section) {
    const KNFriendsSection* record = sectionAt(section);
    // Sections in front of the model's own have no record and report 0 rows here, so a subclass
    // with such sections must answer for them itself.
    return record ? static_cast<int>(record->personsInfo.size()) : 0;
}

std::optional<std::string> KNFriendsBaseViewController::titleForHeaderInSection(ui::TableView&, int section) {
    const KNFriendsSection* record = sectionAt(section);
    if (!record || !record->sectionInfo) {
        return std::nullopt;
    }
    return record->sectionInfo->letter;
}

// A section without sectionInfo, such as the head of the focus list, adds no title, so a position
// in this list can differ from the section number.
std::vector<std::string> KNFriendsBaseViewController::sectionIndexTitlesForTableView(ui::TableView&) {
    std::vector<std::string> titles;
    for (const KNFriendsSection& record : friendsModel().chatSectionPersons()) {
        if (record.sectionInfo) {
            titles.push_back(record.sectionInfo->letter);
        }
    }
    return titles;
}

ui::ViewPtr KNFriendsBaseViewController::viewForHeaderInSection(ui::TableView& tableView, int section) {
    const KNFriendsSection* record = sectionAt(section);
    if (!record || !record->sectionInfo || record->sectionInfo->letter.empty()) {
        return nullptr;
    }
    // The surnames scroll to rows of this table section, wherever the model's section sits.
    std::vector<KSFamilyNameInfo> families = record->sectionInfo->familyNames;
    for (KSFamilyNameInfo& family : families) {
        // Changes the copy only, not the model. With an offset of 1, a surname stored under
        // section 4 gets table section 5.
        family.section = section;
    }
    auto header = KNFriendsSectionView::initWithTitleArray(families, tableView.bounds().width());
    header->setExpButtonTitle(record->sectionInfo->letter, static_cast<int>(record->personsInfo.size()));
    header->expButton()->indexPath = ui::IndexPath::forRow(0, section);
    header->setAlpha(1);
    header->setDelegate(std::dynamic_pointer_cast<KNFriendsSectionDelegate>(sharedFromThis()));
    return header;
}

// Sections with no title, an empty one or "@" take up no room. For the others a header is built
// just to measure it: a frame 20 high is raised to the minimum of 32, and one 50 high stays 50.
std::optional<double> KNFriendsBaseViewController::heightForHeaderInSection(ui::TableView& tableView, int section) {
    const auto title = titleForHeaderInSection(tableView, section);
    if (!title || title->empty() || *title == "@") {
        return 0.0;
    }
    const ui::ViewPtr header = viewForHeaderInSection(tableView, section);
    if (!header) {
        return kMinimumHeaderHeight;
    }
    return std::max(header->frame().height(), kMinimumHeaderHeight);
}

std::optional<double> KNFriendsBaseViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return kRowHeight;
}

void KNFriendsBaseViewController::scrollViewWillBeginDragging(ui::ScrollView& scrollView) {
    KNNavigationTableViewController::scrollViewWillBeginDragging(scrollView);
    // The test for an open strip keeps later drags from folding the same bar again.
    if (markedExtendSectionView_ && markedExtendSectionView_->expButton()->open) {
        markedExtendSectionView_->extendByBtnIsOpenOrNot(false);
    }
}

// --- Pull-to-refresh

void KNFriendsBaseViewController::kvRefreshTableHeaderDidTriggerRefresh(KVRefreshTableHeaderView&) {
    rsReloadData();
}

bool KNFriendsBaseViewController::kvRefreshTableHeaderDataSourceIsLoading(KVRefreshTableHeaderView&) {
    return haveFriendRequest_;
}

// --- Title bars

void KNFriendsBaseViewController::sectionHeaderViewWithActionByExtendButton(KNFriendsSectionView& view,
                                                                            KNFriendsSectionButton&) {
    markedExtendSectionView_ = std::static_pointer_cast<KNFriendsSectionView>(view.shared_from_this());
    // Above the rows that follow, so the opened strip is not covered.
    if (const ui::ViewPtr parent = view.superview()) {
        // The local pointer holds the bar while it has no parent. Added again as the last subview,
        // it is drawn above its siblings.
        const auto keep = markedExtendSectionView_;
        keep->removeFromSuperview();
        parent->addSubview(keep);
    }
}

void KNFriendsBaseViewController::sectionHeaderViewWithActionByTitleButton(KNFriendsSectionView& view,
                                                                           KNFriendsSectionButton& button) {
    if (tableView()) {
        tableView()->scrollToRowAtIndexPath(button.indexPath, ui::TableViewScrollPosition::Top, true);
    }
    // The section is read from the expand button, whose index path viewForHeaderInSection sets to
    // the table section, and not from the button that was tapped.
    inTopSection_ = view.expButton()->indexPath.section;
}

// --- Search and pan

void KNFriendsBaseViewController::forbidPanGesture(bool forbid) {
    if (auto* pannable = dynamic_cast<KSPannableNavigation*>(navigationController().get())) {
        pannable->setPanGestureType(forbid ? KSPannableNavigation::kPanGestureOff : 3);
    }
}

void KNFriendsBaseViewController::setPanOff() {
    if (auto* pannable = dynamic_cast<KSPannableNavigation*>(navigationController().get())) {
        pannable->setPanGestureType(KSPannableNavigation::kPanGestureOff);
    }
}

void KNFriendsBaseViewController::viewWillOutside() {
    const auto& search = searchDisplayController();
    if (search && search->isSearching()) {
        search->displayController()->setActive(false, true);
    }
}

// --- Shared by the pickers

void KNFriendsBaseViewController::setNavBarRightButton() {
    // Held weakly, so the button does not keep the screen alive, and a tap after the screen is
    // gone does nothing.
    std::weak_ptr<KNFriendsBaseViewController> weak =
        std::dynamic_pointer_cast<KNFriendsBaseViewController>(sharedFromThis());
    KNPickerBar::setRefreshButton(*navBar(), this, [weak] {
        if (const auto screen = weak.lock()) {
            screen->refreshFriends();
        }
    });
}

// Needs the table to exist already, as the search bar becomes its header view. The results screen
// is set before the search controller and its bar are used.
void KNFriendsBaseViewController::installSearch(const std::shared_ptr<KNNavigationTableViewController>& results) {
    setSearchViewController(results);
    const auto& bar = searchDisplayController()->searchBar();
    gfx::Rect frame = bar->frame();
    frame.origin = {0, 0};
    bar->setFrame(frame);
    bar->setPlaceholder(std::string(kSearchPlaceholder));
    tableView()->setTableHeaderView(bar);
    setSearchBarBackground();
    // At y -1 and 1 high, the line lies just outside the bar's bounds, so it shows only while the
    // bar does not clip its subviews.
    searchBarLine_ = ui::ImageView::create(gfx::Rect(0, -1, UIDeviceIdentifierAddition::screenWidth(), 1));
    searchBarLine_->setBackgroundColor(KCResManager::sharedInstance()->colorForKey("17aSearchBarBackgroundColor"));
    bar->addSubview(searchBarLine_);
}

void KNFriendsBaseViewController::setSearchBarBackground() {
    setSearchTextFieldBackground();
}

// The button's counterpart of the pull. The flag goes up at once and not when the load starts, so
// further taps during the delay return early. The table is pulled down by 60 to bare the header,
// the button spins, and after kRefreshDelay stopLoading sends the request.
void KNFriendsBaseViewController::refreshFriends() {
    if (haveFriendRequest_ || !tableView()) {
        return;
    }
    haveFriendRequest_ = true;
    tableView()->setContentOffset({0, -kRefreshPull}, true);
    if (refreshTableHeaderView()) {
        refreshTableHeaderView()->setState(KVRefreshTableHeaderView::kStateRefreshing);
    }
    KNPickerBar::spin(*navBar()->rightButton());
    std::weak_ptr<KNFriendsBaseViewController> weak =
        std::dynamic_pointer_cast<KNFriendsBaseViewController>(sharedFromThis());
    base::mainQueue().after(kRefreshDelay, [weak] {
        if (const auto screen = weak.lock()) {
            screen->stopLoading();
        }
    });
}

// Starts the reload that refreshFriends put off, whatever the name suggests; haveFriendRequest_ is
// already up by then.
void KNFriendsBaseViewController::stopLoading() {
    friendsModel().load(false);
}

void KNFriendsBaseViewController::stopRefreshSpin() {
    if (navBar()) {
        KNPickerBar::stopSpin(*navBar()->rightButton());
    }
}

// An id that is not found is skipped. With persons 5, 5, 7 and ids 5 and 9, the first 5 goes, and
// 5, 7 remain with a count of 2. The sections hold copies of the persons, so they are rebuilt at
// the end; the table is not reloaded here.
void KNFriendsBaseViewController::removeFriends(const std::vector<int64_t>& uids) {
    base::Array& persons = friendsModel().chatPersons();
    for (const int64_t uid : uids) {
        const auto found = std::find_if(persons.begin(), persons.end(),
                                        [uid](const base::Value& person) { return KCFriendItem::uidOf(person) == uid; });
        if (found != persons.end()) {
            persons.erase(found);
        }
    }
    friendsModel().setChatPersonsCount(static_cast<int32_t>(persons.size()));
    friendsModel().configChatSectionPersons();
}

// loadFromCache only queues its read, so the search and the table get the list held at this
// moment. The cached list follows through modelDidFinishLoad, which fills both again.
void KNFriendsBaseViewController::recoverFromFailedLoad(const KCError& error) {
    haveFriendRequest_ = false;
    friendsModel().loadFromCache();
    if (const auto results = searchViewController()) {
        if (const auto searchModel = std::dynamic_pointer_cast<KNFriendsModel>(results->model())) {
            searchModel->setChatPersons(friendsModel().chatPersons());
        }
    }
    if (const auto& table = tableView()) {
        table->reloadData();
        if (refreshTableHeaderView()) {
            refreshTableHeaderView()->kvRefreshScrollViewDataSourceDidFinishedLoading(table.get());
        }
        table->setContentOffset({0, 0});
    }
    error.showHUD();
    stopRefreshSpin();
}
