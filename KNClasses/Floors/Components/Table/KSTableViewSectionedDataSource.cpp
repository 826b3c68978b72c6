/*
 * Answers the table's questions by indexing into the sections' row vectors, after checking every
 * index path against the current counts. The two searches walk sections and rows in order and
 * return the first match. The will... methods change the data and hand back the index path
 * concerned, or none when they refuse; they leave the table view itself untouched. Since paths are
 * plain positions, an insertion or removal shifts the later ones, and paths kept from before have
 * to be looked up again.
 */
#include "KNClasses/Floors/Components/Table/KSTableViewSectionedDataSource.h"

#include "KNClasses/Floors/Components/Table/KSTableViewItem.h"

// The pointer leads to the section's own vector, not to a copy: changes made through it change the
// table's rows. It is valid only as long as that section object lives.
std::vector<KSObjectPtr>* KSTableViewSectionedDataSource::firstSectionItems() {
    return sections_.empty() ? nullptr : &sections_.front()->items();
}

void KSTableViewSectionedDataSource::setFirstSectionItems(std::vector<KSObjectPtr> items) {
    if (sections_.empty()) {
        sections_.push_back(KSTableViewSectionObject::create());
    }
    // Only the rows are replaced; an existing first section keeps its letter, footer and userInfo.
    sections_.front()->setItems(std::move(items));
}

bool KSTableViewSectionedDataSource::empty() {
    return sections_.empty() || (sections_.size() == 1 && sections_.front()->items().empty());
}

int KSTableViewSectionedDataSource::numberOfSectionsInTableView(ui::TableView& tableView) {
    (void)tableView;
    return static_cast<int>(sections_.size());
}

int KSTableViewSectionedDataSource::numberOfRowsInSection(ui::TableView& tableView, int section) {
    (void)tableView;
    // The count is cast to int to keep the comparison signed. With two sections, 0 and 1 pass
    // while -1 and 2 answer zero rows.
    if (section < 0 || section >= static_cast<int>(sections_.size())) {
        return 0;
    }
    return static_cast<int>(sections_[section]->items().size());
}

std::optional<std::string> KSTableViewSectionedDataSource::titleForHeaderInSection(ui::TableView& tableView,
                                                                                   int section) {
    (void)tableView;
    if (section < 0 || section >= static_cast<int>(sections_.size())) {
        return std::nullopt;
    }
    return sections_[section]->letter();
}

std::optional<std::string> KSTableViewSectionedDataSource::titleForFooterInSection(ui::TableView& tableView,
                                                                                   int section) {
    (void)tableView;
    if (section < 0 || section >= static_cast<int>(sections_.size())) {
        return std::nullopt;
    }
    const auto& footer = sections_[section]->footerTitle();
    // An empty text counts as no footer, whereas a header letter is passed on even when empty.
    if (!footer || footer->empty()) {
        return std::nullopt;
    }
    return footer;
}

bool KSTableViewSectionedDataSource::validRow(const ui::IndexPath& indexPath) const {
    // The order matters: the section is proved valid before it is used to reach the rows, and the
    // && stops at the first failure.
    return indexPath.section >= 0 && indexPath.section < static_cast<int>(sections_.size()) && indexPath.row >= 0 &&
           indexPath.row < static_cast<int>(sections_[indexPath.section]->items().size());
}

KSObjectPtr KSTableViewSectionedDataSource::objectForRowAtIndexPath(ui::TableView& tableView,
                                                                    const ui::IndexPath& indexPath) {
    (void)tableView;
    if (!validRow(indexPath)) {
        return nullptr;
    }
    return sections_[indexPath.section]->items()[indexPath.row];
}

std::optional<ui::IndexPath> KSTableViewSectionedDataSource::indexPathForObject(ui::TableView& tableView,
                                                                                const KSObjectPtr& object) {
    (void)tableView;
    if (!object) {
        return std::nullopt;
    }
    for (size_t s = 0; s < sections_.size(); ++s) {
        const auto& items = sections_[s]->items();
        for (size_t r = 0; r < items.size(); ++r) {
            // Null entries are skipped because isEqual takes a reference. Of two equal rows, the
            // one in the lower section, then the lower row, is found.
            if (items[r] && object->isEqual(*items[r])) {
                return ui::IndexPath::forRow(static_cast<int>(r), static_cast<int>(s));
            }
        }
    }
    return std::nullopt;
}

std::optional<ui::IndexPath>
KSTableViewSectionedDataSource::indexPathOfItemWithUserInfo(const std::shared_ptr<void>& userInfo) const {
    // Without this check a null userInfo would match the first item that has none.
    if (!userInfo) {
        return std::nullopt;
    }
    for (size_t s = 0; s < sections_.size(); ++s) {
        const auto& items = sections_[s]->items();
        for (size_t r = 0; r < items.size(); ++r) {
            // The cast gives null for an empty entry and for row objects of other types, such as a
            // load-more item, so these are passed over. The match is by address, not by content.
            const auto* item = dynamic_cast<const KSTableViewItem*>(items[r].get());
            if (item && item->userInfo().get() == userInfo.get()) {
                return ui::IndexPath::forRow(static_cast<int>(r), static_cast<int>(s));
            }
        }
    }
    return std::nullopt;
}

// False covers both a refused path and a row removed while its section stays, so it does not tell
// whether anything was removed.
bool KSTableViewSectionedDataSource::removeItemAtIndexPath(const ui::IndexPath& indexPath, bool andSectionIfEmpty) {
    if (!validRow(indexPath)) {
        return false;
    }
    auto& items = sections_[indexPath.section]->items();
    items.erase(items.begin() + indexPath.row);
    if (andSectionIfEmpty && items.empty()) {
        // This can destroy the section that `items` refers to, so `items` must not be used after
        // it. Later sections move down by one: section 3 becomes section 2.
        sections_.erase(sections_.begin() + indexPath.section);
        return true;
    }
    return false;
}

std::optional<ui::IndexPath> KSTableViewSectionedDataSource::willUpdateObject(ui::TableView& tableView,
                                                                              const KSObjectPtr& object,
                                                                              const ui::IndexPath& indexPath) {
    (void)tableView;
    if (!validRow(indexPath)) {
        return std::nullopt;
    }
    sections_[indexPath.section]->items()[indexPath.row] = object;
    return indexPath;
}

std::optional<ui::IndexPath> KSTableViewSectionedDataSource::willInsertObject(ui::TableView& tableView,
                                                                              const KSObjectPtr& object,
                                                                              const ui::IndexPath& indexPath) {
    (void)tableView;
    const int count = static_cast<int>(sections_.size());
    if (indexPath.section >= 0 && indexPath.section < count) {
        auto& items = sections_[indexPath.section]->items();
        // A row equal to the count is allowed and appends: with three rows, 0 to 3 are accepted
        // and 4 is refused.
        if (indexPath.row < 0 || indexPath.row > static_cast<int>(items.size())) {
            return std::nullopt;
        }
        items.insert(items.begin() + indexPath.row, object);
        return indexPath;
    }
    // Only the next free number opens a section, so no gap can arise: with two sections, 2 is
    // accepted and 3 is refused.
    if (indexPath.section == count) {
        auto section = KSTableViewSectionObject::create();
        section->setItems({object});
        sections_.push_back(std::move(section));
        return indexPath;
    }
    return std::nullopt;
}

std::optional<ui::IndexPath>
KSTableViewSectionedDataSource::willRemoveObject(ui::TableView& tableView, const KSObjectPtr& object,
                                                 const std::optional<ui::IndexPath>& indexPath) {
    // A given path wins and the object is then not consulted; the search runs only without a path.
    const auto path = indexPath ? indexPath : indexPathForObject(tableView, object);
    if (!path || !validRow(*path)) {
        return std::nullopt;
    }
    removeItemAtIndexPath(*path, true);
    // This is the row's place before the removal. When the section went too, the path's section
    // number now belongs to the following section, if there is one.
    return path;
}
