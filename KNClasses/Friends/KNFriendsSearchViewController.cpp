/*
 * Searches the member's friends, rooms, groups and public accounts as text is typed and shows the
 * matches in one table section, ended by a row that searches online. Friends are matched by the
 * search model; search() filters the other three lists here into result vectors. rowKind() is the
 * one place that maps a row number to a kind and an index, and row count, heights, cells and taps
 * all rely on it. Row actions open pages, several of them first telling the delegate so that it
 * can react before the screen changes.
 */
#include "KNClasses/Friends/KNFriendsSearchViewController.h"

#include "KNClasses/Chat/ChatRoutes.h"
#include "KNClasses/Friends/FriendsRoutes.h"
#include "KNClasses/Friends/KNFriendsEntryCell.h"
#include "KNClasses/Friends/KNHomepageFriendsTableItemCell.h"
#include "KNClasses/Friends/KNSpecialFocusChange.h"
#include "KNClasses/Groups/GroupsRoutes.h"
#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Main/KNNavigation.h"

#include "KCCommon/KCGeneralRequestAssistant.h"
#include "KCCommon/KNNAddFriendRequest.h"
#include "KCCommon/KCUser.h"
#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"
#include "core/Pinyin.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/Text.h"
#include "platform/ui/Label.h"

namespace {

// Each kind of row has its own reuse id, since a dequeued cell is cast to the class its kind
// expects.
const std::string kResultFriendCellId = "friendsCell";
const std::string kResultStrangerCellId = "unFriendCell";
const std::string kResultRoomCellId = "mucRoomCell";
const std::string kResultAccountCellId = "chatAccountscell";
const std::string kSearchOnlineCellId = "friendsCellSearch";
// Rooms of location-based groups carry another type and are never found here.
constexpr uint32_t kDiscussionRoomType = 1;

} // namespace

KNFriendsSearchViewController::~KNFriendsSearchViewController() = default;

void KNFriendsSearchViewController::createModel() {
    setModel(KNFriendsModel::create(std::nullopt));
}

void KNFriendsSearchViewController::viewDidLoad() {
    // Loaded once, before the base class sets up the screen; search() filters this copy and does
    // not ask for the rooms again.
    mucRooms_ = KSChatMucRooms::get()->loadContactListRooms();
    KNNavigationTableViewController::viewDidLoad();
}

void KNFriendsSearchViewController::searchDidChange(const std::string& text) {
    // Covers rooms, groups and accounts only; friend matches come from the search model.
    search(text);
}

void KNFriendsSearchViewController::modelDidFinishLoad(KNModel&) {
    if (tableView()) {
        tableView()->reloadData();
    }
}

// --- Matching

bool KNFriendsSearchViewController::nameMatches(const std::string& name, const std::string& text, bool lower) {
    // Looks for the text in the name first and then in the name's pinyin, so a Chinese name can be
    // found by typing Latin letters. The first test takes the text as typed: with lower set the
    // name has no capitals left, so a text with a capital can match only in the second test, which
    // lowers both sides.
    const std::string shown = lower ? base::text::toLower(name) : name;
    if (shown.empty()) {
        return false;
    }
    if (base::text::contains(shown, text)) {
        return true;
    }
    return base::text::contains(base::text::toLower(Pinyin::sharedInstance().covert(shown)), base::text::toLower(text));
}

void KNFriendsSearchViewController::search(const std::string& text) {
    // An empty text would be contained in every name. It returns before the clearing below, so the
    // last results stay in place.
    if (text.empty()) {
        return;
    }
    searchRoomsResult_.clear();
    for (const KSChatMucRoomInfo& room : mucRooms_) {
        // A room without a name counts as an empty name, which nameMatches() rejects.
        if (room.roomType == kDiscussionRoomType && nameMatches(room.roomName.value_or(""), text, true)) {
            searchRoomsResult_.push_back(room);
        }
    }
    searchlbsGroupsResult_.clear();
    for (const KCMyGroupInfo& group : lbsGroups_) {
        if (nameMatches(group.groupName, text, true)) {
            searchlbsGroupsResult_.push_back(group);
        }
    }
    searchPublicAccountsResult_.clear();
    for (const KNAccountItem& account : publicAccounts_) {
        // Account names keep their case for the direct test: "News" is found there by "New", while
        // "new" has to match through the pinyin test.
        if (nameMatches(account.name, text, false)) {
            searchPublicAccountsResult_.push_back(account);
        }
    }
}

const base::Array& KNFriendsSearchViewController::friendMatches() const {
    // The function returns a reference, so the case without sections needs an empty array that
    // lives on after the call.
    static const base::Array none;
    const auto& sections = searchModel().chatSectionPersons();
    return sections.empty() ? none : sections.front().personsInfo;
}

std::pair<KNFriendsSearchViewController::RowKind, size_t> KNFriendsSearchViewController::rowKind(int row) const {
    // Clamped before use as an unsigned index, where -1 would turn into a huge number and land on
    // the online row; it gives the first row instead.
    size_t index = static_cast<size_t>(std::max(row, 0));
    // The order here is the order on screen. A kind switched off by its flag counts as 0 rows,
    // even if search() found matches for it.
    const std::pair<RowKind, size_t> kinds[] = {
        {RowKind::Group, hasGroups_ ? searchlbsGroupsResult_.size() : 0},
        {RowKind::Room, hasRooms_ ? searchRoomsResult_.size() : 0},
        {RowKind::Friend, friendMatches().size()},
        {RowKind::Account, hasPublicAccounts_ ? searchPublicAccountsResult_.size() : 0},
    };
    // Takes the size of each block off the index until it falls inside one. With 2 groups, no
    // rooms, 3 friends and 1 account, row 3 becomes 3 - 2 = 1, friend 1; row 5 becomes 5 - 2 - 3 =
    // 0, account 0; row 6 is past them all and is the online row.
    for (const auto& [kind, count] : kinds) {
        if (index < count) {
            return {kind, index};
        }
        index -= count;
    }
    return {RowKind::SearchOnline, 0};
}

// --- Results table

int KNFriendsSearchViewController::numberOfSectionsInTableView(ui::TableView&) {
    return 1;
}

int KNFriendsSearchViewController::numberOfRowsInSection(ui::TableView&, int) {
    // Counts up until the last row counted is the online one, which keeps the number in step with
    // rowKind(). With no matches row 0 is already that row, so the result is 1 and never 0; with
    // the 6 matches of the example above it is 7.
    int rows = 1;
    while (rowKind(rows - 1).first != RowKind::SearchOnline) {
        ++rows;
    }
    return rows;
}

std::optional<std::string> KNFriendsSearchViewController::titleForHeaderInSection(ui::TableView&, int) {
    return std::string(KNFriendsModel::kSearchLetter);
}

ui::ViewPtr KNFriendsSearchViewController::viewForHeaderInSection(ui::TableView&, int) {
    // The header can be asked for before the view is loaded; the screen's width stands in then, as
    // asking for view() could load it.
    const double width = isViewLoaded() ? view()->bounds().width() : UIDeviceIdentifierAddition::screenWidth();
    return resultsHeaderView(width, std::string(KNFriendsModel::kSearchLetter));
}

std::optional<double> KNFriendsSearchViewController::heightForHeaderInSection(ui::TableView&, int) {
    return kHeaderHeight;
}

std::optional<double> KNFriendsSearchViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                             const ui::IndexPath& indexPath) {
    return rowKind(indexPath.row).first == RowKind::SearchOnline ? kSearchOnlineRowHeight : kRowHeight;
}

ui::ViewPtr KNFriendsSearchViewController::createSearchCell() {
    // The text starts at 15 and is 45 narrower than the screen, which leaves 30 on the right for
    // the disclosure arrow: on a width of 320 it runs from 15 to 290.
    const double width = UIDeviceIdentifierAddition::screenWidth();
    return textRowView(width, kSearchOnlineRowHeight, gfx::Rect(15, 0, width - 45, kSearchOnlineRowHeight),
                       std::string(kSearchOnlineFormat) + searchModel().searchText());
}

ui::TableViewCellPtr KNFriendsSearchViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                          const ui::IndexPath& indexPath) {
    const auto [kind, index] = rowKind(indexPath.row);
    if (kind == RowKind::SearchOnline) {
        // Made anew each time instead of dequeued: its text is a subview added here, and a reused
        // cell would pile a new text on the old one.
        auto cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, kSearchOnlineCellId);
        cell->setFrame(gfx::Rect(0, 0, UIDeviceIdentifierAddition::screenWidth(), kSearchOnlineRowHeight));
        cell->contentView()->addSubview(createSearchCell());
        cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
        return cell;
    }
    if (kind == RowKind::Friend) {
        const KCFriendItem item = KCFriendItem::itemWithDicInfo(friendMatches()[index]);
        // Friends of another member's list who are not the member's own friends offer the friend request.
        const bool friendRow = isMyFriendList_ || item.isFriend;
        // The two kinds of friend row are different classes with different buttons, so they must
        // not share a reuse queue.
        const std::string& identifier = friendRow ? kResultFriendCellId : kResultStrangerCellId;
        auto cell =
            std::dynamic_pointer_cast<KNFriendsTableItemCell>(tableView.dequeueReusableCellWithIdentifier(identifier));
        // Delegate and search flag are the same for all rows of this screen, so they are set once
        // at creation; setObject() below runs for reused cells too.
        if (!cell) {
            cell = friendRow ? KNFriendsTableItemCell::create(identifier)
                             : KNHomepageFriendsTableItemCell::create(identifier);
            cell->setDelegate(std::dynamic_pointer_cast<FriendsTableItemCellDelegate>(sharedFromThis()));
            cell->setIsSearchCell(true);
        }
        cell->setObject(KNFriendsTableItem::itemWithFriendItem(item));
        return cell;
    }
    if (kind == RowKind::Group) {
        auto cell = std::dynamic_pointer_cast<KNGroupFriendListCell>(
            tableView.dequeueReusableCellWithIdentifier(std::string(KNGroupFriendListCell::kReuseIdentifier)));
        if (!cell) {
            cell = KNGroupFriendListCell::initFromNib();
            cell->setDelegate(std::dynamic_pointer_cast<KNGroupFriendListCellDelegate>(sharedFromThis()));
        }
        cell->customizeCellWithItem(KNGroupFriendListCell::itemOf(searchlbsGroupsResult_[index]));
        return cell;
    }
    const std::string& identifier = kind == RowKind::Room ? kResultRoomCellId : kResultAccountCellId;
    auto cell = std::dynamic_pointer_cast<KNFriendsEntryCell>(tableView.dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = KNFriendsEntryCell::create(identifier);
    }
    // The table keeps the cells and the cells keep these actions, so a strong pointer to the
    // screen would hold it alive in a ring. act() wraps an action so that it runs only while the
    // screen still exists.
    const std::weak_ptr<KNFriendsSearchViewController> weak =
        std::dynamic_pointer_cast<KNFriendsSearchViewController>(sharedFromThis());
    const auto act = [weak](auto action) {
        return [weak, action] {
            if (const auto screen = weak.lock()) {
                action(*screen);
            }
        };
    };
    const auto domain = ChatRoutes::Dialogue::talkDomain();
    if (kind == RowKind::Room) {
        // Copied into the actions, because the next search() rebuilds the result vector and an
        // index or reference into it would no longer fit this row.
        const KSChatMucRoomInfo room = searchRoomsResult_[index];
        cell->setEntry(KNFriendsEntryCell::of(room));
        // The first action opens the conversation and has to tell the delegate itself; the second
        // leaves that to gotoRoomInfo().
        cell->setActions(act([room, domain](KNFriendsSearchViewController& screen) {
                             screen.tellSelected();
                             KNNavigation::showIMNavigatorAnimated(true);
                             ChatRoutes::kDialogue.push(
                                 {room.roomId, room.roomName.value_or(""), std::string("YES"), domain, std::nullopt});
                         }),
                         act([room](KNFriendsSearchViewController& screen) {
                             screen.gotoRoomInfo(room.roomId, room.roomName.value_or(""));
                         }));
    } else {
        const KNAccountItem account = searchPublicAccountsResult_[index];
        cell->setEntry(KNFriendsEntryCell::of(account));
        // Starts the account's chat without telling the delegate; the screen is passed in only
        // because act() hands it to every action.
        cell->setActions(act([account, domain](KNFriendsSearchViewController&) {
                             KNNavigation::showIMNavigatorAnimated(false);
                             ChatRoutes::kDialogue.pushInChat(
                                 {std::to_string(account.uid), account.name, std::string("NO"), domain, std::nullopt});
                         }),
                         act([account](KNFriendsSearchViewController& screen) { screen.gotoAccountInfo(account); }));
    }
    return cell;
}

void KNFriendsSearchViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, false);
    // Uses the same mapping as the cells, so index is valid for the list that belongs to the kind.
    const auto [kind, index] = rowKind(indexPath.row);
    switch (kind) {
    case RowKind::Group:
        gotoGroupInfo(searchlbsGroupsResult_[index]);
        break;
    case RowKind::Room:
        gotoRoomInfo(searchRoomsResult_[index].roomId, searchRoomsResult_[index].roomName.value_or(""));
        break;
    case RowKind::Account:
        gotoAccountInfo(searchPublicAccountsResult_[index]);
        break;
    case RowKind::Friend:
        profileButtonAction(KCFriendItem::itemWithDicInfo(friendMatches()[index]));
        break;
    case RowKind::SearchOnline:
        // Hands over the search model's text, the same text the row displays.
        FriendsRoutes::kOnlineSearch.push({searchModel().searchText()});
        break;
    }
}

// --- Row actions

void KNFriendsSearchViewController::tellSelected() {
    // The delegate is optional and not owned; when it is gone the caller simply goes on to open
    // its page.
    if (const auto delegate = delegate_.lock()) {
        delegate->didSelected();
    }
}

void KNFriendsSearchViewController::chatButtonAction(const KCFriendItem& item) {
    // The group flag is left out, so friend matches open as one-to-one conversations.
    ChatRoutes::kDialogue.push(
        {std::to_string(item.uid), item.userName, std::nullopt, ChatRoutes::Dialogue::talkDomain(), std::nullopt});
}

void KNFriendsSearchViewController::profileButtonAction(const KCFriendItem& item) {
    if (KCUser::isPageUser(item.uid)) {
        HomeRoutes::kPageHome.push({item.uid});
        return;
    }
    HomeRoutes::kUserHome.push(
        {item.uid, item.userName, item.headURL.empty() ? std::nullopt : std::optional<std::string>(item.headURL)});
}

void KNFriendsSearchViewController::addFriendButtonAction(const KCFriendItem& item) {
    // A request of its own for every press.
    KNNAddFriendRequest request;
    // The uid travels as a string here. The sender is a local object and ends with this call, so
    // nothing afterwards can refer to it.
    KNRowFriendRequest::send(request, base::Value(std::to_string(item.uid)), item);
}

void KNFriendsSearchViewController::focusFriendButtonAction(int64_t uid, bool isFocus) {
    // As on the list: the limit, the direction and the outcome count here too.
    focusChange_ = KNSpecialFocusChange::change(uid, isFocus, isViewLoaded() ? view() : nullptr, {});
}

void KNFriendsSearchViewController::gotoRoomInfo(const std::string& roomId, const std::string& roomName) {
    // The delegate hears of it first, then the IM navigator comes up, and only then is the page
    // pushed, so that it lands on the navigator now in front.
    tellSelected();
    KNNavigation::showIMNavigatorAnimated(true);
    ChatRoutes::kRoomInfo.push({roomId, roomName});
}

void KNFriendsSearchViewController::groupChatButtonAction(const KNGroupItemPtr& group) {
    tellSelected();
    KNNavigation::showIMNavigatorAnimated(true);
    ChatRoutes::kDialogue.push({std::to_string(group->groupId), group->groupName, std::string("YES"),
                                ChatRoutes::Dialogue::talkDomain(), std::nullopt});
}

void KNFriendsSearchViewController::gotoGroupInfo(const KCMyGroupInfo& group) {
    tellSelected();
    KNStatistician::sharedStatistican()->addRecordWithIdentifier("newgroup", base::Array{base::Value("1")},
                                                                 std::nullopt, false);
    KNNavigation::showIMNavigatorAnimated(true);
    GroupsRoutes::kGroupPage.push({static_cast<int64_t>(group.groupId), std::nullopt});
}

// Works like gotoRoomInfo(), but brings the navigator up without animation and pushes through the
// chat's own route.
void KNFriendsSearchViewController::gotoAccountInfo(const KNAccountItem& account) {
    tellSelected();
    KNNavigation::showIMNavigatorAnimated(false);
    ChatRoutes::kPublicAccount.pushInChat({static_cast<uint64_t>(account.uid)});
}
