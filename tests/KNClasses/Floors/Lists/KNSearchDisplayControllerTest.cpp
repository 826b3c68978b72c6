// Searching from a list screen: the bar the screen gets, the text reaching the results screen's model at once
// or after a pause, and what begins and ends with the search (the side pan, the bar's right button, the faded
// view, the results table).

#include "KNClasses/Floors/Lists/KNSearchDisplayController.h"

#include "KNClasses/Floors/Lists/KNNavigationTableViewController.h"
#include "KNClasses/Floors/Lists/KNViewController.h"

#include "tests/KNClasses/Floors/Lists/ListsFixture.h"

#include "core/Skin/KCResManager.h"
#include "platform/ui/NavigationItem.h"

#include <gtest/gtest.h>

namespace liststest {
namespace {

using Texts = std::vector<std::string>;

// Records the texts it is asked to search; "<end>" for the end of a search.
class SearchModel : public KNModel {
public:
    // A missing text means the search has ended. The marker keeps that apart from an empty text,
    // which would be recorded as "".
    void search(const std::optional<std::string>& text) override { searches.push_back(text.value_or("<end>")); }
    Texts searches;
};

class ResultsScreen : public KNNavigationTableViewController {
public:
    void createModel() override { setModel(std::make_shared<SearchModel>()); }
    // The cast is unchecked. It holds because createModel above installs a SearchModel; a test
    // that sets another model must not call this.
    const Texts& searches() const { return static_cast<SearchModel&>(*model()).searches; }
};

// Keeps every call in order, so a test sees both that the side pan was held (true) and let go
// (false) and that neither came twice.
class ContentsScreen : public KNViewController, public KNPanGestureForbidding {
public:
    void forbidPanGesture(bool forbid) override { forbids.push_back(forbid); }
    std::vector<bool> forbids;
};

class KNSearchDisplayControllerTest : public ListsTest {
protected:
    void SetUp() override {
        ListsTest::SetUp();
        contents = KNBaseViewController::make<ContentsScreen>();
        results = KNBaseViewController::make<ResultsScreen>();
        window->setRootViewController(contents);
        // Giving the screen a results screen is what creates its search display controller, so the
        // controller and its bar can be fetched only after this call.
        contents->setSearchViewController(results);
        search = contents->searchDisplayController();
        ASSERT_NE(search, nullptr);
        bar = search->searchBar();
        bar->setFrame({0, 44, 320, 44});
        // The bar goes into the contents view under the key window before begin() asks it to
        // become first responder.
        contents->view()->addSubview(bar);
        window->layoutIfNeeded();
    }
    // Focus in the bar starts the search. The clock then runs 0.01 s past the animation, so the
    // checks that follow see the finished state and not one halfway through. A failed assertion
    // here leaves this helper but not the test that called it.
    void begin() {
        ASSERT_TRUE(bar->becomeFirstResponder());
        advanceBy(ui::SearchDisplayController::kAnimationDuration + 0.01);
    }
    // Ends the search through the platform's display controller, as opposed to the client's
    // wrapper, and again waits out the animation.
    void end() {
        search->displayController()->setActive(false);
        advanceBy(ui::SearchDisplayController::kAnimationDuration + 0.01);
    }

    std::shared_ptr<ContentsScreen> contents;
    std::shared_ptr<ResultsScreen> results;
    std::shared_ptr<KNSearchDisplayController> search;
    std::shared_ptr<ui::SearchBar> bar;
};

TEST_F(KNSearchDisplayControllerTest, TheScreenGetsOneSkinnedBarWhateverResultsScreenItSearchesThrough) {
    EXPECT_EQ(bar->backgroundView(), nullptr) << "the platform's background is taken out";
    EXPECT_EQ(bar->backgroundColor(),
              KCResManager::sharedInstance()->colorForKey(KNViewController::kSearchBarColorKey));
    EXPECT_EQ(contents->searchViewController(), results);
    EXPECT_EQ(search->displayController()->searchContentsController(), contents);

    // A second results screen replaces the first behind the same controller and bar, so pointers
    // to those two stay good across the change.
    auto other = KNBaseViewController::make<ResultsScreen>();
    contents->setSearchViewController(other);
    EXPECT_EQ(contents->searchDisplayController(), search);
    EXPECT_EQ(search->searchBar(), bar);
    EXPECT_EQ(contents->searchViewController(), other);

    // Null takes the controller away from the screen. The test's own pointer keeps the object
    // alive, which lets the last check see that it has let go of its results screen too.
    contents->setSearchViewController(nullptr);
    EXPECT_EQ(contents->searchDisplayController(), nullptr);
    EXPECT_EQ(contents->searchViewController(), nullptr);
    EXPECT_EQ(search->searchResultsViewController(), nullptr);
}

TEST_F(KNSearchDisplayControllerTest, EachTextIsSearchedAtOnceAndAnEmptyResultSpeaksTheClientsWords) {
    begin();
    // No pause is set, so both texts are searched inside setText, before the clock moves.
    bar->setText("王");
    bar->setText("王小");
    EXPECT_EQ(results->searches(), (Texts{"王", "王小"}));
    ASSERT_TRUE(search->displayController()->isSearchResultsTableViewLoaded());
    EXPECT_EQ(results->tableView(), search->displayController()->searchResultsTableView())
        << "the results screen shows its rows in the display's table";
    // The platform's wording is still there right after the text is set. The client's words
    // replace it once the run loop has had its turn, so a check without runUntilIdle() would see
    // the old label.
    EXPECT_EQ(search->displayController()->noResultsLabel()->text(), "No Results");
    runUntilIdle();
    EXPECT_EQ(search->displayController()->noResultsLabel()->text(), "无搜索结果");

    // A new scope searches the bar's text again; the results screen reloads its table itself.
    const size_t before = results->searches().size();
    EXPECT_FALSE(search->shouldReloadTableForSearchScope(*search->displayController(), 1));
    EXPECT_EQ(results->searches().size(), before + 1);
    EXPECT_EQ(results->searches().back(), "王小");
}

TEST_F(KNSearchDisplayControllerTest, WithAPauseTypingSearchesOnceWithTheWholeText) {
    // Has to be set before the first text, since without it setText searches at once.
    search->setPausesBeforeSearching(true);
    begin();
    bar->setText("w");
    advanceBy(0.1);
    bar->setText("wa");
    advanceBy(0.1);
    bar->setText("wan");
    // A new text starts the pause afresh. The first one came 0.2 s before the last, so a pause
    // counted from "w" would have run out by now and left a search behind.
    advanceBy(KNSearchDisplayController::kSearchPause - 0.01);
    EXPECT_TRUE(results->searches().empty());
    // Crosses the end of the pause: 0.01 s short before, 0.01 s past it now.
    advanceBy(0.02);
    EXPECT_EQ(results->searches(), (Texts{"wan"}));
    EXPECT_FALSE(search->isPauseTimerRunning());
    runUntilIdle();
    EXPECT_EQ(search->displayController()->noResultsLabel()->text(), "无搜索结果");
}

TEST_F(KNSearchDisplayControllerTest, ASearchHoldsTheSidePanAndEndingItLetsGoOfTheResults) {
    auto faded = ui::View::create({280, 10, 20, 20});
    // The tag is how the controller finds the view to fade: alpha 0 while searching, 1 again at
    // the end.
    faded->setTag(KNSearchDisplayController::kFadingSubviewTag);
    bar->addSubview(faded);
    auto right = std::make_shared<ui::BarButtonItem>("完成", ui::BarButtonItem::Style::Done);
    // Starts disabled, so that finding it enabled afterwards proves the end of the search did it.
    right->setEnabled(false);
    contents->navigationItem()->setRightBarButtonItem(right);

    begin();
    EXPECT_TRUE(search->isSearching());
    EXPECT_EQ(contents->forbids, (std::vector<bool>{true}));
    EXPECT_EQ(faded->alpha(), 0);
    bar->setText("李");
    ASSERT_NE(results->tableView(), nullptr);

    end();
    EXPECT_FALSE(search->isSearching());
    EXPECT_EQ(contents->forbids, (std::vector<bool>{true, false}));
    EXPECT_TRUE(right->isEnabled());
    EXPECT_EQ(faded->alpha(), 1);
    // The table belongs to the search display. The results screen gives it up at the end and must
    // not be asked for rows through it until another search.
    EXPECT_EQ(results->tableView(), nullptr);
    ASSERT_FALSE(results->searches().empty());
    // Just the first and last entries are fixed: the typed text opens the list and the end marker
    // closes it. Searches in between would not fail the test.
    EXPECT_EQ(results->searches().front(), "李");
    EXPECT_EQ(results->searches().back(), "<end>");
}

} // namespace
} // namespace liststest
