// Public page search against the stand-in: the page row's layout, the followed pages' local results with the
// row that searches the network, and the online results paging through "page/search".

#include "KNClasses/Floors/Lists/KNAtFriendsModel.h"
#include "KNClasses/Floors/Lists/KNLoadMoreCell.h"
#include "KNClasses/Floors/Main/KCStartupScreens.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Home/Module/HomeModule.h"
#include "KNClasses/Home/UserHome/KNNPublicPageCell.h"
#include "KNClasses/Home/UserHome/KNNPublicPageHomeViewController.h"
#include "KNClasses/Home/UserHome/KNNPublicPageOnlineViewController.h"
#include "KNClasses/Home/UserHome/KNNPublicPageSearchViewController.h"
#include "tests/KNClasses/Home/HomeScreenFixture.h"

#include "platform/ui/Label.h"

#include "server/Fault.h"

#include <gtest/gtest.h>

namespace {

using Online = KNNPublicPageOnlineViewController;
using Local = KNNPublicPageSearchViewController;

// Builds a page dictionary from key and value pairs. Calls nest: user_urls below is itself a page
// with a tiny_url. A key that is not listed stays absent, which the row treats differently from a
// value of 0.
base::Value page(std::initializer_list<std::pair<const std::string, base::Value>> fields) {
    base::Dictionary dictionary;
    for (const auto& [key, value] : fields) {
        dictionary.set(key, value);
    }
    return base::Value(std::move(dictionary));
}

class KNNPublicPageSearchTest : public hometest::HomeScreenTest {
protected:
    // The base fixture is set up first, then the screens and their URLs are registered, before a
    // test selects a row that opens another screen.
    void SetUp() override {
        HomeScreenTest::SetUp();
        HomeModule::registerScreens();
        KCStartupScreens::registerViewControllerURLs();
    }
    // Puts a fresh search screen at the root of a new navigation stack. The key word is handed
    // over before the screen is shown, and the layout comes after the reply has been answered, so
    // the table has its rows when the caller looks. Calling it again replaces the whole stack, so
    // no rows carry over between searches.
    std::shared_ptr<Online> showOnline(const std::optional<std::string>& keyWord) {
        auto online = KNBaseViewController::make<Online>();
        online->initWithKeyWord(keyWord);
        root = ui::NavigationController::create(online);
        root->setNavigationBarHidden(true, false);
        KSAppDelegate::sharedInstance()->window()->setRootViewController(root);
        answered();
        online->view()->layoutIfNeeded();
        return online;
    }
    // Counts the rows of the first section, including the load-more or network row at the end. Ten
    // results with more to come therefore count as 11.
    static int rows(const KNNavigationTableViewController& screen) {
        return screen.tableView()->numberOfRowsInSection(0);
    }
    // Scrolls the row into view and lays the table out before asking for its cell, since a table
    // keeps cells for the rows on screen. The scroll position stays changed, which is why tests
    // reset the offset before taking a picture.
    static ui::TableViewCellPtr cellAt(const KNNavigationTableViewController& screen, int row) {
        const auto& table = screen.tableView();
        table->scrollToRowAtIndexPath(ui::IndexPath::forRow(row, 0), ui::TableViewScrollPosition::Bottom, false);
        table->layoutIfNeeded();
        return table->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0));
    }
    // Calls the screen's selection handler directly instead of simulating a tap, then lets the
    // replies arrive, so callers can check the outcome at once.
    void select(KNNavigationTableViewController& screen, int row) {
        cellAt(screen, row);
        screen.didSelectRowAtIndexPath(*screen.tableView(), ui::IndexPath::forRow(row, 0));
        answered();
    }
    void look(const std::string& name) { writePicture(*KSAppDelegate::sharedInstance()->window(), name); }
    // The last short message an error showed.
    std::string lastHeadsUp() const {
        // No message reads as the empty string, because back() must not be called on an empty
        // list.
        const auto shownHeadsUps = shown->headsUps();
        return shownHeadsUps.empty() ? std::string() : shownHeadsUps.back().text;
    }
};

TEST_F(KNNPublicPageSearchTest, APageRowShowsWhatItsDictionaryHolds) {
    // This page carries both a tiny_url and a head_url, so the first case also shows that the one
    // inside user_urls wins.
    const auto full = page({{"id", base::Value(int64_t{600100101})},
                            {"page_name", base::Value("凯沃音乐")},
                            {"user_urls", page({{"tiny_url", base::Value("http://img/tiny.jpg")}})},
                            {"head_url", base::Value("http://img/head.jpg")},
                            {"fans_count", base::Value(int64_t{120345})},
                            {"classification", base::Value("音乐")},
                            {"is_checked", base::Value(int64_t{1})}});
    struct Case {
        const char* name;
        base::Value page;
        std::string head;
        bool checked;
        std::string fans;     // "" hidden
        std::string category; // "" hidden
    };
    // The follower count may come as a number or as text. A count of 0 is still shown, as "好友:0",
    // while an absent count hides its label.
    const Case cases[] = {
        {"everything", full, "http://img/tiny.jpg", true, "好友:120345", "类型:音乐"},
        {"head_url without user_urls, fans as text, 0 followers, no category",
         page({{"page_name", base::Value("凯沃招聘")},
               {"head_url", base::Value("http://img/head.jpg")},
               {"fans_count", base::Value("0")},
               {"is_checked", base::Value(false)}}),
         "http://img/head.jpg", false, "好友:0", ""},
        {"no head, no followers",
         page({{"page_name", base::Value("凯沃家居")}, {"classification", base::Value("生活")}}), "", false, "",
         "类型:生活"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto cell = KNNPublicPageCell::create("publicPageCell");
        cell->setFrame({0, 0, 320, KNNPublicPageCell::kRowHeight});
        cell->setData(c.page);
        EXPECT_EQ(KNNPublicPageCell::headUrlOf(c.page), c.head);
        // Without a picture URL the head view has an empty frame, yet the name below still starts
        // at x 50, so names line up from row to row.
        EXPECT_EQ(cell->headView()->frame().isEmpty(), c.head.empty());
        const gfx::Rect name = cell->pageName()->frame();
        EXPECT_EQ(name.x(), 50);
        EXPECT_EQ(name.y(), 12);
        EXPECT_GT(name.width(), 20);
        EXPECT_LE(name.width(), 320 - 64);
        // The badge follows the end of the name: it sits 2 points after it and moves with the
        // width of the text. An unchecked page gives it an empty frame.
        EXPECT_EQ(cell->checkedImage()->frame(), c.checked ? gfx::Rect(name.maxX() + 2, 12, 14, 14) : gfx::Rect());
        EXPECT_EQ(cell->fansCount()->text(), c.fans);
        // A hidden label loses both its text and its frame. A visible one runs from x 50 to the
        // right edge, 50 + 270 = 320.
        EXPECT_EQ(cell->fansCount()->frame(), c.fans.empty() ? gfx::Rect() : gfx::Rect(50, 38, 270, 13));
        EXPECT_EQ(cell->pageClassification()->text(), c.category);
        EXPECT_EQ(cell->pageClassification()->frame(), c.category.empty() ? gfx::Rect() : gfx::Rect(50, 60, 270, 13));
        // The separator takes the last point of the row: 83 + 1 = 84, the row height the table
        // reports.
        EXPECT_EQ(cell->separateLineIconView()->frame(), gfx::Rect(5, 83, 310, 1));
        EXPECT_EQ(cell->focusButton(), nullptr);
    }

    // The same dictionary again changes nothing; another one is laid out anew on the same views.
    const auto cell = KNNPublicPageCell::create("publicPageCell");
    cell->setFrame({0, 0, 320, KNNPublicPageCell::kRowHeight});
    cell->setData(full);
    const auto nameLabel = cell->pageName();
    // The label is changed by hand to make a second layout visible: had setData filled the row
    // again from the same dictionary, the text would be back to the page's name.
    nameLabel->setText("changed");
    cell->setData(full);
    EXPECT_EQ(nameLabel->text(), "changed");
    // A null value is ignored and the cell keeps the page it had.
    cell->setData(base::Value());
    EXPECT_EQ(cell->pageInfo(), full);
    // This page has no is_checked, so the reused cell has to take away the badge of the page
    // before it, while the label object stays the same.
    cell->setData(page({{"page_name", base::Value("凯沃读书")}}));
    EXPECT_EQ(cell->pageName(), nameLabel);
    EXPECT_EQ(nameLabel->text(), "凯沃读书");
    EXPECT_EQ(cell->checkedImage()->frame(), gfx::Rect());
}

TEST_F(KNNPublicPageSearchTest, OnlineResultsPageByTenUntilTheCount) {
    // The search finds 25 pages at ten a request, so the rows go from 10 + 1 to 20 + 1 and end at
    // 25 without a load-more row.
    const auto online = showOnline("凯沃");
    EXPECT_EQ(online->title(), "搜索结果");
    EXPECT_EQ(sent("page/search", "keyword"), "凯沃");
    // The page size goes out under two parameter names, and both have to carry the same value.
    EXPECT_EQ(sent("page/search", "pageSize"), "10");
    EXPECT_EQ(sent("page/search", "page_size"), "10");
    EXPECT_EQ(sent("page/search", "page"), "1");
    EXPECT_EQ(sent("page/search", "head_url_switch"), "31");
    EXPECT_EQ(online->searchModel()->total(), 25);
    EXPECT_EQ(online->overlayView()->status(), KNOverlayView::kStatusNone);
    ASSERT_EQ(rows(*online), 11) << "ten pages and the load-more row";
    EXPECT_EQ(cellAt(*online, 10)->reuseIdentifier(), Online::kLoadMoreId);
    EXPECT_DOUBLE_EQ(*online->heightForRowAtIndexPath(*online->tableView(), ui::IndexPath::forRow(0, 0)), 84);
    EXPECT_DOUBLE_EQ(*online->heightForRowAtIndexPath(*online->tableView(), ui::IndexPath::forRow(10, 0)),
                     KNLoadMoreCell::heightLoadMoreCell());
    const auto first = std::dynamic_pointer_cast<KNNPublicPageCell>(cellAt(*online, 0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->pageName()->text(), "凯沃新闻");
    // Looking at row 10 scrolled the table, so it returns to the top for the picture.
    online->tableView()->setContentOffset({0, 0});
    look("page_search_online");

    // Row 10 is the load-more row, and selecting it asks for page 2. The row then moves to index
    // 20, behind the new results. The parameters read here are those of the latest call, so they
    // are checked before the next selection.
    select(*online, 10);
    EXPECT_EQ(sent("page/search", "page"), "2");
    EXPECT_EQ(rows(*online), 21);
    select(*online, 20);
    EXPECT_EQ(sent("page/search", "page"), "3");
    EXPECT_EQ(rows(*online), 25) << "the load-more row goes once the count is reached";
    EXPECT_FALSE(online->searchModel()->hasMore());
    EXPECT_EQ(callsOf("page/search"), 3u);

    // A page opens its native home on the same navigation.
    select(*online, 24);
    const auto home = topScreen<KNNPublicPageHomeViewController>();
    ASSERT_NE(home, nullptr);
    // Results are stored as std::any. The pointer form of any_cast gives null on another type
    // instead of throwing, so the assertion below can report it.
    const auto* last = std::any_cast<base::Value>(&online->searchModel()->resultAry()[24]);
    ASSERT_NE(last, nullptr);
    // The expected id and name come from the stored result itself, which ties the opened home to
    // the selected row whatever order the search returns.
    EXPECT_EQ(sent("page/getInfo", "page_id"), std::to_string((*last)["id"].asInt64().value_or(0)));
    EXPECT_EQ(home->nameLabel()->text(), std::string((*last)["page_name"].asString().value_or("")));
}

TEST_F(KNNPublicPageSearchTest, NothingFoundAndFailuresSaySo) {
    {
        const auto online = showOnline("没有这样的主页");
        EXPECT_EQ(rows(*online), 0);
        EXPECT_EQ(online->overlayView()->status(), KNOverlayView::kStatusEmpty);
        EXPECT_EQ(online->overlayView()->emptyText(), "没有找到符合搜索条件的用户");
    }
    // A nil text searches the empty one: every page.
    {
        const auto online = showOnline(std::nullopt);
        // The absent text is stored as an empty string, and the request still carries the keyword
        // parameter with an empty value.
        EXPECT_EQ(online->keyWord(), "");
        EXPECT_EQ(sent("page/search", "keyword"), "");
        EXPECT_GT(online->searchModel()->total(), 25);
    }
    // A failed later page keeps the rows, hides the loading state, says why and offers the row again.
    for (const server::Fault& fault :
         {server::Fault(server::Fault::EmptyBody), server::Fault(server::Fault::TruncatedBody),
          server::Fault(server::Fault::NonUtf8Body), server::Fault::error(6, "服务器错误"),
          server::Fault::body(R"({"count":"x","page_list":{"id":1}})")}) {
        SCOPED_TRACE(server::Fault::name(fault.kind));
        const auto online = showOnline("凯沃");
        ASSERT_EQ(rows(*online), 11);
        // Messages add up over the rounds of this loop, so the check below compares with the count
        // taken before the failure.
        const size_t headsUps = shown->headsUps().size();
        // The fault is set after the first page has loaded, so it strikes the request for page 2.
        // It applies to one call, which lets the retry at the end of the round succeed.
        server.failNext("page/search", fault);
        select(*online, 10);
        if (fault.kind == server::Fault::Body) {
            // Wrong types read as nothing found and no more pages.
            EXPECT_EQ(online->searchModel()->resultAry().size(), 10u);
            EXPECT_FALSE(online->searchModel()->hasMore());
            continue;
        }
        EXPECT_EQ(rows(*online), 11);
        EXPECT_EQ(online->overlayView()->status(), KNOverlayView::kStatusNone);
        EXPECT_EQ(shown->headsUps().size(), headsUps + 1);
        EXPECT_NE(lastHeadsUp(), "");
        const auto more = std::dynamic_pointer_cast<KNLoadMoreCell>(cellAt(*online, 10));
        ASSERT_NE(more, nullptr);
        // The row stays in place after a failure, so its spinner has to stop for it to look
        // selectable again.
        EXPECT_FALSE(more->indicatorView()->isAnimating());
        select(*online, 10);
        // The retry adds the missing ten: 20 results and the load-more row.
        EXPECT_EQ(rows(*online), 21) << "the member tries again";
    }
}

TEST_F(KNNPublicPageSearchTest, TheLocalListShowsTheFollowedMatchesAndSearchesTheNetwork) {
    // A host: a list screen whose table the local results take, with the followed pages' model.
    auto host = KNBaseViewController::make<Online>();
    host->initWithKeyWord("x");
    root = ui::NavigationController::create(host);
    root->setNavigationBarHidden(true, false);
    KSAppDelegate::sharedInstance()->window()->setRootViewController(root);
    answered();
    auto pages = KNAtFriendsModel::create();
    pages->setFriendListType(KNAtFriendsModel::kPages);
    pages->loadPublicPageFriends();
    answered();
    // With no followed pages the searches below would find nothing for the wrong reason, so the
    // test stops here.
    ASSERT_FALSE(pages->publicPageFriendsList().empty());

    auto local = KNBaseViewController::make<Local>();
    // As a child of the host, the local list shares the host's navigation, and the screens it
    // opens land on root's stack.
    host->addChildViewController(local);
    local->setModel(pages);
    local->view()->setFrame(host->view()->bounds());
    const auto table = ui::TableView::create(host->view()->bounds(), ui::TableViewStyle::Plain);
    host->view()->addSubview(table);
    // The local list takes over a table made by someone else and turns its separators off, as the
    // page cell has a separator view of its own. The model is set before this, so the rows can be
    // read right away.
    local->setTableView(table);
    EXPECT_EQ(table->separatorStyle(), ui::TableViewCellSeparatorStyle::None);

    // Nothing searched yet: the network row alone.
    ASSERT_EQ(rows(*local), 1);
    EXPECT_DOUBLE_EQ(*local->heightForRowAtIndexPath(*table, ui::IndexPath::forRow(0, 0)), 40);
    // An empty text opens nothing.
    select(*local, 0);
    // One controller on the stack means the host alone: nothing was pushed.
    EXPECT_EQ(root->viewControllers().size(), 1u);

    // The search runs on the model and the list reads its rows from there. With one match, row 0
    // is the page and row 1 the network row, so the network row's index equals the number of
    // matches.
    pages->search(std::string("凯沃"));
    ASSERT_EQ(rows(*local), 2);
    EXPECT_EQ(local->titleForHeaderInSection(*table, 0), "搜索结果");
    EXPECT_DOUBLE_EQ(*local->heightForHeaderInSection(*table, 0), 23);
    EXPECT_DOUBLE_EQ(*local->heightForRowAtIndexPath(*table, ui::IndexPath::forRow(0, 0)), 84);
    EXPECT_DOUBLE_EQ(*local->heightForRowAtIndexPath(*table, ui::IndexPath::forRow(1, 0)), 40);
    const auto row = std::dynamic_pointer_cast<KNNPublicPageCell>(cellAt(*local, 0));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->pageName()->text(), "凯沃新闻");
    const auto network = cellAt(*local, 1);
    EXPECT_EQ(network->reuseIdentifier(), Local::kSearchOnlineCellId);
    // The network row repeats the searched text behind its fixed words, so it has to be filled
    // anew for each search.
    EXPECT_NE(textsOf(network).find("去凯沃网找:凯沃"), std::string::npos);
    table->setContentOffset({0, 0});
    answered();
    look("page_search_local");

    pages->search(std::string("音乐"));
    EXPECT_EQ(rows(*local), 1) << "no followed page matches";
    EXPECT_NE(textsOf(cellAt(*local, 0)).find("去凯沃网找:音乐"), std::string::npos);
    // With no match the network row is at index 0, so the same index that opened nothing for an
    // empty text now opens the online search with the model's text.
    select(*local, 0);
    const auto online = topScreen<Online>();
    ASSERT_NE(online, nullptr);
    EXPECT_EQ(online->keyWord(), "音乐");
    EXPECT_EQ(sent("page/search", "keyword"), "音乐");
    // Both results fit on the first page, so there is no load-more row and the count is the number
    // of pages.
    EXPECT_EQ(rows(*online), 2) << "凯沃音乐 and 校园音乐节";

    // Returning without animation takes the online screen off the stack at once, so the next check
    // of the top screen sees what the following selection pushed.
    root->popToRootViewControllerAnimated(false);
    pages->search(std::string("新闻"));
    // Row 0 is a followed page this time, so the selection opens its home instead of the online
    // search.
    select(*local, 0);
    const auto home = topScreen<KNNPublicPageHomeViewController>();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(sent("page/getInfo", "page_id"), "600100001");
}

} // namespace
