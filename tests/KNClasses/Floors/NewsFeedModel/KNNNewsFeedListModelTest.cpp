// The feed list against the stand-in's feed: what each list type asks for, pages shown and cached, a list
// switch during a load, a first page held back while the table measures, the 200-row bound, a sign-out while
// a page is parsed, the hostile page, and voice play counts.

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemFactory.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSimpleFeedItem.h"

#include "KCCommon/KCMainUser.h"
#include "platform/base/Json.h"
#include "server/api/FeedApi.h"
#include "tests/KNClasses/Floors/NewsFeedModel/FeedListFixture.h"
#include "tests/support/Settle.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <set>

namespace {

using testsupport::FeedListTest;

// Drives KNNNewsFeedListModel through network loads and cached reads and compares its rows, the
// requests sent, the member's store and the counters kept by the test screen. A load goes from
// loadMore to the server, and its reply is both stored and turned into rows; a cached read enters
// through getCellArrayFormCacheData and is parsed in the background. Results therefore arrive
// later, and a test has to wait for the screen, the threads or a model state before it looks.
// Expected rows are computed from the server's own world, so they follow changes made there.
class KNNNewsFeedListModelTest : public FeedListTest {
protected:
    // The ids of the world's feeds the whole list shows, in order.
    static std::vector<int64_t> worldFeedIds(size_t from, size_t count) {
        // Takes ids by position in the world: from 0 and count 15 give the first page, and the
        // list is shorter when the world ends first. Every feed walked needs a numeric id, because
        // the optional is read without a check.
        std::vector<int64_t> ids;
        const auto& feeds = server::FeedApi::feedWorld()["feeds"].asArray();
        for (size_t i = from; i < feeds.size() && ids.size() < count; ++i) {
            ids.push_back(*feeds[i]["id"].asInt64());
        }
        return ids;
    }
    // The ids that became rows (codes the client drops are left out).
    static std::vector<int64_t> shownIds(const std::vector<int64_t>& ids) {
        // Walks the world rather than the ids passed in, so the result has the world's order
        // whatever order the ids had. Whether a feed is shown is asked of the real factory, so the
        // installed applications count here too.
        std::vector<int64_t> shown;
        for (const auto& feed : server::FeedApi::feedWorld()["feeds"].asArray()) {
            const int64_t id = *feed["id"].asInt64();
            if (std::find(ids.begin(), ids.end(), id) != ids.end() && KNNNewsFeedItemFactory::itemWithFeed(feed, 2)) {
                shown.push_back(id);
            }
        }
        return shown;
    }
    // Passing false loads the first page and true the next one. The call returns only after the
    // screen has been served, so rows can be read straight afterwards.
    void loadAndWait(KNNNewsFeedListModel& model, bool more) {
        model.loadMore(more, true);
        waitForScreen();
    }
};

TEST_F(KNNNewsFeedListModelTest, EachListTypeAsksForItsCodes) {
    // One model serves the whole test and is moved between lists with reset, which lets
    // first_refresh be followed from one load to the next.
    const auto model = makeModel(101);
    loadAndWait(*model, false);
    EXPECT_EQ(sent("focus"), "1");
    EXPECT_EQ(sent("type"), *KNNNewsFeedListModel::feedTypeStringForListType(101));
    EXPECT_EQ(sent("page"), "1");
    EXPECT_EQ(sent("page_size"), "15");
    EXPECT_EQ(sent("has_at_id"), "1");
    EXPECT_EQ(sent("ne_gif"), "1");
    EXPECT_EQ(sent("need_huati"), "1");
    EXPECT_EQ(sent("order"), "0");
    EXPECT_EQ(sent("head_url_switch"), "2");
    EXPECT_EQ(sent("first_refresh"), "1");
    EXPECT_FALSE(server.lastRequest("feed/get")->params.has("requestIdentifier"));
    // Only the special focus: 李娜's feeds.
    ASSERT_GT(model->rowCount(), 0u);
    // The loop alone would pass on an empty list, which is why the row count is asserted first.
    for (size_t i = 0; i < model->rowCount(); ++i) {
        EXPECT_EQ(model->feedAtIndex(static_cast<int64_t>(i))->userId(), 200000002);
    }

    const struct {
        int32_t listType;
        const char* types;
    } cases[] = {{102, "502,2008"}, {103, "701,709,2013"}, {104, "1101,1104,1105"}, {106, "601,2012"}};
    // After reset the focus parameter must be gone again; one carried over from list 101 would
    // narrow these lists to the special focus.
    for (const auto& c : cases) {
        model->reset(c.listType);
        loadAndWait(*model, false);
        EXPECT_EQ(sent("type"), c.types) << c.listType;
        EXPECT_FALSE(server.lastRequest("feed/get")->params.has("focus")) << c.listType;
        EXPECT_EQ(sent("first_refresh"), "0") << "the same day";
        EXPECT_GT(model->rowCount(), 0u) << c.listType;
    }
    // A list type without codes gives an empty optional, not an empty text.
    EXPECT_FALSE(KNNNewsFeedListModel::feedTypeStringForListType(109));
    EXPECT_EQ(KNNNewsFeedListModel::feedTypeStringForListType(108),
              KNNNewsFeedListModel::feedTypeStringForListType(100));

    // The next day asks the server to refresh again.
    advanceBy(86400);
    // The clock has moved by 86400 seconds, one whole day, so the day of the last refresh no
    // longer matches.
    loadAndWait(*model, false);
    EXPECT_EQ(sent("first_refresh"), "1");
}

TEST_F(KNNNewsFeedListModelTest, PagesAppendAndTheCacheKeepsTheList) {
    const auto model = makeModel(100);
    loadAndWait(*model, false);
    // Rows are compared with the shown ids and not with all 15, because a page may hold codes that
    // give no item.
    EXPECT_EQ(feedIds(*model), shownIds(worldFeedIds(0, 15)));
    EXPECT_TRUE(model->isFeedListHasMore());
    loadAndWait(*model, true);
    EXPECT_EQ(sent("page"), "2");
    loadAndWait(*model, true);
    const auto ids = feedIds(*model);
    // Three pages of 15 cover the first 45 feeds of the world, less those that give no item.
    EXPECT_EQ(ids, shownIds(worldFeedIds(0, 45)));
    EXPECT_EQ(std::set<int64_t>(ids.begin(), ids.end()).size(), ids.size());

    // Three pages in the cache (cards left out), read back ten at a time.
    bool hasMore = false;
    // Feed id 0 means from the top of the list. Ten are asked for while three pages are stored, so
    // more must be reported.
    const auto first = store()->getRecordsByCategoryBeforeFeedId(100, 10, 0, hasMore);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), 10u);
    EXPECT_TRUE(hasMore);
    EXPECT_EQ((*first)[0]["id"], server::FeedApi::feedWorld()["feeds"][size_t{0}]["id"]);

    // A new first page replaces the cached list.
    loadAndWait(*model, false);
    // Back to the 15 feeds of one page: the first page clears what the three earlier loads had
    // stored, and only later pages add to it.
    EXPECT_EQ(store()->getAllRecordsByCategory(100)->size(), 15u);
    EXPECT_EQ(feedIds(*model), shownIds(worldFeedIds(0, 15)));
}

TEST_F(KNNNewsFeedListModelTest, CachedRowsComeFirstAndASwitchDropsAStaleRead) {
    base::Value reply;
    // Twelve feeds are stored, two more than the ten the rows are compared with, so the read
    // leaves some behind.
    base::Array feeds(server::FeedApi::feedWorld()["feeds"].asArray().begin(),
                      server::FeedApi::feedWorld()["feeds"].asArray().begin() + 12);
    reply.set("feed_list", feeds);
    store()->insertRecords(reply, 100, true);
    bool hasMore = false;
    const auto cached =
        store()->getRecordsByCategoryBeforeFeedId(100, KNNNewsFeedListModel::kCacheReadCount, 0, hasMore);
    const auto model = makeModel(100);
    model->setIsFeedListHasMore(hasMore);
    // Passing false makes the read replace the rows; true adds to them.
    model->getCellArrayFormCacheData(*cached, false);
    waitForScreen();
    EXPECT_EQ(screen->fromCache, 1);
    EXPECT_EQ(model->rowCount(), shownIds(worldFeedIds(0, 10)).size());
    EXPECT_EQ(screen->attachments, (std::vector<bool>{false, true}));

    // A read for list 100 that lands after the switch to 102 shows nothing.
    model->getCellArrayFormCacheData(*cached, false);
    // The switch comes while the read is still on its way. The model has to notice on arrival that
    // the rows belong to another list.
    model->reset(102);
    // Waits for the threads and not for the screen, because a dropped read does not report to the
    // screen.
    ASSERT_TRUE(testsupport::settleThreads());
    EXPECT_EQ(model->rowCount(), 0u);
    EXPECT_EQ(screen->fromCache, 1);

    // Checked without waiting: with nothing to parse, the screen is told during the call itself.
    model->getCellArrayFormCacheData({}, false);
    EXPECT_EQ(screen->fromCache, 2) << "an empty read still ends the loading state";
}

TEST_F(KNNNewsFeedListModelTest, ASwitchDuringALoadDropsTheReplyAndLoadsTheNewList) {
    const auto model = makeModel(101);
    server.failNext("feed/get", server::Fault::Stall);
    model->loadMore(false, true);
    // Makes sure the request for list 101 has reached the server, so the switch falls in the
    // middle of a load and not before it.
    ASSERT_TRUE(server.waitForStalled(1));
    model->reset(103);
    // The first request is still held, so this load cannot simply run; the model remembers it as a
    // reload to be made once the old reply is in.
    model->loadMore(false, true);
    EXPECT_TRUE(model->isPageChangeReload());
    server.releaseStalled();
    waitForScreen();
    EXPECT_EQ(sent("type"), "701,709,2013");
    ASSERT_GT(model->rowCount(), 0u);
    for (size_t i = 0; i < model->rowCount(); ++i) {
        // 710 is allowed although it is not asked for: it is the code a 701 feed keeps when it
        // carries a voice.
        const int32_t type = model->feedAtIndex(static_cast<int64_t>(i))->type();
        EXPECT_TRUE(type == 701 || type == 710 || type == 709 || type == 2013) << type;
    }
    EXPECT_FALSE(model->feedAtIndex(-1));
    // The stale reply was still a page of list 101: it went to that list's cache.
    EXPECT_TRUE(store()->getAllRecordsByCategory(101));
    EXPECT_FALSE(store()->getAllRecordsByCategory(101)->empty());
}

TEST_F(KNNNewsFeedListModelTest, AFirstPageWaitsWhileTheTableMeasuresAndIsAppliedOnce) {
    const auto model = makeModel(100);
    loadAndWait(*model, false);
    const size_t shown = model->rowCount();
    // While the screen says it is measuring, the rows must not change under the table, or its row
    // count and the heights it asks for would disagree.
    screen->measuring = true;
    model->reset(102);
    EXPECT_TRUE(model->needSetResultAry()) << "rows stay while the table measures";
    EXPECT_EQ(model->rowCount(), shown);
    model->loadMore(false, true);
    // Waits on the model's own state: the load is over, the last request was for list 102 and the
    // parsed page lies in preLoadArray. The visible rows do not change yet, so they could not be
    // waited for.
    ASSERT_TRUE(runUntil([&] {
        return !model->isLoadingData() && server.lastRequest("feed/get") &&
               server.lastRequest("feed/get")->params.value("type") == "502,2008" && !model->preLoadArray().empty();
    }));
    EXPECT_EQ(model->rowCount(), shown);
    // This call moves the held page into the rows and reports that it did so; a second call finds
    // nothing to apply.
    ASSERT_TRUE(model->checkNeedFetchModelData());
    const auto rows = feedIds(*model);
    // Relies on the world giving list 102 another number of rows than the first page of list 100.
    EXPECT_NE(rows.size(), shown);
    EXPECT_FALSE(model->checkNeedFetchModelData()) << "applied once";
    EXPECT_FALSE(model->needSetResultAry());
    screen->measuring = false;
    // The rows are read right after the call, before a reply is handled, so this shows that
    // starting a load does not itself add the held page again.
    model->loadMore(true, true);
    EXPECT_EQ(feedIds(*model).size(), rows.size()) << "the held page is not added again";
}

TEST_F(KNNNewsFeedListModelTest, TheListStaysNearTwoHundredRows) {
    const auto model = makeModel(100);
    const base::Value& feeds = server::FeedApi::feedWorld()["feeds"];
    base::Array page;
    int64_t id = 1;
    // Fourteen cached reads of 15 statuses each.
    for (int read = 0; read < 14; ++read) {
        page.clear();
        for (int i = 0; i < 15; ++i) {
            base::Value feed = feeds[size_t{1}];
            // Every copy gets an id of its own, 1 to 210, so none can be dropped as a repeated
            // feed.
            feed.set("id", id++);
            page.push_back(feed);
        }
        // The first read replaces the rows and the other thirteen add to them. Each is waited for,
        // which keeps the ids in order.
        model->getCellArrayFormCacheData(page, read > 0);
        waitForScreen();
    }
    EXPECT_LE(model->rowCount(), 200u);
    // 14 reads of 15 bring 210 rows and 180 remain. Ids 1 and 210 are still at the two ends, so
    // the 30 that went came from between them.
    EXPECT_EQ(model->rowCount(), 14u * 15u - 30u);
    EXPECT_EQ(model->feedAtIndex(0)->feedId(), 1);
    EXPECT_EQ(model->feedAtIndex(static_cast<int64_t>(model->rowCount()) - 1)->feedId(), 210);
}

TEST_F(KNNNewsFeedListModelTest, ASignOutWhileAPageIsParsedLeavesNothingBehind) {
    const auto model = makeModel(100);
    server.failNext("feed/get", server::Fault::Stall);
    model->loadMore(false, true);
    ASSERT_TRUE(server.waitForStalled(1));
    signOut();
    server.releaseStalled();
    // The loading state has to end although the member is gone; otherwise the model would refuse
    // later loads.
    ASSERT_TRUE(runUntil([&] { return !model->isLoadingData(); }));
    // Lets work still queued for the screen run first, so the zeros below do not just mean that it
    // was too early to look.
    runUntilIdle();
    EXPECT_EQ(model->rowCount(), 0u);
    EXPECT_EQ(screen->finished, 0);

    signIn(kXiaoming);
    base::Value page = server::FeedApi::feedWorld()["feeds"];
    // The same race for a cached read: the sign-out comes right after the page was handed over for
    // parsing.
    model->getCellArrayFormCacheData(page.asArray().toArray(), false);
    signOut();
    ASSERT_TRUE(testsupport::settleThreads());
    EXPECT_EQ(model->rowCount(), 0u);
    EXPECT_EQ(screen->fromCache, 0);
    signIn(kXiaoming);
    // Read after signing in again, since the store belongs to a member. It shows that the reply
    // released after the sign-out was not stored either.
    EXPECT_EQ(store()->getAllRecordsByCategory(100)->size(), 0u);
}

TEST_F(KNNNewsFeedListModelTest, AHostilePageKeepsGoodEntriesAndShowsNoNull) {
    // The server answers this member with the damaged pages: odd entries on the first, a repeated
    // feed on the second, and a feed_list of the wrong kind on the third.
    signIn(200000005);
    const auto model = makeModel(100);
    loadAndWait(*model, false);
    std::vector<int64_t> ids = feedIds(*model);
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.front(), *server::FeedApi::feedWorld()["feeds"][size_t{0}]["id"].asInt64());
    for (size_t i = 0; i < model->rowCount(); ++i) {
        const auto item = model->feedAtIndex(static_cast<int64_t>(i));
        // A null in the reply must become an empty text, not the word "null" on the screen.
        EXPECT_EQ(item->userName().find("null"), std::string::npos);
        EXPECT_EQ(item->headUrl().find("null"), std::string::npos);
        EXPECT_GE(item->type(), 0);
    }
    // "9100000000900" came with numbers as texts.
    EXPECT_NE(std::find(ids.begin(), ids.end(), 9100000000900), ids.end());
    loadAndWait(*model, true);
    ids = feedIds(*model);
    EXPECT_EQ(std::set<int64_t>(ids.begin(), ids.end()).size(), ids.size()) << "the repeated feed shows once";
    std::vector<int64_t> stored;
    const auto cachedFeeds = store()->getAllRecordsByCategory(100);
    ASSERT_TRUE(cachedFeeds);
    for (const auto& feed : *cachedFeeds) {
        stored.push_back(feed["id"].asInt64().value_or(0));
    }
    EXPECT_EQ(std::set<int64_t>(stored.begin(), stored.end()).size(), stored.size()) << "and is stored once";
    EXPECT_EQ(std::count(stored.begin(), stored.end(), ids.front()), 1);

    loadAndWait(*model, true);
    ASSERT_EQ(screen->errors.size(), 1u) << "a feed_list that is no list is an error";
    // The failed page leaves the rows of the two good pages in place.
    EXPECT_EQ(model->rowCount(), ids.size());
}

TEST_F(KNNNewsFeedListModelTest, VoicePlayCountsRiseOnEveryRowOfTheVoice) {
    const auto model = makeModel(100);
    base::Value voiced = server::FeedApi::feedWorld()["feeds"][size_t{2}];
    base::Value twin = voiced;
    // The twin has another id but the same voice address, so one voice stands in two rows.
    twin.set("id", 1);
    model->getCellArrayFormCacheData({voiced, twin}, false);
    waitForScreen();
    const std::string url(*voiced["voice"]["voice_url"].asString());
    EXPECT_FALSE(model->incPlayCountByFeedVoiceUrl("nothing", 1));
    ASSERT_TRUE(model->incPlayCountByFeedVoiceUrl(url, 2));
    for (int64_t i = 0; i < 2; ++i) {
        const auto status = std::dynamic_pointer_cast<KNNSimpleFeedItem>(model->feedAtIndex(i));
        // The world's feed starts with 5 plays, and both rows must show 7 after two more.
        EXPECT_EQ(status->voice()->voicePlayCnt(), 5 + 2);
    }
    EXPECT_TRUE(model->incPlayCountByFeedID(0, 902, 1));
    // With several rows for one voice, the first one is returned.
    EXPECT_EQ(model->getVoiceFeedItemByVoiceUrl(url), model->feedAtIndex(0));
    // A new model has no rows, so the same address is not found: counts are looked up per model.
    EXPECT_FALSE(makeModel(100)->incPlayCountByFeedVoiceUrl(url, 1));
}

TEST_F(KNNNewsFeedListModelTest, RequestIdentifiers) {
    const auto model = makeModel(100);
    model->setRequestIdeArrayWithDoubleObject(1.5);
    // The same number again adds no second entry.
    model->setRequestIdeArrayWithDoubleObject(1.5);
    EXPECT_EQ(model->requestIdetifierArray().size(), 1u);
    // The identifier is the number as text with six decimals, and removal needs exactly this text;
    // "1.5" is another key.
    EXPECT_EQ(*model->requestIdetifierArray()[0]->identifier, "1.500000");
    model->cancelAllPreRequest();
    // Cancelling left the entry in the list, so it can still be removed once; the second removal
    // finds nothing.
    EXPECT_TRUE(model->delRequestIdeArrayByiden("1.500000"));
    EXPECT_FALSE(model->delRequestIdeArrayByiden("1.500000"));
}

} // namespace

TEST_F(KNNNewsFeedListModelTest, AFailedOrCancelledLoadEndsTheLoadingState) {
    const auto model = makeModel(100);
    // Covers both ways a load can fail: the server failing outright and a reply that carries an
    // error code.
    for (const server::Fault& fault : {server::Fault(server::Fault::ServerError), server::Fault::error(10)}) {
        server.failNext("feed/get", fault);
        model->loadMore(false, true);
        // The state is set during the call, before any reply, so a refresh header can rely on it
        // at once.
        EXPECT_TRUE(model->isLoadding());
        waitForScreen();
        EXPECT_FALSE(model->isLoadding()) << server::Fault::name(fault.kind);
        EXPECT_FALSE(model->isLoadingData());
    }
    // The pull-to-refresh header asks the model whether it loads: a refresh after the failures loads again.
    const auto feedCalls = [&] {
        const auto all = server.requests();
        return std::count_if(all.begin(), all.end(), [](const auto& r) { return r.method == "feed/get"; });
    };
    const auto calls = feedCalls();
    loadAndWait(*model, false);
    EXPECT_EQ(feedCalls(), calls + 1);
    EXPECT_FALSE(model->isLoadding()) << "a reply ends it too";

    server.failNext("feed/get", server::Fault::Stall);
    model->loadMore(false, true);
    ASSERT_TRUE(server.waitForStalled(1));
    // Both calls are made while the server still holds the request, so it is the cancel and not a
    // reply that ends the loading state.
    model->cancelCurrenRequest();
    model->didCancelLoad();
    EXPECT_FALSE(model->isLoadding());
    server.releaseStalled();
}
