// Tables: geometry asked before cells, cell reuse while scrolling a long list end to end, floating headers,
// batches of inserts and deletes animated on the clock, selection by touch with the delegate's veto, editing
// and swipe-to-delete, the section index, data sources that go away, and reloads asked for during a reload.
#include "platform/ui/TableView.h"
#include "platform/base/AtomicFile.h"
#include "platform/gfx/FontRegistry.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/ui/Button.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/TableIndexView.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace ui {
// Runs a table against a model that is both its data source and its delegate, with touches and a
// clock driven by the test. The fixture sets up a window, a table and a model; a test fills the
// rows, calls show(), then scrolls, taps or edits and compares geometry, visible cells, cell
// counts and the model's log. The model's rows must be changed in step with the updates announced
// to the table. Two last lists are rendered and compared with stored pictures. The printer here
// sits in the namespace of IndexPath because GoogleTest finds it by argument-dependent lookup.
void PrintTo(const IndexPath& path, std::ostream* out) {
    *out << path.description();
}
} // namespace ui

namespace {

using gfx::Point;
using gfx::Rect;
using testing::ElementsAre;
using ui::IndexPath;
using ui::TableView;
using ui::TableViewCell;
using ui::TableViewRowAnimation;

// Takes the section first, while forRow takes the row first. at(1, 2) is the third row of the
// second section, the same order as in the log's "[1, 2]".
IndexPath at(int section, int row) {
    return IndexPath::forRow(row, section);
}

// Counts the cells alive.
class CountedCell : public TableViewCell {
public:
    // The counters are shared by all cells because the model makes the cells deep inside a reload,
    // where a test has no hold on them. Being static they outlive a test, so the fixture sets them
    // back to zero.
    static inline int alive = 0;
    // Grows with each construction and does not fall when a cell dies, so a small value after a
    // long scroll shows that cells came back from the pool.
    static inline int made = 0;
    static inline int reuses = 0;
    CountedCell(ui::TableViewCellStyle style, std::string id) : TableViewCell(style, std::move(id)) {
        ++alive;
        ++made;
    }
    ~CountedCell() override { --alive; }
    int reused = 0;
    void prepareForReuse() override {
        ++reused;
        ++reuses;
    }
};

// A model of rows in sections that logs what the table asks.
class Model : public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    // Indexed by section, then row. The table reads the counts straight from here, so an insert or
    // delete must change these vectors before the table compares its own count with them.
    std::vector<std::vector<std::string>> rows;
    // May be shorter than rows: a section past the end has no title, and when the list is empty no
    // section has one.
    std::vector<std::optional<std::string>> headers;
    std::vector<std::string> index;
    // Entries stand in the order the table asked. Tests that look at one action clear the log
    // after show(), or the entries of the first load would be in it too.
    std::vector<std::string> log;
    // Silences only the two height questions; requests for cells and the selection calls are still
    // logged.
    bool logHeights = true;
    double height = 44;
    std::optional<IndexPath> redirect; // willSelect answers this instead
    bool veto = false;
    // Runs inside the height question, which puts a test's code in the middle of a reload.
    std::function<void(const IndexPath&)> onHeight;
    // Taken together with endedDisplay: the difference is the number of cells on show, provided
    // each cell that leaves is reported exactly once.
    int displayed = 0;
    int endedDisplay = 0;

    int numberOfSectionsInTableView(TableView&) override { return int(rows.size()); }
    int numberOfRowsInSection(TableView&, int section) override { return int(rows[size_t(section)].size()); }
    // Asks the pool first and makes a cell only when it has none. The text is set on both paths,
    // since a reused cell still carries the text of the row it showed before.
    ui::TableViewCellPtr cellForRowAtIndexPath(TableView& table, const IndexPath& p) override {
        log.push_back("cell " + std::to_string(p.section) + "." + std::to_string(p.row));
        auto cell = table.dequeueReusableCellWithIdentifier("row");
        if (!cell) {
            cell = std::make_shared<CountedCell>(ui::TableViewCellStyle::Default, "row");
        }
        cell->textLabel()->setText(rows[size_t(p.section)][size_t(p.row)]);
        return cell;
    }
    std::optional<std::string> titleForHeaderInSection(TableView&, int section) override {
        return size_t(section) < headers.size() ? headers[size_t(section)] : std::nullopt;
    }
    std::vector<std::string> sectionIndexTitlesForTableView(TableView&) override { return index; }
    bool handledIndex = false;
    // Takes the position of a title as its section, so index and rows must line up one to one.
    // With handledIndex set it answers -1, which tells the table that no scrolling is left to do.
    std::optional<int> sectionForSectionIndexTitle(TableView&, const std::string&, int i) override {
        return handledIndex ? std::optional<int>(-1) : std::optional<int>(i);
    }
    std::optional<double> heightForRowAtIndexPath(TableView&, const IndexPath& p) override {
        if (logHeights) {
            log.push_back("height " + std::to_string(p.section) + "." + std::to_string(p.row));
        }
        if (onHeight) {
            onHeight(p);
        }
        return height;
    }
    // Leaves the height to the table, which gives a titled header 22 points and a section without
    // a title none. The entry begins with "header", so counts of entries that start with "height"
    // pass over it.
    std::optional<double> heightForHeaderInSection(TableView&, int section) override {
        if (logHeights) {
            log.push_back("header height " + std::to_string(section));
        }
        return std::nullopt;
    }
    void willDisplayCell(TableView&, TableViewCell&, const IndexPath&) override { ++displayed; }
    void didEndDisplayingCell(TableView&, TableViewCell&, const IndexPath&) override { ++endedDisplay; }
    // Logs before it decides, so a refused tap still leaves its willSelect entry. The veto is
    // looked at first and wins over a redirect.
    std::optional<IndexPath> willSelectRowAtIndexPath(TableView&, const IndexPath& p) override {
        log.push_back("willSelect " + p.description());
        if (veto) {
            return std::nullopt;
        }
        return redirect.value_or(p);
    }
    void didSelectRowAtIndexPath(TableView&, const IndexPath& p) override {
        log.push_back("didSelect " + p.description());
    }
    void didDeselectRowAtIndexPath(TableView&, const IndexPath& p) override {
        log.push_back("didDeselect " + p.description());
    }

    // The number in the text is the row's first position. It stays with the row through inserts
    // and deletes, so the texts on screen tell which rows moved where.
    static std::vector<std::string> numbered(int count) {
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i) {
            out.push_back("Row " + std::to_string(i));
        }
        return out;
    }
};

// The same model with deletion by the user.
class EditableModel : public Model, public ui::TableViewEditingDataSource {
public:
    // These are positions, not identities: after a delete the same path names whichever row moved
    // up into it.
    std::vector<IndexPath> fixed; // rows that cannot be edited
    std::optional<bool> canEditRowAtIndexPath(TableView&, const IndexPath& p) override {
        return std::find(fixed.begin(), fixed.end(), p) == fixed.end();
    }
    std::string titleForDeleteConfirmationButtonForRowAtIndexPath(TableView&, const IndexPath&) override {
        return "移除";
    }
    // Removes the row from the model before telling the table. The other way round the table would
    // find one row more than it expects, and a count that does not match makes it reload instead
    // of animating.
    void commitEditingStyle(TableView& table, ui::TableViewCellEditingStyle style, const IndexPath& p) override {
        log.push_back("commit " + std::to_string(int(style)) + " " + p.description());
        auto& section = rows[size_t(p.section)];
        section.erase(section.begin() + p.row);
        table.deleteRowsAtIndexPaths({p}, TableViewRowAnimation::Fade);
    }
    void willBeginEditingRowAtIndexPath(TableView&, const IndexPath& p) override {
        log.push_back("willBeginEditing " + p.description());
    }
    void didEndEditingRowAtIndexPath(TableView&, const IndexPath& p) override {
        log.push_back("didEndEditing " + p.description());
    }
};

// The parameter is the model type, so plain, editable and header models share one setup.
// GoogleTest builds a new fixture for each test, which gives each a fresh window, table and model.
template <class M> class TableFixture : public testsupport::UiTest {
protected:
    std::shared_ptr<ui::Window> window = showKeyWindow();
    std::shared_ptr<TableView> table = TableView::create(Rect(0, 0, 320, 480));
    std::shared_ptr<M> model = std::make_shared<M>();

    // The counters are cleared before the table has a data source, so no cell can have been made
    // yet and the count starts from a true zero.
    TableFixture() {
        CountedCell::alive = 0;
        CountedCell::made = 0;
        CountedCell::reuses = 0;
        window->addSubview(table);
    }
    // Members are destroyed only after this body has run, so the table has to be let go here for
    // the count to reach zero. Cells a test held in local variables are gone by now, as its body
    // has returned.
    ~TableFixture() override {
        table->removeFromSuperview();
        table.reset();
        EXPECT_EQ(CountedCell::alive, 0) << "cells outlive their table";
    }
    // Call it once the model is filled. The delegate is set before the reload because the reload
    // asks it for heights. The table does not keep its data source alive; the fixture's own
    // pointer to the model does.
    void show() {
        table->setDataSource(model);
        table->setDelegate(model);
        table->reloadData();
    }
    // Gives the rows on screen only, from top to bottom. To compare a whole list this way, it has
    // to fit into the 480 points.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& cell : table->visibleCells()) {
            out.push_back(cell->textLabel()->text());
        }
        return out;
    }
    void settle() {
        for (double t = 0; t < 5 && table->isDecelerating(); t += 1.0 / 60) {
            advanceBy(1.0 / 60);
        }
    }
};

using TableViewTest = TableFixture<Model>;
using EditingTest = TableFixture<EditableModel>;

TEST_F(TableViewTest, HeightsComeBeforeAnyCellAndOnlyScreenRowsGetCells) {
    model->rows = {Model::numbered(5), Model::numbered(20)};
    model->headers = {"A", "B"};
    show();
    const auto firstCell =
        std::find_if(model->log.begin(), model->log.end(), [](const std::string& s) { return s.starts_with("cell"); });
    // Stops the test if no cell was asked for. Both counts below would otherwise hold without
    // proving anything: 25 heights before the end of the log and none after it.
    ASSERT_NE(firstCell, model->log.end());
    EXPECT_EQ(
        std::count_if(model->log.begin(), firstCell, [](const std::string& s) { return s.starts_with("height"); }), 25)
        << "every row height first";
    EXPECT_EQ(std::count_if(firstCell, model->log.end(), [](const std::string& s) { return s.starts_with("height"); }),
              0);
    // Header A (22) + 5 rows (220) + header B (22) leave 216 points: rows 0 to 4 of B.
    EXPECT_EQ(table->contentSize(), gfx::Size(320, 22 + 5 * 44 + 22 + 20 * 44));
    // Row 4 of B starts at 264 + 4 * 44 = 440 and is cut off by the bottom edge at 480; a row that
    // shows only in part still gets a cell.
    EXPECT_THAT(table->indexPathsForVisibleRows(), ElementsAre(at(0, 0), at(0, 1), at(0, 2), at(0, 3), at(0, 4),
                                                               at(1, 0), at(1, 1), at(1, 2), at(1, 3), at(1, 4)));
    EXPECT_EQ(table->rectForRowAtIndexPath(at(1, 2)), Rect(0, 22 + 220 + 22 + 88, 320, 44));
    EXPECT_EQ(table->rectForSection(1), Rect(0, 242, 320, 22 + 880));
    // The point lies 45 below the end of B's header. Row 0 covers 0 to 44 of that space, so one
    // point more falls into row 1.
    EXPECT_EQ(table->indexPathForRowAtPoint({10, 242 + 22 + 45}), at(1, 1));
    EXPECT_EQ(table->indexPathForRowAtPoint({10, 250}), std::nullopt) << "a header";
    // The area reaches from 200 to 310. Row 4 of A covers 198 to 242 and row 1 of B starts at 308,
    // so two points of overlap are enough to count.
    EXPECT_THAT(table->indexPathsForRowsInRect({0, 200, 320, 110}), ElementsAre(at(0, 4), at(1, 0), at(1, 1)));
    // Two points less end the area at 308, exactly where row 1 of B starts. Sharing an edge is no
    // overlap, so that row drops out.
    EXPECT_THAT(table->indexPathsForRowsInRect({0, 200, 320, 108}), ElementsAre(at(0, 4), at(1, 0)));
    EXPECT_EQ(model->displayed, 10);
}

TEST_F(TableViewTest, AThousandRowsScrollEndToEndOnReusedCells) {
    model->rows = {Model::numbered(1000)};
    model->logHeights = false;
    show();
    const auto expectRowsFor = [&](double y) {
        // At y = 97 the first row is floor(97 / 44) = 2 and the last is ceil(577 / 44) - 1 = 13,
        // which makes 12 rows. The bounds 0 and 999 cover offsets above the top or past the end
        // while the table bounces.
        const int first = std::max(0, int(std::floor(y / 44)));
        const int last = std::min(999, int(std::ceil((y + 480) / 44)) - 1);
        const auto visible = table->indexPathsForVisibleRows();
        ASSERT_FALSE(visible.empty()) << y;
        EXPECT_EQ(visible.front(), at(0, first)) << y;
        EXPECT_EQ(visible.back(), at(0, last)) << y;
        EXPECT_EQ(int(visible.size()), last - first + 1) << y;
        const auto cells = table->visibleCells();
        EXPECT_EQ(cells.front()->textLabel()->text(), "Row " + std::to_string(first)) << y;
        // Cell frames are in content coordinates, so row 2 lies at 88 whatever the offset is.
        EXPECT_EQ(cells.front()->frame().y(), first * 44.0) << y;
        // Counts the pooled cells as well as the shown ones, so the pool may hold no more than two
        // spares.
        EXPECT_LE(CountedCell::alive, last - first + 1 + 2) << "the rows on screen plus a few, at " << y;
    };
    // Flings down the list, frame by frame, until the end.
    int flings = 0;
    // The limit of 100 flings ends the loop if the table stops moving before its end, so a fault
    // shows up as a failed check and not as a hang.
    while (table->contentOffset().y < table->maximumContentOffset().y && flings < 100) {
        input().drag({160, 460}, {160, 60}, 0.1, 10);
        ++flings;
        while (table->isDecelerating()) {
            advanceBy(1.0 / 60);
            expectRowsFor(table->contentOffset().y);
            // A failed ASSERT inside the lambda leaves only the lambda. Without this check the
            // loop would go on and report the same fault for every later frame.
            if (HasFailure()) {
                return;
            }
        }
        input().wait(0.5);
    }
    EXPECT_EQ(table->contentOffset().y, 44000 - 480);
    EXPECT_THAT(table->indexPathsForVisibleRows().back(), at(0, 999));
    // And back to the top in steps.
    for (double y = 44000 - 480; y >= 0; y -= 97) {
        // 97 shares no factor with 44, so over the 449 steps the top edge cuts the rows at each
        // whole point, and two or three new rows come in per step.
        table->setContentOffset({0, y});
        expectRowsFor(y);
    }
    // At most 12 rows fit on screen at once, for instance 2 to 13 at offset 97, so 16 leaves room
    // for a few spares. The same cells serve about two thousand appearances, down and back up.
    EXPECT_LE(CountedCell::made, 16) << "cells are made once and reused";
    EXPECT_GT(CountedCell::reuses, 1000) << "each reuse prepared";
    EXPECT_EQ(model->displayed - model->endedDisplay, int(table->visibleCells().size()));
}

TEST_F(TableViewTest, TheBackgroundViewStaysBehindTheRowsWhileTheyScroll) {
    model->rows = {Model::numbered(40)};
    model->logHeights = false;
    show();
    const auto background = ui::View::create();
    table->setBackgroundView(background);
    for (const double y : {0.0, 300.0, 1000.0}) {
        table->setContentOffset({0, y});
        table->layoutIfNeeded();
        EXPECT_EQ(table->subviews().front(), background) << y;
        // The frame has to follow the table's bounds as they move with the offset; a frame left at
        // the origin would scroll away with the rows.
        EXPECT_EQ(background->frame(), table->bounds()) << y;
    }
    table->setBackgroundView(nullptr);
    EXPECT_EQ(background->superview(), nullptr);
}

TEST_F(TableViewTest, TheTableHeaderAndFooterFrameTheSections) {
    model->rows = {Model::numbered(3)};
    model->logHeights = false;
    show();
    auto header = ui::View::create(Rect(0, 0, 100, 60));
    auto footer = ui::View::create(Rect(0, 0, 100, 40));
    table->setTableHeaderView(header);
    table->setTableFooterView(footer);
    // Only the height of the given view is kept: 100 by 60 becomes 320 by 60. The footer's 40
    // points are kept in the same way.
    EXPECT_EQ(header->frame(), Rect(0, 0, 320, 60)) << "as wide as the table";
    EXPECT_EQ(table->rectForRowAtIndexPath(at(0, 0)), Rect(0, 60, 320, 44)) << "the rows move down";
    EXPECT_EQ(table->cellForRowAtIndexPath(at(0, 0))->frame().y(), 60);
    EXPECT_EQ(footer->frame(), Rect(0, 60 + 132, 320, 40));
    EXPECT_EQ(table->contentSize().height, 60 + 132 + 40);
    table->reloadData();
    EXPECT_EQ(table->rectForRowAtIndexPath(at(0, 2)), Rect(0, 60 + 88, 320, 44));
    table->setTableHeaderView(nullptr);
    EXPECT_EQ(header->superview(), nullptr);
    // Without the header the rows go back to 0, and the content is 3 * 44 = 132 points plus the
    // footer, which stays.
    EXPECT_EQ(table->rectForRowAtIndexPath(at(0, 0)).y(), 0);
    EXPECT_EQ(table->contentSize().height, 132 + 40);
}

TEST_F(TableViewTest, PlainHeadersFloatWhileTheirSectionPasses) {
    model->rows = {Model::numbered(20), Model::numbered(20)};
    model->headers = {"A", "B"};
    show();
    table->setContentOffset({0, 300});
    // Finds a section's header among the table's subviews by its text and gives its frame in
    // content coordinates, or a null rectangle when the table holds no such header.
    auto hits = [&](int section) {
        for (const auto& view : table->subviews()) {
            if (auto header = std::dynamic_pointer_cast<ui::TableViewHeaderFooterView>(view);
                header && header->textLabel()->text() == (section == 0 ? "A" : "B")) {
                return header->frame();
            }
        }
        return Rect::null();
    };
    EXPECT_EQ(hits(0), Rect(0, 300, 320, 22)) << "pinned at the top";
    // Section A ends at 22 + 880: its header is pushed up by B's.
    table->setContentOffset({0, 890});
    // Pinned at 890 the header would reach to 912 and cover B's, which starts at 902. It is held
    // at 880 instead, with its upper 10 points off the screen.
    EXPECT_EQ(hits(0), Rect(0, 902 - 22, 320, 22));
    EXPECT_EQ(hits(1), Rect(0, 902, 320, 22));
    table->setContentOffset({0, 1200});
    EXPECT_TRUE(hits(0).isNull()) << "off screen: recycled";
    EXPECT_EQ(hits(1), Rect(0, 1200, 320, 22));
}

// Headers of its own, taken back from the table's pool.
class HeaderModel : public Model {
public:
    int madeHeaders = 0;
    // Follows the same pattern as the cells: pool first, a new view only when the pool is empty,
    // and the text set each time because a reused header still names its former section.
    ui::ViewPtr viewForHeaderInSection(TableView& table, int section) override {
        auto view = table.dequeueReusableHeaderFooterViewWithIdentifier("header");
        if (!view) {
            view = ui::TableViewHeaderFooterView::create("header");
            ++madeHeaders;
        }
        view->textLabel()->setText("Section " + std::to_string(section));
        return view;
    }
    // Fixes the height at 30 in place of the table's own. With five rows each section is 30 + 220
    // = 250 points high.
    std::optional<double> heightForHeaderInSection(TableView&, int) override { return 30; }
};

using HeaderTest = TableFixture<HeaderModel>;

TEST_F(HeaderTest, HeaderViewsOfTheDelegateAreReused) {
    model->rows.assign(40, Model::numbered(5));
    model->logHeights = false;
    show();
    // Forty sections make 10000 points, so the last step is 9500, short of the maximum of 9520.
    // The screen then reaches to 9980 and shows the last header, which starts at 9750.
    for (double y = 0; y < table->maximumContentOffset().y; y += 50) {
        table->setContentOffset({0, y});
    }
    // A screen of 480 points over sections of 250 shows three headers at most: one pinned and two
    // in their places.
    EXPECT_LE(model->madeHeaders, 4) << "the headers on screen plus a few";
    bool shown = false;
    for (const auto& view : table->subviews()) {
        if (auto header = std::dynamic_pointer_cast<ui::TableViewHeaderFooterView>(view)) {
            shown = shown || header->textLabel()->text() == "Section 39";
        }
    }
    EXPECT_TRUE(shown);
}

TEST(TableViewCellTest, StylesLayOutTheirParts) {
    // Must live as long as the test. The label of the value1 case is as wide as the measured text
    // "Name", so its 34 points hold only with a known font.
    gfx::FontRegistry::FixedFaceScope fixed;
    const auto image = gfx::Image::create(gfx::Bitmap::create(20, 20, true), 1);
    struct Case {
        const char* name;
        ui::TableViewCellStyle style;
        std::function<void(TableViewCell&)> setUp;
        // The content frame is in the cell's coordinates, the other two are in the content view's:
        // in the editing case the text keeps its 10 although the content starts at 38. A null
        // detail means that the style has no detail label at all.
        Rect content, text, detail;
    };
    // The widths follow from margins of 10. An image of 20 puts the text at 10 + 20 + 10 = 40 and
    // leaves 320 - 40 - 10 = 270. An own accessory of 51 plus its margin leaves a content of 259
    // and a text of 239. The value1 detail starts at 10 + 34 + 10 = 54 and takes the rest, 256.
    const Case cases[] = {
        {"default with image", ui::TableViewCellStyle::Default,
         [&](TableViewCell& c) { c.imageView()->setImage(image); }, Rect(0, 0, 320, 44), Rect(40, 0, 270, 44),
         Rect::null()},
        {"subtitle", ui::TableViewCellStyle::Subtitle, nullptr, Rect(0, 0, 320, 44), Rect(10, 2, 300, 23),
         Rect(10, 25, 300, 18)},
        {"value1", ui::TableViewCellStyle::Value1, nullptr, Rect(0, 0, 320, 44), Rect(10, 0, 34, 44),
         Rect(54, 0, 256, 44)},
        {"value2", ui::TableViewCellStyle::Value2, nullptr, Rect(0, 0, 320, 44), Rect(10, 0, 67, 44),
         Rect(83, 0, 227, 44)},
        {"disclosure", ui::TableViewCellStyle::Default,
         [](TableViewCell& c) { c.setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator); },
         Rect(0, 0, 290, 44), Rect(10, 0, 270, 44), Rect::null()},
        {"own accessory", ui::TableViewCellStyle::Default,
         [](TableViewCell& c) { c.setAccessoryView(ui::View::create(Rect(0, 0, 51, 31))); }, Rect(0, 0, 259, 44),
         Rect(10, 0, 239, 44), Rect::null()},
        {"editing", ui::TableViewCellStyle::Default, [](TableViewCell& c) { c.setEditing(true, false); },
         Rect(38, 0, 282, 44), Rect(10, 0, 262, 44), Rect::null()},
    };
    for (const Case& c : cases) {
        auto cell = TableViewCell::create(c.style, "id");
        cell->setFrame(Rect(0, 0, 320, 44));
        cell->textLabel()->setText("Name");
        if (cell->detailTextLabel()) {
            cell->detailTextLabel()->setText("Detail");
        }
        // The cases with nullptr hold an empty function, and calling one would throw.
        if (c.setUp) {
            c.setUp(*cell);
        }
        cell->layoutIfNeeded();
        EXPECT_EQ(cell->contentView()->frame(), c.content) << c.name;
        EXPECT_EQ(cell->textLabel()->frame(), c.text) << c.name;
        if (!c.detail.isNull()) {
            EXPECT_EQ(cell->detailTextLabel()->frame(), c.detail) << c.name;
        } else {
            EXPECT_EQ(cell->detailTextLabel(), nullptr) << c.name;
        }
    }
    // The custom accessory sits 10 points from the right edge, centred.
    auto cell = TableViewCell::create(ui::TableViewCellStyle::Default, "id");
    cell->setFrame(Rect(0, 0, 320, 44));
    auto own = ui::View::create(Rect(0, 0, 51, 31));
    cell->setAccessoryView(own);
    cell->layoutIfNeeded();
    // From the right: 320 - 10 - 51 = 259. Centred it would start at (44 - 31) / 2 = 6.5, which is
    // rounded to a whole 7.
    EXPECT_EQ(own->frame(), Rect(259, 7, 51, 31));
}

TEST_F(TableViewTest, InsertsAndDeletesAnimateInsideABatch) {
    model->rows = {Model::numbered(8)};
    model->logHeights = false;
    show();
    // Both cells are taken before the batch, because afterwards the same paths lead to other
    // cells. The pointers show whether a row kept its cell.
    const auto row3 = table->cellForRowAtIndexPath(at(0, 3));
    const auto row2 = table->cellForRowAtIndexPath(at(0, 2));
    table->beginUpdates();
    model->rows[0].erase(model->rows[0].begin() + 2);
    // Deletes name rows as they were before the batch, inserts as they are after it. Taking out
    // old row 2 and putting "New" at 5 gives 0, 1, 3, 4, 5, New, 6, 7.
    table->deleteRowsAtIndexPaths({at(0, 2)}, TableViewRowAnimation::Fade);
    model->rows[0].insert(model->rows[0].begin() + 5, "New");
    table->insertRowsAtIndexPaths({at(0, 5)}, TableViewRowAnimation::Left);
    EXPECT_EQ(table->numberOfRowsInSection(0), 8) << "nothing happens before endUpdates";
    table->endUpdates();
    EXPECT_EQ(table->cellForRowAtIndexPath(at(0, 2)), row3) << "the row below moved up with its cell";
    // The frame holds the final place as soon as the batch ends; only the layer's presentation is
    // still on its way there.
    EXPECT_EQ(row3->frame(), Rect(0, 88, 320, 44));
    EXPECT_EQ(table->cellForRowAtIndexPath(at(0, 5))->textLabel()->text(), "New");
    EXPECT_EQ(row2->superview(), table) << "the deleted row is still fading";
    advanceBy(TableView::kRowAnimationDuration / 2);
    // The middle between 132 and 88 is 110. The tolerance leaves room for a timing curve that is
    // not exactly halfway at half the time.
    EXPECT_NEAR(row3->layer()->presentation().frame().y(), 110, 10) << "halfway from 132 to 88";
    const auto inserted = table->cellForRowAtIndexPath(at(0, 5));
    EXPECT_LT(inserted->layer()->presentation().frame().x(), 0) << "slides in from the left";
    EXPECT_GT(row2->layer()->presentation().opacity, 0);
    EXPECT_LT(row2->layer()->presentation().opacity, 1);
    advanceBy(TableView::kRowAnimationDuration);
    EXPECT_EQ(row2->superview(), nullptr) << "back in the pool";
    EXPECT_EQ(inserted->layer()->presentation().frame().x(), 0);
    EXPECT_EQ(texts(),
              (std::vector<std::string>{"Row 0", "Row 1", "Row 3", "Row 4", "Row 5", "New", "Row 6", "Row 7"}));
    // All eight rows fit on screen, as 8 * 44 = 352. The balance holds only if the deleted row was
    // reported as gone once its fade was over.
    EXPECT_EQ(model->displayed - model->endedDisplay, 8);

    // A batch that does not match the model is reloaded instead.
    model->rows[0].push_back("Unannounced");
    // The table held 8 rows and expects 7 after this delete, but the model has 9, since one was
    // added and none removed. The reload takes the model's word, so "Row 0" is still first.
    table->deleteRowsAtIndexPaths({at(0, 0)}, TableViewRowAnimation::None);
    EXPECT_EQ(table->numberOfRowsInSection(0), 9);
    EXPECT_EQ(texts().front(), "Row 0");
}

TEST_F(TableViewTest, SectionsComeAndGoInABatch) {
    model->rows = {{"a0", "a1"}, {"b0"}, {"c0", "c1"}};
    show();
    table->beginUpdates();
    model->rows.erase(model->rows.begin() + 1);
    table->deleteSections({1}, TableViewRowAnimation::Top);
    model->rows.insert(model->rows.begin(), {"new0", "new1"});
    table->insertSections({0}, TableViewRowAnimation::Fade);
    // The path fits both numberings: c was section 2 before the batch and is again after it, with
    // one section removed and one added ahead of it.
    table->reloadRowsAtIndexPaths({at(2, 1)}, TableViewRowAnimation::Fade);
    // Changed after the reload was announced but before endUpdates. The new text must show, so the
    // cell may only be asked for when the batch ends.
    model->rows[2][1] = "c1 again";
    table->endUpdates();
    advanceBy(1);
    EXPECT_EQ(texts(), (std::vector<std::string>{"new0", "new1", "a0", "a1", "c0", "c1 again"}));
    EXPECT_EQ(table->numberOfSections(), 3);
}

TEST_F(TableViewTest, TapsSelectThroughTheDelegate) {
    model->rows = {Model::numbered(20)};
    model->logHeights = false;
    show();
    model->log.clear();
    input().tap({100, 44 + 20});
    EXPECT_THAT(model->log, ElementsAre("willSelect [0, 1]", "didSelect [0, 1]"));
    EXPECT_TRUE(table->cellForRowAtIndexPath(at(0, 1))->isSelected());
    EXPECT_EQ(table->indexPathForSelectedRow(), at(0, 1));
    input().wait(1);
    model->log.clear();
    model->redirect = at(0, 5);
    input().tap({100, 88 + 20});
    // The delegate is asked about the tapped row 2 but answers row 5. The old selection is given
    // up only after that answer, and before the new one is reported.
    EXPECT_THAT(model->log, ElementsAre("willSelect [0, 2]", "didDeselect [0, 1]", "didSelect [0, 5]"));
    EXPECT_FALSE(table->cellForRowAtIndexPath(at(0, 1))->isSelected());
    input().wait(1);
    model->log.clear();
    model->veto = true;
    input().tap({100, 20});
    EXPECT_THAT(model->log, ElementsAre("willSelect [0, 0]"));
    // A refused tap leaves the earlier selection as it was; row 1 or row 0 would mean that state
    // had changed before the delegate answered.
    EXPECT_EQ(table->indexPathForSelectedRow(), at(0, 5));
    EXPECT_FALSE(table->cellForRowAtIndexPath(at(0, 0))->isHighlighted());
    // Deselecting with animation fades the selected background; the state changes at once.
    const auto cell = table->cellForRowAtIndexPath(at(0, 5));
    table->deselectRowAtIndexPath(at(0, 5), true);
    EXPECT_FALSE(cell->isSelected());
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
    // A drag is no tap.
    model->veto = false;
    model->redirect.reset();
    model->log.clear();
    input().wait(1);
    input().drag({100, 300}, {100, 200}, 0.3, 10, 0.2);
    // Before the drag rows 0 to 10 were on screen. At offset 90 the bottom edge is at 570, inside
    // row 12, so exactly two cells are asked for.
    EXPECT_THAT(model->log, ElementsAre("cell 0.11", "cell 0.12")) << "rows came on screen; nothing was selected";
    // The finger moves 100 points and the table 90: the first 10 go into recognising the drag.
    EXPECT_EQ(table->contentOffset().y, 90);
}

TEST_F(TableViewTest, AHeldRowHighlightsAfterTheDelayAndASelectedCellShowsItsParts) {
    model->rows = {Model::numbered(3)};
    model->logHeights = false;
    show();
    const auto cell = table->cellForRowAtIndexPath(at(0, 0));
    input().down({100, 20});
    EXPECT_FALSE(cell->isHighlighted());
    input().wait(0.2);
    EXPECT_TRUE(cell->isHighlighted());
    EXPECT_TRUE(cell->textLabel()->isHighlighted());
    // Lifting the finger turns the highlight into a selection. The cell's own flag falls, while
    // the label stays highlighted because the cell is now selected.
    input().up();
    EXPECT_FALSE(cell->isHighlighted());
    EXPECT_TRUE(cell->isSelected());
    EXPECT_TRUE(cell->textLabel()->isHighlighted()) << "selected cells show their parts highlighted";
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    table->deselectRowAtIndexPath(at(0, 0), false);
    EXPECT_FALSE(cell->textLabel()->isHighlighted());
}

TEST_F(EditingTest, SwipeToDeleteShowsTheButtonAndCommits) {
    model->rows = {Model::numbered(6)};
    model->logHeights = false;
    model->fixed = {at(0, 3)};
    show();
    model->log.clear();
    input().drag({300, 66}, {290, 66}, 0.1, 2); // too short
    EXPECT_EQ(table->indexPathShowingDeleteConfirmation(), std::nullopt);
    input().wait(1);
    input().drag({300, 3 * 44 + 22}, {200, 3 * 44 + 22}, 0.2, 5); // a row that cannot be edited
    EXPECT_EQ(table->indexPathShowingDeleteConfirmation(), std::nullopt);
    input().wait(1);
    model->log.clear();
    input().drag({300, 66}, {200, 66}, 0.2, 5);
    ASSERT_EQ(table->indexPathShowingDeleteConfirmation(), at(0, 1));
    const auto cell = table->cellForRowAtIndexPath(at(0, 1));
    const auto button = cell->deleteConfirmationButton();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->currentTitle(), "移除");
    EXPECT_THAT(model->log, ElementsAre("willBeginEditing [0, 1]")) << "no selection from a swipe";
    // A tap elsewhere only hides the button.
    input().wait(1);
    // The point lies in row 4, which could be selected. The log checked below has no willSelect,
    // so the touch is used up by closing the button.
    input().tap({100, 200});
    EXPECT_EQ(table->indexPathShowingDeleteConfirmation(), std::nullopt);
    EXPECT_THAT(model->log, ElementsAre("willBeginEditing [0, 1]", "didEndEditing [0, 1]"));
    // Again, and tap the button this time.
    input().wait(1);
    input().drag({300, 66}, {200, 66}, 0.2, 5);
    // Taps are given in window coordinates, so the centre is converted from the button's own
    // space; nullptr stands for the window.
    const gfx::Point center =
        cell->deleteConfirmationButton()->convertPointTo(cell->deleteConfirmationButton()->bounds().center(), nullptr);
    input().wait(1);
    model->log.clear();
    input().tap(center);
    // Editing ends before the commit, while the path still names the swiped row; once the commit
    // has run, [0, 1] is what used to be row 2.
    EXPECT_THAT(model->log, ElementsAre("didEndEditing [0, 1]", "commit 1 [0, 1]"));
    advanceBy(1);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Row 0", "Row 2", "Row 3", "Row 4", "Row 5"}));
}

TEST_F(EditingTest, EditingModeShowsControlsThatOpenTheDeleteButton) {
    model->rows = {Model::numbered(4)};
    model->fixed = {at(0, 0)};
    show();
    table->setEditing(true, false);
    const auto fixedCell = table->cellForRowAtIndexPath(at(0, 0));
    const auto cell = table->cellForRowAtIndexPath(at(0, 2));
    EXPECT_EQ(fixedCell->editingStyle(), ui::TableViewCellEditingStyle::None);
    EXPECT_EQ(cell->editingStyle(), ui::TableViewCellEditingStyle::Delete);
    table->layoutIfNeeded();
    EXPECT_EQ(cell->contentView()->frame().x(), TableViewCell::kEditingIndent);
    // Half the indent is the middle of the strip that the content view has cleared, and 110 is the
    // middle of row 2.
    input().tap({TableViewCell::kEditingIndent / 2, 2 * 44 + 22}); // the red control
    EXPECT_EQ(table->indexPathShowingDeleteConfirmation(), at(0, 2));
    input().drag({300, 66}, {200, 66}, 0.2, 5);
    // The swipe on row 1 closes the button that is open on row 2 and opens none of its own.
    EXPECT_EQ(table->indexPathShowingDeleteConfirmation(), std::nullopt) << "no swipes while editing";
    table->setEditing(false, false);
    table->layoutIfNeeded();
    EXPECT_EQ(cell->contentView()->frame().x(), 0);
}

// The plain model does not implement the editing data source. The swipe is the very one that opens
// the button in the editing tests, so the missing interface makes the difference.
TEST_F(TableViewTest, WithoutEditingDataSourceNothingSwipes) {
    model->rows = {Model::numbered(4)};
    show();
    input().drag({300, 66}, {200, 66}, 0.2, 5);
    EXPECT_EQ(table->indexPathShowingDeleteConfirmation(), std::nullopt);
}

TEST_F(TableViewTest, TheSectionIndexJumpsToSections) {
    model->rows = {Model::numbered(3), Model::numbered(3), Model::numbered(10), Model::numbered(10),
                   Model::numbered(5)};
    model->headers = {"我的群", "讨论组", "A", "B", "公共帐号"};
    model->index = {"$", "@", "A", "B", "公"};
    show();
    table->setSectionIndexColor(gfx::Color::rgb255(0, 122, 255));
    const auto index = table->sectionIndexView();
    ASSERT_TRUE(index);
    EXPECT_THAT(index->titles(), ElementsAre("$", "@", "A", "B", "公"));
    EXPECT_EQ(index->titleColor(), gfx::Color::rgb255(0, 122, 255));
    // The strip is as high as the table and lies along its right edge.
    EXPECT_EQ(index->frame(), Rect(320 - TableView::kIndexWidth, 0, TableView::kIndexWidth, 480));
    // Touch "B", then slide to "公".
    const Rect b = index->rectForTitle(3);
    const Rect last = index->rectForTitle(4);
    EXPECT_EQ(b.height(), TableView::kIndexTitleHeight);
    input().down(index->convertPointTo(b.center(), nullptr));
    EXPECT_TRUE(index->isTracking());
    // Section 3 starts after 16 rows and 3 headers, at 704 + 66 = 770. The content is 1474 points
    // high, so the offset may go to 994 and the section reaches the top.
    EXPECT_EQ(table->contentOffset().y, table->rectForSection(3).y());
    EXPECT_EQ(index->frame().y(), table->contentOffset().y) << "the index stays on screen";
    input().move(index->convertPointTo(last.center(), nullptr));
    // Section 4 starts at 1232, past the largest offset of 994, so the jump stops there.
    EXPECT_EQ(table->contentOffset().y, table->maximumContentOffset().y) << "as far as the content goes";
    input().up();
    EXPECT_FALSE(index->isTracking());
    EXPECT_FALSE(table->isDragging()) << "touches on the index never drag the table";

    // A data source that answers -1 has scrolled the table itself: the table stays where it put it.
    model->handledIndex = true;
    table->setContentOffset({0, 100});
    input().tap(index->convertPointTo(index->rectForTitle(0).center(), nullptr));
    EXPECT_EQ(table->contentOffset().y, 100);
}

TEST_F(TableViewTest, DataSourcesMayGoAwayOrBeSwapped) {
    model->rows = {Model::numbered(30)};
    show();
    ASSERT_FALSE(table->visibleCells().empty());
    table->setDataSource({});
    table->setDelegate({});
    table->reloadData();
    EXPECT_EQ(table->numberOfSections(), 0);
    EXPECT_TRUE(table->visibleCells().empty());
    auto other = std::make_shared<Model>();
    other->rows = {{"only"}};
    table->setDataSource(other);
    table->layoutIfNeeded(); // a new data source loads at the next layout
    EXPECT_EQ(texts(), std::vector<std::string>{"only"});
    // This was the only owner, so the model is destroyed here. The scroll and the reload that
    // follow must find it gone rather than call into it.
    other.reset(); // gone without a word
    table->setContentOffset({0, 100});
    table->reloadData();
    EXPECT_EQ(table->numberOfSections(), 0);
}

TEST_F(TableViewTest, AReloadAskedForDuringAReloadRunsAfterIt) {
    model->rows = {Model::numbered(3)};
    bool reloadedOnce = false;
    model->onHeight = [&](const IndexPath& p) {
        EXPECT_TRUE(table->isReloading());
        // Row 2 is the last of the three, so the counts were read before the fourth row is added.
        // The flag is needed because the second reload asks for row 2 as well, and without it each
        // reload would ask for another.
        if (p.row == 2 && !reloadedOnce) {
            reloadedOnce = true;
            model->rows[0].push_back("Held back");
            table->reloadData();
        }
    };
    show();
    EXPECT_FALSE(table->isReloading());
    // The fourth row is there as soon as show() returns, so the held-back reload ran within the
    // first call and did not wait for a layout.
    EXPECT_EQ(table->numberOfRowsInSection(0), 4);
    EXPECT_EQ(texts().back(), "Held back");
}

TEST_F(TableViewTest, ScrollToARowAtTopMiddleOrBottom) {
    model->rows = {Model::numbered(100)};
    model->logHeights = false;
    show();
    table->scrollToRowAtIndexPath(at(0, 50), ui::TableViewScrollPosition::Top, false);
    EXPECT_EQ(table->contentOffset().y, 50 * 44);
    table->scrollToRowAtIndexPath(at(0, 50), ui::TableViewScrollPosition::Middle, false);
    // The middle of row 50 is at 2222; less half the table's height that gives 1982.
    EXPECT_EQ(table->contentOffset().y, 50 * 44 + 22 - 240);
    table->scrollToRowAtIndexPath(at(0, 50), ui::TableViewScrollPosition::Bottom, false);
    // The lower edge of row 50 is the top of row 51, at 2244. Less the full height that gives
    // 1764.
    EXPECT_EQ(table->contentOffset().y, 51 * 44 - 480);
    table->scrollToRowAtIndexPath(at(0, 99), ui::TableViewScrollPosition::Top, true);
    advanceBy(1);
    // Row 99 starts at 4356, but 100 rows make 4400 points and the offset ends at 3920.
    EXPECT_EQ(table->contentOffset().y, 4400 - 480) << "no further than the end";
    table->selectRowAtIndexPath(at(0, 3), false, ui::TableViewScrollPosition::Top);
    EXPECT_EQ(table->contentOffset().y, 3 * 44);
    EXPECT_TRUE(table->cellForRowAtIndexPath(at(0, 3))->isSelected());
}

} // namespace

namespace {

// A contacts-like list and a settings-like grouped list, rendered for a person to look at.
class ScreenModel : public ui::TableViewDataSource,
                    public ui::TableViewEditingDataSource,
                    public ui::TableViewDelegate {
public:
    std::vector<std::pair<std::string, std::vector<std::string>>> sections;
    std::vector<std::string> index;
    // Has to be set before the first load: the pool knows the cells by "contact" alone, whatever
    // their style, and a reused cell keeps the style it was made with.
    ui::TableViewCellStyle style = ui::TableViewCellStyle::Subtitle;

    int numberOfSectionsInTableView(TableView&) override { return int(sections.size()); }
    int numberOfRowsInSection(TableView&, int s) override { return int(sections[size_t(s)].second.size()); }
    std::optional<std::string> titleForHeaderInSection(TableView&, int s) override { return sections[size_t(s)].first; }
    std::vector<std::string> sectionIndexTitlesForTableView(TableView&) override { return index; }
    // Does nothing, as the screens only show the delete button and do not press it. Having the
    // interface is what lets the rows be swiped.
    void commitEditingStyle(TableView&, ui::TableViewCellEditingStyle, const IndexPath&) override {}
    ui::TableViewCellPtr cellForRowAtIndexPath(TableView& table, const IndexPath& p) override {
        auto cell = table.dequeueReusableCellWithIdentifier("contact");
        if (!cell) {
            cell = TableViewCell::create(style, "contact");
        }
        const std::string& name = sections[size_t(p.section)].second[size_t(p.row)];
        cell->textLabel()->setText(name);
        if (cell->detailTextLabel()) {
            cell->detailTextLabel()->setText(style == ui::TableViewCellStyle::Value1 ? "已开启" : "北京 · 好友");
        }
        // Set for each row, as a reused cell brings its old accessory along. Rows 1, 4, 7 and so
        // on get the checkmark.
        cell->setAccessoryType(p.row % 3 == 1 ? ui::TableViewCellAccessoryType::Checkmark
                                              : ui::TableViewCellAccessoryType::DisclosureIndicator);
        return cell;
    }
};

class TableScreenTest : public testsupport::UiTest {
protected:
    // Antialiasing may differ a little between library versions; places and colours may not.
    void expectLikeReference(const gfx::ImagePtr& shot, const std::string& reference) {
        const auto bytes = base::AtomicFile::read(testsupport::sourcePath(reference));
        ASSERT_TRUE(bytes) << "no reference " << reference;
        const gfx::DecodedBitmap ref = gfx::ImageDecoder::decodeBitmap(*bytes);
        ASSERT_TRUE(ref.complete());
        // Both sizes are checked before the loop, which reads the two pictures at the same
        // coordinates and must not run past the smaller one.
        ASSERT_EQ(ref.bitmap->width(), shot->pixelWidth());
        ASSERT_EQ(ref.bitmap->height(), shot->pixelHeight());
        int off = 0;
        for (int y = 0; y < shot->pixelHeight(); ++y) {
            for (int x = 0; x < shot->pixelWidth(); ++x) {
                const uint32_t a = ref.bitmap->pixel(x, y);
                const uint32_t b = shot->bitmap()->pixel(x, y);
                for (int shift = 0; shift < 32; shift += 8) {
                    // A pixel counts once however many of its four 8-bit channels differ by more
                    // than 8; the break goes on to the next pixel.
                    if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > 8) {
                        ++off;
                        break;
                    }
                }
            }
        }
        // Allows one pixel in 500. For a picture of 640 by 1096 that is 1402 of 701440.
        EXPECT_LE(off, shot->pixelWidth() * shot->pixelHeight() / 500) << "differs from " << reference;
    }
};

TEST_F(TableScreenTest, AContactListAndASettingsListLookLikeAPhonesLists) {
    auto window = showKeyWindow();
    const Rect area(0, 20, 320, 548);
    auto list = TableView::create(area);
    auto model = std::make_shared<ScreenModel>();
    model->sections = {{"我的群", {"凯沃网同学会", "摄影爱好者"}},
                       {"讨论组", {"周末爬山"}},
                       {"A", {"安然", "艾米", "阿杰"}},
                       {"B", {"白雪", "包子", "北北", "宝宝"}},
                       {"公共帐号", {"凯沃网小秘书"}}};
    model->index = {"$", "@", "A", "B", "公"};
    list->setDataSource(model);
    list->setDelegate(model);
    list->setRowHeight(52);
    list->setSectionIndexColor(gfx::Color::rgb255(0, 122, 255));
    window->addSubview(list);
    list->reloadData();
    list->selectRowAtIndexPath(at(2, 1), false, ui::TableViewScrollPosition::None);
    // The list lies 20 points down the window and is not scrolled, so adding 20 turns its
    // coordinates into the window's. Row 0 of B covers 400 to 452, and its middle is the 426 of
    // the end point, which makes the swipe level.
    input().drag({280, 20 + list->rectForRowAtIndexPath(at(3, 0)).midY()}, {180, 20 + 426}, 0.2, 5);
    ASSERT_EQ(list->indexPathShowingDeleteConfirmation(), at(3, 0));
    const auto shot = ui::Snapshot::view(*list, 2);
    ASSERT_TRUE(shot);
    // Left in the test's build folder for a person to look at.
    EXPECT_TRUE(ui::Snapshot::writePng(shot, "ui_table_contacts.png"));
    expectLikeReference(shot, "tests/data/ui/table_contacts.png");
    list->removeFromSuperview();

    auto settings = TableView::create(area, ui::TableViewStyle::Grouped);
    auto grouped = std::make_shared<ScreenModel>();
    // Set before the first reload, so that the cells are made in this style.
    grouped->style = ui::TableViewCellStyle::Value1;
    grouped->sections = {{"通知", {"新消息提醒", "声音", "振动"}}, {"隐私", {"黑名单", "发送队列"}}};
    settings->setDataSource(grouped);
    settings->setDelegate(grouped);
    window->addSubview(settings);
    settings->reloadData();
    // Not animated, so the picture taken next shows the final places and no step in between.
    settings->setEditing(true, false);
    const auto shot2 = ui::Snapshot::view(*settings, 2);
    ASSERT_TRUE(shot2);
    // Written before the comparison, so the picture is there to look at when the comparison fails.
    EXPECT_TRUE(ui::Snapshot::writePng(shot2, "ui_table_settings.png"));
    expectLikeReference(shot2, "tests/data/ui/table_settings.png");
}

} // namespace
