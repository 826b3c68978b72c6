// The search display: a search bar drives it through begin, typing, clearing and cancel; the delegate is
// asked before each reload and handed the results table around its showing; the dimming view and the "No
// Results" label come and go; scope changes; a scrolling contents view keeps them out of its content.
#include "platform/ui/SearchDisplayController.h"
#include "tests/platform/ui/TextInputFixture.h"

#include <gtest/gtest.h>

namespace {

using gfx::Rect;
using ui::SearchDisplayController;
using ui::TableView;

struct SearchDisplayRecorder : ui::SearchDisplayDelegate, ui::TableViewDataSource {
    std::vector<std::string> calls;
    bool reload = true;
    int rows = 0;
    TableView* shown = nullptr;

    void searchDisplayControllerWillBeginSearch(SearchDisplayController&) override { calls.push_back("willBegin"); }
    void searchDisplayControllerDidBeginSearch(SearchDisplayController&) override { calls.push_back("didBegin"); }
    void searchDisplayControllerWillEndSearch(SearchDisplayController&) override { calls.push_back("willEnd"); }
    void searchDisplayControllerDidEndSearch(SearchDisplayController&) override { calls.push_back("didEnd"); }
    void didLoadSearchResultsTableView(SearchDisplayController&, TableView&) override { calls.push_back("load"); }
    void didShowSearchResultsTableView(SearchDisplayController&, TableView& table) override {
        calls.push_back("didShow");
        shown = &table;
    }
    void willHideSearchResultsTableView(SearchDisplayController&, TableView&) override {
        calls.push_back("willHide");
        shown = nullptr;
    }
    bool shouldReloadTableForSearchString(SearchDisplayController&, std::string_view text) override {
        calls.push_back("reload?" + std::string(text));
        return reload;
    }
    bool shouldReloadTableForSearchScope(SearchDisplayController&, int scope) override {
        calls.push_back("scope?" + std::to_string(scope));
        return reload;
    }
    int numberOfRowsInSection(TableView&, int) override {
        calls.push_back("rows");
        return rows;
    }
    ui::TableViewCellPtr cellForRowAtIndexPath(TableView&, const ui::IndexPath&) override {
        return ui::TableViewCell::create(ui::TableViewCellStyle::Default, "cell");
    }
};

class SearchDisplayControllerTest : public testsupport::TextInputTest {
protected:
    std::shared_ptr<ui::Window> window = showKeyWindow();
    std::shared_ptr<ui::ViewController> screen = std::make_shared<ui::ViewController>();
    std::shared_ptr<ui::SearchBar> bar = ui::SearchBar::create({0, 0, 320, 44});
    std::shared_ptr<SearchDisplayRecorder> recorder = std::make_shared<SearchDisplayRecorder>();
    std::shared_ptr<SearchDisplayController> search = make();

    std::shared_ptr<SearchDisplayController> make() {
        window->setRootViewController(screen);
        screen->view()->addSubview(bar);
        auto s = SearchDisplayController::create(bar, screen);
        s->setDelegate(recorder);
        s->setSearchResultsDataSource(recorder);
        window->layoutIfNeeded();
        return s;
    }
    void tapField() { input().tap({100, 20 + 22}); }
};

TEST_F(SearchDisplayControllerTest, TheBarDrivesASearchFromBeginToCancel) {
    tapField();
    EXPECT_TRUE(search->isActive());
    EXPECT_TRUE(bar->isEditing());
    EXPECT_TRUE(bar->showsCancelButton());
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"willBegin"}));
    advanceBy(SearchDisplayController::kAnimationDuration);
    EXPECT_EQ(recorder->calls.back(), "didBegin");
    // The screen below the bar is dimmed.
    ASSERT_NE(search->dimmingView(), nullptr);
    EXPECT_EQ(search->dimmingView()->superview(), screen->view());
    EXPECT_EQ(search->dimmingView()->frame(), Rect(0, 44, 320, screen->view()->bounds().height() - 44));

    recorder->calls.clear();
    keyboard().typeText("王");
    // Asked first, then the table is made and handed over, then reloaded.
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"reload?王", "load", "didShow", "rows"}));
    ASSERT_NE(recorder->shown, nullptr);
    EXPECT_EQ(recorder->shown, search->searchResultsTableView().get());
    EXPECT_TRUE(search->isShowingSearchResults());
    EXPECT_EQ(search->dimmingView(), nullptr);
    EXPECT_EQ(search->searchResultsTableView()->frame(), Rect(0, 44, 320, screen->view()->bounds().height() - 44));
    // No rows: the label says so, in whatever words the screen gave it.
    EXPECT_FALSE(search->noResultsLabel()->isHidden());
    EXPECT_EQ(search->noResultsLabel()->text(), "No Results");
    search->noResultsLabel()->setText("无搜索结果");
    recorder->rows = 3;
    recorder->shown->reloadData(); // the results screen reloads by itself
    EXPECT_TRUE(search->noResultsLabel()->isHidden());

    // Emptying the text hides the results and dims again.
    recorder->calls.clear();
    keyboard().pressBackspace();
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"willHide"}));
    EXPECT_FALSE(search->isShowingSearchResults());
    EXPECT_NE(search->dimmingView(), nullptr);

    keyboard().typeText("李");
    recorder->calls.clear();
    const Rect cancel = bar->cancelButton()->frame();
    input().tap({cancel.midX(), cancel.midY() + 20});
    EXPECT_FALSE(search->isActive());
    EXPECT_EQ(bar->text(), "");
    EXPECT_FALSE(bar->isEditing());
    EXPECT_FALSE(keyboard().isVisible());
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"willEnd", "willHide"}));
    advanceBy(SearchDisplayController::kAnimationDuration + 0.01);
    EXPECT_EQ(recorder->calls.back(), "didEnd");
    EXPECT_EQ(search->dimmingView(), nullptr);
    EXPECT_EQ(search->noResultsLabel()->text(), "无搜索结果");
}

TEST_F(SearchDisplayControllerTest, TheDelegateMayKeepTheTableFromReloading) {
    recorder->reload = false;
    tapField();
    keyboard().typeText("ab");
    // Asked for each text; the table is shown but not reloaded by the controller.
    EXPECT_EQ(std::count(recorder->calls.begin(), recorder->calls.end(), "rows"), 0);
    EXPECT_EQ(std::count(recorder->calls.begin(), recorder->calls.end(), "reload?ab"), 1);
    EXPECT_TRUE(search->isShowingSearchResults());
    // Scope changes ask too.
    recorder->reload = true;
    bar->setScopeButtonTitles({"全部", "好友"});
    recorder->calls.clear();
    bar->scopeBar()->sendActionsForControlEvents(ui::ControlEventValueChanged);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"scope?0", "rows"}));
}

TEST_F(SearchDisplayControllerTest, ATapOnTheDimmingEndsTheSearch) {
    tapField();
    advanceBy(1);
    input().tap({160, 200}); // above the keyboard
    EXPECT_FALSE(search->isActive());
    EXPECT_FALSE(bar->showsCancelButton());
    advanceBy(1);
    EXPECT_EQ(recorder->calls.back(), "didEnd");
}

TEST_F(SearchDisplayControllerTest, AScrollingContentsViewKeepsThemOutOfItsContent) {
    // The bar as the header of the screen's own table, the table as the screen's view.
    auto table = TableView::create(window->bounds());
    auto host = ui::View::create(window->bounds());
    host->addSubview(table);
    window->addSubview(host);
    bar->removeFromSuperview();
    table->setTableHeaderView(bar);
    screen->setView(table);
    window->layoutIfNeeded();
    search->setActive(true);
    ASSERT_NE(search->dimmingView(), nullptr);
    EXPECT_EQ(search->dimmingView()->superview(), host);
    EXPECT_EQ(search->dimmingView()->frame().y(), 44.0);
    search->setActive(false);
    EXPECT_EQ(search->dimmingView(), nullptr);
}

} // namespace
