/*
 * Runs the friends list screen, for the signed-in member's own list and for another member's or a
 * shared one. One table joins location groups, chat rooms, the friends model's sections and public
 * accounts; rows, headers and taps find their source through sectionKind. The sources answer
 * separately, through callbacks, notifications and two models, and reloadAndShowEmpty then
 * supplies the search screen, reloads the table and settles the overlay. An unset optional list
 * means that nothing has been asked for or answered yet, which viewWillAppear uses to decide what
 * to fetch.
 */
#include "KNClasses/Friends/KNFriendsViewController.h"

#include "KNClasses/Friends/KNHomepageFriendsTableItemCell.h"

#include "KNClasses/Chat/ChatRoutes.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Components/Browser/KNWebViewController.h"
#include "KNClasses/Floors/Heads/KNUserHead.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/KSPannableNavigation.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationExtendItem.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "KNClasses/Friends/FriendsRoutes.h"
#include "KNClasses/Friends/KNFriendsEntryCell.h"
#include "KNClasses/Friends/KNSyncViewController.h"
#include "KNClasses/Groups/GroupsRoutes.h"
#include "KNClasses/Home/HomeRoutes.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCError.h"
#include "KCCommon/KCFriendsRequests.h"
#include "KCCommon/KCGeneralRequestAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUser.h"
#include "KLBaseLibs/KLUtility.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "core/KCConfig.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/gfx/TextMeasure.h"
#include "platform/ui/Label.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TextField.h"

#include <algorithm>

namespace {

constexpr int32_t kFriendsMenuCode = 60006;
// The menu items' IDs, by which refreshTitle and the menu's selection find the list; the default
// items carry them too.
constexpr int32_t kFriendsMenuAll = 600;
constexpr int32_t kFriendsMenuOnline = 601;
constexpr int32_t kFriendsMenuFocus = 602;
constexpr int32_t kFriendsTitleCountLimit = 9999;
const std::string kFriendsCellId = "friendsCell";
// Rooms, accounts and the focus head share one cell class but keep separate reuse queues.
const std::string kRoomCellId = "mucRoomCell";
const std::string kAccountCellId = "chatAccountlistcell";
const std::string kFocusHeadCellId = "forcusfriendforcusheadcell";
constexpr std::string_view kRefreshMyGroupNotification = "refreshMyGroupNotification";
constexpr std::string_view kSaveToFriendsNotification = "chatSettingUpdateSaveToFriendsNotification";
constexpr std::string_view kDeleteFromFriendsNotification = "chatSettingDeleteRoomFromFriendsNotification";

int32_t friendsMenuIdOf(int32_t type) {
    // The way back is in navigationExtendViewControllerDidSelectIndex, and the two have to agree.
    // A type that is neither focus nor on-line counts as the whole list.
    return type == KNFriendsModel::kFocusFriends    ? kFriendsMenuFocus
           : type == KNFriendsModel::kOnlineFriends ? kFriendsMenuOnline
                                                    : kFriendsMenuAll;
}

// Without the server's menu the three lists keep plain names.
KNNavigationViewController::Items friendsMenuDefaults() {
    KNNavigationViewController::Items items;
    // The order counts as well as the IDs: countChatAction goes by position, 0 for the whole list,
    // 1 for the on-line one and anything else for focus.
    for (const auto& [id, title] : {std::pair{kFriendsMenuAll, "全部好友"}, std::pair{kFriendsMenuOnline, "在线好友"},
                                    std::pair{kFriendsMenuFocus, "特别关注"}}) {
        auto item = KNNavigationExtendItem::itemWithIconKey("", "", title);
        item->ID = id;
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace

void KNFriendsViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNFriendsViewController>(std::string(kClassName)));
    // Also by its own name: another member's list opens by its route.
    KNControllerFactory::registerControllerWithURL(std::string(kClassName), kClassName);
}

// rows_ refers back to this screen and is held by it. The search screen and the friend cells hold
// it weakly, so their taps find nothing once the screen has let it go.
KNFriendsViewController::KNFriendsViewController() : rows_(std::make_shared<KNFriendsRowActions>(*this)) {}

KNFriendsViewController::~KNFriendsViewController() = default;

void KNFriendsViewController::createModel() {
    KNFriendsBaseViewController::createModel();
    friendsModel().setUserIdForFriend(KCMainUser::sharedInstance()->userId());
}

const base::Array& KNFriendsViewController::friends() const {
    return friendsModel().chatPersons();
}

bool KNFriendsViewController::isOthersFriendList() const {
    // A shared-friends list is not counted here even when the uid is another's, so it uses the
    // plain friend rows and is searched as one's own.
    return !isOwnList() && friendsType_ == kFriends;
}

bool KNFriendsViewController::isOwnList() const {
    // With member 42 signed in, uid 0 and uid 42 are the own list and 43 is not. With nobody
    // signed in userId is empty and equals no uid, so just uid 0 counts.
    return uid_ == 0 || KCMainUser::sharedInstance()->userId() == std::optional<int64_t>(uid_);
}

void KNFriendsViewController::initWithUid(int64_t uid, int32_t friendsType) {
    // Set before anything else, since isOwnList reads uid_ when the model's source is chosen
    // below.
    uid_ = uid;
    friendsType_ = friendsType;
    auto model = KNFriendsModel::create(uid);
    model->setUserIdForFriend(uid);
    // The own id given as another's is the own list, read from the store.
    model->setFromCache(isOwnList());
    if (friendsType_ == kSharedFriends) {
        model->setMethod("friends/getSharedFriends");
    } else if (friendsType_ == kFriends) {
        model->setMethod(std::string(KNFriendsModel::kMethod));
    }
    setModel(model);
    if (friendsType_ == kSharedFriends) {
        setTitle("共同好友");
    }
}

void KNFriendsViewController::setUserNameForFriend(std::string name) {
    userName_ = std::move(name);
    // friendsType_ has to be set by now, so initWithUid comes first in initWithParams. A shared
    // list keeps its own title; in a plain friends list the name "A" gives "A的好友".
    if (friendsType_ == kFriends) {
        setTitle(userName_ + "的好友");
    }
}

void KNFriendsViewController::initWithParams(const base::Value& params) {
    const auto list = FriendsRoutes::List::fromValue(params);
    initWithUid(list.uid, list.kind);
    setUserNameForFriend(list.name);
}

// --- Which sections show

bool KNFriendsViewController::showsExtras(bool any) const {
    // Extras belong to the own list in its all-friends view. The on-line, focus and shared lists
    // leave them out, even when there are groups, rooms or accounts to show.
    return any && isOwnList() && fType_ == KNFriendsModel::kAllFriends && friendsType_ != kSharedFriends;
}

bool KNFriendsViewController::isShouldDisplayGroups() const {
    // True means that the optional is set and not empty, so code reached through
    // SectionKind::Groups may dereference lbsGroups_ without a test. The rooms and accounts checks
    // give the same promise for their lists.
    return showsExtras(lbsGroups_ && !lbsGroups_->empty());
}

bool KNFriendsViewController::isShouldDisplayRooms() const {
    return showsExtras(mucRooms_ && !mucRooms_->empty());
}

bool KNFriendsViewController::isShouldDisplayPbAccounts() const {
    return showsExtras(allPublicAccounts_ && !allPublicAccounts_->empty());
}

// Sections run groups, rooms, friends, accounts, and an absent one takes no number. With groups,
// no rooms, 3 friend sections and accounts, 0 is groups, 1 to 3 are friends with model indices 0
// to 2, 4 is accounts and 5 is none. The second value is the model's own section index, and 0 for
// the other kinds.
std::pair<KNFriendsViewController::SectionKind, int> KNFriendsViewController::sectionKind(int section) const {
    const int groups = isShouldDisplayGroups() ? 1 : 0;
    const int rooms = isShouldDisplayRooms() ? 1 : 0;
    const int persons = static_cast<int>(friendsModel().chatSectionPersons().size());
    if (section < 0) {
        return {SectionKind::None, 0};
    }
    if (section < groups) {
        return {SectionKind::Groups, 0};
    }
    if (section < groups + rooms) {
        return {SectionKind::Rooms, 0};
    }
    if (section < groups + rooms + persons) {
        return {SectionKind::Friends, section - groups - rooms};
    }
    if (section == groups + rooms + persons && isShouldDisplayPbAccounts()) {
        return {SectionKind::Accounts, 0};
    }
    return {SectionKind::None, 0};
}

int KNFriendsViewController::modelSectionOffset() const {
    // Has to count the same leading sections as sectionKind, or friend rows would be looked up in
    // the wrong model section. With groups and rooms both showing it is 2.
    return (isShouldDisplayGroups() ? 1 : 0) + (isShouldDisplayRooms() ? 1 : 0);
}

// The base lookup takes the model's section index while sectionAt takes the table's, so the two
// must not be mixed. The result is null for a row that is not a friend.
const base::Value* KNFriendsViewController::personAt(const ui::IndexPath& indexPath) const {
    const auto [kind, index] = sectionKind(indexPath.section);
    if (kind != SectionKind::Friends) {
        return nullptr;
    }
    // The focus list's head row is no person.
    const KNFriendsSection* record = sectionAt(indexPath.section);
    return record && record->sectionInfo ? KNFriendsBaseViewController::personAt(index, indexPath.row) : nullptr;
}

// --- The view

void KNFriendsViewController::loadView() {
    KNFriendsBaseViewController::loadView();
    installFriendsSearch();
    if (!isOwnList()) {
        navBar()->setRightButtonEnable(false);
        return;
    }
    if (uid_ != 0) {
        // The own id given as another's: the own list, titled by its kind, without menu or sync.
        return;
    }
    setExtendItemsCode(kFriendsMenuCode);
    reloadExtendsItems();
    // The defaults come after the reload and only when it left nothing, so the server's names win.
    // refreshTitle below needs the items for its title.
    if (extendItems().empty()) {
        setExtendItems(friendsMenuDefaults());
    }
    refreshTitle();
    const auto& bar = navBar();
    bar->setRightButtonEnable(true);
    const auto& right = bar->rightButton();
    right->setFrame({right->frame().x(), right->frame().y(), 90, 44});
    right->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("navigationbar_btn_bg"),
                              ui::ControlStateNormal);
    right->setTitle(std::string("同步通讯录"), ui::ControlStateNormal);
    KCResManager::sharedInstance()->setButton(right.get(), "3NavigationBarTitleButton", false);
    right->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNFriendsViewController& screen, ui::Control&) { screen.syncContactsAction(); }));
    bar->setNeedsLayout();
}

void KNFriendsViewController::installFriendsSearch() {
    searchScreen_ = KNBaseViewController::make<KNFriendsSearchViewController>();
    searchScreen_->initWithDelegate(rows_);
    searchScreen_->setIsMyFriendList(!isOthersFriendList());
    installSearch(searchScreen_);
    searchDisplayController()->searchBar()->setPlaceholder(std::string(kSearchPlaceholder));
}

// Flags and lists go over together. In the on-line or focus view the lists are still handed over,
// but the flags are false and keep them out of the results. An unset optional goes over as an
// empty list. The search model is given the loaded friends because it does not load by itself.
void KNFriendsViewController::supplySearch() {
    if (!searchScreen_) {
        return;
    }
    searchScreen_->setHasGroups(isShouldDisplayGroups());
    searchScreen_->setHasRooms(isShouldDisplayRooms());
    searchScreen_->setHasPublicAccounts(isShouldDisplayPbAccounts());
    searchScreen_->reLoadLbsGroups(lbsGroups_.value_or(std::vector<KCMyGroupInfo>()));
    searchScreen_->reLoadMucRooms(mucRooms_.value_or(std::vector<KSChatMucRoomInfo>()));
    searchScreen_->reLoadAccounts(allPublicAccounts_.value_or(std::vector<KNAccountItem>()));
    searchScreen_->searchModel().setChatPersons(friends());
}

void KNFriendsViewController::didSelected() {
    viewWillOutside();
}

void KNFriendsViewController::viewDidLoad() {
    // The own list takes the friends base's start. Another's list goes past that class to
    // KNNavigationTableViewController, so nothing the friends base does at this point runs for it.
    if (isOwnList()) {
        KNFriendsBaseViewController::viewDidLoad();
        return;
    }
    // Another member's list: the whole list in one page from the server, never the member's stored one.
    KNNavigationTableViewController::viewDidLoad();
    friendsModel().load(false);
}

// Runs on each appearance and again from changeSkinAction, so it has to bear repeating: accounts
// are asked for once, groups until an answer has come, and rooms are read from the store again
// each time.
void KNFriendsViewController::viewWillAppear(bool animated) {
    KNFriendsBaseViewController::viewWillAppear(animated);
    setHaveFriendRequest(false);
    if (!isOwnList()) {
        return;
    }
    if (!allPublicAccounts_) {
        // Set before the load, so that a later appearance does not build a second account model.
        // It stays empty until modelDidFinishLoad fills it.
        allPublicAccounts_.emplace();
        accountModel_ = KNChatPublicAccountModel::create();
        accountModel_->addDelegate(std::dynamic_pointer_cast<KNModelDelegate>(shared_from_this()));
        accountModel_->loadAllPublicAccounts();
    }
    if (!lbsGroups_) {
        loadMyGroups();
    }
    if (mucRooms_) {
        mucRooms_->clear();
    } else {
        mucRooms_.emplace();
        // Asked for on the first appearance; the answer comes as a notification that observe
        // handles. Meanwhile fillRoomsFromStore supplies the stored rooms.
        KSChatMucRooms::get()->queryRooms();
    }
    fillRoomsFromStore();
    observe();
    reloadAndShowEmpty();
}

void KNFriendsViewController::viewWillDisappear(bool animated) {
    // Notices sent while the screen is away are not handled; viewWillAppear reads the rooms from
    // the store again and sets the observers anew.
    observations_.clear();
    KNFriendsBaseViewController::viewWillDisappear(animated);
}

void KNFriendsViewController::kelvorViewDidUnload() {
    observations_.clear();
    KNFriendsBaseViewController::kelvorViewDidUnload();
}

void KNFriendsViewController::observe() {
    // Dropping the old observers first keeps a repeated call from handling one notice twice.
    observations_.clear();
    auto& center = base::NotificationCenter::defaultCenter();
    const std::weak_ptr<KNFriendsViewController> weak =
        std::static_pointer_cast<KNFriendsViewController>(shared_from_this());
    // The handler is a plain function pointer, so the lambdas passed in can capture nothing and
    // get the screen as an argument. The weak pointer is locked for the length of the call.
    const auto on = [&](std::string_view name, void (*handle)(KNFriendsViewController&, const base::Notification&)) {
        observations_.push_back(center.addObserver(name, [weak, handle](const base::Notification& notification) {
            if (const auto screen = weak.lock()) {
                handle(*screen, notification);
            }
        }));
    };
    const auto roomChanged = [](KNFriendsViewController& screen, const base::Notification& notification) {
        if (const auto roomId = notification.userInfo().find("mucNotification").find("roomId").asString()) {
            screen.updateRoom(std::string(*roomId));
        }
    };
    for (const auto name : {kKNChatMucNotificationDidGetRoomConfig, kKNChatMucNotificationDidSetRoomConfig,
                            kKNChatMucNotificationDidQueryMemberNotification, kKNChatMucNotificationOnNameChanged}) {
        on(name, roomChanged);
    }
    on(kKNChatMucNotificationDidQueryRoom, [](KNFriendsViewController& screen, const base::Notification& notification) {
        // A missing isError counts as success.
        if (!notification.userInfo().find("mucNotification").find("isError").asBool().value_or(false)) {
            screen.reLoadMucRooms();
        }
    });
    for (const auto name : {kSaveToFriendsNotification, kDeleteFromFriendsNotification}) {
        // The notice's content is not read; groups and rooms are both refreshed.
        on(name, [](KNFriendsViewController& screen, const base::Notification&) {
            screen.loadMyGroups();
            screen.reLoadMucRooms();
        });
    }
    on(kSessionListViewControllerShowNotification,
       [](KNFriendsViewController& screen, const base::Notification&) { screen.viewWillOutside(); });
    on(kRefreshMyGroupNotification,
       [](KNFriendsViewController& screen, const base::Notification&) { screen.loadMyGroups(); });
}

// To be called after a list changes in length. The table's section and row counts are computed
// live from the lists, so without a reload its rows would no longer match them. The table is
// missing until the view is loaded, hence the test.
void KNFriendsViewController::reloadAndShowEmpty() {
    supplySearch();
    if (tableView()) {
        tableView()->reloadData();
    }
    changeEmptyShow();
}

// --- Groups, rooms and accounts

void KNFriendsViewController::loadMyGroups() {
    // A failure does nothing: groups shown before stay, and after a first failure the optional is
    // still unset, so viewWillAppear asks again. The callback holds the screen weakly, as the
    // answer may come after it has closed.
    KCMyGroups::get()->getMyGroupList(
        base::bindWeak(this,
                       [](KNFriendsViewController& screen, std::vector<KCMyGroupInfo> groups) {
                           screen.lbsGroups_ = std::move(groups);
                           screen.reloadAndShowEmpty();
                       }),
        [] {});
}

void KNFriendsViewController::fillRoomsFromStore() {
    // The assignment below goes through the optional, so it has to hold a value first. After this
    // call mucRooms_ is set, which reLoadMucRooms relies on.
    if (!mucRooms_) {
        mucRooms_.emplace();
    }
    *mucRooms_ = KSChatMucRooms::get()->loadContactListRooms();
}

void KNFriendsViewController::reLoadMucRooms() {
    fillRoomsFromStore();
    const auto rooms = KSChatMucRooms::get();
    for (const KSChatMucRoomInfo& room : *mucRooms_) {
        // Members are asked for just where the store has none; the answer comes as a notification
        // that leads to updateRoom for that room.
        if (rooms->loadMucMemebers(room.roomId).empty()) {
            rooms->queryMember(room.roomId);
        }
    }
    reloadAndShowEmpty();
}

void KNFriendsViewController::updateRoom(const std::string& roomId) {
    // Also makes sure that mucRooms_ is set and not empty before it is searched below.
    if (!isShouldDisplayRooms()) {
        return;
    }
    const auto stored = KSChatMucRooms::get()->loadMucRoom(roomId, false);
    if (!stored) {
        return;
    }
    const auto found = std::find_if(mucRooms_->begin(), mucRooms_->end(),
                                    [&](const KSChatMucRoomInfo& room) { return room.roomId == roomId; });
    if (found == mucRooms_->end()) {
        // A room new to the contact list, or one that left it: the store decides.
        reLoadMucRooms();
        return;
    }
    *found = *stored;
    if (tableView()) {
        const int row = static_cast<int>(found - mucRooms_->begin());
        // Replacing a room in place keeps the row count, so one row can be reloaded alone. The
        // section is 1 behind the groups and 0 without them: the third room with groups showing is
        // section 1, row 2.
        tableView()->reloadRowsAtIndexPaths({ui::IndexPath::forRow(row, isShouldDisplayGroups() ? 1 : 0)},
                                            ui::TableViewRowAnimation::None);
    }
}

// --- Loading and refreshing

void KNFriendsViewController::rsReloadData() {
    KNFriendsBaseViewController::rsReloadData();
    if (!isOwnList()) {
        return;
    }
    // These three requests are answered separately, through the callback in loadMyGroups, a room
    // notification and modelDidFinishLoad, and each successful answer reloads the table.
    loadMyGroups();
    KSChatMucRooms::get()->queryRooms();
    if (accountModel_) {
        accountModel_->loadAllPublicAccounts();
    }
}

void KNFriendsViewController::rsReloadDataFinished() {
    KNFriendsBaseViewController::rsReloadDataFinished();
    refreshTitle();
}

void KNFriendsViewController::syncContactsAction() {
    // With the menu open the tap just closes it, and is not logged as a sync.
    if (navBar()->isExpand()) {
        navBar()->setIsExpand(false);
        return;
    }
    KNActionLogManager::sharedInstance()->addAnActionWithHtf("583");
    openSyncGuide();
}

// The retry after the system's question comes back here and not to syncContactsAction, so one tap
// is logged once.
void KNFriendsViewController::openSyncGuide() {
    // A yes to the system's question opens the sync as the tap asked.
    if (!KNAddressBookManager::canAccessAdressBook(
            base::bindWeak(this, [](KNFriendsViewController& screen) { screen.openSyncGuide(); }))) {
        return;
    }
    viewWillOutside();
    if (const auto app = KSAppDelegate::sharedInstance()) {
        app->presentModelViewController(KNBaseViewController::make<KNSyncGuideController>(), 1);
    }
}

void KNFriendsViewController::refreshTitle() {
    // A list opened with a uid has its title from initWithUid or setUserNameForFriend, which must
    // not be overwritten here.
    if (!isOwnList() || uid_ != 0) {
        return;
    }
    const auto item = extendItemForID(friendsMenuIdOf(friendsModel().friendsType()));
    // A count of 12000 shows as 9999. Without a menu item for the current type the name falls back
    // to 好友, so 35 friends give "好友(35)".
    const int32_t count = std::min(friendsModel().chatPersonsCount(), kFriendsTitleCountLimit);
    setTitle(base::text::format("%s(%d)", item ? item->title.c_str() : "好友", count));
}

void KNFriendsViewController::navigationExtendViewControllerDidSelectIndex(KNNavigationExtendViewController& menu,
                                                                           uint32_t index) {
    KNNavigationViewController::navigationExtendViewControllerDidSelectIndex(menu, index);
    const auto& items = extendItems();
    // The position is turned into the item's ID, so the choice does not depend on the menu's
    // order. A position past the end, or an unknown ID, gives the whole list.
    const int32_t id = index < items.size() ? items[index]->ID : kFriendsMenuAll;
    chooseFriendsType(id == kFriendsMenuFocus    ? KNFriendsModel::kFocusFriends
                      : id == kFriendsMenuOnline ? KNFriendsModel::kOnlineFriends
                                                 : KNFriendsModel::kAllFriends);
}

void KNFriendsViewController::navigationBar(KNNavigationBar& bar, bool didClickExpand) {
    KNActionLogManager::sharedInstance()->addAnActionWithHtf("10260");
    viewWillOutside();
    KNFriendsBaseViewController::navigationBar(bar, didClickExpand);
}

void KNFriendsViewController::changeSkinAction(KCResManager& manager) {
    KNFriendsBaseViewController::changeSkinAction(manager);
    if (!isViewLoaded()) {
        return;
    }
    setSearchTextFieldBackground();
    if (isOwnList() && uid_ == 0) {
        const auto& right = navBar()->rightButton();
        right->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("navigationbar_btn_bg"),
                                  ui::ControlStateNormal);
        manager.setButton(right.get(), "3NavigationBarTitleButton", false);
    }
    const auto barColour = manager.colorForKey("17aSearchBarBackgroundColor");
    if (const auto& search = searchDisplayController(); search && barColour) {
        search->searchBar()->setBackgroundColor(*barColour);
    }
    if (searchBarLine() && barColour) {
        searchBarLine()->setBackgroundColor(*barColour);
    }
    if (tableView()) {
        tableView()->setBackgroundColor(manager.colorForKey("38aFriendListBackgroundColor"));
    }
    // For the own list this ends in a table reload, so the rows are filled again with the new
    // skin's fonts and pictures.
    viewWillAppear(false);
}

void KNFriendsViewController::chooseFriendsType(int32_t type) {
    KNFriendsModel* model = &friendsModel();
    // showsExtras reads fType_ while the model keeps a type of its own, so both have to be set
    // when the choice changes.
    fType_ = type;
    KNActionLogManager::sharedInstance()->addAnActionWithHtf(type == KNFriendsModel::kFocusFriends    ? "10263"
                                                             : type == KNFriendsModel::kOnlineFriends ? "10262"
                                                                                                      : "10261");
    if (model->friendsType() == type) {
        refreshTitle();
        return;
    }
    model->setFriendsType(type);
    // The whole list is read from the store. The on-line and focus lists come from the server
    // under the loading overlay, which changeEmptyShow replaces once the load has succeeded.
    if (type == KNFriendsModel::kAllFriends) {
        model->loadFromCache();
    } else {
        setOverlayStatus(KNOverlayView::kStatusLoading);
        model->load(false);
    }
}

void KNFriendsViewController::modelDidFinishLoad(KNModel& model) {
    // Both models report to this screen and are told apart by address. The accounts' result is
    // kept from the base, which handles the friends model.
    if (accountModel_ && &model == accountModel_.get()) {
        allPublicAccounts_ = accountModel_->accountArray();
    } else {
        KNFriendsBaseViewController::modelDidFinishLoad(model);
    }
    reloadAndShowEmpty();
    rsReloadDataFinished();
}

void KNFriendsViewController::modelDidFailLoadWithError(KNModel& model, const KCError& error) {
    // A failed account load changes nothing: accounts read before stay, or else the empty list
    // from viewWillAppear, which shows no section.
    if (accountModel_ && &model == accountModel_.get()) {
        return;
    }
    // Only the own list has a stored list to stand in for the one the server could not give.
    if (fType_ == KNFriendsModel::kAllFriends && isOwnList()) {
        recoverFromFailedLoad(error);
        reloadAndShowEmpty();
        refreshTitle();
        return;
    }
    setHaveFriendRequest(false);
    // Has to come before the error status below, since changeEmptyShow inside this call sets the
    // empty or the none status and would wipe the error.
    reloadAndShowEmpty();
    rsReloadDataFinished();
    if (tableView()) {
        tableView()->setContentOffset({0, 0});
    }
    if (const auto& overlay = overlayView()) {
        overlay->setErrorText(error.titleForError());
    }
    setOverlayStatus(KNOverlayView::kStatusError);
}

void KNFriendsViewController::changeEmptyShow() {
    // Lists that are still unset count as empty. Public accounts are not part of the test.
    const bool empty = friendsModel().chatPersons().empty() && (!mucRooms_ || mucRooms_->empty()) &&
                       (!lbsGroups_ || lbsGroups_->empty());
    if (empty) {
        if (const auto& overlay = overlayView()) {
            overlay->setEmptyText(std::string(kEmptyText));
        }
        setOverlayStatus(KNOverlayView::kStatusEmpty);
    } else {
        setOverlayStatus(KNOverlayView::kStatusNone);
    }
}

// --- Sections

int KNFriendsViewController::numberOfSectionsInTableView(ui::TableView& tableView) {
    return KNFriendsBaseViewController::numberOfSectionsInTableView(tableView) + (isShouldDisplayPbAccounts() ? 1 : 0);
}

std::vector<std::string> KNFriendsViewController::sectionIndexTitlesForTableView(ui::TableView& tableView) {
    // Built in the order of sectionKind: with groups, rooms and accounts showing, and A and C from
    // the base, the index reads $, @, A, C, 公.
    std::vector<std::string> titles;
    if (isShouldDisplayGroups()) {
        titles.emplace_back("$");
    }
    if (isShouldDisplayRooms()) {
        titles.emplace_back("@");
    }
    for (std::string& letter : KNFriendsBaseViewController::sectionIndexTitlesForTableView(tableView)) {
        titles.push_back(std::move(letter));
    }
    if (isShouldDisplayPbAccounts()) {
        titles.emplace_back("公");
    }
    return titles;
}

std::optional<std::string> KNFriendsViewController::titleForHeaderInSection(ui::TableView& tableView, int section) {
    const auto [kind, index] = sectionKind(section);
    switch (kind) {
    case SectionKind::Groups:
        return std::string(kGroupsTitle);
    case SectionKind::Rooms:
        return std::string(kRoomsTitle);
    case SectionKind::Accounts:
        // Just the plain title; viewForHeaderInSection puts kAccountsTitle on the header that is
        // drawn.
        return std::string("*");
    case SectionKind::Friends:
        // The focus list's head section has no letter.
        return KNFriendsBaseViewController::titleForHeaderInSection(tableView, section).value_or(std::string());
    case SectionKind::None:
        break;
    }
    return std::nullopt;
}

ui::ViewPtr KNFriendsViewController::simpleHeaderViewForTitle(const std::string& title,
                                                              const std::string& description) {
    auto skin = KCResManager::sharedInstance();
    // As high as its section's header and opaque, so that rows scrolling under it do not show through.
    auto header = ui::View::create({0, 0, 320, kSimpleHeaderHeight});
    header->setBackgroundColor(skin->colorForKey("38aFriendListBackgroundColor"));
    // Across to the right edge, as the rows and the letter bars are: no index bar covers the last points here.
    auto ground = ui::ImageView::create({5, 4, header->frame().width() - 5, 32});
    ground->setImage(UIImageKNAdditions::middleStretchableImageWithKey("taolunzu"));
    header->addSubview(ground);
    auto label = ui::Label::create({10, 11, 70, 20});
    skin->setLabel(label.get(), "36FriendListSectionEnIndex");
    label->setBackgroundColor(gfx::Color::clearColor());
    label->setText(title);
    header->addSubview(label);
    // Measured after setLabel has given the label its font, which decides the width.
    const double titleWidth = gfx::TextMeasure::width(title, label->font());
    const auto countFont = skin->fontForKey("37FriendListSectionCount").value_or(gfx::Font::systemFont(11));
    const double countWidth = std::max(20.0, gfx::TextMeasure::width(description, countFont));
    auto count = ui::Button::create();
    // The title starts at 10, so the count stands 5 points after its end: a title 40 wide puts it
    // at x 55. The count is at least 20 wide, even for a single digit.
    count->setFrame({titleWidth + 15, 14, countWidth, 14});
    count->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("kn_light_contact_cell_titlecount"),
                              ui::ControlStateNormal);
    count->setTitle(description, ui::ControlStateNormal);
    skin->setButton(count.get(), "37FriendListSectionCount", false);
    header->addSubview(count);
    return header;
}

ui::ViewPtr KNFriendsViewController::viewForHeaderInSection(ui::TableView& tableView, int section) {
    const auto [kind, index] = sectionKind(section);
    switch (kind) {
    case SectionKind::Groups:
        return simpleHeaderViewForTitle(std::string(kGroupsTitle), std::to_string(lbsGroups_->size()));
    case SectionKind::Rooms:
        return simpleHeaderViewForTitle(std::string(kRoomsTitle), std::to_string(mucRooms_->size()));
    case SectionKind::Accounts:
        return simpleHeaderViewForTitle(std::string(kAccountsTitle), std::to_string(allPublicAccounts_->size()));
    case SectionKind::None:
        return nullptr;
    case SectionKind::Friends:
        break;
    }
    return KNFriendsBaseViewController::viewForHeaderInSection(tableView, section);
}

std::optional<double> KNFriendsViewController::heightForHeaderInSection(ui::TableView& tableView, int section) {
    const auto kind = sectionKind(section).first;
    if (kind == SectionKind::Groups || kind == SectionKind::Rooms || kind == SectionKind::Accounts) {
        return kSimpleHeaderHeight;
    }
    return KNFriendsBaseViewController::heightForHeaderInSection(tableView, section);
}

int KNFriendsViewController::numberOfRowsInSection(ui::TableView& tableView, int section) {
    const auto [kind, index] = sectionKind(section);
    switch (kind) {
    case SectionKind::Groups:
        return static_cast<int>(lbsGroups_->size());
    case SectionKind::Rooms:
        return static_cast<int>(mucRooms_->size());
    case SectionKind::Accounts:
        return static_cast<int>(allPublicAccounts_->size());
    case SectionKind::None:
        return 0;
    case SectionKind::Friends:
        break;
    }
    return KNFriendsBaseViewController::numberOfRowsInSection(tableView, section);
}

// --- Rows

ui::TableViewCellPtr KNFriendsViewController::entryCell(ui::TableView& tableView, SectionKind kind, int row) {
    // SectionKind::None stands for the focus list's head row here, so it falls to the last
    // identifier.
    const std::string& identifier = kind == SectionKind::Rooms      ? kRoomCellId
                                    : kind == SectionKind::Accounts ? kAccountCellId
                                                                    : kFocusHeadCellId;
    auto cell = std::dynamic_pointer_cast<KNFriendsEntryCell>(tableView.dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = KNFriendsEntryCell::create(identifier);
    }
    // A dequeued cell may still have its last row's actions, which would act on the wrong entry if
    // this row is past the end or is the focus head.
    cell->setActions(nullptr, nullptr);
    const auto self = std::static_pointer_cast<KNFriendsViewController>(shared_from_this());
    const std::weak_ptr<KNFriendsViewController> weak = self;
    // Wraps an action so that it runs on the screen if that still exists. The cells belong to the
    // screen's table, so a strong pointer in their actions would make a cycle.
    const auto act = [weak](auto action) {
        return [weak, action] {
            if (const auto screen = weak.lock()) {
                action(*screen);
            }
        };
    };
    // A negative row turns into a huge number and fails the size tests below.
    const auto index = static_cast<size_t>(row);
    switch (kind) {
    case SectionKind::Rooms:
        if (index < mucRooms_->size()) {
            // Copied, as the closures outlive this call and the list may be replaced while the
            // cell is still on screen.
            const KSChatMucRoomInfo room = (*mucRooms_)[index];
            cell->setEntry(KNFriendsEntryCell::of(room));
            cell->setActions(act([room](KNFriendsViewController& screen) { screen.rows_->mucChatButtonAction(room); }),
                             act([room](KNFriendsViewController& screen) {
                                 screen.rows_->gotoRoomInfo(room.roomId, room.roomName.value_or(""));
                             }));
        }
        break;
    case SectionKind::Accounts:
        if (index < allPublicAccounts_->size()) {
            // gotoAccountInfo is passed a pointer to the closure's own copy and not into the list,
            // which may have changed by then.
            const KNAccountItem account = (*allPublicAccounts_)[index];
            cell->setEntry(KNFriendsEntryCell::of(account));
            cell->setActions(
                act([account](KNFriendsViewController& screen) { screen.rows_->accountChatButtonAction(account); }),
                act([account](KNFriendsViewController& screen) { screen.rows_->gotoAccountInfo(&account); }));
        }
        break;
    default:
        cell->setEntry({std::string(kFocusHeadTitle), std::string(), std::string(), "forcusfriendhead", false});
        break;
    }
    return cell;
}

ui::TableViewCellPtr KNFriendsViewController::groupCell(ui::TableView& tableView, int row) {
    auto cell = std::dynamic_pointer_cast<KNGroupFriendListCell>(
        tableView.dequeueReusableCellWithIdentifier(std::string(KNGroupFriendListCell::kReuseIdentifier)));
    if (!cell) {
        cell = KNGroupFriendListCell::initFromNib();
        cell->setDelegate(rows_);
    }
    const auto index = static_cast<size_t>(row);
    if (lbsGroups_ && index < lbsGroups_->size()) {
        cell->customizeCellWithItem(KNGroupFriendListCell::itemOf((*lbsGroups_)[index]));
    }
    return cell;
}

ui::TableViewCellPtr KNFriendsViewController::friendCell(ui::TableView& tableView, const base::Value& person) {
    // Another member's friends may be strangers to the member: their rows offer the friend request.
    const bool others = isOthersFriendList();
    // Two identifiers because the two lists use different cell classes, and a dequeued cell must
    // be of the one its list needs.
    const std::string identifier = others ? "homepageFriendsCell" : kFriendsCellId;
    auto cell =
        std::dynamic_pointer_cast<KNFriendsTableItemCell>(tableView.dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = others ? KNHomepageFriendsTableItemCell::create(identifier) : KNFriendsTableItemCell::create(identifier);
        cell->setDelegate(rows_);
    }
    cell->setFriendsType(friendsModel().friendsType());
    cell->setObject(KNFriendsTableItem::itemWithFriendItem(KCFriendItem::itemWithDicInfo(person)));
    return cell;
}

ui::TableViewCellPtr KNFriendsViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                    const ui::IndexPath& indexPath) {
    const auto [kind, index] = sectionKind(indexPath.section);
    if (kind == SectionKind::Groups) {
        return groupCell(tableView, indexPath.row);
    }
    if (kind == SectionKind::Rooms || kind == SectionKind::Accounts) {
        return entryCell(tableView, kind, indexPath.row);
    }
    // A friends section without sectionInfo is the focus list's head. It has to be caught before
    // personAt, which returns null for it.
    if (kind == SectionKind::Friends && !sectionAt(indexPath.section)->sectionInfo) {
        return entryCell(tableView, SectionKind::None, indexPath.row);
    }
    if (const base::Value* person = personAt(indexPath)) {
        return friendCell(tableView, *person);
    }
    // An index path that no longer matches the lists still gets a cell, a blank one, since the
    // table needs one for each row it asks about.
    return KNFriendsTableItemCell::create(kFriendsCellId);
}

void KNFriendsViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, false);
    const auto [kind, index] = sectionKind(indexPath.section);
    const auto row = static_cast<size_t>(std::max(indexPath.row, 0));
    switch (kind) {
    case SectionKind::Groups:
        if (row < lbsGroups_->size()) {
            rows_->gotoGroupInfo((*lbsGroups_)[row]);
        }
        return;
    case SectionKind::Rooms:
        if (row < mucRooms_->size()) {
            rows_->gotoRoomInfo((*mucRooms_)[row].roomId, (*mucRooms_)[row].roomName.value_or(""));
        }
        return;
    case SectionKind::Accounts:
        // A row past the end is handed over as null rather than dropped.
        rows_->gotoAccountInfo(row < allPublicAccounts_->size() ? &(*allPublicAccounts_)[row] : nullptr);
        return;
    case SectionKind::None:
        return;
    case SectionKind::Friends:
        break;
    }
    // Checked before personAt, since the head row opens the focus manager and stands for no
    // person.
    if (!sectionAt(indexPath.section)->sectionInfo) {
        rows_->showForcusFriendManagerView();
        return;
    }
    if (const base::Value* person = personAt(indexPath)) {
        const KCFriendItem item = KCFriendItem::itemWithDicInfo(*person);
        openHome(item.uid, item.userName, item.headURL);
    }
}

// --- Row actions

void KNFriendsViewController::focusChanged() {
    KNFriendsModel& model = friendsModel();
    // The focus list gains or loses people with the change; the other lists are left as they are.
    if (model.friendsType() == KNFriendsModel::kFocusFriends) {
        model.load(false);
    }
}

void KNFriendsViewController::countChatAction() {
    const uint32_t index = currentExtendItemIndex();
    // Goes by the menu position and not by the item's ID: 0, 1 and anything else are logged apart.
    KNActionLogManager::sharedInstance()->addAnActionWithHtf(index == 0 ? "11031" : index == 1 ? "11032" : "11033");
}

void KNFriendsViewController::openHome(int64_t uid, const std::string& name, const std::string& headURL) {
    // Page accounts have a home of their own, opened by uid alone. For people the name and picture
    // go along, an empty picture address as no value.
    if (KCUser::isPageUser(uid)) {
        HomeRoutes::kPageHome.pushFrom(*this, {uid});
        return;
    }
    HomeRoutes::kUserHome.pushFrom(*this,
                                   {uid, name, headURL.empty() ? std::nullopt : std::optional<std::string>(headURL)});
}
