/*
 * Shows a paged table of blocked people and takes them off the list one at a time. The model asks
 * for a page and appends the reply's dictionaries to its result array; the screen reads that array
 * for the row count, the cells and the empty state. A press on a row's button goes from the cell
 * through a weak delegate to the screen, which sends the removal request and, once it succeeds,
 * edits the same array and reloads the table.
 */
#include "KNClasses/Friends/KNBlackListViewController.h"

#include "KNClasses/Floors/FriendsShared/KCFriendItem.h"
#include "KNClasses/Floors/Lists/KNLoadMoreCell.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "KNClasses/Friends/FriendsRoutes.h"

#include "KCCommon/KCGeneralRequestAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"

#include <algorithm>

namespace {

constexpr std::string_view kMoreIdentifier = "recommendLoadmoreCell";

} // namespace

// --- The model

KNBlackListModel::KNBlackListModel() {
    setPageSize(kPageSize);
}

void KNBlackListModel::load(bool more) {
    setMethod("friends/getBlocklist");
    if (more) {
        // The page number comes from the records held, not from a counter: 20 held give 20 / 20 +
        // 1 = page 2, 40 give page 3.
        setCurrentPageIdx(static_cast<int32_t>(resultAry().size()) / kPageSize + 1);
    } else {
        // didFinishLoad only appends, so a fresh start has to empty the array first or the first
        // page would stand in it twice.
        resultAry().clear();
        setCurrentPageIdx(1);
    }
    query().set("page", base::Value(int64_t{currentPageIdx()}));
    query().set("page_size", base::Value(int64_t{kPageSize}));
    sendQuery(query(), method());
    didStartLoad();
}

// Takes the flag and the rows out of the reply before handing it to the base, so that whatever the
// base's handler sets off already sees the new rows.
void KNBlackListModel::didFinishLoad(const base::Value& reply) {
    setHasMore(KCFriendItem::integerOf(reply["hasMore"]) != 0);
    for (const base::Value& record : reply["banFriends"].asArray()) {
        // Entries of another type are dropped here, because setObject would refuse them and leave
        // the row without a person of its own.
        if (record.isDictionary()) {
            resultAry().push_back(record);
        }
    }
    KNModel::didFinishLoad(reply);
}

// --- A row

KNBlackListViewCell::KNBlackListViewCell() : KNRelationPersonCell(std::string(kIdentifier)) {}

void KNBlackListViewCell::setObject(const base::Value& record) {
    if (!record.isDictionary()) {
        return;
    }
    // The whole record is kept, since a later press hands it to the delegate, which reads the uid
    // from it.
    userDic_ = record;
    setRecord(record, kButtonTitle);
}

void KNBlackListViewCell::buttonClicked() {
    // The cell does not own the screen; once the screen is gone, a press does nothing.
    if (const auto delegate = delegate_.lock()) {
        delegate->removeFromBlockList(userDic_);
    }
}

// --- The screen

void KNBlackListViewController::registerClass() {
    const std::string name(FriendsRoutes::kBlackList.name);
    KNControllerFactory::registerClass(KNControllerClass::of<KNBlackListViewController>(name));
    KNControllerFactory::registerControllerWithURL(name, name);
}

void KNBlackListViewController::createModel() {
    setModel(std::make_shared<KNBlackListModel>());
}

void KNBlackListViewController::loadView() {
    KNNavigationTableViewController::loadView();
    KNRelationPersonCell::paintList(tableView(), *KCResManager::sharedInstance());
    setLoadMoreEnable(true);
    setTitle(std::string(kTitle));
}

void KNBlackListViewController::viewDidLoad() {
    KNNavigationTableViewController::viewDidLoad();
    if (model()) {
        model()->load(false);
    }
    if (!hud_) {
        hud_ = KNRelationPersonCell::showLoading(view());
    }
}

void KNBlackListViewController::changeSkinAction(KCResManager& manager) {
    KNNavigationTableViewController::changeSkinAction(manager);
    if (KNRelationPersonCell::paintList(tableView(), manager)) {
        tableView()->reloadData();
    }
}

int KNBlackListViewController::numberOfRowsInSection(ui::TableView&, int) {
    if (!model()) {
        return 0;
    }
    // The load-more row counts as one extra: 20 records with more to come make 21 rows, people at
    // 0 to 19 and load-more at 20.
    return static_cast<int>(model()->resultAry().size()) + (model()->hasMore() ? 1 : 0);
}

std::optional<double> KNBlackListViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return KNRelationPersonCell::kRowHeight;
}

ui::TableViewCellPtr KNBlackListViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                      const ui::IndexPath& indexPath) {
    const auto row = static_cast<size_t>(indexPath.row);
    const auto& records = model()->resultAry();
    if (row >= records.size()) {
        auto more = std::dynamic_pointer_cast<KNLoadMoreCell>(
            table.dequeueReusableCellWithIdentifier(std::string(kMoreIdentifier)));
        if (!more) {
            more = KNLoadMoreCell::create(ui::TableViewCellStyle::Default, std::string(kMoreIdentifier));
        }
        more->setActive(false);
        return more;
    }
    auto cell = std::dynamic_pointer_cast<KNBlackListViewCell>(
        table.dequeueReusableCellWithIdentifier(std::string(KNBlackListViewCell::kIdentifier)));
    if (!cell) {
        cell = std::make_shared<KNBlackListViewCell>();
    }
    // Set for reused cells too. The cast reaches the delegate interface from the screen's own
    // shared pointer, and the cell keeps it weakly, so it does not hold the screen alive.
    cell->setDelegate(std::dynamic_pointer_cast<KNBlackListCellDelegate>(weak_from_this().lock()));
    // The array holds std::any; the pointer form of any_cast gives null for another type instead
    // of throwing.
    if (const auto* record = std::any_cast<base::Value>(&records[row])) {
        cell->setObject(*record);
    }
    return cell;
}

void KNBlackListViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    // Rows of people have no tap action of their own; a tap past the records goes on to ask for
    // the next page.
    if (static_cast<size_t>(indexPath.row) < model()->resultAry().size()) {
        return;
    }
    resetLoadMoreCellIfneed(true);
    model()->load(true);
    table.deselectRowAtIndexPath(indexPath, false);
}

void KNBlackListViewController::modelDidFinishLoad(KNModel& listModel) {
    KNNavigationTableViewController::modelDidFinishLoad(listModel);
    KNRelationPersonCell::hideLoading(hud_);
    if (listModel.resultAry().empty()) {
        setOverlayViewEmpty();
    } else {
        setOverlayStatus(KNOverlayView::kStatusNone);
    }
    tableView()->reloadData();
    setLoadMoreEnable(listModel.hasMore());
}

void KNBlackListViewController::modelDidFailLoadWithError(KNModel& listModel, const KCError& error) {
    KNNavigationTableViewController::modelDidFailLoadWithError(listModel, error);
    KNRelationPersonCell::hideLoading(hud_);
    setOverlayStatus(KNOverlayView::kStatusError);
}

void KNBlackListViewController::setOverlayViewEmpty() {
    if (overlayView()) {
        overlayView()->setEmptyText(std::string(kEmptyText));
    }
    setOverlayStatus(KNOverlayView::kStatusEmpty);
}

void KNBlackListViewController::removeFromBlockList(const base::Value& record) {
    if (!hud_) {
        hud_ = KNRelationPersonCell::showLoading(view());
    }
    // The callback gets the id, not a row number or a reference: the array can grow or be refilled
    // while the request is under way, so the row is searched for again when the reply comes.
    const int64_t uid = KCFriendItem::integerOf(record["uid"]);
    auto assistant = KCGeneralRequestAssistant::requestAssistant();
    assistant->setOnCompletion(base::bindWeak(this, [uid](KNBlackListViewController& screen, const base::Value& reply) {
        KNRelationPersonCell::hideLoading(screen.hud_);
        // A reply can arrive as a completion and still carry an error; the row then stays.
        if (reply.contains("error_code")) {
            screen.showSimpleHUD(std::string(kRemoveFailedText));
            return;
        }
        auto& records = screen.model()->resultAry();
        const auto found = std::find_if(records.begin(), records.end(), [uid](const std::any& row) {
            const auto* held = std::any_cast<base::Value>(&row);
            return held && KCFriendItem::integerOf((*held)["uid"]) == uid;
        });
        // The row may have gone from the array meanwhile, and erasing end() is undefined.
        if (found != records.end()) {
            records.erase(found);
        }
        screen.tableView()->reloadData();
        screen.showSimpleHUD(std::string(kRemovedText));
        if (records.empty()) {
            screen.setOverlayViewEmpty();
        }
    }));
    assistant->setOnError(base::bindWeak(this, [](KNBlackListViewController& screen, const KCError&) {
        KNRelationPersonCell::hideLoading(screen.hud_);
        screen.showSimpleHUD(std::string(kRemoveFailedText));
    }));
    assistant->sendQuery(base::Dictionary{{"uids", record["uid"]},
                                          {"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())}},
                         "friends/delFromBlocklist");
}
