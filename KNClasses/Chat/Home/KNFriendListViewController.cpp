/*
 * Shows a user's contacts in one sectioned table and opens a chat when a row is tapped. Groups,
 * contact-list rooms, friends by section and public accounts come from separate sources, and a
 * section exists only while its source has rows, so the table methods turn a section number into a
 * kind through sectionAt. Groups and rooms are held in optionals, where unset means not loaded yet
 * and empty means loaded with nothing. Answers come back through callbacks, the friends model's
 * delegate call and notifications, which update the stored lists and then reload the table.
 * loadView has to run before viewDidLoad, since the handlers and the model's delegate call use the
 * table and refresh header built there.
 */
#include "KNClasses/Chat/Home/KNFriendListViewController.h"

#include "KNClasses/Chat/Home/KNChatMucGroupItemCell.h"
#include "KNClasses/Chat/Home/KNFriendSectionView.h"
#include "KNClasses/Chat/PublicAccount/KNAccountCells.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucNotification.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucService.h"
#include "KNClasses/Floors/GroupsShared/KNGroupListCell.h"
#include "KNClasses/Floors/GroupsShared/KNGroupManager.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "core/KCConfig.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"

#include <algorithm>

namespace {

// Reuse identifiers, one per cell class. They must stay distinct: cellForRowAtIndexPath casts
// whatever it dequeues to the class it expects for that identifier. Group rows use the identifier
// that KNGroupListCell declares itself.
constexpr std::string_view kFriendListRoomsId = "chatlistforIM";
constexpr std::string_view kFriendListFriendsId = "friendlistforIM";
constexpr std::string_view kFriendListAccountsId = "chatAccountlistforIM";

// A row's head button, while the list lives.
class FriendListHeadListener final : public ChatFriendsListCellDelegate {
public:
    // The controller keeps this listener in headListener_, so the pointer back is weak; a strong
    // one would form a cycle and neither would be released.
    explicit FriendListHeadListener(std::weak_ptr<KNFriendListViewController> list) : list_(std::move(list)) {}
    void headviewButtonClicked(const KCFriendItem& item) override {
        if (const auto list = list_.lock()) {
            list->headviewButtonClicked(item);
        }
    }

private:
    std::weak_ptr<KNFriendListViewController> list_;
};

} // namespace

KNFriendListViewController::KNFriendListViewController() = default;

KNFriendListViewController::~KNFriendListViewController() = default;

// A group chat is marked by the string "YES" under "group"; for a one-to-one chat the key is left
// out altogether. The name is handed over with the id, so the caller must already have it.
void KNFriendListViewController::openChatDialogue(const std::string& uid, const std::string& name, bool isGroup) {
    base::Dictionary params{{"uid", base::Value(uid)}, {"name", base::Value(name)}};
    if (isGroup) {
        params.set("group", base::Value(std::string("YES")));
    }
    params.set("domain", base::Value(KCConfig::globalConfig()->talkServerAddr()));
    KNNavigation::pushFromIMNavWithPath(std::string(KNNavigation::kChatDialogueName), base::Value(std::move(params)));
}

// Differs from openChatDialogue in that "group" is sent explicitly as "NO" and the numeric account
// id is turned into text first.
void KNFriendListViewController::openPublicAccountDialogue(const KNAccountItem& account) {
    base::Dictionary params{{"uid", base::Value(std::to_string(account.uid))},
                            {"name", base::Value(account.name)},
                            {"domain", base::Value(KCConfig::globalConfig()->talkServerAddr())},
                            {"group", base::Value(std::string("NO"))}};
    KNNavigation::pushFromIMNavWithPath(std::string(KNNavigation::kChatDialogueName), base::Value(std::move(params)));
}

// The model is created in viewDidLoad, so the check lets this be called before then.
void KNFriendListViewController::cleanSearch() {
    if (friendsModel_) {
        friendsModel_->cleanSearchResult();
    }
}

// --- Loading

void KNFriendListViewController::loadRoomsFromStore() {
    // Replaces the old list with an empty one, which both drops stale rooms and marks the rooms as
    // loaded. Without a session the method stops here, leaving the list set but empty.
    allRooms_.emplace();
    const auto signedIn = KCUserSession::current();
    if (!signedIn) {
        return;
    }
    for (const auto& room : signedIn->rooms().loadMucRooms()) {
        if (!room || !room->isInContactList()) {
            continue;
        }
        allRooms_->push_back(room);
        // A room stored without members gets a member query. The DidQueryMember notification later
        // leads to dealUpadate, which refreshes that room's row.
        if (signedIn->rooms().loadMucMemebers(room->roomId()).empty()) {
            signedIn->rooms().queryMember(room->roomId());
        }
    }
}

// Nothing is returned here. The DidQueryRoom observer in viewDidLoad picks up the outcome and
// rereads the store; without a session no query is sent.
void KNFriendListViewController::queryRooms() {
    if (const auto signedIn = KCUserSession::current()) {
        signedIn->rooms().queryRoomsWithRelationType(1);
    }
}

void KNFriendListViewController::reLoadMucRooms() {
    // Has to be read before loadRoomsFromStore, which sets allRooms_ in every case. Taken
    // afterwards it would be false each time and the first load would never query the service.
    const bool first = !allRooms_;
    loadRoomsFromStore();
    if (first) {
        queryRooms();
    }
}

// The answer replaces the whole list, and even an empty answer sets allGroups_, so viewWillAppear
// stops asking. Until an answer arrives the optional stays unset and the next appearance asks
// again. The callback holds the controller weakly because it may run after the screen is gone.
void KNFriendListViewController::loadMyGroups() {
    const std::weak_ptr<KNFriendListViewController> weak =
        std::static_pointer_cast<KNFriendListViewController>(shared_from_this());
    KNGroupManager::sharedInstance()->getMyGroupList(
        [weak](std::vector<KNGroupItemPtr> groups) {
            if (const auto self = weak.lock()) {
                self->allGroups_ = std::move(groups);
                self->refreshTableView();
            }
        },
        nullptr);
}

// Rebuilds the list from persisted data; clearing first keeps repeated calls from doubling the
// accounts. It doesn't touch the table, so new rows need a later reload.
void KNFriendListViewController::loadPublicAccounts() {
    allPublicAccounts_.clear();
    for (const auto& stored : KCDataPersistenceAssistant::getPublicAccount().asArray()) {
        allPublicAccounts_.push_back(KNAccountItem::initWithDic(stored));
    }
}

// Handles a change to one room. If the room is already listed, updateCellWithRoom swaps it in and
// reloads a single row. If it isn't listed, or no list is loaded, the rooms are reread and the
// whole table reloaded. A room that can't be loaded or isn't in the contact list is passed over.
void KNFriendListViewController::dealUpadate(const std::string& roomId) {
    const auto signedIn = KCUserSession::current();
    const auto room = signedIn ? signedIn->rooms().loadMucRoom(roomId, false) : nullptr;
    if (room && room->isInContactList() && !updateCellWithRoom(room)) {
        reLoadMucRooms();
        tableView_->reloadData();
    }
}

// Returns false when there is no list or the room isn't in it, which tells dealUpadate to do a
// full reload.
bool KNFriendListViewController::updateCellWithRoom(const KNChatMucRoomPtr& room) {
    if (!allRooms_) {
        return false;
    }
    for (size_t i = 0; i < allRooms_->size(); ++i) {
        if ((*allRooms_)[i]->roomId() == room->roomId()) {
            (*allRooms_)[i] = room;
            // Rooms come right after the optional groups section, so this must match the order in
            // sectionAt. With groups present, the room at index 2 is row 2 of section 1; without
            // groups it is row 2 of section 0.
            const int section = allGroups_ && !allGroups_->empty() ? 1 : 0;
            tableView_->reloadRowsAtIndexPaths({ui::IndexPath::forRow(static_cast<int>(i), section)},
                                               ui::TableViewRowAnimation::None);
            return true;
        }
    }
    return false;
}

// The common last step after friends, groups or rooms arrive. Besides reloading, it switches the
// empty picture on or off and tells the refresh header that loading has finished, so a data path
// that skips this method leaves the header uninformed. It needs friendsModel_ once a table exists.
void KNFriendListViewController::refreshTableView() {
    if (!tableView_) {
        return;
    }
    tableView_->reloadData();
    // An unset list counts as empty here, so the picture can appear while groups or rooms are
    // still on their way; the call that follows their arrival takes it off again.
    const bool empty = friendsModel_->allFriendsList().empty() && (!allRooms_ || allRooms_->empty()) &&
                       (!allGroups_ || allGroups_->empty()) && allPublicAccounts_.empty();
    if (empty) {
        // Built on first need and kept in the field, so later calls only attach or detach the same
        // view.
        if (!emptyView_) {
            emptyView_ = ui::ImageView::create(gfx::Rect(80, 20, 220, 213));
            emptyView_->setImage(KCResManager::sharedInstance()->imageForKey("friendlist_empty_icon"));
        }
        view()->addSubview(emptyView_);
    } else if (emptyView_) {
        emptyView_->removeFromSuperview();
    }
    headView_->kvRefreshScrollViewDataSourceDidFinishedLoading(tableView_.get());
}

// --- Screen

void KNFriendListViewController::loadView() {
    KNBaseViewController::loadView();
    view()->setBackgroundColor(gfx::Color::clearColor());
    tableView_ = ui::TableView::create(view()->bounds(), ui::TableViewStyle::Plain);
    tableView_->setBackgroundColor(gfx::Color::clearColor());
    tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    tableView_->setAutoresizingMask(ui::AutoresizingFlexibleHeight);
    // An empty list still pulls down to refresh.
    tableView_->setAlwaysBounceVertical(true);
    // shared_from_this needs the controller to be owned by a shared_ptr already, so the view must
    // not be loaded from the constructor.
    const auto self = std::static_pointer_cast<KNFriendListViewController>(shared_from_this());
    tableView_->setDataSource(self);
    tableView_->setDelegate(self);
    tableView_->setSectionIndexTrackingBackgroundColor(
        KCResManager::sharedInstance()->colorForKey("40SectionIndexColor"));
    view()->addSubview(tableView_);
    // Placing the header at minus its own height puts it just above the first row, hidden until
    // the list is pulled down. For a table 480 high it spans from -480 to 0.
    const double h = tableView_->frame().height();
    headView_ = KVRefreshTableHeaderView::create(gfx::Rect(0, -h, gfx::Screen::size().width, h), 30);
    headListener_ = std::make_shared<FriendListHeadListener>(self);
    refresh_ = std::make_shared<KVRefreshTableHeaderCallbacks>();
    refresh_->onTrigger = base::bindWeak(this, [](KNFriendListViewController& list, KVRefreshTableHeaderView& header) {
        list.kvRefreshTableHeaderDidTriggerRefresh(header);
    });
    // The controller owns refresh_, and refresh_ owns these callbacks, so a strong capture would
    // keep the controller alive for good. Once the list is gone they report not loading and no
    // scroll view.
    const std::weak_ptr<KNFriendListViewController> weak = self;
    refresh_->isLoading = [weak] {
        const auto list = weak.lock();
        return list && list->friendsModel_->isLoadding();
    };
    refresh_->onCancel = [weak]() -> std::shared_ptr<ui::ScrollView> {
        const auto list = weak.lock();
        return list ? list->refreshCanceled() : nullptr;
    };
    refresh_->lastUpdated = [] { return std::optional<base::Date>(base::Date::now()); };
    headView_->setDelegate(refresh_);
    tableView_->addSubview(headView_);
}

void KNFriendListViewController::viewDidLoad() {
    KNBaseViewController::viewDidLoad();
    // The section and row methods dereference the model without a check, so it has to exist before
    // the table first asks for its data.
    friendsModel_ = KNChatFriendsModel::initWithUserID(KCMainUser::sharedInstance()->userId());
    const std::weak_ptr<KNFriendListViewController> weak =
        std::static_pointer_cast<KNFriendListViewController>(shared_from_this());
    // The delegate is registered before loading starts, so that modelDidFinishLoad is reached even
    // if the friends are ready at once.
    friendsModel_->addDelegate(weak.lock());
    friendsModel_->loadAllFriends();
    loadPublicAccounts();

    auto& center = base::NotificationCenter::defaultCenter();
    tokens_.push_back(
        center.addObserver(KNGroupManager::kRefreshMyGroupNotification, [weak](const base::Notification&) {
            if (const auto self = weak.lock()) {
                self->loadMyGroups();
            }
        }));
    // Removes the dissolved group by id, since the notification's object need not be the same
    // instance as the one in the list. With no groups loaded yet there is nothing to remove, and a
    // later load brings the current list.
    tokens_.push_back(
        center.addObserver(KNGroupManager::kDismissGroupNotification, [weak](const base::Notification& n) {
            const auto self = weak.lock();
            const auto dissolved = n.objectAs<KNGroupItem>();
            if (!self || !dissolved || !self->allGroups_) {
                return;
            }
            auto& groups = *self->allGroups_;
            const auto found = std::find_if(groups.begin(), groups.end(), [&](const KNGroupItemPtr& group) {
                return group && group->groupId == dissolved->groupId;
            });
            if (found != groups.end()) {
                groups.erase(found);
            }
            self->refreshTableView();
        }));
    tokens_.push_back(center.addObserver(kDeleteRoomNotification, [weak](const base::Notification&) {
        if (const auto self = weak.lock()) {
            self->reLoadMucRooms();
            self->tableView_->reloadData();
        }
    }));
    // These four kinds concern a single room, so they share one handler that takes the room id
    // from the payload. A notification without an id, or with an empty one, is dropped.
    for (const auto kind :
         {KNChatMucNotification::Kind::DidGetRoomConfig, KNChatMucNotification::Kind::DidSetRoomConfig,
          KNChatMucNotification::Kind::DidQueryMember, KNChatMucNotification::Kind::OnNameChanged}) {
        tokens_.push_back(center.addObserver(KNChatMucNotification::nameOf(kind), [weak](const base::Notification& n) {
            const auto roomId = n.userInfo()[kMucNotificationKey]["roomId"].asString();
            if (const auto self = weak.lock(); self && roomId && !roomId->empty()) {
                self->dealUpadate(std::string(*roomId));
            }
        }));
    }
    // A failed query leaves the present rows alone. On success the rooms are read from the store
    // and not from the payload. loadRoomsFromStore is called directly because reLoadMucRooms could
    // send another query on a first load.
    tokens_.push_back(center.addObserver(
        KNChatMucNotification::nameOf(KNChatMucNotification::Kind::DidQueryRoom), [weak](const base::Notification& n) {
            const auto self = weak.lock();
            if (!self || n.userInfo()[kMucNotificationKey]["isError"].asBool().value_or(false)) {
                return;
            }
            self->loadRoomsFromStore();
            self->refreshTableView();
        }));
}

// Loads groups and rooms only while their optionals are unset, so coming back to the screen
// doesn't repeat finished loads. Stored rooms are shown at once, and the query's answer refreshes
// them later.
void KNFriendListViewController::viewWillAppear(bool animated) {
    KNBaseViewController::viewWillAppear(animated);
    tableView_->setFrame(view()->bounds());
    if (!allGroups_) {
        loadMyGroups();
    }
    if (!allRooms_) {
        loadRoomsFromStore();
        queryRooms();
        tableView_->reloadData();
    }
}

void KNFriendListViewController::viewWillDisappear(bool animated) {
    KNBaseViewController::viewWillDisappear(animated);
    cleanSearch();
    tableView_->setScrollsToTop(false);
}

// --- Table

std::pair<KNFriendListViewController::SectionKind, int> KNFriendListViewController::sectionAt(int section) const {
    if (allGroups_ && !allGroups_->empty()) {
        if (section == 0) {
            return {SectionKind::Groups, 0};
        }
        --section;
    }
    const bool rooms = allRooms_ && !allRooms_->empty();
    if (rooms) {
        if (section == 0) {
            return {SectionKind::Rooms, 0};
        }
        --section;
    }
    const int friends = static_cast<int>(friendsModel_->sectionedFriendsList().size());
    if (section < friends) {
        return {SectionKind::Friends, section};
    }
    return {SectionKind::Accounts, section - friends};
}

// Must count a section under exactly the conditions sectionAt uses; if the two disagree, rows are
// looked up in the wrong list.
int KNFriendListViewController::numberOfSectionsInTableView(ui::TableView&) {
    return (allGroups_ && !allGroups_->empty() ? 1 : 0) + (allRooms_ && !allRooms_->empty() ? 1 : 0) +
           static_cast<int>(friendsModel_->sectionedFriendsList().size()) + (allPublicAccounts_.empty() ? 0 : 1);
}

// The optionals are dereferenced without a check because sectionAt reports groups or rooms only
// when that list is set and not empty.
int KNFriendListViewController::countOf(int section) const {
    const auto [kind, index] = sectionAt(section);
    switch (kind) {
    case SectionKind::Groups:
        return static_cast<int>(allGroups_->size());
    case SectionKind::Rooms:
        return static_cast<int>(allRooms_->size());
    case SectionKind::Friends:
        return static_cast<int>(friendsModel_->sectionedFriendsList()[static_cast<size_t>(index)].personsInfo.size());
    case SectionKind::Accounts:
        return static_cast<int>(allPublicAccounts_.size());
    }
    return 0;
}

int KNFriendListViewController::numberOfRowsInSection(ui::TableView&, int section) {
    return countOf(section);
}

// Supplies the text of the drawn header, and an empty result means no header:
// heightForHeaderInSection then gives 0 and viewForHeaderInSection gives no view.
std::string KNFriendListViewController::titleOf(int section) const {
    const auto [kind, index] = sectionAt(section);
    switch (kind) {
    case SectionKind::Groups:
        return std::string(kGroupsTitle);
    case SectionKind::Rooms:
        return std::string(kRoomsTitle);
    case SectionKind::Friends:
        return friendsModel_->sectionedFriendsList()[static_cast<size_t>(index)].sectionInfo.letter;
    case SectionKind::Accounts:
        return std::string(kAccountsTitle);
    }
    return {};
}

// Gives short marks in place of the full titles; the drawn header takes its text from titleOf
// instead.
std::optional<std::string> KNFriendListViewController::titleForHeaderInSection(ui::TableView&, int section) {
    const auto [kind, index] = sectionAt(section);
    switch (kind) {
    case SectionKind::Groups:
        return "$";
    case SectionKind::Rooms:
        return "@";
    case SectionKind::Friends:
        return friendsModel_->sectionedFriendsList()[static_cast<size_t>(index)].sectionInfo.letter;
    case SectionKind::Accounts:
        return "*";
    }
    return std::nullopt;
}

// Adds one entry per section in table order, so an entry's position equals its section number.
// Skipping a section here would shift the entries after it.
std::vector<std::string> KNFriendListViewController::sectionIndexTitlesForTableView(ui::TableView& table) {
    std::vector<std::string> titles;
    const int count = numberOfSectionsInTableView(table);
    for (int section = 0; section < count; ++section) {
        const auto kind = sectionAt(section).first;
        titles.push_back(kind == SectionKind::Groups     ? "$"
                         : kind == SectionKind::Rooms    ? "@"
                         : kind == SectionKind::Accounts ? "公"
                                                         : titleOf(section));
    }
    return titles;
}

std::optional<double> KNFriendListViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return kRowHeight;
}

std::optional<double> KNFriendListViewController::heightForHeaderInSection(ui::TableView&, int section) {
    // Takes the larger of the two heights, so the row reserved for the header is never lower than
    // the view placed in it.
    return titleOf(section).empty() ? 0 : std::max(kHeaderHeight, KNFriendSectionView::kHeight);
}

ui::ViewPtr KNFriendListViewController::viewForHeaderInSection(ui::TableView&, int section) {
    const std::string title = titleOf(section);
    if (title.empty()) {
        return nullptr;
    }
    auto header = KNFriendSectionView::create(gfx::Rect(0, 0, 320, KNFriendSectionView::kHeight));
    header->setTitle(title, std::to_string(countOf(section)));
    return header;
}

// Each kind follows the same path: take a recycled cell, create one if none of the right class
// comes back, then fill it. Friend and account rows beyond their list return a cell that isn't
// filled, so a recycled one keeps its earlier content. Group and room rows are indexed directly
// and rely on the count given by countOf.
ui::TableViewCellPtr KNFriendListViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                       const ui::IndexPath& indexPath) {
    const auto [kind, index] = sectionAt(indexPath.section);
    const auto row = static_cast<size_t>(indexPath.row);
    if (kind == SectionKind::Groups) {
        auto cell = std::dynamic_pointer_cast<KNGroupListCell>(
            table.dequeueReusableCellWithIdentifier(std::string(KNGroupListCell::kReuseIdentifier)));
        if (!cell) {
            cell = KNGroupListCell::initFromNib();
        }
        cell->customizeCellWithItem((*allGroups_)[row]);
        return cell;
    }
    if (kind == SectionKind::Rooms) {
        auto cell = std::dynamic_pointer_cast<KNChatMucGroupItemCell>(
            table.dequeueReusableCellWithIdentifier(std::string(kFriendListRoomsId)));
        if (!cell) {
            cell = KNChatMucGroupItemCell::create(std::string(kFriendListRoomsId));
        }
        cell->setItem(*(*allRooms_)[row]);
        return cell;
    }
    if (kind == SectionKind::Friends) {
        auto cell = std::dynamic_pointer_cast<KNChatFriendItemCell>(
            table.dequeueReusableCellWithIdentifier(std::string(kFriendListFriendsId)));
        if (!cell) {
            cell = KNChatFriendItemCell::create(std::string(kFriendListFriendsId));
        }
        // Set on recycled cells as well as new ones. The listener is shared by the friend rows and
        // passes the tapped item on to headviewButtonClicked.
        cell->setDelegate(headListener_);
        const auto& persons = friendsModel_->sectionedFriendsList()[static_cast<size_t>(index)].personsInfo;
        if (row < persons.size()) {
            cell->setObject(KCFriendItem::itemWithDicInfo(persons[row]), false);
        }
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<KNChatAccountItemCell>(
        table.dequeueReusableCellWithIdentifier(std::string(kFriendListAccountsId)));
    if (!cell) {
        cell = KNChatAccountItemCell::create(std::string(kFriendListAccountsId));
    }
    if (row < allPublicAccounts_.size()) {
        cell->setItem(allPublicAccounts_[row]);
    }
    return cell;
}

void KNFriendListViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    const auto [kind, index] = sectionAt(indexPath.section);
    const auto row = static_cast<size_t>(indexPath.row);
    if (kind == SectionKind::Groups && row < allGroups_->size()) {
        const auto& group = (*allGroups_)[row];
        // The cast makes the id unsigned before it becomes text, so an id of -1 is sent as
        // "4294967295" and no minus sign reaches the dialogue.
        openChatDialogue(std::to_string(static_cast<uint32_t>(group->groupId)), group->groupName, true);
    } else if (kind == SectionKind::Rooms && row < allRooms_->size()) {
        const auto& room = (*allRooms_)[row];
        openChatDialogue(room->roomId(), room->roomName(), true);
    } else if (kind == SectionKind::Friends) {
        const auto& persons = friendsModel_->sectionedFriendsList()[static_cast<size_t>(index)].personsInfo;
        if (row < persons.size()) {
            // Logged only for friend rows that exist; opening a group, room or account, or tapping
            // a friend's head button, records nothing here.
            KNActionLogManager::sharedInstance()->addAnActionWithHtf(kFriendActionCode);
            const KCFriendItem item = KCFriendItem::itemWithDicInfo(persons[row]);
            openChatDialogue(std::to_string(item.uid), item.userName, false);
        }
    } else if (kind == SectionKind::Accounts && row < allPublicAccounts_.size()) {
        openPublicAccountDialogue(allPublicAccounts_[row]);
    }
}

// Opens the same one-to-one chat as tapping the friend's row, again without a "group" key.
void KNFriendListViewController::headviewButtonClicked(const KCFriendItem& item) {
    base::Dictionary params{{"uid", base::Value(std::to_string(item.uid))},
                            {"name", base::Value(item.userName)},
                            {"domain", base::Value(KCConfig::globalConfig()->talkServerAddr())}};
    KNNavigation::pushFromIMNavWithPath(std::string(KNNavigation::kChatDialogueName), base::Value(std::move(params)));
}

// The table's delegate is this controller, so scrolling and the end of a drag have to be passed on
// for the header to follow the pull.
void KNFriendListViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    headView_->kvRefreshScrollViewDidScroll(scrollView);
}

void KNFriendListViewController::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool) {
    headView_->kvRefreshScrollViewDidEndDragging(scrollView);
}

// --- Models

void KNFriendListViewController::modelDidFinishLoad(KNModel&) {
    refreshTableView();
}

// Starts every source again. Friends, groups and rooms report back separately, and each successful
// answer goes through refreshTableView, which tells the header that loading is done. The public
// accounts are reread from storage at this point, and their rows show with the next reload.
void KNFriendListViewController::kvRefreshTableHeaderDidTriggerRefresh(KVRefreshTableHeaderView& header) {
    header.setState(KVRefreshTableHeaderView::kStateRefreshing);
    friendsModel_->loadFriendFromNewWork();
    loadMyGroups();
    KSChatPublicAccountManager::sharedInstance()->loadAllPublicAccounts();
    loadPublicAccounts();
    queryRooms();
}

// Cancels the friends load only; group and room requests already sent still deliver their answers.
// The returned table is the scroll view the header asks for through onCancel.
std::shared_ptr<ui::ScrollView> KNFriendListViewController::refreshCanceled() {
    friendsModel_->didCancelLoad();
    return tableView_;
}
