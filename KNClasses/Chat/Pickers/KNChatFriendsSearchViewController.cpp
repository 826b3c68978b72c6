/*
 * Shows the current matches as a one-section table and keeps check marks by user id in step with
 * the selection strip. The table callbacks read the rows through matches(), so counts, heights and
 * cells rest on the same list. A tap runs through didSelectMatch and checkCell to toggleCheck,
 * which changes mark, cell and strip together; a strip notification comes back the other way
 * through selectItemChange. A subclass can override didSelectMatch and ticksMatches to get plain
 * rows without marks.
 */
#include "KNClasses/Chat/Pickers/KNChatFriendsSearchViewController.h"

#include "KNClasses/Chat/Pickers/KNChatFriendsTableItemCell.h"
#include "KNClasses/Chat/Pickers/KNChatMucFriendsTableItemCell.h"

#include "KCCommon/SocketCenter/KSChatMessage.h"
#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"
#include "core/Skin/KCResManager.h"

#include "platform/ui/Label.h"

namespace {

constexpr std::string_view kSearchMatchIdentifier = "friendsCell";
constexpr std::string_view kSearchEmptyIdentifier = "friendsCellSearch";

} // namespace

KNChatFriendsSearchViewController::~KNChatFriendsSearchViewController() = default;

// searchModel() casts the model to KNFriendsModel without checking, so the model set here must be
// of that type or derived from it.
void KNChatFriendsSearchViewController::createModel() {
    setModel(KNFriendsModel::create(std::nullopt));
}

void KNChatFriendsSearchViewController::setSelectedFriendsView(std::shared_ptr<KNChatMucSelectedFriendsView> strip) {
    strip_ = std::move(strip);
    // The handler holds the screen weakly, so observing the strip does not keep the screen alive,
    // and a notification that arrives after its end does nothing.
    std::weak_ptr<KNChatFriendsSearchViewController> weak =
        std::dynamic_pointer_cast<KNChatFriendsSearchViewController>(sharedFromThis());
    selectItemObservation_ = base::NotificationCenter::defaultCenter().addObserver(
        KNChatMucSelectedFriendsView::kSelectItemNotification, [weak](const base::Notification& notification) {
            if (const auto screen = weak.lock()) {
                screen->selectItemChange(notification.objectAs<KNChatMucSelectedFriendItem>());
            }
        });
}

// Replaces the whole map instead of merging, so marks the strip does not report are dropped.
// Without a strip the map becomes empty. It runs from resultsTableChanged.
void KNChatFriendsSearchViewController::resetCheckedFromStrip() {
    checkedFriends_ = strip_ ? strip_->checkMarks() : std::map<int64_t, bool>();
}

void KNChatFriendsSearchViewController::layoutResultsTable(ui::TableView& table) {
    const double width = UIDeviceIdentifierAddition::screenWidth();
    const double height = UIDeviceIdentifierAddition::mainScreenHeight();
    // With a screen height of 568 and a subclass that reserves 0, the table is 568 - 20 - 88 - 0 =
    // 460 points high.
    table.setFrame(gfx::Rect(0, 88, width, height - 20 - 88 - bottomReserve()));
}

void KNChatFriendsSearchViewController::modelDidFinishLoad(KNModel&) {
    // A list can arrive before the results table exists; the rows are then read from the model
    // once there is one.
    if (tableView()) {
        tableView()->reloadData();
    }
}

// Returns a reference into the model, or to a static empty array when there is no section, so that
// there is always something to refer to. Do not keep the reference across a change of the model's
// sections.
const base::Array& KNChatFriendsSearchViewController::matches() const {
    static const base::Array none;
    const auto& sections = searchModel().chatSectionPersons();
    return sections.empty() ? none : sections.front().personsInfo;
}

int KNChatFriendsSearchViewController::numberOfSectionsInTableView(ui::TableView&) {
    return 1;
}

int KNChatFriendsSearchViewController::numberOfRowsInSection(ui::TableView&, int) {
    // At least one row is reported, to leave room for the "nothing found" row: 0 matches give 1
    // row, 5 matches give 5.
    return std::max(1, static_cast<int>(matches().size()));
}

std::optional<std::string> KNChatFriendsSearchViewController::titleForHeaderInSection(ui::TableView&, int) {
    return std::string(KNFriendsModel::kSearchLetter);
}

ui::ViewPtr KNChatFriendsSearchViewController::viewForHeaderInSection(ui::TableView& tableView, int) {
    return resultsHeaderView(tableView.bounds().width(), std::string(KNFriendsModel::kSearchLetter));
}

std::optional<double> KNChatFriendsSearchViewController::heightForHeaderInSection(ui::TableView&, int) {
    return kHeaderHeight;
}

std::optional<double> KNChatFriendsSearchViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                                 const ui::IndexPath& indexPath) {
    // Match rows run from 0 to size - 1, so equality holds only for row 0 of an empty result. With
    // no matches 0 == 0 gives 40 points; with 3 matches rows 0 to 2 get 59 each.
    return indexPath.row == static_cast<int>(matches().size()) ? kNoResultRowHeight : kMatchRowHeight;
}

ui::ViewPtr KNChatFriendsSearchViewController::createSearchCell() {
    const double width = tableView() ? tableView()->bounds().width() : UIDeviceIdentifierAddition::screenWidth();
    return textRowView(width, kNoResultRowHeight, gfx::Rect(0, 0, width - 35, kNoResultRowHeight),
                       std::string(kNoResultFormat) + searchModel().searchText());
}

ui::TableViewCellPtr KNChatFriendsSearchViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                              const ui::IndexPath& indexPath) {
    const base::Array& found = matches();
    if (indexPath.row >= static_cast<int>(found.size())) {
        // Made anew each time instead of dequeued, because the text view is added as a subview: on
        // a recycled cell it would lie on top of the one with the earlier search text.
        auto cell = KNChatFriendsTableItemCell::create(std::string(kSearchEmptyIdentifier));
        cell->contentView()->addSubview(createSearchCell());
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
        cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<KNChatMucFriendsTableItemCell>(
        tableView.dequeueReusableCellWithIdentifier(std::string(kSearchMatchIdentifier)));
    if (!cell) {
        cell = KNChatMucFriendsTableItemCell::create(std::string(kSearchMatchIdentifier));
    }
    const KCFriendItem item = KCFriendItem::itemWithDicInfo(found[static_cast<size_t>(indexPath.row)]);
    bool checked = false;
    if (ticksMatches()) {
        // try_emplace adds an unticked entry for a friend not seen before and leaves an existing
        // mark alone, so a ticked row is still ticked when it scrolls back into view.
        const auto entry = checkedFriends_.try_emplace(item.uid, false).first;
        checked = entry->second;
    }
    checked ? cell->setCellChecked() : cell->setCellUnChecked();
    cell->setObject(item, KNChatMucFriendsTableItemCell::kFriend);
    return cell;
}

void KNChatFriendsSearchViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                                const ui::IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    const base::Array& found = matches();
    // The "nothing found" row has no person behind it; with no matches, row 0 >= 0 ends the tap
    // here.
    if (indexPath.row >= static_cast<int>(found.size())) {
        return;
    }
    didSelectMatch(found[static_cast<size_t>(indexPath.row)], indexPath);
}

void KNChatFriendsSearchViewController::didSelectMatch(const base::Value&, const ui::IndexPath& indexPath) {
    checkCell(indexPath);
}

void KNChatFriendsSearchViewController::checkCell(const ui::IndexPath& indexPath) {
    if (const auto delegate = delegate_.lock()) {
        delegate->cellclick();
    }
    // No table, no cell, or a cell of another type all end up as null, which toggleCheck ignores.
    const auto cell = tableView() ? tableView()->cellForRowAtIndexPath(indexPath) : nullptr;
    toggleCheck(std::dynamic_pointer_cast<KNChatMucFriendsTableItemCell>(cell), checkedFriends_, strip_.get());
}

// Static, with marks and strip passed in, so it can also work on a map that is not this screen's
// own.
void KNChatFriendsSearchViewController::toggleCheck(const std::shared_ptr<KNChatMucFriendsTableItemCell>& cell,
                                                    std::map<int64_t, bool>& marks,
                                                    KNChatMucSelectedFriendsView* strip) {
    if (!cell) {
        return;
    }
    const auto item = cell->selectedFriendItem();
    // A friend without an entry gets one here with the value false, and so takes the ticking path.
    bool& marked = marks[cell->friendId()];
    if (marked) {
        marked = false;
        cell->setCellUnChecked();
        if (strip) {
            strip->removeItem(item, true);
        }
        return;
    }
    // Without a strip there is no limit to ask about, and the row is ticked directly.
    if (strip) {
        strip->addItem(item, true);
        // The strip refuses at the limit (and has its delegate say so); then the row stays unmarked.
        if (strip->indexOfItem(item) == KNChatMucSelectedFriendsView::npos) {
            return;
        }
    }
    // Looked up again by id, so this write does not depend on the earlier reference surviving the
    // call into the strip.
    marks[cell->friendId()] = true;
    cell->setCellChecked();
}

// Only ever clears a mark, and uses find so that a friend unknown to the map gets no entry. The
// table is reloaded even when no mark changed, so the cells are drawn from the map again.
void KNChatFriendsSearchViewController::selectItemChange(const KNChatMucSelectedFriendItemPtr& item) {
    if (!item || !item->userId) {
        return;
    }
    if (const auto found = checkedFriends_.find(*item->userId); found != checkedFriends_.end() && found->second) {
        found->second = false;
    }
    if (tableView()) {
        tableView()->reloadData();
    }
}
