#pragma once
// A scrolling list of rows in sections, drawn by cells that the data source makes (or takes back from the
// table's reuse pool). Plain tables float the header of the section at the top while its rows pass; grouped
// tables leave a gap between sections on a grey background.
//
// Geometry first: reloadData asks the data source for the sections and rows and the delegate for the height
// of every header, footer and row before it asks for any cell; then it asks for the cells of the rows on
// screen. Scrolling asks for the cells of rows that come on screen and puts the cells of rows that leave it
// back in the pool (didEndDisplayingCell), so no more cells live than the rows on screen plus the few in the
// pool. A table that was never reloaded loads itself at its first layout.
//
// Changes: insert, delete and reload rows or sections inside beginUpdates/endUpdates (or alone, which is a
// batch of one). Paths of deletions and reloads count in the rows before the batch, paths of insertions in
// the rows after it. At endUpdates the table asks the sections, rows and every height again, checks that each
// surviving section's count changed by what was inserted and deleted, and animates over kRowAnimationDuration:
// rows that go fade or slide out, new rows fade or slide in, the others move to their new places. A batch
// whose counts do not add up is logged and turned into reloadData.
//
// Editing: setEditing shows the editing controls of rows the data source lets edit; a leftward swipe on such
// a row (outside edit mode) shows its delete button; tapping that button commits the deletion through
// TableViewEditingDataSource, which the data source implements when rows can be deleted. A touch anywhere
// else while the button shows only hides it.
//
// Data source and delegate are not retained and may be cleared at any time (a table without a data source
// has no sections).
//
// Main thread only.

#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewHeaderFooterView.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class TableIndexView;
class TableView;

// Numbered as the platform numbers them.
enum class TableViewStyle : int { Plain = 0, Grouped = 1 };
enum class TableViewScrollPosition : int { None = 0, Top = 1, Middle = 2, Bottom = 3 };
enum class TableViewRowAnimation : int {
    Fade = 0,
    Right = 1,
    Left = 2,
    Top = 3,
    Bottom = 4,
    None = 5,
    Middle = 6,
    Automatic = 100,
};

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;

    virtual int numberOfSectionsInTableView(TableView& tableView) {
        (void)tableView;
        return 1;
    }
    virtual int numberOfRowsInSection(TableView& tableView, int section) = 0;
    // nullptr is a fault of the data source: the table logs it and shows an empty cell.
    virtual TableViewCellPtr cellForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) = 0;
    // A title makes a header (or footer) of the default look; none makes none. An empty text still makes one.
    virtual std::optional<std::string> titleForHeaderInSection(TableView& tableView, int section) {
        (void)tableView;
        (void)section;
        return std::nullopt;
    }
    virtual std::optional<std::string> titleForFooterInSection(TableView& tableView, int section) {
        (void)tableView;
        (void)section;
        return std::nullopt;
    }
    // The section index at the right edge; none when empty.
    virtual std::vector<std::string> sectionIndexTitlesForTableView(TableView& tableView) {
        (void)tableView;
        return {};
    }
    // The section a touch on an index title goes to; not implemented: the title's position. A negative answer
    // means the data source has moved the table itself.
    virtual std::optional<int> sectionForSectionIndexTitle(TableView& tableView, const std::string& title, int index) {
        (void)tableView;
        (void)title;
        (void)index;
        return std::nullopt;
    }
    // Not implemented: every row can be edited.
    virtual std::optional<bool> canEditRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
        return std::nullopt;
    }
};

// Implemented by data sources whose rows can be deleted (or inserted) by the user: swipe-to-delete and the
// editing controls exist only for them.
class TableViewEditingDataSource {
public:
    virtual ~TableViewEditingDataSource() = default;
    // Delete (or insert) the row in the model, then tell the table (deleteRowsAtIndexPaths).
    virtual void commitEditingStyle(TableView& tableView, TableViewCellEditingStyle style,
                                    const IndexPath& indexPath) = 0;
};

class TableViewDelegate : public ScrollViewDelegate {
public:
    // Heights; not implemented: the table's rowHeight, and for headers and footers the defaults of
    // sectionHeaderHeight / sectionFooterHeight (see TableView).
    virtual std::optional<double> heightForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
        return std::nullopt;
    }
    virtual std::optional<double> heightForHeaderInSection(TableView& tableView, int section) {
        (void)tableView;
        (void)section;
        return std::nullopt;
    }
    virtual std::optional<double> heightForFooterInSection(TableView& tableView, int section) {
        (void)tableView;
        (void)section;
        return std::nullopt;
    }
    // A view instead of the title's (asked each time the section comes on screen); nullptr: the title's.
    virtual ViewPtr viewForHeaderInSection(TableView& tableView, int section) {
        (void)tableView;
        (void)section;
        return nullptr;
    }
    virtual ViewPtr viewForFooterInSection(TableView& tableView, int section) {
        (void)tableView;
        (void)section;
        return nullptr;
    }
    virtual void willDisplayCell(TableView& tableView, TableViewCell& cell, const IndexPath& indexPath) {
        (void)tableView;
        (void)cell;
        (void)indexPath;
    }
    virtual void didEndDisplayingCell(TableView& tableView, TableViewCell& cell, const IndexPath& indexPath) {
        (void)tableView;
        (void)cell;
        (void)indexPath;
    }
    // The row a tap selects: the default keeps it; nothing vetoes the selection.
    virtual std::optional<IndexPath> willSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
        (void)tableView;
        return indexPath;
    }
    virtual void didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
    }
    virtual void didDeselectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
    }
    // Not implemented: Delete for rows that can be edited.
    virtual std::optional<TableViewCellEditingStyle> editingStyleForRowAtIndexPath(TableView& tableView,
                                                                                   const IndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
        return std::nullopt;
    }
    virtual std::string titleForDeleteConfirmationButtonForRowAtIndexPath(TableView& tableView,
                                                                          const IndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
        return "删除";
    }
    // A tap on a row's detail button (the DetailDisclosureButton accessory); the row is not selected.
    virtual void accessoryButtonTappedForRowWithIndexPath(TableView& tableView, const IndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
    }
    // A swipe showed (or hid) a row's delete button.
    virtual void willBeginEditingRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
    }
    virtual void didEndEditingRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
        (void)tableView;
        (void)indexPath;
    }
};

class TableView : public ScrollView {
public:
    // Defaults of the heights (points) and of the grouped style's titled headers and footers.
    static constexpr double kDefaultRowHeight = TableViewCell::kDefaultHeight;
    static constexpr double kPlainSectionHeaderHeight = 22;
    static constexpr double kGroupedSectionHeaderHeight = 10;
    static constexpr double kGroupedTitleHeight = 36;
    // Seconds of the row animations of a batch.
    static constexpr double kRowAnimationDuration = 0.3;
    // A leftward swipe this long (points, from where the row got the touch), more across than down, shows a
    // row's delete button.
    static constexpr double kSwipeToDeleteDistance = 30;
    // Width of the section index and the most height one title takes.
    static constexpr double kIndexWidth = 30;
    static constexpr double kIndexTitleHeight = 16;

    static std::shared_ptr<TableView> create(const gfx::Rect& frame = {}, TableViewStyle style = TableViewStyle::Plain);
    TableView(const gfx::Rect& frame, TableViewStyle style);
    ~TableView() override;

    TableViewStyle style() const { return style_; }

    // --- Data source and delegate (not retained). The delegate is the scroll view's delegate too.
    std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
    std::shared_ptr<TableViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TableViewDelegate> delegate);

    // --- Metrics
    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double height);
    // Plain: a section with a header title gets this height (22); grouped: sections without a title get it
    // (10) and titled ones kGroupedTitleHeight. The same for footers.
    double sectionHeaderHeight() const { return sectionHeaderHeight_; }
    void setSectionHeaderHeight(double height);
    double sectionFooterHeight() const { return sectionFooterHeight_; }
    void setSectionFooterHeight(double height);
    TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(TableViewCellSeparatorStyle style);
    const gfx::Color& separatorColor() const { return separatorColor_; }
    void setSeparatorColor(const gfx::Color& color);
    // Above the first section and below the last, the table's width and their own height.
    const ViewPtr& tableHeaderView() const { return tableHeaderView_; }
    void setTableHeaderView(ViewPtr view);
    const ViewPtr& tableFooterView() const { return tableFooterView_; }
    void setTableFooterView(ViewPtr view);
    // Behind every row and header, the table's size, staying put while the rows scroll; nullptr: the table's
    // background colour shows.
    const ViewPtr& backgroundView() const { return backgroundView_; }
    void setBackgroundView(ViewPtr view);

    // --- The section index
    const std::optional<gfx::Color>& sectionIndexColor() const { return indexColor_; }
    void setSectionIndexColor(std::optional<gfx::Color> color);
    const std::optional<gfx::Color>& sectionIndexTrackingBackgroundColor() const { return indexTrackingColor_; }
    void setSectionIndexTrackingBackgroundColor(std::optional<gfx::Color> color);
    const std::optional<gfx::Color>& sectionIndexBackgroundColor() const { return indexBackgroundColor_; }
    void setSectionIndexBackgroundColor(std::optional<gfx::Color> color);
    // The titles shown now (empty: no index).
    std::vector<std::string> sectionIndexTitles() const;
    // The index view, or nullptr without titles (tests and screens that restyle it).
    std::shared_ptr<TableIndexView> sectionIndexView() const { return indexView_; }

    // --- Data
    // Asks everything again; drops the selection and any delete button. Called again from inside a data
    // source call, it reloads once more when the current reload is done.
    virtual void reloadData();
    // Whether reloadData is running now (data sources may hold back model changes meanwhile).
    bool isReloading() const { return reloading_; }
    int numberOfSections() const { return static_cast<int>(sections_.size()); }
    int numberOfRowsInSection(int section) const;

    // --- Batches
    void beginUpdates();
    void endUpdates();
    void insertRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
    void deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
    void reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
    void insertSections(const std::vector<int>& sections, TableViewRowAnimation animation);
    void deleteSections(const std::vector<int>& sections, TableViewRowAnimation animation);
    void reloadSections(const std::vector<int>& sections, TableViewRowAnimation animation);

    // --- Cells
    // A cell of the pool for `identifier` (prepareForReuse already called), or nullptr.
    TableViewCellPtr dequeueReusableCellWithIdentifier(const std::string& identifier);
    TableViewHeaderFooterViewPtr dequeueReusableHeaderFooterViewWithIdentifier(const std::string& identifier);
    // The cell on screen for the row, or nullptr.
    TableViewCellPtr cellForRowAtIndexPath(const IndexPath& indexPath) const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
    // In row order.
    std::vector<TableViewCellPtr> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleRows() const;
    // Cells alive in the table now: on screen, leaving in an animation, and in the pool.
    size_t cellCount() const;

    // --- Geometry (content coordinates)
    gfx::Rect rectForSection(int section) const;
    gfx::Rect rectForHeaderInSection(int section) const;
    gfx::Rect rectForFooterInSection(int section) const;
    gfx::Rect rectForRowAtIndexPath(const IndexPath& indexPath) const;
    std::optional<IndexPath> indexPathForRowAtPoint(gfx::Point point) const;
    std::vector<IndexPath> indexPathsForRowsInRect(const gfx::Rect& rect) const;
    void scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position, bool animated);

    // --- Selection
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
    bool allowsSelectionDuringEditing() const { return allowsSelectionDuringEditing_; }
    void setAllowsSelectionDuringEditing(bool allows) { allowsSelectionDuringEditing_ = allows; }
    std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
    // Without delegate calls; scrolls the row to `position` (None: not at all).
    void selectRowAtIndexPath(const std::optional<IndexPath>& indexPath, bool animated,
                              TableViewScrollPosition position);
    void deselectRowAtIndexPath(const IndexPath& indexPath, bool animated);

    // --- Editing
    bool isEditing() const { return editing_; }
    virtual void setEditing(bool editing, bool animated);
    // The row whose delete button shows, if any.
    std::optional<IndexPath> indexPathShowingDeleteConfirmation() const;

    // --- View
    void layoutSubviews() override;
    // Touches on the section index go straight to it (no delay, never a drag).
    ViewPtr hitTest(gfx::Point point, const Event* event) override;
    bool touchesShouldBegin(const TouchSet& touches, const Event& event, View* contentView) override;

protected:
    void contentOffsetDidChange() override;
    void willBeginDraggingInternal() override;

private:
    friend class TableViewCell;
    friend class TableIndexView;

    struct Section {
        int rows = 0;
        double top = 0;     // of the header
        double rowsTop = 0; // of the first row
        double headerHeight = 0;
        double footerHeight = 0;
        std::vector<double> rowTops; // rows + 1 entries: the last is where the footer begins
        std::optional<std::string> headerTitle;
        std::optional<std::string> footerTitle;
        double bottom() const { return rowTops.back() + footerHeight; }
    };
    struct Update {
        enum class Kind { InsertRows, DeleteRows, ReloadRows, InsertSections, DeleteSections, ReloadSections };
        Kind kind;
        std::vector<IndexPath> paths;
        std::vector<int> sections;
        TableViewRowAnimation animation;
    };

    // Geometry
    std::vector<Section> computeGeometry();
    double defaultHeaderHeight(bool titled) const;
    double defaultFooterHeight(bool titled) const;
    bool isValid(const IndexPath& path) const;
    static gfx::Rect rowRect(const std::vector<Section>& sections, const IndexPath& path, double width);

    // Tiling
    void layoutTable();
    void tileCells();
    void tileHeadersAndFooters();
    void placeTableHeaderAndFooter();
    void placeIndex();
    void placeBackgroundView();
    TableViewCellPtr makeCell(const IndexPath& path);
    void prepareCell(TableViewCell& cell, const IndexPath& path);
    void recycleCell(const TableViewCellPtr& cell, const IndexPath& path, bool notify);
    void recycleAll();
    void finishLeaving();
    void shiftSections(double delta);
    ViewPtr makeSectionView(int section, bool header);
    void recycleSectionView(const ViewPtr& view);
    gfx::Rect headerFrame(int section) const;
    void updateContentSize();

    // Batches
    void addUpdate(Update update);
    void applyUpdates(std::vector<Update> updates);

    // Editing
    bool canEdit(const IndexPath& path);
    TableViewCellEditingStyle editingStyleFor(const IndexPath& path);
    bool canSwipeToDelete(const IndexPath& path);
    void showDeleteConfirmation(const IndexPath& path);
    void hideDeleteConfirmation();
    void commitDelete(TableViewCell& cell);
    void editingControlTapped(TableViewCell& cell);

    // Touches from cells and the index
    void cellTouchBegan(TableViewCell& cell, const Touch& touch);
    void cellTouchMoved(TableViewCell& cell, const Touch& touch);
    void cellTouchEnded(TableViewCell& cell, const Touch& touch, bool cancelled);
    void userSelect(const IndexPath& path);
    void indexTouched(int titleIndex, const std::string& title);

    TableViewStyle style_;
    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> delegate_;
    double rowHeight_ = kDefaultRowHeight;
    double sectionHeaderHeight_;
    double sectionFooterHeight_;
    TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
    gfx::Color separatorColor_ = gfx::Color::rgb255(224, 224, 224);
    ViewPtr tableHeaderView_;
    ViewPtr tableFooterView_;
    ViewPtr backgroundView_;
    std::optional<gfx::Color> indexColor_;
    std::optional<gfx::Color> indexTrackingColor_;
    std::optional<gfx::Color> indexBackgroundColor_;
    std::shared_ptr<TableIndexView> indexView_;

    std::vector<Section> sections_;
    std::vector<std::string> indexTitles_;
    bool needsReload_ = true;
    bool reloading_ = false;
    bool reloadAgain_ = false;
    bool tiling_ = false;
    bool tileAgain_ = false;
    struct Leaving {
        TableViewCellPtr cell;
        IndexPath path; // where it was before the batch
    };
    std::map<IndexPath, TableViewCellPtr> visible_;
    std::vector<Leaving> leaving_; // animating out of a batch
    std::map<std::string, std::vector<TableViewCellPtr>> pool_;
    std::map<int, ViewPtr> headers_;
    std::map<int, ViewPtr> footers_;
    std::map<std::string, std::vector<TableViewHeaderFooterViewPtr>> sectionViewPool_;

    int updateDepth_ = 0;
    std::vector<Update> pending_;

    bool allowsSelection_ = true;
    bool allowsSelectionDuringEditing_ = false;
    std::optional<IndexPath> selected_;
    bool editing_ = false;
    std::optional<IndexPath> deleteConfirmation_;

    // The cell a finger is on, where the finger went down (window coordinates), and whether the finger did
    // something else than a tap (a swipe, leaving the cell).
    std::weak_ptr<TableViewCell> touchedCell_;
    gfx::Point touchStart_;
    bool touchConsumed_ = false;
};

using TableViewPtr = std::shared_ptr<TableView>;

} // namespace ui
