#include "platform/ui/TableView.h"

#include "platform/base/Log.h"
#include "platform/base/MainThread.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Button.h"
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

TableViewRowAnimation effective(TableViewRowAnimation animation) {
    return animation == TableViewRowAnimation::Automatic ? TableViewRowAnimation::Fade : animation;
}

} // namespace

std::shared_ptr<TableView> TableView::create(const gfx::Rect& frame, TableViewStyle style) {
    return std::make_shared<TableView>(frame, style);
}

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
    dataSource_ = std::move(dataSource);
    needsReload_ = true;
    setNeedsLayout();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate) {
    ScrollView::setDelegate(delegate);
    delegate_ = std::move(delegate);
}

void TableView::setRowHeight(double height) {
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
    for (const auto& [path, cell] : visible_) {
        cell->setSeparator(separatorStyle_, separatorColor_);
    }
}

void TableView::setSeparatorColor(const gfx::Color& color) {
    separatorColor_ = color;
    setSeparatorStyle(separatorStyle_);
}

void TableView::setTableHeaderView(ViewPtr view) {
    const double before = tableHeaderView_ ? tableHeaderView_->frame().height() : 0;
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
    if (style_ == TableViewStyle::Plain) {
        return titled ? sectionHeaderHeight_ : 0;
    }
    return titled ? std::max(sectionHeaderHeight_, kGroupedTitleHeight) : sectionHeaderHeight_;
}

double TableView::defaultFooterHeight(bool titled) const {
    if (style_ == TableViewStyle::Plain) {
        return titled ? sectionFooterHeight_ : 0;
    }
    return titled ? std::max(sectionFooterHeight_, kGroupedTitleHeight) : sectionFooterHeight_;
}

std::vector<TableView::Section> TableView::computeGeometry() {
    std::vector<Section> out;
    const auto ds = dataSource();
    const auto d = delegate();
    double y = tableHeaderView_ ? tableHeaderView_->frame().height() : 0;
    const int count = ds ? std::max(0, ds->numberOfSectionsInTableView(*this)) : 0;
    out.reserve(size_t(count));
    for (int s = 0; s < count; ++s) {
        Section section;
        section.top = y;
        section.rows = std::max(0, ds->numberOfRowsInSection(*this, s));
        section.headerTitle = ds->titleForHeaderInSection(*this, s);
        section.footerTitle = ds->titleForFooterInSection(*this, s);
        const auto header = d ? d->heightForHeaderInSection(*this, s) : std::nullopt;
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
        section.rowTops.push_back(y);
        y += section.footerHeight;
        out.push_back(std::move(section));
    }
    return out;
}

void TableView::updateContentSize() {
    double end = tableHeaderView_ ? tableHeaderView_->frame().height() : 0;
    if (!sections_.empty()) {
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
        if (section.rowTops.back() <= top || section.rowsTop >= bottom) {
            continue;
        }
        // First row whose bottom is below the top edge, then every row that starts above the bottom edge.
        const auto& tops = section.rowTops;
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
        y = row.y() - inset.top;
        break;
    case TableViewScrollPosition::Middle:
        y = row.midY() - (height - inset.top - inset.bottom) / 2 - inset.top;
        break;
    case TableViewScrollPosition::Bottom:
        y = row.maxY() - height + inset.bottom;
        break;
    }
    y = std::clamp(y, minimumContentOffset().y, maximumContentOffset().y);
    setContentOffset({contentOffset().x, y}, animated);
}

// ===== Reloading and tiling

void TableView::reloadData() {
    base::assertMainThread();
    if (reloading_) {
        reloadAgain_ = true;
        return;
    }
    auto keepAlive = weak_from_this().lock();
    reloading_ = true;
    needsReload_ = false;
    for (int round = 0; round < kMaxReloadRounds; ++round) {
        reloadAgain_ = false;
        hideDeleteConfirmation();
        recycleAll();
        selected_.reset();
        sections_ = computeGeometry();
        if (reloadAgain_) {
            continue; // asked for during the geometry: start over before any cell is made
        }
        const auto ds = dataSource();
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
    if (needsReload_) {
        reloadData();
        return;
    }
    if (contentSize().width != bounds().width()) {
        updateContentSize();
    }
    layoutTable();
}

void TableView::contentOffsetDidChange() {
    layoutTable();
}

void TableView::layoutTable() {
    if (tiling_) {
        tileAgain_ = true;
        return;
    }
    auto keepAlive = weak_from_this().lock();
    tiling_ = true;
    for (int round = 0; round < 4; ++round) {
        tileAgain_ = false;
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
    backgroundView_->setFrame(bounds());
    if (subviews().front() != backgroundView_) {
        sendSubviewToBack(backgroundView_);
    }
}

void TableView::tileCells() {
    const auto wanted = indexPathsForRowsInRect(bounds());
    const std::set<IndexPath> wantedSet(wanted.begin(), wanted.end());
    std::vector<std::pair<IndexPath, TableViewCellPtr>> gone;
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (wantedSet.count(it->first) == 0) {
            gone.emplace_back(it->first, it->second);
            it = visible_.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& [path, cell] : gone) {
        recycleCell(cell, path, true);
    }
    const double width = bounds().width();
    for (const auto& path : wanted) {
        if (visible_.count(path) != 0 || !isValid(path)) {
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
    }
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
    prepareCell(*cell, path);
    if (cell->superview().get() != this) {
        insertSubview(cell, 0);
    }
    return cell;
}

void TableView::prepareCell(TableViewCell& cell, const IndexPath& path) {
    cell.attach(std::static_pointer_cast<TableView>(shared_from_this()));
    cell.setSeparator(separatorStyle_, separatorColor_);
    cell.setTrailingInset(indexTitles_.empty() ? 0 : kIndexWidth);
    cell.setEditingStyle(editing_ ? editingStyleFor(path) : TableViewCellEditingStyle::None);
    cell.setEditing(editing_, false);
    cell.setSelected(selected_ == path, false);
    cell.setFrame(rowRect(sections_, path, bounds().width()));
}

void TableView::recycleCell(const TableViewCellPtr& cell, const IndexPath& path, bool notify) {
    cell->removeFromSuperview();
    cell->hideDeleteConfirmation();
    cell->setHighlighted(false, false);
    cell->setSelected(false, false);
    View::performWithoutAnimation([&] {
        cell->setAlpha(1);
        cell->layer()->removeAllAnimations();
    });
    if (notify) {
        if (auto d = delegate()) {
            d->didEndDisplayingCell(*this, *cell, path);
        }
    }
    if (!cell->reuseIdentifier().empty()) {
        pool_[cell->reuseIdentifier()].push_back(cell);
    }
}

void TableView::finishLeaving() {
    auto leaving = std::move(leaving_);
    leaving_.clear();
    for (const auto& l : leaving) {
        recycleCell(l.cell, l.path, true);
    }
}

void TableView::recycleAll() {
    finishLeaving();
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
    if (view) {
        return view;
    }
    const Section& s = sections_[size_t(section)];
    const auto& title = header ? s.headerTitle : s.footerTitle;
    if (!title) {
        return nullptr;
    }
    auto made = dequeueReusableHeaderFooterViewWithIdentifier(kTitleViewIdentifier);
    if (!made) {
        made = TableViewHeaderFooterView::create(kTitleViewIdentifier);
    }
    const LabelPtr& label = made->textLabel();
    label->setText(*title);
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
    if (auto hf = std::dynamic_pointer_cast<TableViewHeaderFooterView>(view); hf && !hf->reuseIdentifier().empty()) {
        sectionViewPool_[hf->reuseIdentifier()].push_back(hf);
    }
}

void TableView::tileHeadersAndFooters() {
    const gfx::Rect visible = bounds();
    const auto update = [&](std::map<int, ViewPtr>& views, bool header) {
        std::map<int, ViewPtr> kept;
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
        tableHeaderView_->setFrame({0, 0, width, tableHeaderView_->frame().height()});
    }
    if (tableFooterView_) {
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
    indexView_->setFrame(
        {b.maxX() - kIndexWidth, b.y() + inset.top, kIndexWidth, std::max(0.0, b.height() - inset.top - inset.bottom)});
    if (indexView_->superview().get() != this) {
        addSubview(indexView_);
    } else if (subviews().back() != indexView_) {
        bringSubviewToFront(indexView_);
    }
}

ViewPtr TableView::hitTest(gfx::Point point, const Event* event) {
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
    const int answer = ds->sectionForSectionIndexTitle(*this, title, titleIndex).value_or(titleIndex);
    if (answer < 0) {
        return; // the data source moved the table itself (to its header, say)
    }
    const int section = std::min(answer, numberOfSections() - 1);
    stopScrolling();
    const double y = std::clamp(rectForSection(section).y() - contentInset().top, minimumContentOffset().y,
                                maximumContentOffset().y);
    setContentOffset({contentOffset().x, y});
}

// ===== Batches

void TableView::beginUpdates() {
    ++updateDepth_;
}

void TableView::endUpdates() {
    if (updateDepth_ == 0) {
        return;
    }
    if (--updateDepth_ > 0) {
        return;
    }
    auto updates = std::move(pending_);
    pending_.clear();
    applyUpdates(std::move(updates));
}

void TableView::addUpdate(Update update) {
    beginUpdates();
    pending_.push_back(std::move(update));
    endUpdates();
}

void TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation) {
    addUpdate({Update::Kind::InsertRows, paths, {}, animation});
}

void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation) {
    addUpdate({Update::Kind::DeleteRows, paths, {}, animation});
}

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

void TableView::applyUpdates(std::vector<Update> updates) {
    if (updates.empty()) {
        return;
    }
    auto keepAlive = weak_from_this().lock();
    if (needsReload_ || reloading_) {
        reloadData(); // nothing on screen to animate from yet
        return;
    }
    const std::vector<Section> old = sections_;
    // What goes and comes: sections by index, rows by path, each with its animation.
    std::map<int, TableViewRowAnimation> deletedSections;    // old numbering
    std::map<int, TableViewRowAnimation> insertedSections;   // new numbering
    std::map<IndexPath, TableViewRowAnimation> deletedRows;  // old numbering
    std::map<IndexPath, TableViewRowAnimation> insertedRows; // new numbering
    std::map<IndexPath, TableViewRowAnimation> reloadedRows; // old numbering
    bool animates = false;
    for (const Update& u : updates) {
        const TableViewRowAnimation a = effective(u.animation);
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
    hideDeleteConfirmation();
    finishLeaving();

    reloading_ = true;
    std::vector<Section> fresh = computeGeometry();
    reloading_ = false;
    if (reloadAgain_) {
        reloadAgain_ = false;
        reloadData();
        return;
    }

    // Sections: survivors keep their order between the inserted ones.
    std::vector<int> newSectionOf(old.size(), -1);
    bool consistent = old.size() - deletedSections.size() + insertedSections.size() == fresh.size();
    for (const auto& [s, a] : deletedSections) {
        consistent = consistent && s >= 0 && size_t(s) < old.size();
    }
    for (const auto& [s, a] : insertedSections) {
        consistent = consistent && s >= 0 && size_t(s) < fresh.size();
    }
    if (consistent) {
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
        consistent = consistent && fresh[size_t(ns)].rows == old[os].rows - deleted + inserted;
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
    for (size_t ns = 0; ns < fresh.size(); ++ns) {
        if (auto it = insertedSections.find(int(ns)); it != insertedSections.end()) {
            for (int r = 0; r < fresh[ns].rows; ++r) {
                arriving[IndexPath::forRow(r, int(ns))] = it->second;
            }
        }
    }
    for (const auto& [p, a] : reloadedRows) {
        if (auto it = newPathOf.find(p); it != newPathOf.end()) {
            arriving[it->second] = a;
        }
    }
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
    if (selected_) {
        auto it = newPathOf.find(*selected_);
        if (it != newPathOf.end() && reloadedRows.count(*selected_) == 0) {
            selected_ = it->second;
        } else {
            selected_.reset();
        }
    }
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
        if (auto a = arriving.find(path); a != arriving.end()) {
            entering.emplace_back(cell, a->second);
        } else if (auto o = oldPathOf.find(path); o != oldPathOf.end()) {
            cell->setFrame(rowRect(old, o->second, width)); // a survivor that was off screen slides in
        }
    }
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
    View::performWithoutAnimation([&] {
        for (const auto& [cell, a] : entering) {
            if (a == TableViewRowAnimation::None) {
                continue;
            }
            cell->setFrame(displaced(cell->frame(), a));
            if (a == TableViewRowAnimation::Fade || a == TableViewRowAnimation::Top ||
                a == TableViewRowAnimation::Bottom || a == TableViewRowAnimation::Middle) {
                cell->setAlpha(0);
            }
        }
    });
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
    std::weak_ptr<View> weak = std::static_pointer_cast<View>(shared_from_this());
    View::animate(
        kRowAnimationDuration,
        [&] {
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
            std::erase_if(self->leaving_, [&](const Leaving& l) {
                if (std::any_of(leavingCells.begin(), leavingCells.end(),
                                [&l](const auto& cell) { return cell.lock() == l.cell; })) {
                    done.push_back(l);
                    return true;
                }
                return false;
            });
            for (const auto& l : done) {
                l.cell->setHidden(false);
                self->recycleCell(l.cell, l.path, true);
            }
            self->layoutTable();
        });
}

// ===== Selection

void TableView::selectRowAtIndexPath(const std::optional<IndexPath>& indexPath, bool animated,
                                     TableViewScrollPosition position) {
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
    selected_ = *indexPath;
    if (auto cell = cellForRowAtIndexPath(*indexPath)) {
        cell->setSelected(true, animated);
    }
    if (position != TableViewScrollPosition::None) {
        scrollToRowAtIndexPath(*indexPath, position, animated);
    }
}

void TableView::deselectRowAtIndexPath(const IndexPath& indexPath, bool animated) {
    if (selected_ != indexPath) {
        return;
    }
    selected_.reset();
    if (auto cell = cellForRowAtIndexPath(indexPath)) {
        cell->setSelected(false, animated);
    }
}

void TableView::userSelect(const IndexPath& path) {
    auto keepAlive = weak_from_this().lock();
    const auto d = delegate();
    std::optional<IndexPath> target = path;
    if (d) {
        target = d->willSelectRowAtIndexPath(*this, path);
    }
    if (!target || !isValid(*target)) {
        return;
    }
    if (selected_ && *selected_ != *target) {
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
    const gfx::Point d = touch.locationInView(nullptr) - touchStart_;
    if (-d.x >= kSwipeToDeleteDistance && std::abs(d.x) > std::abs(d.y)) {
        if (const auto path = indexPathForCell(cell); path && canSwipeToDelete(*path)) {
            touchConsumed_ = true;
            cell.setHighlighted(false, false);
            showDeleteConfirmation(*path);
            return;
        }
    }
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
    const auto ds = dataSource();
    return ds && isValid(path) && ds->canEditRowAtIndexPath(*this, path).value_or(true);
}

TableViewCellEditingStyle TableView::editingStyleFor(const IndexPath& path) {
    const auto ds = dataSource();
    if (!dynamic_cast<TableViewEditingDataSource*>(ds.get()) || !canEdit(path)) {
        return TableViewCellEditingStyle::None;
    }
    const auto d = delegate();
    const auto style = d ? d->editingStyleForRowAtIndexPath(*this, path) : std::nullopt;
    return style.value_or(TableViewCellEditingStyle::Delete);
}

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
        cell->setEditingStyle(editing ? editingStyleFor(path) : TableViewCellEditingStyle::None);
        cell->setEditing(editing, animated);
    }
}

std::optional<IndexPath> TableView::indexPathShowingDeleteConfirmation() const {
    return deleteConfirmation_;
}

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
    const IndexPath path = *deleteConfirmation_;
    deleteConfirmation_.reset();
    if (auto cell = cellForRowAtIndexPath(path)) {
        cell->hideDeleteConfirmation();
    }
    if (auto d = delegate()) {
        d->didEndEditingRowAtIndexPath(*this, path);
    }
}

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
        if (!button || !contentView || !contentView->isDescendantOfView(button.get())) {
            hideDeleteConfirmation(); // a touch elsewhere only closes the delete button
            return false;
        }
    }
    return ScrollView::touchesShouldBegin(touches, event, contentView);
}

void TableView::willBeginDraggingInternal() {
    hideDeleteConfirmation();
}

} // namespace ui
