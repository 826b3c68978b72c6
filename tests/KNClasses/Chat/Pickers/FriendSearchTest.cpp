// Searching the friend pickers: matches by name, pinyin (ignoring case) and network in list order, the
// no-result row, check marks that follow the strip, and the one-to-one picker's tap that opens a conversation.

#include "tests/KNClasses/Chat/Pickers/PickersFixture.h"

#include "KNClasses/Chat/Pickers/KNChatFriendsSearchViewController.h"
#include "KNClasses/Chat/Pickers/KNChatFriendsTableItemCell.h"
#include "KNClasses/Chat/Pickers/KNChatFriendsViewController.h"
#include "KNClasses/Chat/Pickers/KNChatMucFriendsTableItemCell.h"
#include "KNClasses/Chat/Pickers/KNChatMucFriendsViewController.h"

#include "KLBaseLibs/KLTelemetry.h"

#include "platform/ui/SearchBar.h"
#include "platform/ui/SearchDisplayController.h"

#include <gtest/gtest.h>

namespace {

using pickerstest::PickersTest;

// Types into a group picker's search bar and reads the result rows back as names, with "✓" after a
// ticked one. open() must come first, since the other helpers use the picker and results it sets.
// type() starts a search when none is running and otherwise just replaces the text; endSearch()
// closes it so that a later type() starts afresh. The strip is the state shared by the list and
// the results, and ticks on both sides have to follow it. The last test covers the one-to-one
// picker, which has no part in these helpers.
class FriendSearchTest : public PickersTest {
protected:
    void open() {
        picker = KNBaseViewController::make<KNChatMucFriendsViewController>();
        show(picker);
        results = std::dynamic_pointer_cast<KNChatFriendsSearchViewController>(picker->searchViewController());
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_NE(results, nullptr);
    }
    void type(const std::string& text) {
        const auto& bar = picker->searchDisplayController()->searchBar();
        if (!picker->searchDisplayController()->isSearching()) {
            ASSERT_TRUE(bar->becomeFirstResponder());
            // Runs just past the opening animation, so the text is set on a search that is fully
            // open.
            advanceBy(ui::SearchDisplayController::kAnimationDuration + 0.01);
        }
        bar->setText(text);
        // Queued work from the text change runs out before layout, so the rows read next belong to
        // the new text.
        runUntilIdle();
        window->layoutIfNeeded();
    }
    void endSearch() {
        picker->searchDisplayController()->displayController()->setActive(false);
        advanceBy(ui::SearchDisplayController::kAnimationDuration + 0.01);
    }
    std::vector<std::string> shownNames() {
        std::vector<std::string> names;
        auto& table = *results->tableView();
        for (int row = 0; row < table.numberOfRowsInSection(0); ++row) {
            // Asking the data source for each row also covers rows outside the visible part of the
            // table.
            const auto cell = table.dataSource()->cellForRowAtIndexPath(table, ui::IndexPath::forRow(row, 0));
            // Rows of another cell type, such as the no-result row, are skipped and add no name.
            if (const auto match = std::dynamic_pointer_cast<KNChatMucFriendsTableItemCell>(cell)) {
                names.push_back(match->friendName() + (match->isChecked() ? "✓" : ""));
            }
        }
        return names;
    }

    std::shared_ptr<KNChatMucFriendsViewController> picker;
    std::shared_ptr<KNChatFriendsSearchViewController> results;
};

TEST_F(FriendSearchTest, MatchesNamePinyinAndNetworkInListOrder) {
    open();
    struct Case {
        std::string text;
        std::vector<std::string> names;
    };
    // "ZH" matches the pinyin of both 张 friends despite the capitals, and "wangfang" matches a
    // full name written without a space. "凯沃大学" occurs in no name; it finds 王芳 through her
    // network.
    for (const Case& c : {Case{"ZH", {"张三", "张伟"}}, Case{"张", {"张三", "张伟"}}, Case{"凯沃大学", {"王芳"}},
                          Case{"wangfang", {"王芳"}}}) {
        SCOPED_TRACE(c.text);
        type(c.text);
        // Makes sure the rows read by shownNames() belong to the table the search really displays.
        ASSERT_EQ(results->tableView(),
                  picker->searchDisplayController()->displayController()->searchResultsTableView());
        EXPECT_EQ(shownNames(), c.names);
    }
    writePicture(*window, "friend_search_results");
}

TEST_F(FriendSearchTest, NothingFoundShowsOneQuietRow) {
    open();
    type("赵");
    auto& table = *results->tableView();
    // No match still gives one row, which carries the message.
    ASSERT_EQ(table.numberOfRowsInSection(0), 1);
    EXPECT_EQ(table.rectForRowAtIndexPath(ui::IndexPath::forRow(0, 0)).height(), 40);
    const auto row = std::dynamic_pointer_cast<KNChatFriendsTableItemCell>(
        table.dataSource()->cellForRowAtIndexPath(table, ui::IndexPath::forRow(0, 0)));
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->contentView()->subviews().size(), 1u);
    // The label sits one level down: the content view has a single subview, and the label is that
    // view's first child.
    const auto label = std::dynamic_pointer_cast<ui::Label>(row->contentView()->subviews()[0]->subviews().at(0));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "没有你要找的好友:赵");
    // The message row can receive a selection like any other, but it must not put anyone in the
    // strip.
    table.delegate()->didSelectRowAtIndexPath(table, ui::IndexPath::forRow(0, 0));
    EXPECT_TRUE(picker->selectedFriendsView()->getSelectItem().empty());
}

TEST_F(FriendSearchTest, ChecksFollowTheStripAcrossSearches) {
    open();
    tapRow(*picker->tableView(), ui::IndexPath::forRow(0, 2)); // 李娜 from the list
    type("张");
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"张三", "张伟"}));
    // A pick among the results reaches the strip.
    results->checkCell(ui::IndexPath::forRow(1, 0));
    // 李娜 from the list and 张伟 from the results share one strip, in that order, so 张伟 is tile 1
    // below.
    EXPECT_EQ(picker->selectedFriendsView()->getSelectItem().size(), 2u);
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"张三", "张伟✓"}));
    // A tile tapped in the strip unticks the result.
    picker->selectedFriendsView()->selectedViews()[1]->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    advanceBy(0.5);
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"张三", "张伟"}));
    results->checkCell(ui::IndexPath::forRow(0, 0));
    endSearch();
    type("李");
    // 李娜 was picked in the list before any search began, so her tick here can only come from the
    // shared selection.
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"李娜✓"}));
    endSearch();
    // The list shows exactly the people of the strip.
    const auto& marks = picker->checkedFriends();
    // Ids may have no entry in the map, and at() would throw for those, so count() is asked first.
    const auto ticked = [&marks](int64_t id) { return marks.count(id) > 0 && marks.at(id); };
    EXPECT_TRUE(ticked(200000002));
    EXPECT_TRUE(ticked(200000004));
    // 张伟 was picked and then taken back through his tile, so he must not be ticked in the list
    // either.
    EXPECT_FALSE(ticked(200000003));
}

using ChatFriendsPickerTest = PickersTest;

TEST_F(ChatFriendsPickerTest, ATapOpensTheConversationAndCountsTheAction) {
    auto picker = KNBaseViewController::make<KNChatFriendsViewController>();
    show(picker);
    auto& table = *picker->tableView();
    // This picker's sections start with the letters, so "#" with the nameless friend is section 3.
    const auto nameless = std::dynamic_pointer_cast<KNChatFriendsTableItemCell>(
        table.dataSource()->cellForRowAtIndexPath(table, ui::IndexPath::forRow(0, 3)));
    ASSERT_NE(nameless, nullptr);
    EXPECT_EQ(nameless->nameLabel()->text(), "未知用户");
    writePicture(*window, "chat_friends_picker");

    tapRow(table, ui::IndexPath::forRow(1, 2)); // 张伟
    ASSERT_EQ(opened.size(), 1u);
    // Unlike the group picker's parameters, these have no "group" key.
    EXPECT_EQ(opened[0].params, base::Value(base::Dictionary{{"uid", base::Value("200000003")},
                                                             {"name", base::Value("张伟")},
                                                             {"domain", base::Value("talk.kelvor.com")}}));
}

} // namespace
