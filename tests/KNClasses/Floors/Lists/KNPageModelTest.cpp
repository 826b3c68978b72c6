// The long-list model: its own paging and search paging, the refresh that empties the rows, the bound on long
// lists and the removal of feed items already shown.

#include "KNClasses/Floors/Lists/KNPageModel.h"

#include "tests/KNClasses/Floors/Lists/ListsFixture.h"

#include <gtest/gtest.h>

#include <numeric>

namespace liststest {
namespace {

// Rows are feed ids (int64) or, for rows that are no feed items, texts.
class FeedModel : public KNPageModel {
protected:
    // The pointer form of any_cast gives null for a row of another type instead of throwing, so a
    // text row ends in nullopt, the sign for "no feed item". An id of 0 is passed on as 0, and the
    // base model has to sort it out itself.
    std::optional<int64_t> feedIdOfRow(const Row& row) const override {
        if (const auto* id = std::any_cast<int64_t>(&row)) {
            return *id;
        }
        return std::nullopt;
    }
};

// The rows hold exactly int64_t. A plain int stored here would make feedIdOfRow answer nullopt and
// the any_cast calls of the tests throw.
KNModel::Rows rowsOf(std::initializer_list<int64_t> ids) {
    KNModel::Rows rows;
    for (int64_t id : ids) {
        rows.emplace_back(id);
    }
    return rows;
}

class KNPageModelTest : public ListsTest {
protected:
    std::shared_ptr<FeedModel> model = std::make_shared<FeedModel>();
};

TEST_F(KNPageModelTest, PagesCountOnFromThePageLastAskedFor) {
    EXPECT_EQ(model->pageSize(), 30);
    model->setMethod("friends/getFriends");
    model->setTotal(7);
    // load(false) is the refresh: the page becomes 1 and the total of 7 set just before is dropped
    // to 0.
    model->load(false);
    EXPECT_EQ(model->currentPageIdx(), 1);
    EXPECT_EQ(model->total(), 0) << "a refresh forgets the total";
    EXPECT_FALSE(model->loadMore());
    // Three rows in all would fit into one page of 30, yet both calls count on, 1 to 2 to 3. The
    // total does not cap the page number, so a caller has to decide for itself when to stop
    // asking.
    model->setTotal(3);
    model->load(true);
    model->load(true);
    EXPECT_TRUE(model->loadMore());
    EXPECT_EQ(model->currentPageIdx(), 3) << "no hold-back for a loaded total";
    EXPECT_EQ(model->query().find("page").asInt64(), 3);
    EXPECT_EQ(model->query().find("page_size").asInt64(), 30);
    settle();
}

TEST_F(KNPageModelTest, ASearchHasItsOwnPagesAndSendsOnlyThePage) {
    model->setMethod("friends/getFriends");
    model->setIsSearch(true);
    // With the search flag on, load(true) raises the search page from 4 to 5 and leaves the list's
    // own page at 1, so the list can go on where it was after a search.
    model->setSearchPageIdx(4);
    model->load(true);
    EXPECT_EQ(model->searchPageIdx(), 5);
    EXPECT_EQ(model->currentPageIdx(), 1) << "the list's own page stays";
    settle();
    const auto sent = lastParams("friends/getFriends");
    EXPECT_EQ(sent.value("page"), "5");
    EXPECT_FALSE(sent.has("page_size"));

    // A refresh during a search resets the search page, 5 back to 1.
    model->load(false);
    EXPECT_EQ(model->searchPageIdx(), 1);
    EXPECT_EQ(model->query().find("page").asInt64(), 1);
    settle();
}

TEST_F(KNPageModelTest, WithoutAMethodOnlyTheFlagIsKept) {
    model->load(true);
    EXPECT_TRUE(model->loadMore());
    EXPECT_EQ(model->currentPageIdx(), 1);
    EXPECT_FALSE(model->isLoadding());
}

TEST_F(KNPageModelTest, TheFirstPageOfARefreshReplacesTheRows) {
    auto observer = std::make_shared<RecordingObserver>();
    model->addDelegate(observer);
    // The load flag decides: with loadMore on, a finished load leaves the two old rows for the new
    // ones to be added to; with it off, the rows are emptied.
    model->resultAry() = rowsOf({1, 2});
    model->setLoadMore(true);
    model->didFinishLoad(base::Value());
    EXPECT_EQ(model->resultAry().size(), 2u);
    model->setLoadMore(false);
    // Set by hand, so that the check further down can tell whether didFinishLoad clears it.
    model->setIsLoadding(true);
    model->didFinishLoad(base::Value(base::Dictionary{{"count", 1}}));
    EXPECT_TRUE(model->resultAry().empty());
    // Ending the load is the subclass's part.
    EXPECT_TRUE(model->isLoadding());
    EXPECT_TRUE(model->result().isNull());
    EXPECT_TRUE(observer->calls.empty());
}

TEST_F(KNPageModelTest, ALongListDropsRowsFromItsMiddleBeforeAPageArrives) {
    struct Case {
        int64_t rows;
        int32_t coming;
        int64_t removedFrom; // -1: nothing removed
    };
    // Thirty rows go, starting at half the row count, once rows and coming rows exceed 200 and
    // there are at least 60 rows. 171 + 30 = 201 removes from 171 / 2 = 85, while 170 + 30 = 200
    // removes nothing. 59 + 200 is far over the bound, but 59 rows are too few to cut.
    const Case cases[] = {{180, 30, 90}, {59, 200, -1}, {60, 141, 30}, {60, 140, -1}, {171, 30, 85}, {170, 30, -1}};
    for (const Case& c : cases) {
        model->resultAry().clear();
        for (int64_t i = 0; i < c.rows; ++i) {
            model->resultAry().emplace_back(i);
        }
        model->checkAndRemoveResultArrayDataWithWillLoadCnt(c.coming);
        SCOPED_TRACE(std::to_string(c.rows) + " rows + " + std::to_string(c.coming));
        std::vector<int64_t> expected(static_cast<size_t>(c.rows));
        std::iota(expected.begin(), expected.end(), 0);
        // Every row holds its own index, so comparing with 0 to rows - 1 less the cut shows which
        // rows went and that the rest kept their order.
        if (c.removedFrom >= 0) {
            expected.erase(expected.begin() + c.removedFrom, expected.begin() + c.removedFrom + 30);
        }
        EXPECT_EQ(idsOf(model->resultAry()), expected);
    }
}

TEST_F(KNPageModelTest, FeedItemsAlreadyShownLeaveTheNewPage) {
    // Of the seven new rows 20, 30 and 10 are already shown and go, wherever they stand in the
    // page. The 0 stays although a 0 is shown too, since it counts as no feed id, and the text row
    // stays as well.
    model->resultAry() = rowsOf({10, 0, 20, 30});
    auto page = rowsOf({20, 30, 40, 0, 10, 50});
    page.emplace_back(std::string("no feed item"));
    model->checkAndRemoveSameNewsFeed(page);
    ASSERT_EQ(page.size(), 4u);
    EXPECT_EQ(std::any_cast<int64_t>(page[0]), 40);
    EXPECT_EQ(std::any_cast<int64_t>(page[1]), 0) << "an item without a feed id stays";
    EXPECT_EQ(std::any_cast<int64_t>(page[2]), 50);
    EXPECT_EQ(std::any_cast<std::string>(page[3]), "no feed item");
    EXPECT_EQ(model->resultAry().size(), 4u);
}

TEST_F(KNPageModelTest, OnlyAPageThatStartsWithAFeedItemIsChecked) {
    // The first row is a text, so the whole page is left alone, even the 10 that is already shown.
    model->resultAry() = rowsOf({10});
    KNModel::Rows page;
    page.emplace_back(std::string("header row"));
    page.emplace_back(int64_t{10});
    model->checkAndRemoveSameNewsFeed(page);
    EXPECT_EQ(page.size(), 2u);

    // The base model knows no feed items at all.
    KNPageModel plain;
    // Without the feedIdOfRow override the same id 10 on both sides is no match, so the page keeps
    // its row.
    plain.resultAry() = rowsOf({10});
    auto same = rowsOf({10});
    plain.checkAndRemoveSameNewsFeed(same);
    EXPECT_EQ(same.size(), 1u);
}

} // namespace
} // namespace liststest
