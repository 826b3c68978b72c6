// What changes a table's rows: batched inserts, deletes and reloads with their animations, selection, and
// editing with swipe to delete.

#include "platform/ui/TableView.h"

#include "platform/base/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Touch.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Automatic becomes Fade before a batch stores it, so the maps in applyUpdates() and the switch
// that displaces frames never have to handle it.
TableViewRowAnimation effective(TableViewRowAnimation animation) {
    return animation == TableViewRowAnimation::Automatic ? TableViewRowAnimation::Fade : animation;
}

} // namespace

// ===== Batches

void TableView::beginUpdates() {
    // Calls nest: each one needs its own endUpdates(), and only the outermost pair applies the
    // collected changes.
    ++updateDepth_;
}

// Applies the batch when the depth returns to 0. For begin, begin, end, end the first end lowers
// the depth from 2 to 1 and returns, and the second one applies. An end without a begin is
// ignored, so the depth cannot drop below 0.
void TableView::endUpdates() {
    if (updateDepth_ == 0) {
        return;
    }
    if (--updateDepth_ > 0) {
        return;
    }
    // Taken out of pending_ first: a change queued by a callback while applyUpdates() runs then
    // goes into an empty list, not the one being walked.
    auto updates = std::move(pending_);
    pending_.clear();
    applyUpdates(std::move(updates));
}

// Gives a single change its own nested batch. Outside a batch the depth goes 0, 1, 0 and the
// change applies at once; inside one it goes 1, 2, 1 and the change waits for the outer
// endUpdates().
void TableView::addUpdate(Update update) {
    beginUpdates();
    pending_.push_back(std::move(update));
    endUpdates();
}

// The paths are in the numbering after the batch, whatever the order of the calls inside it.
void TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation) {
    addUpdate({Update::Kind::InsertRows, paths, {}, animation});
}

// The paths are in the numbering before the batch, so deleting rows 1 and 2 means the rows shown
// there now, not what moves up after the first delete.
void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation) {
    addUpdate({Update::Kind::DeleteRows, paths, {}, animation});
}

// The paths are in the numbering before the batch; a reload does not change the number of rows.
void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation) {
    addUpdate({Update::Kind::ReloadRows, paths, {}, animation});
}

void TableView::insertSections(const std::vector<int>& sections, TableViewRowAnimation animation) {
    addUpdate({Update::Kind::InsertSections, {}, sections, animation});
}

void TableView::deleteSections(const std::vector<int>& sections, TableViewRowAnimation animation) {
    addUpdate({Update::Kind::DeleteSections, {}, sections, animation});
}

void TableView::reloadSections(const std::vector<int>& sections, TableViewRowAnimation animation) {
    addUpdate({Update::Kind::ReloadSections, {}, sections, animation});
}

// Compares the geometry before the batch with a freshly computed one, works out where each
// surviving row went, then moves, makes and retires cells to match. The data source must already
// give the new counts when this runs; if they do not add up, the table reloads without animation
// of the batch.
void TableView::applyUpdates(std::vector<Update> updates) {
    if (updates.empty()) {
        return;
    }
    // Callbacks below may release the last outside reference to the table; this one holds it until
    // the function returns.
    auto keepAlive = weak_from_this().lock();
    if (needsReload_ || reloading_) {
        reloadData(); // nothing on screen to animate from yet
        return;
    }
    // A copy, because sections_ is replaced further down while rows that were off screen still
    // need their old rectangles.
    const std::vector<Section> old = sections_;
    // What goes and comes: sections by index, rows by path, each with its animation.
    std::map<int, TableViewRowAnimation> deletedSections;    // old numbering
    std::map<int, TableViewRowAnimation> insertedSections;   // new numbering
    std::map<IndexPath, TableViewRowAnimation> deletedRows;  // old numbering
    std::map<IndexPath, TableViewRowAnimation> insertedRows; // new numbering
    std::map<IndexPath, TableViewRowAnimation> reloadedRows; // old numbering
    bool animates = false;
    // The maps are keyed by index or path, so a row named twice counts once in the checks below
    // and takes the animation of the later entry.
    for (const Update& u : updates) {
        const TableViewRowAnimation a = effective(u.animation);
        // One animated change is enough to animate the whole batch, including the moves of the
        // surviving rows.
        animates = animates || a != TableViewRowAnimation::None;
        switch (u.kind) {
        case Update::Kind::DeleteSections:
            for (int s : u.sections) {
                deletedSections[s] = a;
            }
            break;
        case Update::Kind::InsertSections:
            for (int s : u.sections) {
                insertedSections[s] = a;
            }
            break;
        case Update::Kind::ReloadSections:
            // A reloaded section counts as deleted and inserted at the same index: the number of
            // sections stays as it was, and none of its old cells are kept.
            for (int s : u.sections) {
                deletedSections[s] = a;
                insertedSections[s] = a;
            }
            break;
        case Update::Kind::DeleteRows:
            for (const auto& p : u.paths) {
                deletedRows[p] = a;
            }
            break;
        case Update::Kind::InsertRows:
            for (const auto& p : u.paths) {
                insertedRows[p] = a;
            }
            break;
        case Update::Kind::ReloadRows:
            for (const auto& p : u.paths) {
                reloadedRows[p] = a;
            }
            break;
        }
    }
    // deleteConfirmation_ holds a path in the old numbering, so the button has to close before the
    // rows are renumbered; afterwards the path could mean another row.
    hideDeleteConfirmation();
    finishLeaving();

    // While this is set, a batch that ends during computeGeometry() takes the reloadData() branch
    // at the top instead of running in the middle of this one.
    reloading_ = true;
    std::vector<Section> fresh = computeGeometry();
    reloading_ = false;
    // The geometry just computed is dropped in favour of a full reload. reloading_ is already
    // false again, so that reload is not taken for a nested one.
    if (reloadAgain_) {
        reloadAgain_ = false;
        reloadData();
        return;
    }

    // Sections: survivors keep their order between the inserted ones.
    std::vector<int> newSectionOf(old.size(), -1);
    // With 3 old sections, 1 deleted and 2 inserted, the data source has to report 4. The sum is
    // unsigned, but a step below zero wraps back once the inserted ones are added.
    bool consistent = old.size() - deletedSections.size() + insertedSections.size() == fresh.size();
    for (const auto& [s, a] : deletedSections) {
        consistent = consistent && s >= 0 && size_t(s) < old.size();
    }
    for (const auto& [s, a] : insertedSections) {
        consistent = consistent && s >= 0 && size_t(s) < fresh.size();
    }
    if (consistent) {
        // Walks the new sections in order and gives each one that was not inserted the next old
        // one that was not deleted. With old 0, 1, 2, section 0 deleted and 1 inserted, old 1
        // becomes 0 and old 2 becomes 2; old 0 keeps -1.
        size_t next = 0;
        for (size_t ns = 0; ns < fresh.size(); ++ns) {
            if (insertedSections.count(int(ns)) != 0) {
                continue;
            }
            while (next < old.size() && deletedSections.count(int(next)) != 0) {
                ++next;
            }
            if (next < old.size()) {
                newSectionOf[next++] = int(ns);
            }
        }
    }
    // Rows of surviving sections.
    std::map<IndexPath, IndexPath> newPathOf;
    for (size_t os = 0; consistent && os < old.size(); ++os) {
        const int ns = newSectionOf[os];
        // A deleted or reloaded section has no new index. Row changes given for it in the old
        // numbering are neither checked nor counted, since the section goes as a whole.
        if (ns < 0) {
            continue;
        }
        int deleted = 0;
        int inserted = 0;
        for (const auto& [p, a] : deletedRows) {
            if (p.section == int(os)) {
                consistent = consistent && p.row >= 0 && p.row < old[os].rows;
                ++deleted;
            }
        }
        for (const auto& [p, a] : reloadedRows) {
            if (p.section == int(os)) {
                consistent = consistent && p.row >= 0 && p.row < old[os].rows;
            }
        }
        for (const auto& [p, a] : insertedRows) {
            if (p.section == ns) {
                consistent = consistent && p.row >= 0 && p.row < fresh[size_t(ns)].rows;
                ++inserted;
            }
        }
        // With 5 old rows, 2 deleted and 1 inserted, the section must now have 4. Reloaded rows
        // are left out because they do not change the count.
        consistent = consistent && fresh[size_t(ns)].rows == old[os].rows - deleted + inserted;
        // Same walk as for the sections. With 4 rows, row 1 deleted and row 0 inserted, old 0
        // becomes 1, old 2 stays 2 and old 3 stays 3.
        int newRow = 0;
        for (int r = 0; consistent && r < old[os].rows; ++r) {
            const IndexPath from = IndexPath::forRow(r, int(os));
            if (deletedRows.count(from) != 0) {
                continue;
            }
            while (insertedRows.count(IndexPath::forRow(newRow, ns)) != 0) {
                ++newRow;
            }
            newPathOf[from] = IndexPath::forRow(newRow++, ns);
        }
    }
    // sections_ and visible_ have not been replaced yet, so the reload starts from the state
    // before the batch rather than from a half-applied one.
    if (!consistent) {
        base::log(base::LogLevel::Error,
                  "TableView: the rows of the data source do not match the inserts and deletes of the batch; "
                  "reloading instead");
        reloadData();
        return;
    }

    // Cells on screen: survivors move, the others leave.
    struct Going {
        TableViewCellPtr cell;
        IndexPath path;
        TableViewRowAnimation animation;
    };
    std::vector<Going> going;
    std::map<IndexPath, TableViewCellPtr> kept;
    std::map<IndexPath, TableViewRowAnimation> arriving; // new paths made with an animation
    for (const auto& [p, a] : insertedRows) {
        arriving[p] = a;
    }
    // Runs after the inserted rows, so in an inserted section the section's animation replaces one
    // given for a single row.
    for (size_t ns = 0; ns < fresh.size(); ++ns) {
        if (auto it = insertedSections.find(int(ns)); it != insertedSections.end()) {
            for (int r = 0; r < fresh[ns].rows; ++r) {
                arriving[IndexPath::forRow(r, int(ns))] = it->second;
            }
        }
    }
    // A reloaded row appears twice: its old cell leaves, and a new cell arrives at the row's new
    // path. If the row is also deleted it has no new path, and only the leaving half remains.
    for (const auto& [p, a] : reloadedRows) {
        if (auto it = newPathOf.find(p); it != newPathOf.end()) {
            arriving[it->second] = a;
        }
    }
    // The order of the tests decides which animation a cell leaves with: its section's first, then
    // that of a row delete, then that of a reload. Only a cell that none of these touch is kept,
    // under its new path.
    for (const auto& [path, cell] : visible_) {
        if (auto s = deletedSections.find(path.section); s != deletedSections.end()) {
            going.push_back({cell, path, s->second});
        } else if (auto d = deletedRows.find(path); d != deletedRows.end()) {
            going.push_back({cell, path, d->second});
        } else if (auto r = reloadedRows.find(path); r != reloadedRows.end()) {
            going.push_back({cell, path, r->second});
        } else if (auto it = newPathOf.find(path); it != newPathOf.end()) {
            kept[it->second] = cell;
        } else {
            going.push_back({cell, path, TableViewRowAnimation::Fade});
        }
    }
    std::map<IndexPath, IndexPath> oldPathOf;
    for (const auto& [from, to] : newPathOf) {
        oldPathOf[to] = from;
    }
    // The selection follows its row: with row 3 selected and row 1 deleted it becomes row 2. If
    // the selected row is deleted or reloaded, the selection is dropped, and the delegate is not
    // told here.
    if (selected_) {
        auto it = newPathOf.find(*selected_);
        if (it != newPathOf.end() && reloadedRows.count(*selected_) == 0) {
            selected_ = it->second;
        } else {
            selected_.reset();
        }
    }
    // From here on paths are in the new numbering. Both members must be replaced before the loop
    // below, which looks up the rows in view and asks for cells by new path.
    sections_ = std::move(fresh);
    visible_ = std::move(kept);
    updateContentSize();

    const double width = bounds().width();
    std::vector<std::pair<TableViewCellPtr, TableViewRowAnimation>> entering;
    for (const auto& path : indexPathsForRowsInRect(bounds())) {
        if (visible_.count(path) != 0) {
            continue;
        }
        auto cell = makeCell(path);
        if (!cell) {
            continue;
        }
        visible_[path] = cell;
        if (auto d = delegate()) {
            d->willDisplayCell(*this, *cell, path);
        }
        // Arriving is tested first because a reloaded row also has an old path; it should enter
        // with its own animation, not slide in from its old place.
        if (auto a = arriving.find(path); a != arriving.end()) {
            entering.emplace_back(cell, a->second);
        } else if (auto o = oldPathOf.find(path); o != oldPathOf.end()) {
            cell->setFrame(rowRect(old, o->second, width)); // a survivor that was off screen slides in
        }
    }
    // Keeps the leaving cells, with their old paths, after they have dropped out of visible_,
    // until the animation ends or finishLeaving() runs.
    for (const auto& g : going) {
        leaving_.push_back({g.cell, g.path});
    }
    if (!animates) {
        finishLeaving();
        layoutTable();
        return;
    }

    // Where arriving rows start and leaving rows end.
    const auto displaced = [width](gfx::Rect r, TableViewRowAnimation a) {
        // One function serves both directions: a row that arrives with Left starts one table width
        // to the left, and one that leaves with Left ends there. Middle shrinks the row to its
        // centre line: y 44 and height 44 become y 66 and height 0. Fade keeps the frame and
        // changes only the alpha.
        switch (a) {
        case TableViewRowAnimation::Left:
            return r.offsetBy(-width, 0);
        case TableViewRowAnimation::Right:
            return r.offsetBy(width, 0);
        case TableViewRowAnimation::Top:
            return r.offsetBy(0, -r.height());
        case TableViewRowAnimation::Bottom:
            return r.offsetBy(0, r.height());
        case TableViewRowAnimation::Middle:
            return gfx::Rect{r.x(), r.midY(), r.width(), 0};
        default:
            return r;
        }
    };
    // The starting frames and alphas must take effect at once; if they were animated themselves,
    // the rows would not start from the displaced position.
    View::performWithoutAnimation([&] {
        for (const auto& [cell, a] : entering) {
            if (a == TableViewRowAnimation::None) {
                continue;
            }
            cell->setFrame(displaced(cell->frame(), a));
            // Left and Right move the row by the full width, so they need no fading; the others
            // stay over or next to their neighbours and fade in.
            if (a == TableViewRowAnimation::Fade || a == TableViewRowAnimation::Top ||
                a == TableViewRowAnimation::Bottom || a == TableViewRowAnimation::Middle) {
                cell->setAlpha(0);
            }
        }
    });
    // Hidden at once, as these cells stay in leaving_ until the animation of the others has
    // finished.
    for (const auto& g : going) {
        if (g.animation == TableViewRowAnimation::None) {
            g.cell->setHidden(true);
        }
    }
    // Weak: the animation lives on the cells' own layers, and a strong hold would keep an unfinished one alive.
    std::vector<std::weak_ptr<TableViewCell>> leavingCells;
    for (const auto& g : going) {
        leavingCells.push_back(g.cell);
    }
    // The completion can run after the table is gone; it then finds nothing to lock and returns.
    std::weak_ptr<View> weak = std::static_pointer_cast<View>(shared_from_this());
    View::animate(
        kRowAnimationDuration,
        [&] {
            // Covers kept, arriving and sliding cells alike: whatever frame each one starts from,
            // it ends at its row's new rectangle, fully opaque.
            for (const auto& [path, cell] : visible_) {
                cell->setFrame(rowRect(sections_, path, width));
                cell->setAlpha(1);
            }
            for (const auto& g : going) {
                if (g.animation == TableViewRowAnimation::None) {
                    continue;
                }
                g.cell->setFrame(displaced(g.cell->frame(), g.animation));
                if (g.animation != TableViewRowAnimation::Left && g.animation != TableViewRowAnimation::Right) {
                    g.cell->setAlpha(0);
                }
            }
            // Inside the animation block so that headers and footers move together with the rows.
            tileHeadersAndFooters();
            placeTableHeaderAndFooter();
        },
        [weak, leavingCells](bool) {
            auto self = std::static_pointer_cast<TableView>(weak.lock());
            if (!self) {
                return;
            }
            // Only those still leaving (a later reload or batch may have taken them already).
            std::vector<Leaving> done;
            // Collected and erased first, recycled afterwards, so that recycleCell() does not run
            // while the list is being changed.
            std::erase_if(self->leaving_, [&](const Leaving& l) {
                if (std::any_of(leavingCells.begin(), leavingCells.end(),
                                [&l](const auto& cell) { return cell.lock() == l.cell; })) {
                    done.push_back(l);
                    return true;
                }
                return false;
            });
            for (const auto& l : done) {
                // Undoes the hiding of rows that left without animation; otherwise the cell would
                // still be hidden when used for another row.
                l.cell->setHidden(false);
                self->recycleCell(l.cell, l.path, true);
            }
            self->layoutTable();
        });
}

// ===== Selection

void TableView::selectRowAtIndexPath(const std::optional<IndexPath>& indexPath, bool animated,
                                     TableViewScrollPosition position) {
    // No path means clear the selection. Unlike userSelect(), this method does not report the
    // change of selection to the delegate.
    if (!indexPath) {
        if (selected_) {
            deselectRowAtIndexPath(*selected_, animated);
        }
        return;
    }
    if (!isValid(*indexPath)) {
        base::log(base::LogLevel::Warning, "TableView: no row " + indexPath->description() + " to select");
        return;
    }
    if (selected_ && *selected_ != *indexPath) {
        deselectRowAtIndexPath(*selected_, false);
    }
    // selected_ is the record of the selection; a row that is off screen may have no cell to mark,
    // and is selected all the same.
    selected_ = *indexPath;
    if (auto cell = cellForRowAtIndexPath(*indexPath)) {
        cell->setSelected(true, animated);
    }
    if (position != TableViewScrollPosition::None) {
        scrollToRowAtIndexPath(*indexPath, position, animated);
    }
}

// Does nothing unless the path is the selected row, so a stale path cannot clear a newer
// selection.
void TableView::deselectRowAtIndexPath(const IndexPath& indexPath, bool animated) {
    if (selected_ != indexPath) {
        return;
    }
    selected_.reset();
    if (auto cell = cellForRowAtIndexPath(indexPath)) {
        cell->setSelected(false, animated);
    }
}

// Selection by touch. The delegate may refuse it by returning no path, or redirect it to another
// row. The calls come in the order willSelect, didDeselect for the previous row, didSelect;
// tapping the row already selected skips the middle one and still sends didSelect.
void TableView::userSelect(const IndexPath& path) {
    auto keepAlive = weak_from_this().lock();
    const auto d = delegate();
    std::optional<IndexPath> target = path;
    if (d) {
        target = d->willSelectRowAtIndexPath(*this, path);
    }
    // Checked after the delegate has answered, because the path it returns need not be the one
    // that was touched.
    if (!target || !isValid(*target)) {
        return;
    }
    if (selected_ && *selected_ != *target) {
        // Copied because the deselection empties selected_, and the delegate still has to be told
        // which row it was.
        const IndexPath previous = *selected_;
        deselectRowAtIndexPath(previous, false);
        if (d) {
            d->didDeselectRowAtIndexPath(*this, previous);
        }
    }
    selected_ = *target;
    if (auto cell = cellForRowAtIndexPath(*target)) {
        cell->setSelected(true, false);
    }
    if (d) {
        d->didSelectRowAtIndexPath(*this, *target);
    }
}

// Starts the state that cellTouchMoved() and cellTouchEnded() rely on: the touched cell, the
// starting point, and whether the touch has been used up for something other than a tap.
void TableView::cellTouchBegan(TableViewCell& cell, const Touch& touch) {
    touchedCell_ = std::static_pointer_cast<TableViewCell>(cell.shared_from_this());
    touchStart_ = touch.locationInView(nullptr);
    touchConsumed_ = false;
    const bool selectable = allowsSelection_ && (!editing_ || allowsSelectionDuringEditing_);
    if (selectable && indexPathForCell(cell)) {
        cell.setHighlighted(true, false);
    }
}

void TableView::cellTouchMoved(TableViewCell& cell, const Touch& touch) {
    if (touchedCell_.lock().get() != &cell || touchConsumed_) {
        return;
    }
    // Both points are taken relative to nullptr rather than the cell, so the distance is measured
    // in one coordinate space.
    const gfx::Point d = touch.locationInView(nullptr) - touchStart_;
    // A swipe goes left, so d.x is negative, and it must be more sideways than vertical: (-30, 30)
    // does not count, however short the required distance.
    if (-d.x >= kSwipeToDeleteDistance && std::abs(d.x) > std::abs(d.y)) {
        if (const auto path = indexPathForCell(cell); path && canSwipeToDelete(*path)) {
            // Using up the touch keeps the lift of the finger from selecting the row as well.
            touchConsumed_ = true;
            cell.setHighlighted(false, false);
            showDeleteConfirmation(*path);
            return;
        }
    }
    // Coming back into the row does not revive the tap; touchConsumed_ is only cleared when the
    // next touch begins.
    if (!cell.bounds().contains(touch.locationInView(&cell))) {
        touchConsumed_ = true; // left the row: no selection
        cell.setHighlighted(false, false);
    }
}

void TableView::cellTouchEnded(TableViewCell& cell, const Touch& touch, bool cancelled) {
    if (touchedCell_.lock().get() != &cell) {
        return;
    }
    touchedCell_.reset();
    cell.setHighlighted(false, false);
    // Comes before the selection test, so the detail button also works in a table that does not
    // allow selection. It applies only to the ready-made button outside editing, not to an
    // accessory view of the caller's. The tap ends here even without a delegate and does not
    // select the row.
    if (!cancelled && !touchConsumed_ && !cell.isEditing() && !cell.accessoryView_ &&
        cell.accessoryType_ == TableViewCellAccessoryType::DetailDisclosureButton && cell.shownAccessory_ &&
        cell.shownAccessory_->frame().contains(touch.locationInView(&cell))) {
        const auto path = indexPathForCell(cell);
        if (const auto d = delegate(); d && path) {
            d->accessoryButtonTappedForRowWithIndexPath(*this, *path);
        }
        return;
    }
    const bool selectable = allowsSelection_ && (!editing_ || allowsSelectionDuringEditing_);
    if (cancelled || touchConsumed_ || !selectable) {
        return;
    }
    if (const auto path = indexPathForCell(cell)) {
        userSelect(*path);
    }
}

// ===== Editing

bool TableView::canEdit(const IndexPath& path) {
    // Without an answer from the data source a valid row counts as editable; without a data source
    // none does.
    const auto ds = dataSource();
    return ds && isValid(path) && ds->canEditRowAtIndexPath(*this, path).value_or(true);
}

// Two conditions come before the delegate is asked: the data source must implement
// TableViewEditingDataSource, and the row must be editable. If the delegate is absent or gives no
// answer, the style is Delete.
TableViewCellEditingStyle TableView::editingStyleFor(const IndexPath& path) {
    const auto ds = dataSource();
    if (!dynamic_cast<TableViewEditingDataSource*>(ds.get()) || !canEdit(path)) {
        return TableViewCellEditingStyle::None;
    }
    const auto d = delegate();
    const auto style = d ? d->editingStyleForRowAtIndexPath(*this, path) : std::nullopt;
    return style.value_or(TableViewCellEditingStyle::Delete);
}

// Swiping is for the table outside editing mode; while it edits, the editing control opens the
// button instead.
bool TableView::canSwipeToDelete(const IndexPath& path) {
    return !editing_ && editingStyleFor(path) == TableViewCellEditingStyle::Delete;
}

void TableView::setEditing(bool editing, bool animated) {
    if (editing == editing_) {
        return;
    }
    hideDeleteConfirmation();
    editing_ = editing;
    for (const auto& [path, cell] : visible_) {
        // The style is set before the editing state, so setEditing() already finds the right one
        // for the row.
        cell->setEditingStyle(editing ? editingStyleFor(path) : TableViewCellEditingStyle::None);
        cell->setEditing(editing, animated);
    }
}

std::optional<IndexPath> TableView::indexPathShowingDeleteConfirmation() const {
    return deleteConfirmation_;
}

// At most one row shows the button: the one before it is closed first, even if the new row turns
// out to have no cell.
void TableView::showDeleteConfirmation(const IndexPath& path) {
    if (deleteConfirmation_ == path) {
        return;
    }
    hideDeleteConfirmation();
    auto cell = cellForRowAtIndexPath(path);
    if (!cell) {
        return;
    }
    auto keepAlive = weak_from_this().lock();
    const auto d = delegate();
    // Recorded before the delegate is called, so indexPathShowingDeleteConfirmation() already
    // names this row inside the callback.
    deleteConfirmation_ = path;
    if (d) {
        d->willBeginEditingRowAtIndexPath(*this, path);
    }
    cell->showDeleteConfirmation(d ? d->titleForDeleteConfirmationButtonForRowAtIndexPath(*this, path) : "删除");
}

void TableView::hideDeleteConfirmation() {
    if (!deleteConfirmation_) {
        return;
    }
    // Copied and cleared before the cell and the delegate are called, so a callback that gets here
    // again finds nothing to close and didEndEditing is sent once.
    const IndexPath path = *deleteConfirmation_;
    deleteConfirmation_.reset();
    if (auto cell = cellForRowAtIndexPath(path)) {
        cell->hideDeleteConfirmation();
    }
    if (auto d = delegate()) {
        d->didEndEditingRowAtIndexPath(*this, path);
    }
}

// Runs the data source's delete for the cell's row. The row is not removed here: that happens when
// the data source changes its data and calls deleteRowsAtIndexPaths().
void TableView::commitDelete(TableViewCell& cell) {
    const auto path = indexPathForCell(cell);
    if (!path) {
        return;
    }
    auto keepAlive = weak_from_this().lock();
    hideDeleteConfirmation();
    const auto ds = dataSource();
    if (auto* editor = dynamic_cast<TableViewEditingDataSource*>(ds.get())) {
        editor->commitEditingStyle(*this, TableViewCellEditingStyle::Delete, *path);
    }
}

void TableView::editingControlTapped(TableViewCell& cell) {
    const auto path = indexPathForCell(cell);
    if (!path) {
        return;
    }
    // Insert commits on the first tap, with no confirmation; for other styles the control opens
    // the delete button, or closes it if it is already showing for this row.
    if (cell.editingStyle() == TableViewCellEditingStyle::Insert) {
        auto keepAlive = weak_from_this().lock();
        const auto ds = dataSource();
        if (auto* editor = dynamic_cast<TableViewEditingDataSource*>(ds.get())) {
            editor->commitEditingStyle(*this, TableViewCellEditingStyle::Insert, *path);
        }
        return;
    }
    if (deleteConfirmation_ == path) {
        hideDeleteConfirmation();
    } else {
        showDeleteConfirmation(*path);
    }
}

bool TableView::touchesShouldBegin(const TouchSet& touches, const Event& event, View* contentView) {
    if (deleteConfirmation_) {
        auto cell = cellForRowAtIndexPath(*deleteConfirmation_);
        const auto& button = cell ? cell->deleteConfirmationButton() : nullptr;
        // Only a touch on the button or a view inside it goes on. If the cell is no longer there,
        // button is null and the touch closes the confirmation too.
        if (!button || !contentView || !contentView->isDescendantOfView(button.get())) {
            hideDeleteConfirmation(); // a touch elsewhere only closes the delete button
            return false;
        }
    }
    return ScrollView::touchesShouldBegin(touches, event, contentView);
}

// A drag closes the delete button too, so it does not stay open while the rows scroll.
void TableView::willBeginDraggingInternal() {
    hideDeleteConfirmation();
}

} // namespace ui
