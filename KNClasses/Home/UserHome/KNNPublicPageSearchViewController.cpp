/*
 * Answers a table's questions straight from the host's model, keeping no copy of the matches. The
 * callbacks share one rule: a row index below matchCount() is a match in searchData(), and the
 * index after the last match is the row that searches online. Without a usable model the count is
 * 0, so the table still has that one row. A tap on a match opens the page's home by its id, and a
 * tap on the last row pushes an online search for the same text.
 */
#include "KNClasses/Home/UserHome/KNNPublicPageSearchViewController.h"

#include "KNClasses/Floors/Main/KNRoute.h"
#include "KNClasses/Floors/Shell/Screens/KNBaseViewController.h"
#include "KNClasses/Home/UserHome/KNNPublicPageCell.h"
#include "KNClasses/Home/UserHome/KNNPublicPageOnlineViewController.h"

#include "KNClasses/Home/UserHome/KNNPublicPageCell.h"
#include "core/Skin/KCResManager.h"

#include "platform/ui/Label.h"

// Null when no model is set or when it is of another type, so callers test the result or first
// prove that a match exists.
std::shared_ptr<KNAtFriendsModel> KNNPublicPageSearchViewController::pagesModel() const {
    return std::dynamic_pointer_cast<KNAtFriendsModel>(model());
}

size_t KNNPublicPageSearchViewController::matchCount() const {
    const auto pages = pagesModel();
    return pages ? pages->searchData().size() : 0;
}

// The base class handles the load first, then the rows are asked for again. The table may be
// absent, as it may be in the other methods that test it.
void KNNPublicPageSearchViewController::modelDidFinishLoad(KNModel& model) {
    KNSearchResultsViewController::modelDidFinishLoad(model);
    if (tableView()) {
        tableView()->reloadData();
    }
}

// The separator style is set before the base class unloads, so this step does not depend on what
// the unload leaves of the table.
void KNNPublicPageSearchViewController::kelvorViewDidUnload() {
    if (tableView()) {
        tableView()->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    }
    KNSearchResultsViewController::kelvorViewDidUnload();
}

void KNNPublicPageSearchViewController::changeSkinAction(KCResManager& manager) {
    KNSearchResultsViewController::changeSkinAction(manager);
    if (tableView()) {
        // The colour comes from the shared manager, not from the one passed in.
        tableView()->setBackgroundColor(KNNPublicPageCell::listBackground(*KCResManager::sharedInstance()));
        // The reload has the rows built again, so they too pick up the new skin.
        tableView()->reloadData();
    }
}

int KNNPublicPageSearchViewController::numberOfRowsInSection(ui::TableView&, int) {
    // The extra row is the online search: 3 matches give 4 rows, with 0 to 2 for pages and 3 for
    // the search. No matches give 1 row.
    return static_cast<int>(matchCount()) + 1;
}

std::optional<std::string> KNNPublicPageSearchViewController::titleForHeaderInSection(ui::TableView&, int) {
    return std::string(kTitle);
}

ui::ViewPtr KNNPublicPageSearchViewController::viewForHeaderInSection(ui::TableView&, int) {
    return resultsHeaderView(view()->bounds().width(), std::string(kTitle));
}

std::optional<double> KNNPublicPageSearchViewController::heightForHeaderInSection(ui::TableView&, int) {
    return kHeaderHeight;
}

std::optional<double> KNNPublicPageSearchViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                                 const ui::IndexPath& indexPath) {
    // Uses the same split as cellForRowAtIndexPath and must stay in step with it: with 3 matches,
    // row 3 is not below the count and gets the height of the search row.
    return static_cast<size_t>(indexPath.row) < matchCount() ? KNNPublicPageCell::kRowHeight : kSearchOnlineRowHeight;
}

ui::ViewPtr KNNPublicPageSearchViewController::createSearchCell() {
    const double width = view()->bounds().width();
    const auto pages = pagesModel();
    // The text starts at 15 and is 45 narrower than the row. At a width of 320 it ends at 290,
    // which leaves 30 at the right, where the cell shows its disclosure indicator.
    auto row = textRowView(width, kSearchOnlineRowHeight, gfx::Rect(15, 0, width - 45, kSearchOnlineRowHeight),
                           std::string(kSearchOnlineFormat) + (pages ? pages->searchText() : std::string()));
    // The label is not handed back by textRowView, so it is found by type among the subviews to
    // give it this row's font and grey.
    for (const auto& subview : row->subviews()) {
        if (auto* label = dynamic_cast<ui::Label*>(subview.get())) {
            label->setFont(gfx::Font::systemFont(15));
            label->setTextColor(gfx::Color::white(113.0 / 255));
        }
    }
    return row;
}

ui::TableViewCellPtr KNNPublicPageSearchViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                              const ui::IndexPath& indexPath) {
    const auto row = static_cast<size_t>(indexPath.row);
    if (row >= matchCount()) {
        // This cell is made anew at each request instead of being dequeued, so it carries the
        // current search text and cannot gather a second text view from reuse.
        auto cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, std::string(kSearchOnlineCellId));
        cell->setFrame(gfx::Rect(0, 0, view()->bounds().width(), kSearchOnlineRowHeight));
        cell->contentView()->addSubview(createSearchCell());
        cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
        return cell;
    }
    const auto cell = KNNPublicPageCell::dequeue(tableView, kPageCellId);
    // The model needs no null test here: a row below matchCount() means that the model exists and
    // that the index is in range.
    cell->setData(pagesModel()->searchData()[row]);
    return cell;
}

void KNNPublicPageSearchViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                                const ui::IndexPath& indexPath) {
    const auto row = static_cast<size_t>(indexPath.row);
    const auto pages = pagesModel();
    if (pages && row < pages->searchData().size()) {
        // A match without a readable id opens nothing; the row is still deselected below.
        if (const auto id = KNRouteValue::readId(pages->searchData()[row], "id")) {
            KNNPublicPageOnlineViewController::openPageHome(*this, *id);
        }
    } else if (pages && !pages->searchText().empty()) {
        // Reached for the row after the matches, and just when there is a text to search for. With
        // an empty text the tap only clears the selection.
        auto online = KNBaseViewController::make<KNNPublicPageOnlineViewController>();
        online->initWithKeyWord(pages->searchText());
        KNNPublicPageOnlineViewController::pushOnActiveContent(*this, online);
    }
    tableView.deselectRowAtIndexPath(indexPath, false);
}
