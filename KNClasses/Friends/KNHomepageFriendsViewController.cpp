/*
 * Lists the friends of another member, or the friends shared with one, in sections with a search
 * bar on top. A URL or a caller chooses the kind of list first; loadView then builds the bar and
 * the search screen, and viewDidLoad creates the model and starts the request. When a load ends,
 * the result goes to the search screen, the table and the overlay. Taps in section bars, search
 * results and rows reach the list through a listener that holds it weakly. The table methods read
 * the model afresh on every call and cope with its absence.
 */
#include "KNClasses/Friends/KNHomepageFriendsViewController.h"

#include "KNClasses/Chat/ChatRoutes.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "KNClasses/Friends/KNFriendsScreenParts.h"
#include "KNClasses/Friends/KNHomepageFriendsTableItemCell.h"
#include "KNClasses/Friends/KNSpecialFocusChange.h"
#include "KNClasses/Publishing/PublishingRoutes.h"

#include "KCCommon/KCError.h"
#include "KCCommon/KCGeneralRequestAssistant.h"
#include "core/Skin/KCResManager.h"

#include "platform/ui/NavigationController.h"

#include <algorithm>

namespace {

constexpr std::string_view kHomepageFriendsCellId = "friendsCell";

gfx::Color homepageFriendsBackground() {
    // White stands in when the skin has no colour for this key.
    return KCResManager::sharedInstance()
        ->colorForKey("38aFriendListBackgroundColor")
        .value_or(gfx::Color::whiteColor());
}

// Treats 0 like a missing id: 25 gives 25, while 0 or a null value gives nothing, and
// initWithURLAction then makes no screen.
std::optional<int64_t> homepageFriendsIdIn(const base::Dictionary& result, std::string_view key) {
    const base::Value& id = result.find(key);
    if (id.isNull()) {
        return std::nullopt;
    }
    const int64_t value = KCFriendItem::integerOf(id);
    return value != 0 ? std::optional<int64_t>(value) : std::nullopt;
}

} // namespace

// The section bars, the search screen and the rows, handed to the list while it lives.
class KNHomepageFriendsListener final : public KNFriendsSectionDelegate,
                                        public KNFriendsSearchDelegate,
                                        public FriendsTableItemCellDelegate {
public:
    explicit KNHomepageFriendsListener(std::weak_ptr<KNHomepageFriendsViewController> list) : list_(std::move(list)) {}
    void sectionHeaderViewWithActionByExtendButton(KNFriendsSectionView& view,
                                                   KNFriendsSectionButton& button) override {
        with([&](KNHomepageFriendsViewController& list) {
            list.sectionHeaderViewWithActionByExtendButton(view, button);
        });
    }
    void sectionHeaderViewWithActionByTitleButton(KNFriendsSectionView& view, KNFriendsSectionButton& button) override {
        with([&](KNHomepageFriendsViewController& list) {
            list.sectionHeaderViewWithActionByTitleButton(view, button);
        });
    }
    void didSelected() override {
        with([](KNHomepageFriendsViewController& list) { list.didSelected(); });
    }
    void focusFriendButtonAction(int64_t uid, bool isFocus) override {
        with([&](KNHomepageFriendsViewController& list) { list.focusFriendButtonAction(uid, isFocus); });
    }
    void chatButtonAction(const KCFriendItem& item) override {
        with([&](KNHomepageFriendsViewController& list) { list.chatButtonAction(item); });
    }
    void profileButtonAction(const KCFriendItem& item) override {
        with([&](KNHomepageFriendsViewController& list) { list.profileButtonAction(item); });
    }
    void addFriendButtonAction(const KCFriendItem& item) override {
        with([&](KNHomepageFriendsViewController& list) { list.addFriendButtonAction(item); });
    }

private:
    // Locking keeps the list alive until the work is done. Once the list is gone the call is
    // silently dropped, so bars and rows may outlive the screen.
    template <class F> void with(F&& work) const {
        if (const auto list = list_.lock()) {
            work(*list);
        }
    }
    std::weak_ptr<KNHomepageFriendsViewController> list_;
};

// Created on first use because shared_from_this() needs a list already owned by a shared_ptr;
// calling it from the constructor would fail. The list owns the listener and the listener points
// back weakly, so the two do not keep each other alive.
const std::shared_ptr<KNHomepageFriendsListener>& KNHomepageFriendsViewController::listener() {
    if (!listener_) {
        listener_ = std::make_shared<KNHomepageFriendsListener>(
            std::static_pointer_cast<KNHomepageFriendsViewController>(shared_from_this()));
    }
    return listener_;
}

// Registers the screen under one name in two places, the controller factory and the URL actions.
// The URL route can end in null, so whoever opens a screen that way has to expect none.
void KNHomepageFriendsViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNHomepageFriendsViewController>(std::string(kClassName)));
    TesselURLAction::registerControllerClass(
        std::string(kClassName),
        [](const std::shared_ptr<TesselURLAction>& action) -> std::shared_ptr<ui::ViewController> {
            return action ? initWithURLAction(*action) : nullptr;
        });
}

// The path template decides between the two kinds of list, and each kind needs its own id. An
// unparsed path, an unknown template or a missing or zero id gives null. The name is optional:
// user_name=Anna leads to the title "Anna的好友", while an empty user_name counts as no name and
// leaves the title unset.
std::shared_ptr<KNHomepageFriendsViewController>
KNHomepageFriendsViewController::initWithURLAction(const TesselURLAction& action) {
    const auto& result = action.pathParseResult();
    if (!result) {
        return nullptr;
    }
    const std::string pathTemplate(result->find("pathTemplate").asString().value_or(""));
    auto screen = KNBaseViewController::make<KNHomepageFriendsViewController>();
    if (pathTemplate == kOwnerTemplate) {
        const auto owner = homepageFriendsIdIn(*result, "ownerId");
        if (!owner) {
            return nullptr;
        }
        std::optional<std::string> name;
        if (const auto& query = action.query()) {
            if (const auto text = query->find("user_name").asString(); text && !text->empty()) {
                name = std::string(*text);
            }
        }
        screen->initWithOwner(*owner, std::move(name));
    } else if (pathTemplate == kSharedTemplate) {
        const auto friendId = homepageFriendsIdIn(*result, "friendId");
        if (!friendId) {
            return nullptr;
        }
        screen->initWithFriend(*friendId);
    } else {
        return nullptr;
    }
    return screen;
}

KNHomepageFriendsViewController::KNHomepageFriendsViewController() {
    setDragToRefresh(true);
}

// Call this or initWithFriend before the view loads: loadView reads the title and the shared flag,
// and viewDidLoad builds the request from the ids. A later call would not change a request already
// made.
void KNHomepageFriendsViewController::initWithOwner(int64_t ownerId, std::optional<std::string> userName) {
    ownerId_ = ownerId;
    isMutualFriend_ = false;
    if (userName) {
        setViewTitle(*userName + "的好友");
    }
}

void KNHomepageFriendsViewController::initWithFriend(int64_t friendId) {
    friendId_ = friendId;
    isMutualFriend_ = true;
    setViewTitle(std::string(kSharedTitle));
}

// The title is also kept in viewTitle_ so that loadView can set it again once the navigation bar
// exists.
void KNHomepageFriendsViewController::setViewTitle(std::string title) {
    viewTitle_ = std::move(title);
    setTitle(viewTitle_);
}

// Null until viewDidLoad has attached the model, which is why the callers check the result before
// using it.
std::shared_ptr<KNFriendsModel> KNHomepageFriendsViewController::friendsModel() const {
    return std::dynamic_pointer_cast<KNFriendsModel>(model());
}

void KNHomepageFriendsViewController::loadView() {
    KNNavigationTableViewController::loadView();
    tableView()->setBackgroundColor(homepageFriendsBackground());
    navBar()->setRightButtonEnable(false);
    setExtendItems({});
    navBar()->setExpandEnable(false);
    if (!viewTitle_.empty()) {
        setTitle(viewTitle_);
    }
    searchScreen_ = KNBaseViewController::make<KNHomePageFriendsSearchController>();
    searchScreen_->initWithDelegate(listener());
    // Another member's friends may be strangers to the member; shared friends never are.
    searchScreen_->setIsMutualFriend(isMutualFriend_);
    setSearchViewController(searchScreen_);
    // The search display controller has to exist by this point, so keep this after
    // setSearchViewController. endSearch(), in contrast, allows for its absence.
    const auto& bar = searchDisplayController()->searchBar();
    gfx::Rect frame = bar->frame();
    // Only the position is reset; the bar keeps its size and starts at the top left corner of the
    // table header.
    frame.origin = {0, 0};
    bar->setFrame(frame);
    bar->setPlaceholder(std::string(kPlaceholder));
    setSearchTextFieldBackground();
    tableView()->setTableHeaderView(bar);
    haveFriendRequest_ = false;
}

void KNHomepageFriendsViewController::viewDidLoad() {
    KNNavigationTableViewController::viewDidLoad();
    // A friend id wins over an owner id, and with neither the model is created for user 0.
    const auto userId = friendId_ ? friendId_ : ownerId_;
    auto model = KNFriendsModel::create(userId.value_or(0));
    // Never the member's own stored list, whoever is listed.
    model->setUserIdForFriend(userId.value_or(0));
    model->setFromCache(false);
    model->setFriendsType(KNFriendsModel::kOnlineFriends);
    // The same user id serves both methods; only the method name decides whether that user's whole
    // list or the shared part is requested.
    model->setMethod(isMutualFriend_ ? "friends/getSharedFriends" : "friends/getFriends");
    for (const char* key : {"hasIsFriend", "hasHeadImg", "hasNetwork", "hasOnline"}) {
        model->query().set(key, base::Value(int64_t{1}));
    }
    // Attach the model before loading it, since the load callbacks look for the list through
    // friendsModel(), which reads model(). Method and query are complete by then as well.
    setModel(model);
    model->load(false);
}

void KNHomepageFriendsViewController::viewWillAppear(bool animated) {
    KNNavigationTableViewController::viewWillAppear(animated);
    markedExtendSectionView_ = nullptr;
    haveFriendRequest_ = false;
}

void KNHomepageFriendsViewController::viewDidAppear(bool animated) {
    KNNavigationTableViewController::viewDidAppear(animated);
    firstAppear_ = false;
    if (tableView()) {
        // Runs at each appearance, so an inset given to the table earlier does not last past the
        // next time the screen is shown.
        tableView()->setContentInset({});
    }
}

void KNHomepageFriendsViewController::viewWillDisappear(bool animated) {
    // The bar has to be closed before the pointer is cleared, because closeMarkedBar() finds it
    // through that pointer.
    closeMarkedBar();
    markedExtendSectionView_ = nullptr;
    KNNavigationTableViewController::viewWillDisappear(animated);
}

void KNHomepageFriendsViewController::viewWillOutside() {
    endSearch();
}

void KNHomepageFriendsViewController::handleSwipeRight() {
    if (const auto navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

void KNHomepageFriendsViewController::endSearch() {
    const auto& search = searchDisplayController();
    if (search && search->isSearching()) {
        search->displayController()->setActive(false, true);
    }
}

// Checks the open state first, so it can be called at the start of every drag. The bar stays
// marked after closing, and further calls do nothing until it is opened again.
void KNHomepageFriendsViewController::closeMarkedBar() {
    if (markedExtendSectionView_ && markedExtendSectionView_->expButton()->open) {
        markedExtendSectionView_->extendByBtnIsOpenOrNot(false);
    }
}

// --- Loading

void KNHomepageFriendsViewController::modelDidStartLoad(KNModel& model) {
    KNNavigationTableViewController::modelDidStartLoad(model);
    // Set here and cleared by the finish, fail and cancel callbacks. The pull-to-refresh header
    // reads this flag, so a new way for a load to end must clear it too.
    haveFriendRequest_ = true;
}

void KNHomepageFriendsViewController::modelDidFinishLoad(KNModel& model) {
    haveFriendRequest_ = false;
    if (const auto friends = friendsModel(); friends && searchScreen_) {
        // The search screen looks through the people it was last given, so it needs the new list
        // whenever a load has finished, or it would go on finding the old one.
        searchScreen_->searchModel().setChatPersons(friends->chatPersons());
    }
    if (tableView()) {
        tableView()->reloadData();
    }
    KNNavigationTableViewController::modelDidFinishLoad(model);
    // Comes after the base class handler, so that the overlay chosen from the list's contents is
    // the last one set.
    changeEmptyShow();
}

// Hands the search screen and the table whatever the model holds now, so both show the same people
// after a failure. The error's title is used twice, in the alert and in the overlay, and the
// overlay is set after the base class has had its turn.
void KNHomepageFriendsViewController::modelDidFailLoadWithError(KNModel& model, const KCError& error) {
    haveFriendRequest_ = false;
    if (const auto friends = friendsModel(); friends && searchScreen_) {
        searchScreen_->searchModel().setChatPersons(friends->chatPersons());
    }
    if (tableView()) {
        tableView()->reloadData();
    }
    KVAlertView::alertViewWith(
        error.titleForError(), std::nullopt, [] {}, [] {})
        ->show();
    KNNavigationTableViewController::modelDidFailLoadWithError(model, error);
    if (const auto& overlay = overlayView()) {
        overlay->setErrorText(error.titleForError());
    }
    setOverlayStatus(KNOverlayView::kStatusError);
}

// A cancelled load hands nothing new to the table or the search screen; only the overlay is chosen
// again, from the people the model already has.
void KNHomepageFriendsViewController::modelDidCancelLoad(KNModel& model) {
    haveFriendRequest_ = false;
    KNNavigationTableViewController::modelDidCancelLoad(model);
    changeEmptyShow();
}

// A missing model counts as an empty list. With at least one person the overlay is removed, which
// also clears an error left by an earlier load.
void KNHomepageFriendsViewController::changeEmptyShow() {
    const auto friends = friendsModel();
    if (!friends || friends->chatPersons().empty()) {
        if (const auto& overlay = overlayView()) {
            overlay->setEmptyText(std::string(kEmptyText));
        }
        setOverlayStatus(KNOverlayView::kStatusEmpty);
    } else {
        setOverlayStatus(KNOverlayView::kStatusNone);
    }
}

void KNHomepageFriendsViewController::kvRefreshTableHeaderDidTriggerRefresh(KVRefreshTableHeaderView&) {
    if (const auto friends = friendsModel()) {
        friends->load(false);
    }
}

bool KNHomepageFriendsViewController::kvRefreshTableHeaderDataSourceIsLoading(KVRefreshTableHeaderView&) {
    return haveFriendRequest_;
}

// --- Table

int KNHomepageFriendsViewController::numberOfSectionsInTableView(ui::TableView&) {
    const auto friends = friendsModel();
    return friends ? static_cast<int>(friends->chatSectionPersons().size()) : 0;
}

int KNHomepageFriendsViewController::numberOfRowsInSection(ui::TableView&, int section) {
    const auto friends = friendsModel();
    // The test for a negative section must come before the cast, which would turn -1 into a huge
    // number. With three sections, 0 to 2 pass and both -1 and 3 give no rows.
    if (!friends || section < 0 || static_cast<size_t>(section) >= friends->chatSectionPersons().size()) {
        return 0;
    }
    return static_cast<int>(friends->chatSectionPersons()[static_cast<size_t>(section)].personsInfo.size());
}

// Gives nothing for a section out of range and an empty string for a section without sectionInfo.
// The header methods treat both as having no header.
std::optional<std::string> KNHomepageFriendsViewController::titleForHeaderInSection(ui::TableView&, int section) {
    const auto friends = friendsModel();
    if (!friends || section < 0 || static_cast<size_t>(section) >= friends->chatSectionPersons().size()) {
        return std::nullopt;
    }
    const auto& info = friends->chatSectionPersons()[static_cast<size_t>(section)].sectionInfo;
    return info ? info->letter : std::string();
}

std::vector<std::string> KNHomepageFriendsViewController::sectionIndexTitlesForTableView(ui::TableView&) {
    std::vector<std::string> titles;
    if (const auto friends = friendsModel()) {
        for (const KNFriendsSection& record : friends->chatSectionPersons()) {
            // A section without sectionInfo has no letter to offer and is left out of the index.
            if (record.sectionInfo) {
                titles.push_back(record.sectionInfo->letter);
            }
        }
    }
    return titles;
}

ui::ViewPtr KNHomepageFriendsViewController::viewForHeaderInSection(ui::TableView& tableView, int section) {
    const auto title = titleForHeaderInSection(tableView, section);
    if (!title || title->empty()) {
        return nullptr;
    }
    // No further checks are needed: a title that is not empty proves that the model exists, the
    // section is in range and sectionInfo is set. Keep that in mind when changing
    // titleForHeaderInSection.
    const KNFriendsSection& record = friendsModel()->chatSectionPersons()[static_cast<size_t>(section)];
    auto header = KNFriendsSectionView::initWithTitleArray(record.sectionInfo->familyNames, tableView.bounds().width());
    header->setExpButtonTitle(*title, static_cast<int>(record.personsInfo.size()));
    // sectionHeaderViewWithActionByTitleButton reads the section number back from this path, so it
    // must be set on every new header.
    header->expButton()->indexPath = ui::IndexPath::forRow(0, section);
    header->setAlpha(1);
    header->setDelegate(listener());
    return header;
}

// Builds a complete header just to measure it, as its height may depend on the family names and
// the table's width. The result is never below kMinimumHeader, except that a section with no title
// or with the title "@" gets height 0.
std::optional<double> KNHomepageFriendsViewController::heightForHeaderInSection(ui::TableView& tableView, int section) {
    const auto title = titleForHeaderInSection(tableView, section);
    if (!title || title->empty() || *title == "@") {
        return 0.0;
    }
    const ui::ViewPtr header = viewForHeaderInSection(tableView, section);
    return header ? std::max(header->frame().height(), kMinimumHeader) : kMinimumHeader;
}

// The pointer leads into the model's own sections, so use it at once and do not keep it across a
// load. Null means that the model is missing or that the section or row is out of range.
const base::Value* KNHomepageFriendsViewController::personAt(const ui::IndexPath& indexPath) const {
    const auto friends = friendsModel();
    if (!friends || indexPath.section < 0 || indexPath.row < 0 ||
        static_cast<size_t>(indexPath.section) >= friends->chatSectionPersons().size()) {
        return nullptr;
    }
    const base::Array& persons = friends->chatSectionPersons()[static_cast<size_t>(indexPath.section)].personsInfo;
    return static_cast<size_t>(indexPath.row) < persons.size() ? &persons[static_cast<size_t>(indexPath.row)] : nullptr;
}

ui::TableViewCellPtr KNHomepageFriendsViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                            const ui::IndexPath& indexPath) {
    const std::string identifier(kHomepageFriendsCellId);
    auto cell = std::dynamic_pointer_cast<KNHomepageFriendsTableItemCell>(
        tableView.dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = KNHomepageFriendsTableItemCell::create(identifier);
        // Rows get the listener and not the list itself, so a tap that arrives after the list is
        // gone does nothing.
        cell->setDelegate(listener());
    }
    const base::Value* person = personAt(indexPath);
    if (!person) {
        // The table still gets a cell when no person belongs to the path.
        return cell;
    }
    KCFriendItem item = KCFriendItem::itemWithDicInfo(*person);
    if (isMutualFriend_) {
        // Every shared friend is the member's friend.
        item.isFriend = true;
    }
    // The model can be used unchecked here, because personAt found a person in it.
    cell->setFriendsType(friendsModel()->friendsType());
    cell->setObject(KNFriendsTableItem::itemWithFriendItem(std::move(item)));
    return cell;
}

std::optional<double> KNHomepageFriendsViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return kRowHeight;
}

void KNHomepageFriendsViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                              const ui::IndexPath& indexPath) {
    // Deselecting first means the row is no longer highlighted when the member comes back from the
    // profile.
    tableView.deselectRowAtIndexPath(indexPath, true);
    if (const base::Value* person = personAt(indexPath)) {
        // The item is used as the server described it, without the shared-friend correction, since
        // the profile needs only the id, name and head image.
        profileButtonAction(KCFriendItem::itemWithDicInfo(*person));
    }
}

void KNHomepageFriendsViewController::scrollViewWillBeginDragging(ui::ScrollView& scrollView) {
    KNNavigationTableViewController::scrollViewWillBeginDragging(scrollView);
    // An open surname bar is closed as soon as the member starts to drag the list.
    closeMarkedBar();
}

// --- Surname bars

void KNHomepageFriendsViewController::sectionHeaderViewWithActionByExtendButton(KNFriendsSectionView& view,
                                                                                KNFriendsSectionButton&) {
    // Remembers the bar whose extend button was tapped last, whether the tap opened or closed it;
    // closeMarkedBar() looks at the open state itself.
    markedExtendSectionView_ = std::static_pointer_cast<KNFriendsSectionView>(view.shared_from_this());
}

// The scroll target comes from the tapped button's own path, while the section remembered as
// topmost comes from the bar's extend button, whose path viewForHeaderInSection has set.
void KNHomepageFriendsViewController::sectionHeaderViewWithActionByTitleButton(KNFriendsSectionView& view,
                                                                               KNFriendsSectionButton& button) {
    if (tableView()) {
        tableView()->scrollToRowAtIndexPath(button.indexPath, ui::TableViewScrollPosition::Top, true);
    }
    inTopSection_ = view.expButton()->indexPath.section;
}

// --- Row actions

void KNHomepageFriendsViewController::chatButtonAction(const KCFriendItem& item) {
    // The two kinds of list are told apart by the title shown, not by isMutualFriend_, so changing
    // the title of the shared list also changes which code is logged.
    KNActionLogManager::sharedInstance()->addAnActionWithHtf(title() == kSharedTitle ? "11034" : "11035");
    ChatRoutes::kDialogue.push(
        {std::to_string(item.uid), item.userName, std::nullopt, ChatRoutes::Dialogue::talkDomain(), std::nullopt});
}

void KNHomepageFriendsViewController::profileButtonAction(const KCFriendItem& item) {
    KNFriendsScreenParts::openHome(navigationController(), item.uid, item.userName, item.headURL);
}

void KNHomepageFriendsViewController::addFriendButtonAction(const KCFriendItem& item) {
    // The id travels as text, so uid 42 is sent as "42"; the search screen builds its friend
    // request in the same way.
    PublishingRoutes::present(
        {PublishingRoutes::kFriendRequest, base::Dictionary{{"uid", base::Value(std::to_string(item.uid))}}});
}

void KNHomepageFriendsViewController::focusFriendButtonAction(int64_t uid, bool isFocus) {
    // Keeping the result in a member lets it outlive this call; the next focus change takes its
    // place.
    focusChange_ = KNSpecialFocusChange::change(uid, isFocus, view(), nullptr);
}
