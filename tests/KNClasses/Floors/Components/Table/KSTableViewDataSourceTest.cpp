// The data sources of the framework: cells and heights per item class, the section index, and the sections
// with their edits and look-ups.

#include "KNClasses/Floors/Components/Table/KSTableViewDataSource.h"
#include "KNClasses/Floors/Components/Table/KSTableViewLoadMoreCell.h"
#include "KNClasses/Floors/Components/Table/KSTableViewLoadMoreItem.h"
#include "KNClasses/Floors/Components/Table/KSTableViewSectionedDataSource.h"
#include "KNClasses/Floors/Components/Table/KSTextTableViewCell.h"
#include "KNClasses/Floors/Components/Table/KSTextTableViewItem.h"
#include "tests/KNClasses/Floors/Components/Table/TableFixture.h"

#include "platform/ui/TableView.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using ui::IndexPath;

// Items equal by their text, as a model's rows may be.
class NamedItem : public KSTableViewItem {
public:
    explicit NamedItem(std::string name) : name(std::move(name)) {}
    // The cast comes first, so an item of another class compares as unequal. After that the text
    // alone decides, which lets the look-up tests find a stored row with a freshly made item.
    bool isEqual(const KSTableObject& other) const override {
        const auto* named = dynamic_cast<const NamedItem*>(&other);
        return named && named->name == name;
    }
    std::string name;
};

// Each call makes a new object, so two results with the same name match by isEqual but differ as
// pointers. Tests that compare pointers must keep the one they passed in.
KSObjectPtr named(std::string name) {
    return std::make_shared<NamedItem>(std::move(name));
}

// A letter of std::nullopt gives a section without a header title. The result is shared, so a test
// can keep it and still reach the rows after handing the section to a source.
KSTableViewSectionObjectPtr section(std::optional<std::string> letter, std::vector<KSObjectPtr> items) {
    auto s = KSTableViewSectionObject::create();
    s->setLetter(std::move(letter));
    s->setItems(std::move(items));
    return s;
}

class KSTableViewDataSourceTest : public testsupport::TableFixture {
protected:
    // The table is not in the window at first. The source's methods take it as an argument, so
    // only tests that need real layout have to add it.
    std::shared_ptr<ui::TableView> table = ui::TableView::create({0, 0, 320, 480});
};

TEST_F(KSTableViewDataSourceTest, CellClassAndRowHeightFollowTheItemClass) {
    KSTableViewDataSource source;
    struct Case {
        KSObjectPtr item;
        std::string cellClass;
        double height;
    };
    // The last case has no item at all: a null object must get the same plain cell and height as a
    // base item.
    const Case cases[] = {
        {KSTableViewLoadMoreItem::itemWithTitle("more"), "KSTableViewLoadMoreCell", 66},
        {KSTextTableViewItem::itemWithText("t"), "KSTextTableViewCell", 50},
        {KSTableViewItem::create(), "KSTableViewCell", 44},
        {nullptr, "KSTableViewCell", 44},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cellClass);
        // The height is asked of the class just returned, so each case checks the mapping and that
        // class's own height together.
        const auto& cellClass = source.cellClassForObject(*table, c.item);
        EXPECT_EQ(cellClass.name(), c.cellClass);
        EXPECT_EQ(cellClass.rowHeightForObject(*table, c.item), c.height);
    }
}

TEST_F(KSTableViewDataSourceTest, CellsAreMadeAndReusedPerCellClass) {
    auto source = std::make_shared<KSTableViewSectionedDataSource>();
    auto text = KSTextTableViewItem::itemWithText("x");
    source->setFirstSectionItems({text, KSTableViewLoadMoreItem::itemWithTitle("more")});
    table->setDataSource(source);

    // The source is asked directly, before the table is on screen, so this checks the making and
    // filling of a cell apart from any layout.
    auto cell =
        std::dynamic_pointer_cast<KSTextTableViewCell>(source->cellForRowAtIndexPath(*table, IndexPath::forRow(0, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->reuseIdentifier(), "KSTextTableViewCell");
    EXPECT_EQ(cell->object(), text);
    EXPECT_EQ(cell->indexPath(), IndexPath::forRow(0, 0));
    EXPECT_TRUE(std::dynamic_pointer_cast<KSTableViewLoadMoreCell>(
        source->cellForRowAtIndexPath(*table, IndexPath::forRow(1, 0))));

    // A row past the data: a plain cell without an object.
    auto plain =
        std::dynamic_pointer_cast<KSTableViewCell>(source->cellForRowAtIndexPath(*table, IndexPath::forRow(5, 0)));
    // Row 5 of a two-row section has no object, and a null object maps to the plain cell class.
    // The caller still gets a usable cell rather than null.
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->object(), nullptr);

    // On screen the table reuses cells of the same class.
    window->addSubview(table);
    table->reloadData();
    table->layoutIfNeeded();
    // The count after the first layout is the baseline. A second reload of the same two rows must
    // not raise it, which it would if new cells were added instead of reused.
    const size_t cells = table->cellCount();
    table->reloadData();
    table->layoutIfNeeded();
    EXPECT_EQ(table->cellCount(), cells);
}

TEST_F(KSTableViewDataSourceTest, BaseStateTexts) {
    KSTableViewDataSource source;
    EXPECT_EQ(source.titleForLoading(true), "Updating...");
    EXPECT_EQ(source.titleForLoading(false), "Loading...");
    EXPECT_TRUE(source.empty());
    // The base source offers no title and no image, rather than an empty string or a blank
    // picture.
    EXPECT_FALSE(source.titleForEmpty());
    EXPECT_EQ(source.imageForEmpty(), nullptr);
    EXPECT_FALSE(source.subtitleForError(KCError()));
    // The message given to the error does not reach the subtitle: the text is built around the
    // code 20002 alone. A default error, as above, has no subtitle.
    const auto error = KCError::errorWithCode(20002, std::string_view("出错了"));
    EXPECT_EQ(source.subtitleForError(error), "The operation couldn’t be completed. (Kelvor error 20002.)");
}

TEST_F(KSTableViewDataSourceTest, SectionIndexLetters) {
    const auto plain = KSTableViewDataSource::lettersForSectionsWithSearch(false, false);
    ASSERT_EQ(plain.size(), 26u);
    EXPECT_EQ(plain.front(), "A");
    EXPECT_EQ(plain.back(), "Z");
    const auto full = KSTableViewDataSource::lettersForSectionsWithSearch(true, true);
    // Each flag adds one entry around the alphabet: 26 letters, the search mark in front and "#"
    // at the end make 28.
    ASSERT_EQ(full.size(), 28u);
    EXPECT_EQ(full.front(), kTableViewIndexSearch);
    EXPECT_EQ(full.back(), "#");
}

TEST_F(KSTableViewDataSourceTest, IndexTitleFindsTheSectionByItsFirstLetter) {
    auto source = std::make_shared<KSTableViewSectionedDataSource>();
    // "B" is left out on purpose, to reach the fallback below. The third letter takes several
    // bytes in UTF-8, so a title must be cut by character and not by byte to match it.
    source->setSections({section("A", {named("a")}), section("C", {named("c")}), section("张", {named("z")})});
    table->setDataSource(source);
    // The letter wins over the position: "C" is passed with position 2 but its section is 1.
    EXPECT_EQ(source->sectionForSectionIndexTitle(*table, "C", 2), 1);
    EXPECT_EQ(source->sectionForSectionIndexTitle(*table, "张三", 0), 2);
    // No section of that letter: the title's position, at most the last section.
    EXPECT_EQ(source->sectionForSectionIndexTitle(*table, "B", 1), 1);
    // Position 24 is past the three sections, so it is cut to the last one, 3 - 1 = 2.
    EXPECT_EQ(source->sectionForSectionIndexTitle(*table, "Y", 24), 2);

    // With a header view the first title shows the header.
    table->setTableHeaderView(ui::View::create({0, 0, 320, 60}));
    // The content is made much taller than the 480-point table so that 500 is a real scrolled
    // position to return from.
    table->setContentSize({320, 2000});
    table->setContentOffset({0, 500});
    // Section 0 does have the letter "A", so -1 shows that the header is considered before the
    // letters. The call also scrolls the table itself, from 500 back to 0.
    EXPECT_EQ(source->sectionForSectionIndexTitle(*table, "A", 0), -1);
    EXPECT_EQ(table->contentOffset().y, 0);
}

TEST_F(KSTableViewDataSourceTest, FreshAndFirstSectionStates) {
    KSTableViewSectionedDataSource source;
    EXPECT_TRUE(source.empty());
    // Before any section exists the items are a null pointer, not an empty list, and the questions
    // about section 0 answer with nothing instead of failing.
    EXPECT_EQ(source.firstSectionItems(), nullptr);
    EXPECT_EQ(source.numberOfSectionsInTableView(*table), 0);
    EXPECT_EQ(source.numberOfRowsInSection(*table, 0), 0);
    EXPECT_FALSE(source.titleForHeaderInSection(*table, 0));

    // Even an empty list creates the first section, so the section count becomes 1 while the
    // source still counts as empty. The next call replaces that section's items and adds no second
    // section.
    source.setFirstSectionItems({});
    EXPECT_EQ(source.numberOfSectionsInTableView(*table), 1);
    EXPECT_TRUE(source.empty());
    source.setFirstSectionItems({named("a")});
    EXPECT_FALSE(source.empty());
    ASSERT_NE(source.firstSectionItems(), nullptr);
    EXPECT_EQ(source.firstSectionItems()->size(), 1u);

    // Two sections are never empty, even without rows.
    source.setSections({section("A", {}), section("B", {})});
    EXPECT_FALSE(source.empty());
}

TEST_F(KSTableViewDataSourceTest, HeadersFootersAndRows) {
    KSTableViewSectionedDataSource source;
    auto a = section("A", {named("a0"), named("a1")});
    // An empty footer text counts as no footer, as the check on section 0 below shows.
    a->setFooterTitle("");
    auto b = section(std::nullopt, {named("b0")});
    b->setFooterTitle("共1人");
    source.setSections({a, b});

    EXPECT_EQ(source.titleForHeaderInSection(*table, 0), "A");
    EXPECT_FALSE(source.titleForHeaderInSection(*table, 1));
    EXPECT_FALSE(source.titleForFooterInSection(*table, 0));
    EXPECT_EQ(source.titleForFooterInSection(*table, 1), "共1人");
    EXPECT_EQ(source.numberOfRowsInSection(*table, 0), 2);
    EXPECT_EQ(source.numberOfRowsInSection(*table, 7), 0);
    EXPECT_EQ(source.objectForRowAtIndexPath(*table, IndexPath::forRow(1, 0)), a->items()[1]);
    // Both paths are just one past the end: row 2 of a two-row section, then section 2 of two.
    // Each gives null.
    EXPECT_EQ(source.objectForRowAtIndexPath(*table, IndexPath::forRow(2, 0)), nullptr);
    EXPECT_EQ(source.objectForRowAtIndexPath(*table, IndexPath::forRow(0, 2)), nullptr);
}

TEST_F(KSTableViewDataSourceTest, LookUpsByEqualityAndByModelIdentity) {
    KSTableViewSectionedDataSource source;
    source.setSections({section("A", {named("x"), named("same")}), section("B", {named("same")})});
    // Both sections hold an equal item. The search goes through the sections in order, so the
    // match in the first one is returned.
    EXPECT_EQ(source.indexPathForObject(*table, named("same")), IndexPath::forRow(1, 0));
    EXPECT_FALSE(source.indexPathForObject(*table, named("none")));

    auto model = std::make_shared<std::string>("member 1");
    auto item = KSTableViewItem::create();
    item->setUserInfo(model);
    // The list is changed in place through the section, without telling the source, and the
    // look-up sees the new row at once.
    source.sections()[1]->items().push_back(item);
    EXPECT_EQ(source.indexPathOfItemWithUserInfo(model), IndexPath::forRow(1, 1));
    // The text is equal but the object is another one, so nothing is found: models are compared by
    // identity, unlike items.
    EXPECT_FALSE(source.indexPathOfItemWithUserInfo(std::make_shared<std::string>("member 1")));
}

TEST_F(KSTableViewDataSourceTest, RemovingTheLastRowTakesTheSectionOnlyWhenAsked) {
    KSTableViewSectionedDataSource source;
    source.setSections({section("A", {named("a")}), section("B", {named("b")})});

    // The result says whether the section went too, not whether a row was removed: here it is
    // false although the row is gone.
    EXPECT_FALSE(source.removeItemAtIndexPath(IndexPath::forRow(0, 0)));
    EXPECT_EQ(source.sections().size(), 2u);
    EXPECT_TRUE(source.sections()[0]->items().empty());

    EXPECT_TRUE(source.removeItemAtIndexPath(IndexPath::forRow(0, 1), true));
    EXPECT_EQ(source.sections().size(), 1u);

    // Out of range: nothing happens.
    EXPECT_FALSE(source.removeItemAtIndexPath(IndexPath::forRow(0, 0), true));
    EXPECT_FALSE(source.removeItemAtIndexPath(IndexPath::forRow(0, 4), true));
    // The section left is A, emptied above. Naming a row it no longer has does not take it away,
    // even with the flag set.
    EXPECT_EQ(source.sections().size(), 1u);
}

TEST_F(KSTableViewDataSourceTest, InsertUpdateAndRemoveObjects) {
    KSTableViewSectionedDataSource source;
    source.setFirstSectionItems({named("a"), named("c")});

    // The returned path is where the item now is; no path means the insert was refused. Here "b"
    // goes between the two rows and moves "c" to row 2.
    EXPECT_EQ(source.willInsertObject(*table, named("b"), IndexPath::forRow(1, 0)), IndexPath::forRow(1, 0));
    // At the number of sections a new section is appended holding the item.
    EXPECT_EQ(source.willInsertObject(*table, named("d"), IndexPath::forRow(0, 1)), IndexPath::forRow(0, 1));
    ASSERT_EQ(source.sections().size(), 2u);
    // Beyond the rows or the sections: refused.
    EXPECT_FALSE(source.willInsertObject(*table, named("e"), IndexPath::forRow(9, 0)));
    EXPECT_FALSE(source.willInsertObject(*table, named("e"), IndexPath::forRow(0, 5)));
    std::vector<std::string> names;
    for (const auto& item : *source.firstSectionItems()) {
        // The cast needs no check because everything put in this section came from named().
        names.push_back(static_cast<NamedItem&>(*item).name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));

    auto replacement = named("B");
    EXPECT_EQ(source.willUpdateObject(*table, replacement, IndexPath::forRow(1, 0)), IndexPath::forRow(1, 0));
    EXPECT_EQ(source.objectForRowAtIndexPath(*table, IndexPath::forRow(1, 0)), replacement);
    // Row 3 is one past the three rows. An insert may name the end, but an update needs an
    // existing row.
    EXPECT_FALSE(source.willUpdateObject(*table, named("x"), IndexPath::forRow(3, 0)));

    // Without an index path the object is looked up; its section goes with its last row.
    EXPECT_EQ(source.willRemoveObject(*table, named("d"), std::nullopt), IndexPath::forRow(0, 1));
    EXPECT_EQ(source.sections().size(), 1u);
    // With a path given the object is not needed, so null is accepted and "a" is removed, leaving
    // "B" and "c".
    EXPECT_EQ(source.willRemoveObject(*table, nullptr, IndexPath::forRow(0, 0)), IndexPath::forRow(0, 0));
    EXPECT_EQ(source.firstSectionItems()->size(), 2u);
    EXPECT_FALSE(source.willRemoveObject(*table, named("zzz"), std::nullopt));
}

} // namespace
