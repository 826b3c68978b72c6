/*
 * Runs the search panel over the chat home: a strip with two tabs and a table of results. Typed
 * text, the search action and a change of tab lead to runFriendSearch or runGroupSearch, each with
 * its own model, made when first needed. Both models report back to modelDidFinishLoad, which
 * shows and reloads the table. The table methods then read the results straight from the models,
 * with searchtype_ deciding which model counts. show() has to come first, as it builds the views
 * that the tab methods use.
 */
#include "KNClasses/Chat/Home/KNChatHomeSearch.h"

#include "KNClasses/Chat/Home/KCFriendItem.h"
#include "KNClasses/Chat/Home/KNChatFriendItemCell.h"
#include "KNClasses/Chat/Home/KNChatMucGroupItemCell.h"
#include "KNClasses/Chat/Home/KNFriendListViewController.h"
#include "KNClasses/Chat/PublicAccount/KNAccountCells.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucNotification.h"
#include "KNClasses/Floors/GroupsShared/KNGroupListCell.h"
#include "KNClasses/Floors/GroupsShared/KNGroupManager.h"
#include "KNClasses/Floors/GroupsShared/KNLBSGroupItemCell.h"
#include "KNClasses/Floors/Location/KCLBSCacheManager.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Groups/GroupsRoutes.h"

#include "KCCommon/KCMainUser.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/Json.h"
#include "platform/base/MainThread.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <cstdio>

namespace {

constexpr std::string_view kChatHomeEmptyRowId = "emptycell";

gfx::ImagePtr searchImage(std::string_view key) {
    return KCResManager::sharedInstance()->imageForKey(key);
}

gfx::Color searchGrey(int n) {
    return gfx::Color::rgb255(n, n, n);
}

// Decimal degrees of a position in millionths of a degree.
std::string searchDegrees(int64_t millionths) {
    char text[32];
    // Six decimals hold a millionth exactly: 39915000 becomes 39.915000. Even the largest 64-bit
    // value fits in the 32 characters.
    std::snprintf(text, sizeof text, "%f", static_cast<double>(millionths) / 1000000.0);
    return text;
}

} // namespace

// One row of the friend search's results.
struct KNChatHomeSearch::Row {
    // The index counts within the result list of its own kind, not within the whole table.
    enum class Kind { Friend, LbsGroup, Room, Account } kind;
    size_t index;
};

void KNChatHomeSearch::show() {
    base::assertMainThread();
    if (!searchView_) {
        createSearchView();
    }
    searchView_->setHidden(false);
    // Brings just the strip forward. The table stays hidden until there is text to search for.
    home_.searchHostView()->bringSubviewToFront(searchView_);
}

void KNChatHomeSearch::setHidden(bool hidden) {
    base::assertMainThread();
    // May be called before the first show(), when neither view exists.
    if (searchView_) {
        searchView_->setHidden(hidden);
    }
    if (tableView_) {
        tableView_->setHidden(hidden);
    }
}

void KNChatHomeSearch::chooseKind(ui::SearchBar& bar, bool groupTab) {
    base::assertMainThread();
    // The first choice stands: once a kind is set, a later call leaves the member's tab alone. The
    // segment control used below is made by show().
    if (searchtype_ != kSearchNone) {
        return;
    }
    if (groupTab) {
        segmentControl_->setSelectedSegmentIndex(1);
        bar.setPlaceholder(std::string(kGroupPlaceholder));
        searchtype_ = kSearchGroups;
        makeGroupModel();
    } else {
        segmentControl_->setSelectedSegmentIndex(0);
        bar.setPlaceholder(std::string(kFriendPlaceholder));
        searchtype_ = kSearchFriends;
        // Starting the load now gives the list time to arrive before the first character is typed.
        loadFriendTypeData();
    }
}

void KNChatHomeSearch::search(const std::string& text) {
    base::assertMainThread();
    // With no kind chosen nothing happens. The text passed in serves the friend search; the group
    // search reads the search bar itself.
    if (searchtype_ == kSearchFriends) {
        runFriendSearch(text);
    } else if (searchtype_ == kSearchGroups) {
        runGroupSearch(false);
    }
}

void KNChatHomeSearch::makeGroupModel() {
    if (!groupModel_) {
        groupModel_ = KNLBSGroupSearchModel::create();
        groupModel_->addDelegate(shared_from_this());
    }
}

void KNChatHomeSearch::takeCoordinates() {
    // Once both values are known they are kept, so later pages of a group search are asked for at
    // the same position as the first.
    if (latitude_ && longitude_) {
        return;
    }
    const auto& place = KCLBSCacheManager::sharedInstance()->curLocPOICache();
    // The cache keeps millionths of a degree; the server takes degrees, as the group pane sends them.
    if (place && place->latitude() && place->longitude()) {
        latitude_ = searchDegrees(*place->latitude());
        longitude_ = searchDegrees(*place->longitude());
    }
}

void KNChatHomeSearch::runGroupSearch(bool more) {
    makeGroupModel();
    // The position may still be unknown here; the search then goes out without one.
    takeCoordinates();
    groupModel_->searchLBSGroupWithKeyword(home_.findFriendsBar()->text(), latitude_, longitude_, more);
}

ui::TableViewCellPtr KNChatHomeSearch::getMoreCell(KNModel& model, ui::TableView& table) {
    // Rows that can load more and rows at the end of the list use different identifiers, so one is
    // not reused as the other.
    const std::string identifier =
        model.hasMore() ? std::string("LoadmoreCell") : std::string(KNLoadMoreCell::kNoMoreIdentifier);
    auto cell = std::dynamic_pointer_cast<KNLoadMoreCell>(table.dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = KNLoadMoreCell::create(ui::TableViewCellStyle::Default, identifier);
        auto selected = ui::ImageView::create();
        selected->setImage(UIImageKNAdditions::middleStretchableImageWithKey("kn_common_cell_select_bg"));
        cell->setSelectedBackgroundView(selected);
    }
    // A reused cell may still be spinning from its last load.
    cell->setActive(false);
    // Remembered so that a scroll to the end or a tap can start its spinner.
    moreCell_ = cell;
    return cell;
}

void KNChatHomeSearch::goToGroupProfile(size_t row) {
    const base::Value log(base::Dictionary{{"source", base::Value("ggp-tab")}, {"action", base::Value("click")}});
    // A result without a readable group_id opens the page with id 0.
    GroupsRoutes::kGroupPage.pushInChat(
        {KNRouteValue::readId(groupModel_->resultAt(row), "group_id").value_or(0), base::Json::write(log)});
}

void KNChatHomeSearch::scrollViewWillBeginDecelerating(ui::ScrollView&) {
    base::assertMainThread();
    home_.ScrollViewWillBeginDecelerate();
}

void KNChatHomeSearch::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    base::assertMainThread();
    // With a content height of 1000 and a view 400 high, the end is reached at an offset of 600.
    // Content shorter than the view counts as being at the end.
    const bool atEnd = scrollView.contentOffset().y + scrollView.bounds().height() >= scrollView.contentSize().height;
    // Friend results come complete from memory, so paging concerns the group search alone.
    if (atEnd && searchtype_ == kSearchGroups && groupModel_ && groupModel_->hasMore()) {
        runGroupSearch(true);
        if (moreCell_) {
            moreCell_->setActive(true);
        }
    }
}

void KNChatHomeSearch::groupNameChanged(const base::Notification& notification) {
    base::assertMainThread();
    const auto& result = notification.userInfo()[kMucNotificationKey];
    const std::string roomId(result["roomId"].asString().value_or(""));
    // Before the friend model exists there are no rooms or groups to rename.
    if (roomId.empty() || !friendsModel_) {
        return;
    }
    const std::string name(result["roomName"].asString().value_or(""));
    // The objects are changed in place, and the search results share them, so the new name appears
    // the next time the rows are drawn. The table is not reloaded here.
    for (const auto& room : friendsModel_->groupRooms()) {
        if (room && room->roomId() == roomId) {
            room->setRoomName(name);
            break;
        }
    }
    // One id serves both lists: rooms keep it as text, location groups as a number, hence the
    // conversion before the second loop.
    const int64_t groupId = std::strtoll(roomId.c_str(), nullptr, 10);
    for (const auto& group : friendsModel_->lbsGroups()) {
        if (group && group->groupId == groupId) {
            group->groupName = name;
            break;
        }
    }
}

void KNChatHomeSearch::createSearchView() {
    const gfx::Rect bounds = home_.searchHostView()->bounds();
    // The strip covers y from 43 to 87 and the table starts at 82, so they overlap by 5 points.
    // That is why the strip is brought to the front again whenever the table is.
    searchView_ = ui::View::create(gfx::Rect(20, 43, 300, 44));
    auto background = ui::ImageView::create(gfx::Rect(0, 0, 300, 44));
    background->setImage(searchImage("chatsearchviewbk"));
    searchView_->addSubview(background);
    segmentControl_ = ui::SegmentedControl::create(std::vector<std::string>{"好友", "群组"});
    segmentControl_->setFrame(gfx::Rect(16, 1, 275, 33));
    segmentControl_->setSelectedSegmentIndex(0);
    segmentControl_->addTarget(this, ui::ControlEventValueChanged, [this](ui::Control&) { segmentedViewController(); });
    searchView_->addSubview(segmentControl_);
    searchView_->setHidden(true);
    home_.searchHostView()->addSubview(searchView_);
    tableView_ = ui::TableView::create(gfx::Rect(32, 82, bounds.width(), bounds.height() - 82));
    tableView_->setBackgroundColor(gfx::Color::rgb255(234, 236, 237));
    tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    tableView_->setHidden(true);
    // shared_from_this() needs an object already owned by a shared pointer, so this method must
    // not be called from a constructor.
    const auto self = shared_from_this();
    tableView_->setDataSource(self);
    tableView_->setDelegate(self);
    home_.searchHostView()->addSubview(tableView_);
}

void KNChatHomeSearch::loadFriendTypeData() {
    // Makes the model and starts its load once; later calls return at once, which lets
    // runFriendSearch call this before each search.
    if (friendsModel_) {
        return;
    }
    friendsModel_ = KNChatFriendsModel::initWithUserID(KCMainUser::sharedInstance()->userId());
    // Added before the load starts, so that its end is reported here.
    friendsModel_->addDelegate(shared_from_this());
    friendsModel_->loadAllFriends();
    // The group list may arrive after the search panel is gone; the weak pointer lets the reply
    // pass without effect.
    const std::weak_ptr<KNChatHomeSearch> weak = weak_from_this();
    KNGroupManager::sharedInstance()->getMyGroupList(
        [weak](std::vector<KNGroupItemPtr> groups) {
            if (const auto self = weak.lock()) {
                self->allGroups_ = std::move(groups);
            }
        },
        nullptr);
}

void KNChatHomeSearch::runFriendSearch(const std::string& text) {
    loadFriendTypeData();
    // A search typed before the friends have arrived finds none at first; the model keeps the text
    // and repeats the search when the list is installed.
    friendsModel_->searchDataWithkey(text, allGroups_);
}

void KNChatHomeSearch::textDidChange(std::string_view searchText) {
    base::assertMainThread();
    if (!searchView_) {
        return;
    }
    if (!searchText.empty()) {
        // Groups are searched on the server, so typing does not start a request for each
        // character. That waits for search() or a change of tab.
        if (searchtype_ == kSearchGroups) {
            return;
        }
        runFriendSearch(std::string(searchText));
        tableView_->setHidden(false);
        return;
    }
    if (friendsModel_) {
        friendsModel_->cleanSearchResult();
    }
    // Hiding comes last because cleanSearchResult tells this object that loading finished, and
    // that handler can show the table.
    tableView_->setHidden(true);
}

void KNChatHomeSearch::segmentedViewController() {
    base::assertMainThread();
    const int index = segmentControl_->selectedSegmentIndex();
    home_.findFriendsBar()->setPlaceholder(std::string(index == 1 ? kGroupPlaceholder : kFriendPlaceholder));
    const int type = index == 1 ? kSearchGroups : kSearchFriends;
    // Choosing the tab already in use does not repeat its search.
    if (searchtype_ == type) {
        return;
    }
    searchtype_ = type;
    // With an empty bar just the kind changes; the next text is searched under it.
    if (home_.findFriendsBar()->text().empty()) {
        return;
    }
    if (type == kSearchFriends) {
        runFriendSearch(home_.findFriendsBar()->text());
    } else {
        runGroupSearch(false);
    }
}

void KNChatHomeSearch::modelDidFinishLoad(KNModel&) {
    base::assertMainThread();
    // An answer that comes after the member has emptied the bar must not bring the table back.
    // This also covers the news sent by the friend model's first load before anything is typed.
    if (!tableView_ || home_.findFriendsBar()->text().empty()) {
        return;
    }
    tableView_->setHidden(false);
    // The order of the two calls matters: the strip goes up second so that its lower edge stays
    // above the table.
    home_.searchHostView()->bringSubviewToFront(tableView_);
    home_.searchHostView()->bringSubviewToFront(searchView_);
    tableView_->reloadData();
}

void KNChatHomeSearch::modelDidFailLoadWithError(KNModel&, const KCError&) {
    base::assertMainThread();
    if (!tableView_) {
        return;
    }
    tableView_->setHidden(false);
    home_.searchHostView()->bringSubviewToFront(tableView_);
    home_.searchHostView()->bringSubviewToFront(searchView_);
    // After a failure the table shows whatever results the model still holds, or the empty row if
    // there are none.
    tableView_->reloadData();
}

// Joins the four result lists into one run of rows: friends, location groups, rooms, accounts.
// With 2 friends, 1 group, no rooms and 1 account there are 4 rows, and row 3 is account 0. The
// row count, the cells and the taps all rely on this order, so a new kind has to be added here and
// handled in both cellForRowAtIndexPath and didSelectRowAtIndexPath.
std::vector<KNChatHomeSearch::Row> KNChatHomeSearch::friendRows() const {
    std::vector<Row> rows;
    if (!friendsModel_ || searchtype_ != kSearchFriends) {
        return rows;
    }
    for (size_t i = 0; i < friendsModel_->searchResult().size(); ++i) {
        rows.push_back({Row::Kind::Friend, i});
    }
    for (size_t i = 0; i < friendsModel_->searchLBSGroupResult().size(); ++i) {
        rows.push_back({Row::Kind::LbsGroup, i});
    }
    for (size_t i = 0; i < friendsModel_->searchGroupResult().size(); ++i) {
        rows.push_back({Row::Kind::Room, i});
    }
    for (size_t i = 0; i < friendsModel_->searchPublicAccounts().size(); ++i) {
        rows.push_back({Row::Kind::Account, i});
    }
    return rows;
}

int KNChatHomeSearch::numberOfRowsInSection(ui::TableView&, int) {
    base::assertMainThread();
    if (searchtype_ != kSearchFriends) {
        // The results and the load-more row, or the empty row alone.
        const size_t results = groupModel_ ? groupModel_->resultAry().size() : 0;
        return results > 0 ? static_cast<int>(results) + 1 : 1;
    }
    // The empty row when nothing matched.
    return std::max<int>(1, static_cast<int>(friendRows().size()));
}

std::optional<double> KNChatHomeSearch::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    base::assertMainThread();
    if (searchtype_ != kSearchFriends) {
        const size_t results = groupModel_ ? groupModel_->resultAry().size() : 0;
        // With 5 results, rows 0 to 4 are groups and row 5 is the load-more row. When there are no
        // results, the empty row takes the load-more height too.
        return static_cast<size_t>(indexPath.row) < results ? kGroupRowHeight : KNLoadMoreCell::heightLoadMoreCell();
    }
    return kRowHeight;
}

// Settles the group search first: a result, then the load-more row, then the empty row, which it
// shares with the friend search. Past that point the row is a friend search hit. Each cell class
// has its own identifier, and a failed cast gives null, which leads to a new cell.
ui::TableViewCellPtr KNChatHomeSearch::cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    base::assertMainThread();
    const auto rows = friendRows();
    const auto at = static_cast<size_t>(indexPath.row);
    const size_t groupResults = groupModel_ && searchtype_ != kSearchFriends ? groupModel_->resultAry().size() : 0;
    if (searchtype_ != kSearchFriends && at < groupResults) {
        auto cell = std::dynamic_pointer_cast<KNLBSGroupItemCell>(
            table.dequeueReusableCellWithIdentifier(std::string(KNLBSGroupItemCell::kReuseIdentifier)));
        if (!cell) {
            cell = std::make_shared<KNLBSGroupItemCell>(ui::TableViewCellStyle::Default,
                                                        std::string(KNLBSGroupItemCell::kReuseIdentifier));
            auto selected = ui::ImageView::create();
            selected->setImage(UIImageKNAdditions::middleStretchableImageWithKey("kn_common_cell_select_bg"));
            cell->setSelectedBackgroundView(selected);
        }
        cell->setData(groupModel_->resultAt(at));
        return cell;
    }
    // The index is past the results here, so this is the extra row counted by
    // numberOfRowsInSection.
    if (searchtype_ != kSearchFriends && groupResults > 0) {
        return getMoreCell(*groupModel_, table);
    }
    // A group search gets this far just when it has no results; a friend search, when nothing
    // matched.
    if (searchtype_ != kSearchFriends || at >= rows.size()) {
        auto cell = table.dequeueReusableCellWithIdentifier(std::string(kChatHomeEmptyRowId));
        if (!cell) {
            cell =
                std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, std::string(kChatHomeEmptyRowId));
            // The label is added when the cell is made and stays with it, so a reused cell needs
            // no further work.
            auto label = ui::Label::create(gfx::Rect(35, 30, 300, 30));
            label->setText(std::string(kNoResultText));
            // The system font steps in where the named one is not available.
            label->setFont(gfx::Font::fontWithName("STHeitiSC-Medium", 12).value_or(gfx::Font::systemFont(12)));
            label->setTextColor(searchGrey(128));
            label->setBackgroundColor(gfx::Color::clearColor());
            cell->contentView()->addSubview(label);
            cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        }
        return cell;
    }
    const Row row = rows[at];
    if (row.kind == Row::Kind::LbsGroup) {
        auto cell = std::dynamic_pointer_cast<KNGroupListCell>(
            table.dequeueReusableCellWithIdentifier(std::string(KNGroupListCell::kReuseIdentifier)));
        if (!cell) {
            cell = KNGroupListCell::initFromNib();
        }
        cell->customizeCellWithItem(friendsModel_->searchLBSGroupResult()[row.index], true);
        return cell;
    }
    if (row.kind == Row::Kind::Friend) {
        auto cell =
            std::dynamic_pointer_cast<KNChatFriendItemCell>(table.dequeueReusableCellWithIdentifier("friendlistforIM"));
        if (!cell) {
            cell = KNChatFriendItemCell::create("friendlistforIM");
        }
        // The record is read afresh from the entry each time the row is drawn; true selects the
        // narrow search padding.
        cell->setObject(KCFriendItem::itemWithDicInfo(friendsModel_->searchResult()[row.index]), true);
        return cell;
    }
    if (row.kind == Row::Kind::Room) {
        auto cell =
            std::dynamic_pointer_cast<KNChatMucGroupItemCell>(table.dequeueReusableCellWithIdentifier("chatlistforIM"));
        if (!cell) {
            cell = KNChatMucGroupItemCell::create("chatlistforIM");
        }
        cell->setItem(*friendsModel_->searchGroupResult()[row.index], true);
        return cell;
    }
    // Friend, group and room have returned above, so what remains is an account.
    auto cell =
        std::dynamic_pointer_cast<KNChatAccountItemCell>(table.dequeueReusableCellWithIdentifier("chatPublicAccount"));
    if (!cell) {
        cell = KNChatAccountItemCell::create("chatPublicAccount");
    }
    cell->setItem(friendsModel_->searchPublicAccounts()[row.index], true);
    return cell;
}

void KNChatHomeSearch::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    base::assertMainThread();
    table.deselectRowAtIndexPath(indexPath, true);
    const auto at = static_cast<size_t>(indexPath.row);
    if (searchtype_ != kSearchFriends) {
        const size_t results = groupModel_ ? groupModel_->resultAry().size() : 0;
        if (at < results) {
            goToGroupProfile(at);
        } else if (results > 0 && groupModel_->hasMore()) {
            if (moreCell_) {
                moreCell_->setActive(true);
            }
            runGroupSearch(true);
        }
        return;
    }
    const auto rows = friendRows();
    // The empty row can be tapped as well: it is row 0 while rows is empty, so it ends here.
    if (at >= rows.size()) {
        return;
    }
    const Row row = rows[at];
    if (row.kind == Row::Kind::LbsGroup) {
        const auto& group = friendsModel_->searchLBSGroupResult()[row.index];
        // The last argument separates the conversations: true for groups and rooms, false for a
        // single friend.
        KNFriendListViewController::openChatDialogue(std::to_string(static_cast<uint32_t>(group->groupId)),
                                                     group->groupName, true);
    } else if (row.kind == Row::Kind::Friend) {
        // Opening a friend is the one choice in this list that is logged.
        KNActionLogManager::sharedInstance()->addAnActionWithHtf(KNFriendListViewController::kFriendActionCode);
        const KCFriendItem item = KCFriendItem::itemWithDicInfo(friendsModel_->searchResult()[row.index]);
        KNFriendListViewController::openChatDialogue(std::to_string(item.uid), item.userName, false);
    } else if (row.kind == Row::Kind::Room) {
        const auto& room = friendsModel_->searchGroupResult()[row.index];
        KNFriendListViewController::openChatDialogue(room->roomId(), room->roomName(), true);
    } else {
        KNFriendListViewController::openPublicAccountDialogue(friendsModel_->searchPublicAccounts()[row.index]);
    }
}
