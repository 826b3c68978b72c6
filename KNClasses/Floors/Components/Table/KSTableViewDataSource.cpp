/*
 * Supplies the defaults that turn row objects into filled cells and state texts, and maps index
 * titles to sections. For each row the table asks for, the object is looked up first, its type
 * picks the cell class, and the class name is the key for reusing cells. Subclasses change the
 * result by overriding single steps of that chain.
 */
#include "KNClasses/Floors/Components/Table/KSTableViewDataSource.h"

#include "KNClasses/Floors/Components/Table/KSTableViewLoadMoreCell.h"
#include "KNClasses/Floors/Components/Table/KSTableViewLoadMoreItem.h"
#include "KNClasses/Floors/Components/Table/KSTextTableViewCell.h"
#include "KNClasses/Floors/Components/Table/KSTextTableViewItem.h"

#include "platform/base/Text.h"

#include <algorithm>

const KSTableViewCellClass& KSTableViewDataSource::cellClassForObject(ui::TableView& tableView,
                                                                      const KSObjectPtr& object) {
    (void)tableView;
    // The casts also match subclasses, so the order decides for an item that fits both tests. A
    // null object fails both and gets the plain cell.
    if (dynamic_cast<const KSTableViewLoadMoreItem*>(object.get())) {
        return KSTableViewCellClass::of<KSTableViewLoadMoreCell>();
    }
    if (dynamic_cast<const KSTextTableViewItem*>(object.get())) {
        return KSTableViewCellClass::of<KSTextTableViewCell>();
    }
    return KSTableViewCellClass::of<KSTableViewCell>();
}

std::string KSTableViewDataSource::titleForLoading(bool refreshing) {
    return refreshing ? "Updating..." : "Loading...";
}

gfx::ImagePtr KSTableViewDataSource::imageForEmpty() {
    // A source that overrides only imageForError thus shows a picture for an empty list too, and
    // can tell the cases apart by ok().
    return imageForError(KCError());
}

std::optional<std::string> KSTableViewDataSource::subtitleForError(const KCError& error) {
    if (error.ok()) {
        return std::nullopt;
    }
    return error.localizedDescription();
}

std::vector<std::string> KSTableViewDataSource::lettersForSectionsWithSearch(bool search, bool summary) {
    std::vector<std::string> titles;
    if (search) {
        titles.emplace_back(kTableViewIndexSearch);
    }
    // Both flags together give 28 titles: 1 + 26 + 1.
    for (char c = 'A'; c <= 'Z'; ++c) {
        titles.emplace_back(1, c);
    }
    if (summary) {
        titles.emplace_back("#");
    }
    return titles;
}

ui::TableViewCellPtr KSTableViewDataSource::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                  const ui::IndexPath& indexPath) {
    const KSObjectPtr object = objectForRowAtIndexPath(tableView, indexPath);
    const KSTableViewCellClass& cellClass = cellClassForObject(tableView, object);
    ui::TableViewCellPtr cell = tableView.dequeueReusableCellWithIdentifier(cellClass.name());
    if (!cell) {
        cell = cellClass.makeCell(ui::TableViewCellStyle::Default, cellClass.name());
    }
    if (auto ksCell = std::dynamic_pointer_cast<KSTableViewCell>(cell)) {
        // A reused cell still carries its former row, so object and path are set every time, and
        // before the hook below, which then sees the new row's cell.
        ksCell->setObject(object);
        ksCell->setIndexPath(indexPath);
    }
    cellWillAppearAtIndexPath(tableView, *cell, indexPath);
    return cell;
}

std::optional<int> KSTableViewDataSource::sectionForSectionIndexTitle(ui::TableView& tableView,
                                                                      const std::string& title, int index) {
    if (tableView.tableHeaderView() && index == 0) {
        tableView.scrollRectToVisible(tableView.tableHeaderView()->bounds(), false);
        return -1;
    }
    const auto source = tableView.dataSource();
    const int sections = source ? source->numberOfSectionsInTableView(tableView) : 0;
    if (!title.empty() && source) {
        // The first character, whole (an index title may be any text).
        const auto first = base::text::composedCharacterRange(title, 0);
        const std::string letter = base::text::substringUtf16(title, first.location, first.length);
        // The first match wins: "S" picks the first section whose header begins with S.
        for (int section = 0; section < sections; ++section) {
            const auto header = source->titleForHeaderInSection(tableView, section);
            if (header && base::text::hasPrefix(*header, letter)) {
                return section;
            }
        }
    }
    // With no match, position 10 among 5 sections gives min(10, 4) = 4; with no sections the
    // answer is -1.
    return std::min(index, sections - 1);
}
