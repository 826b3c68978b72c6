/*
 * Turns the answers of the data source and delegate into a list of sections with absolute row
 * positions, then keeps just the cells, headers and footers that cross the bounds as subviews.
 * reloadData rebuilds that list and the content size; layoutTable reads the list and never asks
 * for heights again, so scrolling costs only the new cells and section views. Views that leave the
 * bounds go into pools by reuse identifier, and the dequeue methods hand them out again. Callbacks
 * can call back into the table at nearly every step, so reloading and tiling each have a running
 * flag and an again flag that turn a nested call into another round.
 */
#include "platform/ui/TableView.h"

#include "platform/base/Log.h"
#include "platform/base/MainThread.h"
#include "platform/gfx/Font.h"
#include "platform/ui/TableIndexView.h"
#include "platform/ui/Touch.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace ui {

namespace {

// A data source that keeps asking for reloads from inside its own calls gets this many.
constexpr int kMaxReloadRounds = 8;
// Reuse identifier of the header and footer views made from titles.
const std::string kTitleViewIdentifier = "ui.TableView.title";

const gfx::Color kGroupedBackground = gfx::Color::rgb255(239, 239, 244);
const gfx::Color kPlainHeaderBackground = gfx::Color::rgb255(247, 247, 247);

} // namespace

std::shared_ptr<TableView> TableView::create(const gfx::Rect& frame, TableViewStyle style) {
    return std::make_shared<TableView>(frame, style);
}

// Both heights start from the style: 22 points for plain, 10 for grouped. No section is asked for
// here; needsReload_ starts true, so the first layout does the loading.
TableView::TableView(const gfx::Rect& frame, TableViewStyle style)
    : ScrollView(frame), style_(style),
      sectionHeaderHeight_(style == TableViewStyle::Plain ? kPlainSectionHeaderHeight : kGroupedSectionHeaderHeight),
      sectionFooterHeight_(style == TableViewStyle::Plain ? kPlainSectionHeaderHeight : kGroupedSectionHeaderHeight) {
    setBackgroundColor(style == TableViewStyle::Plain ? gfx::Color::whiteColor() : kGroupedBackground);
    setAlwaysBounceVertical(true);
}

TableView::~TableView() = default;

// ===== Settings

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
    // Only marks the table as stale. Until the next layout the sections and cells of the previous
    // source stay in place, and numberOfSections still answers from them.
    dataSource_ = std::move(dataSource);
    needsReload_ = true;
    setNeedsLayout();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate) {
    // The table's delegate is a scroll view delegate as well, so both levels must hold the same
    // object. The base gets its copy first because the next line moves the pointer away.
    ScrollView::setDelegate(delegate);
    delegate_ = std::move(delegate);
}

void TableView::setRowHeight(double height) {
    // A negative height would make the row positions run backwards, and indexPathsForRowsInRect
    // does a binary search that needs them in ascending order.
    rowHeight_ = std::max(0.0, height);
    needsReload_ = true;
    setNeedsLayout();
}

void TableView::setSectionHeaderHeight(double height) {
    sectionHeaderHeight_ = std::max(0.0, height);
    needsReload_ = true;
    setNeedsLayout();
}

void TableView::setSectionFooterHeight(double height) {
    sectionFooterHeight_ = std::max(0.0, height);
    needsReload_ = true;
    setNeedsLayout();
}

void TableView::setSeparatorStyle(TableViewCellSeparatorStyle style) {
    separatorStyle_ = style;
    // Cells in the pool are left alone: prepareCell gives them the current separator when they
    // come back on screen.
    for (const auto& [path, cell] : visible_) {
        cell->setSeparator(separatorStyle_, separatorColor_);
    }
}

void TableView::setSeparatorColor(const gfx::Color& color) {
    separatorColor_ = color;
    // Setting the unchanged style again is what carries the new colour to the cells on screen.
    setSeparatorStyle(separatorStyle_);
}

void TableView::setTableHeaderView(ViewPtr view) {
    // The old height must be read before the view is replaced. Going from a header of 50 points to
    // one of 80 moves the sections down by 30, without asking the delegate for heights again.
    const double before = tableHeaderView_ ? tableHeaderView_->frame().height() : 0;
    // When the same view is set again it stays a subview instead of being taken out and added
    // back.
    if (tableHeaderView_ && tableHeaderView_ != view) {
        tableHeaderView_->removeFromSuperview();
    }
    tableHeaderView_ = std::move(view);
    if (tableHeaderView_) {
        addSubview(tableHeaderView_);
    }
    shiftSections((tableHeaderView_ ? tableHeaderView_->frame().height() : 0) - before);
    updateContentSize();
    layoutTable();
}

void TableView::setTableFooterView(ViewPtr view) {
    if (tableFooterView_ && tableFooterView_ != view) {
        tableFooterView_->removeFromSuperview();
    }
    tableFooterView_ = std::move(view);
    if (tableFooterView_) {
        addSubview(tableFooterView_);
    }
    updateContentSize();
    layoutTable();
}

// Section positions are absolute content coordinates, so the section top, the first row's top and
// the whole of rowTops must move together. Heights are differences between them and come out
// unchanged.
void TableView::shiftSections(double delta) {
    if (delta == 0) {
        return;
    }
    for (Section& s : sections_) {
        s.top += delta;
        s.rowsTop += delta;
        for (double& top : s.rowTops) {
            top += delta;
        }
    }
}

void TableView::setSectionIndexColor(std::optional<gfx::Color> color) {
    indexColor_ = std::move(color);
    // placeIndex passes the colours on to the index view. Without titles there is no such view,
    // and the stored colour waits until one is made.
    placeIndex();
}

void TableView::setSectionIndexTrackingBackgroundColor(std::optional<gfx::Color> color) {
    indexTrackingColor_ = std::move(color);
    placeIndex();
}

void TableView::setSectionIndexBackgroundColor(std::optional<gfx::Color> color) {
    indexBackgroundColor_ = std::move(color);
    placeIndex();
}

std::vector<std::string> TableView::sectionIndexTitles() const {
    return indexTitles_;
}

// ===== Geometry

double TableView::defaultHeaderHeight(bool titled) const {
    // An untitled plain section gets no height, and tileHeadersAndFooters makes no view for a
    // height of 0.
    if (style_ == TableViewStyle::Plain) {
        return titled ? sectionHeaderHeight_ : 0;
    }
    // Grouped sections keep a gap even without a title. With the defaults that is 10 points
    // untitled and max(10, 36) = 36 titled.
    return titled ? std::max(sectionHeaderHeight_, kGroupedTitleHeight) : sectionHeaderHeight_;
}

double TableView::defaultFooterHeight(bool titled) const {
    if (style_ == TableViewStyle::Plain) {
        return titled ? sectionFooterHeight_ : 0;
    }
    return titled ? std::max(sectionFooterHeight_, kGroupedTitleHeight) : sectionFooterHeight_;
}

// Walks down the content with a running y. For a plain section at 0 with a 22 point header and two
// rows of 40, rowTops becomes {22, 62, 102} and the footer begins at 102. The list is returned
// rather than built in sections_, so a data source that queries the table meanwhile sees the
// complete previous geometry, not half of the new one.
std::vector<TableView::Section> TableView::computeGeometry() {
    std::vector<Section> out;
    const auto ds = dataSource();
    const auto d = delegate();
    double y = tableHeaderView_ ? tableHeaderView_->frame().height() : 0;
    // A missing data source or a negative count gives a table without sections.
    const int count = ds ? std::max(0, ds->numberOfSectionsInTableView(*this)) : 0;
    out.reserve(size_t(count));
    for (int s = 0; s < count; ++s) {
        Section section;
        section.top = y;
        section.rows = std::max(0, ds->numberOfRowsInSection(*this, s));
        section.headerTitle = ds->titleForHeaderInSection(*this, s);
        section.footerTitle = ds->titleForFooterInSection(*this, s);
        const auto header = d ? d->heightForHeaderInSection(*this, s) : std::nullopt;
        // A height from the delegate wins over the default, even 0 for a section that has a title;
        // that header then takes no room and gets no view.
        section.headerHeight = std::max(0.0, header.value_or(defaultHeaderHeight(section.headerTitle.has_value())));
        const auto footer = d ? d->heightForFooterInSection(*this, s) : std::nullopt;
        section.footerHeight = std::max(0.0, footer.value_or(defaultFooterHeight(section.footerTitle.has_value())));
        y += section.headerHeight;
        section.rowsTop = y;
        section.rowTops.reserve(size_t(section.rows) + 1);
        for (int r = 0; r < section.rows; ++r) {
            section.rowTops.push_back(y);
            const auto h = d ? d->heightForRowAtIndexPath(*this, IndexPath::forRow(r, s)) : std::nullopt;
            y += std::max(0.0, h.value_or(rowHeight_));
        }
        // The closing entry is the bottom of the last row. It is there for a section without rows
        // too, so rowTops.back() and bottom() work on any section built here.
        section.rowTops.push_back(y);
        y += section.footerHeight;
        out.push_back(std::move(section));
    }
    return out;
}

void TableView::updateContentSize() {
    double end = tableHeaderView_ ? tableHeaderView_->frame().height() : 0;
    if (!sections_.empty()) {
        // bottom() includes the last section's footer, so the table's own footer view goes below
        // it.
        end = sections_.back().bottom();
    }
    if (tableFooterView_) {
        end += tableFooterView_->frame().height();
    }
    setContentSize({bounds().width(), end});
}

int TableView::numberOfRowsInSection(int section) const {
    if (section < 0 || section >= numberOfSections()) {
        return 0;
    }
    return sections_[size_t(section)].rows;
}

bool TableView::isValid(const IndexPath& path) const {
    return path.section >= 0 && path.section < numberOfSections() && path.row >= 0 &&
           path.row < sections_[size_t(path.section)].rows;
}

// Takes the section list as an argument, so it depends on no table state. A path outside the list
// gives an empty rectangle instead of an out of range read.
gfx::Rect TableView::rowRect(const std::vector<Section>& sections, const IndexPath& path, double width) {
    if (path.section < 0 || size_t(path.section) >= sections.size()) {
        return {};
    }
    const Section& s = sections[size_t(path.section)];
    if (path.row < 0 || path.row >= s.rows) {
        return {};
    }
    const double top = s.rowTops[size_t(path.row)];
    return {0, top, width, s.rowTops[size_t(path.row) + 1] - top};
}

gfx::Rect TableView::rectForSection(int section) const {
    if (section < 0 || section >= numberOfSections()) {
        return {};
    }
    const Section& s = sections_[size_t(section)];
    return {0, s.top, bounds().width(), s.bottom() - s.top};
}

gfx::Rect TableView::rectForHeaderInSection(int section) const {
    if (section < 0 || section >= numberOfSections()) {
        return {};
    }
    const Section& s = sections_[size_t(section)];
    return {0, s.top, bounds().width(), s.headerHeight};
}

gfx::Rect TableView::rectForFooterInSection(int section) const {
    if (section < 0 || section >= numberOfSections()) {
        return {};
    }
    const Section& s = sections_[size_t(section)];
    // The last entry of rowTops is the end of the rows, so a section without rows has its footer
    // directly under its header.
    return {0, s.rowTops.back(), bounds().width(), s.footerHeight};
}

gfx::Rect TableView::rectForRowAtIndexPath(const IndexPath& indexPath) const {
    return rowRect(sections_, indexPath, bounds().width());
}

std::vector<IndexPath> TableView::indexPathsForRowsInRect(const gfx::Rect& rect) const {
    std::vector<IndexPath> out;
    const gfx::Rect r = rect.standardized();
    if (r.isNull()) {
        return out;
    }
    const double top = r.minY();
    const double bottom = r.maxY();
    for (size_t s = 0; s < sections_.size(); ++s) {
        const Section& section = sections_[s];
        // Rows that only touch an edge of the rectangle do not count, hence the comparisons with
        // equality.
        if (section.rowTops.back() <= top || section.rowsTop >= bottom) {
            continue;
        }
        // First row whose bottom is below the top edge, then every row that starts above the bottom edge.
        const auto& tops = section.rowTops;
        // The search skips the first entry so that the iterator points at a row's bottom and the
        // entry before it is that row's top. With tops {22, 62, 102} and a top edge of 62 it lands
        // on 102, which is row 1; row 0 ends exactly at the edge and is left out.
        auto first = std::upper_bound(tops.begin() + 1, tops.end(), top);
        for (auto it = first; it != tops.end() && *(it - 1) < bottom; ++it) {
            const int row = static_cast<int>(it - tops.begin()) - 1;
            if (*it > *(it - 1)) { // rows of no height are never on screen
                out.push_back(IndexPath::forRow(row, int(s)));
            }
        }
    }
    return out;
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(gfx::Point point) const {
    // A thin strip stands in for the point and can catch two rows near a border. The check below
    // picks one: a row owns its top edge but not its bottom edge, so with a border at 62 the point
    // 62 belongs to the lower row. The x coordinate plays no part in the match.
    const auto paths = indexPathsForRowsInRect({point.x, point.y, 1, 0.0001});
    for (const auto& path : paths) {
        const gfx::Rect r = rectForRowAtIndexPath(path);
        if (point.y >= r.minY() && point.y < r.maxY()) {
            return path;
        }
    }
    return std::nullopt;
}

void TableView::scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position, bool animated) {
    if (!isValid(indexPath)) {
        base::log(base::LogLevel::Warning, "TableView: no row " + indexPath.description() + " to scroll to");
        return;
    }
    const gfx::Rect row = rectForRowAtIndexPath(indexPath);
    const gfx::EdgeInsets inset = contentInset();
    const double height = bounds().height();
    double y = contentOffset().y;
    switch (position) {
    case TableViewScrollPosition::None:
        scrollRectToVisible(row, animated);
        return;
    case TableViewScrollPosition::Top:
        // Puts the row's top edge just below the top inset.
        y = row.y() - inset.top;
        break;
    case TableViewScrollPosition::Middle:
        // Centres the row in the part between the insets. With a height of 500, insets of 60 and
        // 40 and a row centred at 420, the offset is 420 - 200 - 60 = 160, which shows the row's
        // centre at 260, the middle of the range 60 to 460.
        y = row.midY() - (height - inset.top - inset.bottom) / 2 - inset.top;
        break;
    case TableViewScrollPosition::Bottom:
        y = row.maxY() - height + inset.bottom;
        break;
    }
    // Rows near the ends of the content cannot reach the requested position; they stop where the
    // scroll range stops.
    y = std::clamp(y, minimumContentOffset().y, maximumContentOffset().y);
    setContentOffset({contentOffset().x, y}, animated);
}

// ===== Reloading and tiling

void TableView::reloadData() {
    base::assertMainThread();
    // A call from inside a data source or delegate callback must not replace sections_ under the
    // running reload, so it only asks for another round.
    if (reloading_) {
        reloadAgain_ = true;
        return;
    }
    // A callback may release the last outside reference to the table; this one keeps it alive
    // until the method returns.
    auto keepAlive = weak_from_this().lock();
    reloading_ = true;
    // Cleared before the callbacks run, so a setter they call, such as setRowHeight, can mark the
    // table stale again for the next layout.
    needsReload_ = false;
    for (int round = 0; round < kMaxReloadRounds; ++round) {
        reloadAgain_ = false;
        hideDeleteConfirmation();
        // Cells go back while sections_ still holds the old geometry, and the delegate hears of
        // them under their old paths. It also fills the pool for the cells made below.
        recycleAll();
        selected_.reset();
        sections_ = computeGeometry();
        if (reloadAgain_) {
            continue; // asked for during the geometry: start over before any cell is made
        }
        const auto ds = dataSource();
        // The titles must be known before layoutTable, because prepareCell narrows the cells by
        // the index width only when there are titles.
        indexTitles_ = ds ? ds->sectionIndexTitlesForTableView(*this) : std::vector<std::string>{};
        updateContentSize();
        layoutTable();
        if (!reloadAgain_) {
            break;
        }
    }
    reloading_ = false;
}

void TableView::layoutSubviews() {
    ScrollView::layoutSubviews();
    // Covers the first layout and the setters that only mark the table. reloadData tiles by
    // itself, so nothing more is needed in this pass.
    if (needsReload_) {
        reloadData();
        return;
    }
    // A new width changes the content size but no row position, so the delegate is not asked for
    // heights again.
    if (contentSize().width != bounds().width()) {
        updateContentSize();
    }
    layoutTable();
}

void TableView::contentOffsetDidChange() {
    layoutTable();
}

void TableView::layoutTable() {
    // Callbacks made while tiling can scroll or change the table and arrive here again. Running
    // nested would alter visible_ in the middle of its own loops, so the outer call goes round
    // again instead, at most four times in all.
    if (tiling_) {
        tileAgain_ = true;
        return;
    }
    auto keepAlive = weak_from_this().lock();
    tiling_ = true;
    for (int round = 0; round < 4; ++round) {
        tileAgain_ = false;
        // The order sets the stacking: cells enter at the bottom, plain headers are raised over
        // them, the index over the headers, and the background goes behind the cells just
        // inserted.
        tileCells();
        tileHeadersAndFooters();
        placeTableHeaderAndFooter();
        placeIndex();
        placeBackgroundView();
        if (!tileAgain_) {
            break;
        }
    }
    tiling_ = false;
}

void TableView::setBackgroundView(ViewPtr view) {
    if (view == backgroundView_) {
        return;
    }
    if (backgroundView_) {
        backgroundView_->removeFromSuperview();
    }
    backgroundView_ = std::move(view);
    if (backgroundView_) {
        insertSubview(backgroundView_, 0);
        placeBackgroundView();
    }
}

void TableView::placeBackgroundView() {
    if (!backgroundView_) {
        return;
    }
    // The bounds move with the content offset, so taking them as the frame keeps the view still on
    // screen while the rows pass over it.
    backgroundView_->setFrame(bounds());
    // makeCell inserts cells at position 0, which is underneath this view, so it has to be sent to
    // the back again after new cells arrive.
    if (subviews().front() != backgroundView_) {
        sendSubviewToBack(backgroundView_);
    }
}

void TableView::tileCells() {
    const auto wanted = indexPathsForRowsInRect(bounds());
    const std::set<IndexPath> wantedSet(wanted.begin(), wanted.end());
    // Cells that leave are first taken out of visible_ and recycled afterwards, because recycling
    // calls the delegate, which may query the table or change it.
    std::vector<std::pair<IndexPath, TableViewCellPtr>> gone;
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (wantedSet.count(it->first) == 0) {
            gone.emplace_back(it->first, it->second);
            it = visible_.erase(it);
        } else {
            ++it;
        }
    }
    // Recycling comes before the new cells are made, so a row that scrolls in can reuse the cell
    // of one that has just scrolled out.
    for (const auto& [path, cell] : gone) {
        recycleCell(cell, path, true);
    }
    const double width = bounds().width();
    for (const auto& path : wanted) {
        // The wanted paths were computed before the callbacks in this loop. One of them may have
        // reloaded the table with fewer rows, so the path is checked again.
        if (visible_.count(path) != 0 || !isValid(path)) {
            continue;
        }
        auto cell = makeCell(path);
        if (!cell) {
            continue;
        }
        // Recorded before the delegate is told, so cellForRowAtIndexPath already finds the cell
        // from inside willDisplayCell.
        visible_[path] = cell;
        if (auto d = delegate()) {
            d->willDisplayCell(*this, *cell, path);
        }
    }
    // Cells that stay on screen need this as well: a new width or a changed table header moves
    // them without making them anew.
    for (const auto& [path, cell] : visible_) {
        const gfx::Rect r = rowRect(sections_, path, width);
        if (cell->frame() != r) {
            cell->setFrame(r);
        }
    }
}

TableViewCellPtr TableView::makeCell(const IndexPath& path) {
    const auto ds = dataSource();
    if (!ds) {
        return nullptr;
    }
    TableViewCellPtr cell = ds->cellForRowAtIndexPath(*this, path);
    if (!cell) {
        base::log(base::LogLevel::Error, "TableView: the data source gave no cell for " + path.description());
        cell = TableViewCell::create();
    }
    // The cell gets its state and frame before it joins the table, so it does not appear with
    // those of the row it served before.
    prepareCell(*cell, path);
    if (cell->superview().get() != this) {
        // Position 0 puts new cells under the headers, footers and index already in place.
        insertSubview(cell, 0);
    }
    return cell;
}

void TableView::prepareCell(TableViewCell& cell, const IndexPath& path) {
    // shared_from_this needs the table to be owned by a shared_ptr, as create() arranges; a table
    // on the stack would throw here.
    cell.attach(std::static_pointer_cast<TableView>(shared_from_this()));
    cell.setSeparator(separatorStyle_, separatorColor_);
    cell.setTrailingInset(indexTitles_.empty() ? 0 : kIndexWidth);
    cell.setEditingStyle(editing_ ? editingStyleFor(path) : TableViewCellEditingStyle::None);
    cell.setEditing(editing_, false);
    // With no selection the optional is empty and compares unequal to any path, so the cell is
    // deselected.
    cell.setSelected(selected_ == path, false);
    cell.setFrame(rowRect(sections_, path, bounds().width()));
}

void TableView::recycleCell(const TableViewCellPtr& cell, const IndexPath& path, bool notify) {
    cell->removeFromSuperview();
    cell->hideDeleteConfirmation();
    cell->setHighlighted(false, false);
    cell->setSelected(false, false);
    // A cell that was fading out could otherwise return from the pool partly transparent or still
    // moving. The reset itself must not animate either.
    View::performWithoutAnimation([&] {
        cell->setAlpha(1);
        cell->layer()->removeAllAnimations();
    });
    // The delegate is told before the cell enters the pool, so a dequeue from inside the callback
    // cannot hand out this same cell.
    if (notify) {
        if (auto d = delegate()) {
            d->didEndDisplayingCell(*this, *cell, path);
        }
    }
    // A cell without an identifier could never be asked for again, so the table just lets go of
    // it.
    if (!cell->reuseIdentifier().empty()) {
        pool_[cell->reuseIdentifier()].push_back(cell);
    }
}

void TableView::finishLeaving() {
    // The list is emptied before the delegate is called, so a nested call finds nothing left and
    // does not recycle a cell twice.
    auto leaving = std::move(leaving_);
    leaving_.clear();
    for (const auto& l : leaving) {
        recycleCell(l.cell, l.path, true);
    }
}

void TableView::recycleAll() {
    finishLeaving();
    // The maps are emptied first for the same reason as in finishLeaving: callbacks see a table
    // with no cells rather than one that is being taken apart.
    auto cells = std::move(visible_);
    visible_.clear();
    for (const auto& [path, cell] : cells) {
        recycleCell(cell, path, true);
    }
    auto headers = std::move(headers_);
    auto footers = std::move(footers_);
    headers_.clear();
    footers_.clear();
    for (const auto& [section, view] : headers) {
        recycleSectionView(view);
    }
    for (const auto& [section, view] : footers) {
        recycleSectionView(view);
    }
}

TableViewCellPtr TableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
    auto it = pool_.find(identifier);
    if (it == pool_.end() || it->second.empty()) {
        return nullptr;
    }
    // Takes the cell put back last. It leaves the pool here and belongs to the caller; cellCount
    // counts it again only once it is shown.
    TableViewCellPtr cell = std::move(it->second.back());
    it->second.pop_back();
    cell->prepareForReuse();
    return cell;
}

TableViewHeaderFooterViewPtr TableView::dequeueReusableHeaderFooterViewWithIdentifier(const std::string& identifier) {
    auto it = sectionViewPool_.find(identifier);
    if (it == sectionViewPool_.end() || it->second.empty()) {
        return nullptr;
    }
    auto view = std::move(it->second.back());
    it->second.pop_back();
    view->prepareForReuse();
    return view;
}

TableViewCellPtr TableView::cellForRowAtIndexPath(const IndexPath& indexPath) const {
    const auto it = visible_.find(indexPath);
    return it == visible_.end() ? nullptr : it->second;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const {
    // Compares addresses among the cells on screen, so a cell in the pool or one leaving in an
    // animation has no path.
    for (const auto& [path, c] : visible_) {
        if (c.get() == &cell) {
            return path;
        }
    }
    return std::nullopt;
}

std::vector<TableViewCellPtr> TableView::visibleCells() const {
    std::vector<TableViewCellPtr> out;
    for (const auto& [path, cell] : visible_) {
        out.push_back(cell);
    }
    return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
    std::vector<IndexPath> out;
    for (const auto& [path, cell] : visible_) {
        out.push_back(path);
    }
    return out;
}

size_t TableView::cellCount() const {
    size_t count = visible_.size() + leaving_.size();
    for (const auto& [id, cells] : pool_) {
        count += cells.size();
    }
    return count;
}

// ===== Headers, footers, the table's own header and footer, the index

gfx::Rect TableView::headerFrame(int section) const {
    gfx::Rect r = rectForHeaderInSection(section);
    if (style_ == TableViewStyle::Plain) {
        const Section& s = sections_[size_t(section)];
        // The header sticks to the top of the visible area but is pushed out by the end of its
        // rows. Take a 22 point header at 100 with rows ending at 302: with the pin at 50 it stays
        // at 100, at 200 it floats at 200, and at 290 it is held at 302 - 22 = 280. Without rows
        // the limit is its own top, so it does not float.
        const double pinned = contentOffset().y + contentInset().top;
        const double y = std::max(r.y(), std::min(pinned, s.rowTops.back() - s.headerHeight));
        r.origin.y = y;
    }
    return r;
}

ViewPtr TableView::makeSectionView(int section, bool header) {
    const auto d = delegate();
    ViewPtr view =
        d ? (header ? d->viewForHeaderInSection(*this, section) : d->viewForFooterInSection(*this, section)) : nullptr;
    // A view from the delegate is used whether or not the section has a title.
    if (view) {
        return view;
    }
    const Section& s = sections_[size_t(section)];
    const auto& title = header ? s.headerTitle : s.footerTitle;
    // With neither view nor title the section keeps its height as an empty gap.
    if (!title) {
        return nullptr;
    }
    auto made = dequeueReusableHeaderFooterViewWithIdentifier(kTitleViewIdentifier);
    if (!made) {
        made = TableViewHeaderFooterView::create(kTitleViewIdentifier);
    }
    const LabelPtr& label = made->textLabel();
    label->setText(*title);
    // Headers and footers share one pool, so the look is set in full on a reused view; otherwise a
    // footer could keep the alignment of the header it was before.
    if (style_ == TableViewStyle::Plain) {
        made->setBackgroundColor(kPlainHeaderBackground);
        label->setFont(gfx::Font::boldSystemFont(14));
        label->setTextColor(gfx::Color::white(0.25));
        made->bottomAligned_ = false;
    } else {
        made->setBackgroundColor(std::nullopt);
        label->setFont(gfx::Font::systemFont(14));
        label->setTextColor(gfx::Color::rgb255(109, 109, 114));
        made->bottomAligned_ = header;
    }
    made->setNeedsLayout();
    return made;
}

void TableView::recycleSectionView(const ViewPtr& view) {
    view->removeFromSuperview();
    // Views of other classes, which a delegate may supply, are only removed; the delegate is asked
    // again when the section returns.
    if (auto hf = std::dynamic_pointer_cast<TableViewHeaderFooterView>(view); hf && !hf->reuseIdentifier().empty()) {
        sectionViewPool_[hf->reuseIdentifier()].push_back(hf);
    }
}

void TableView::tileHeadersAndFooters() {
    const gfx::Rect visible = bounds();
    const auto update = [&](std::map<int, ViewPtr>& views, bool header) {
        std::map<int, ViewPtr> kept;
        // The sections in view are settled before makeSectionView can call the delegate. Views
        // still needed then move from the old map into kept, and what remains in the old map has
        // left the screen.
        std::vector<std::pair<int, gfx::Rect>> wanted;
        for (int s = 0; s < numberOfSections(); ++s) {
            const Section& section = sections_[size_t(s)];
            const double height = header ? section.headerHeight : section.footerHeight;
            if (height <= 0) {
                continue;
            }
            const gfx::Rect r = header ? headerFrame(s) : rectForFooterInSection(s);
            if (r.maxY() > visible.minY() && r.minY() < visible.maxY()) {
                wanted.emplace_back(s, r);
            }
        }
        for (const auto& [s, r] : wanted) {
            auto it = views.find(s);
            ViewPtr view;
            if (it != views.end()) {
                view = it->second;
                views.erase(it);
            } else {
                view = makeSectionView(s, header);
            }
            if (!view) {
                continue;
            }
            view->setFrame(r);
            if (view->superview().get() != this) {
                addSubview(view);
            } else if (header && style_ == TableViewStyle::Plain) {
                bringSubviewToFront(view); // floating headers stay above the rows
            }
            kept[s] = view;
        }
        for (const auto& [s, view] : views) {
            recycleSectionView(view);
        }
        views = std::move(kept);
    };
    update(headers_, true);
    update(footers_, false);
}

void TableView::placeTableHeaderAndFooter() {
    const double width = bounds().width();
    if (tableHeaderView_) {
        // Only position and width are imposed; the view's own height is kept, as the section
        // positions are computed from it.
        tableHeaderView_->setFrame({0, 0, width, tableHeaderView_->frame().height()});
    }
    if (tableFooterView_) {
        // Without sections the footer follows directly below the table header, the same end that
        // updateContentSize starts from.
        const double top =
            sections_.empty() ? (tableHeaderView_ ? tableHeaderView_->frame().height() : 0) : sections_.back().bottom();
        tableFooterView_->setFrame({0, top, width, tableFooterView_->frame().height()});
    }
}

void TableView::placeIndex() {
    if (indexTitles_.empty()) {
        if (indexView_) {
            indexView_->removeFromSuperview();
            indexView_.reset();
        }
        return;
    }
    if (!indexView_) {
        indexView_ = std::make_shared<TableIndexView>(std::static_pointer_cast<TableView>(shared_from_this()));
    }
    indexView_->setTitles(indexTitles_);
    indexView_->setColors(indexColor_, indexBackgroundColor_, indexTrackingColor_);
    const gfx::Rect b = bounds();
    const gfx::EdgeInsets inset = contentInset();
    // The y position comes from the bounds, so the index stays put on screen while the content
    // scrolls. In a table 320 wide it covers x from 290 to 320. Insets taller than the table give
    // a height of 0, not a negative one.
    indexView_->setFrame(
        {b.maxX() - kIndexWidth, b.y() + inset.top, kIndexWidth, std::max(0.0, b.height() - inset.top - inset.bottom)});
    if (indexView_->superview().get() != this) {
        addSubview(indexView_);
    } else if (subviews().back() != indexView_) {
        // Cells and headers may have been added since the last pass; the check avoids reordering
        // the subviews on each scroll step when the index is already on top.
        bringSubviewToFront(indexView_);
    }
}

ViewPtr TableView::hitTest(gfx::Point point, const Event* event) {
    // Asked before the scroll view's own hit test, which could treat the touch as the start of a
    // drag. The index frame and the point are both in content coordinates.
    if (indexView_ && indexView_->acceptsTouches() && indexView_->frame().contains(point) &&
        View::pointInside(point, event)) {
        return indexView_;
    }
    return ScrollView::hitTest(point, event);
}

void TableView::indexTouched(int titleIndex, const std::string& title) {
    const auto ds = dataSource();
    if (!ds || numberOfSections() == 0) {
        return;
    }
    // Without an answer from the data source, the title's position is taken as the section number.
    const int answer = ds->sectionForSectionIndexTitle(*this, title, titleIndex).value_or(titleIndex);
    if (answer < 0) {
        return; // the data source moved the table itself (to its header, say)
    }
    // There may be more titles than sections: with 10 sections, title 20 without a mapping goes to
    // section 9, the last one.
    const int section = std::min(answer, numberOfSections() - 1);
    stopScrolling();
    // Brings the top of the section, header included, just under the top inset; a section near the
    // end stops at the largest offset.
    const double y = std::clamp(rectForSection(section).y() - contentInset().top, minimumContentOffset().y,
                                maximumContentOffset().y);
    setContentOffset({contentOffset().x, y});
}

} // namespace ui
