// Paging places: what a load sends to "place/poiList", how replies add up with rows the screen put in, when
// paging ends and that a first-page load may page again; the quick check-in list and its rows.

#include "KNClasses/Floors/Location/KNPoiListModel.h"
#include "KNClasses/Floors/Lists/KNModelDelegate.h"

#include "tests/KCCommon/ApiFixture.h"

#include <gtest/gtest.h>

namespace {

// Checks how the place list pages and how the quick check-in list prepares its rows. Some tests
// let a load run to the test server and look at the request and the rows; others use loadAnswered,
// which starts a load, cancels its call and hands in a reply built here, so that totals and row
// counts can be chosen freely. The observer counts starts and finishes and keeps error codes,
// which is also how the tests know when to stop waiting.
class Observer final : public KNModelDelegate {
public:
    void modelDidStartLoad(KNModel&) override { ++started; }
    void modelDidFinishLoad(KNModel&) override { ++finished; }
    void modelDidFailLoadWithError(KNModel&, const KCError& error) override { codes.push_back(error.code()); }
    int started = 0;
    int finished = 0;
    std::vector<int64_t> codes;
};

// The index goes into both id and name, so a row's id shows its place in the whole list: index 44
// gives "P44".
base::Value place(int index) {
    return base::Value(base::Dictionary{{"pid", base::Value("P" + std::to_string(index))},
                                        {"poi_name", base::Value("地点" + std::to_string(index))}});
}

// The count is the total over all pages, not the rows in this reply: reply(45, 40, 5) is the last
// page, with rows 40 to 44. With nullopt the key is left out altogether.
base::Value reply(std::optional<int64_t> count, int from, int rows, bool withInfo = false) {
    base::Array list;
    for (int i = from; i < from + rows; ++i) {
        list.push_back(place(i));
    }
    base::Value value(base::Dictionary{{"poi_list", base::Value(std::move(list))}});
    if (count) {
        value.set("count", *count);
    }
    if (withInfo) {
        value.set("info", base::Value(base::Dictionary{{"address", base::Value("海淀区")}}));
    }
    return value;
}

class KNPoiListModelTest : public apitest::ApiFixture {
protected:
    void SetUp() override {
        ApiFixture::SetUp();
        model = KNPoiListModel::create();
        model->addDelegate(observer);
        model->query().set("lon_gps", base::Value(int64_t{116305500}));
        model->query().set("lat_gps", base::Value(int64_t{39992800}));
    }
    // A load whose reply the test hands in itself.
    void loadAnswered(bool more, const base::Value& answer) {
        // The load comes first so that the model sets up its paging as for a real page; its call
        // is then cancelled, leaving the reply handed in below as the one that counts.
        model->load(more);
        model->request()->cancelRequest();
        // The cancelled call may still reach the server; let it, before a test arms a fault.
        settle();
        model->didFinishLoad(answer);
    }

    std::shared_ptr<Observer> observer = std::make_shared<Observer>();
    std::shared_ptr<KNPoiListModel> model;
};

TEST_F(KNPoiListModelTest, ALoadSendsThePointAndTheFixedParameters) {
    model->setIsSearch(true);
    model->query().set("k", base::Value("咖啡 & 茶"));
    model->query().set("radius", base::Value(int64_t{2000}));
    model->load(true);
    EXPECT_EQ(observer->started, 1);
    ASSERT_TRUE(runUntil([&] { return observer->finished + static_cast<int>(observer->codes.size()) > 0; }));
    const auto sent = server.lastRequest("place/poiList");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->params.value("session_key"), session.sessionKey);
    EXPECT_EQ(sent->params.value("page"), "1") << "a search pages from its own index";
    EXPECT_EQ(sent->params.value("page_size"), "20");
    EXPECT_EQ(sent->params.value("d"), "0");
    // The query asked for 2000, but 100 goes out: the model's fixed parameters win over what the
    // screen has set.
    EXPECT_EQ(sent->params.value("radius"), "100");
    EXPECT_EQ(sent->params.value("lon_gps"), "116305500");
    EXPECT_EQ(sent->params.value("lat_gps"), "39992800");
    EXPECT_EQ(sent->params.value("k"), "咖啡 & 茶");
}

TEST_F(KNPoiListModelTest, TheStandInsPlacesComeInPagesOfTwentyAndByKeyword) {
    // An error code ends the wait too, so a failed load shows up in the row checks that follow
    // instead of as a timeout.
    const auto loaded = [&](bool more) {
        const int before = observer->finished;
        model->load(more);
        EXPECT_TRUE(runUntil([&] { return observer->finished > before || !observer->codes.empty(); }));
    };
    loaded(false);
    ASSERT_EQ(model->resultAry().size(), 20u);
    EXPECT_TRUE(model->hasMore());
    // Rows are held as std::any and must be cast to exactly base::Value; any other type would
    // throw.
    EXPECT_EQ(std::any_cast<base::Value>(model->resultAry()[0])["poi_name"].asString(), "未名湖");
    loaded(true);
    EXPECT_GT(model->resultAry().size(), 30u);
    EXPECT_FALSE(model->hasMore());
    EXPECT_EQ(server.lastRequest("place/poiList")->params.value("page"), "2");

    // A search of its own pages from 1 and finds the names holding the keyword.
    model = KNPoiListModel::create();
    // The observer is shared with the first model and its count goes on rising, which loaded()
    // allows for by comparing with the value before the call.
    model->addDelegate(observer);
    model->query().set("lon_gps", base::Value(int64_t{116305500}));
    model->query().set("lat_gps", base::Value(int64_t{39992800}));
    model->query().set("k", base::Value("地铁站"));
    model->setIsSearch(true);
    loaded(true);
    ASSERT_EQ(model->resultAry().size(), 3u);
    for (const auto& row : model->resultAry()) {
        // The cast makes a temporary copy that lives until the end of this statement, so the text
        // has to be searched here and not kept.
        EXPECT_NE(std::any_cast<base::Value>(row)["poi_name"].asString()->find("地铁站"), std::string_view::npos);
    }
    EXPECT_FALSE(model->hasMore());
}

TEST_F(KNPoiListModelTest, RepliesAddUpUntilTheTotalIsReached) {
    loadAnswered(false, reply(45, 0, 20));
    // 45 places at 20 a page are 2.25 pages, rounded up to 3.
    EXPECT_EQ(model->totalPage(), 3);
    EXPECT_TRUE(model->hasMore());
    loadAnswered(true, reply(45, 20, 20));
    // The rows grow from 20 to 40 to 45. Only here do they reach the total, and so only now does
    // paging end.
    loadAnswered(true, reply(45, 40, 5));
    EXPECT_EQ(model->resultAry().size(), 45u);
    EXPECT_FALSE(model->hasMore());
    EXPECT_EQ(model->currentPageIdx(), 3);
    EXPECT_EQ(observer->finished, 3);
    EXPECT_EQ(std::any_cast<base::Value>(model->resultAry()[44])["pid"].asString(), "P44");

    // A first-page load (a new list) may page again.
    model->resultAry().clear();
    model->load(false);
    model->request()->cancelRequest();
    EXPECT_TRUE(model->hasMore());
}

TEST_F(KNPoiListModelTest, EdgesOfPaging) {
    struct Case {
        const char* name;
        // Rows placed in the list before the load, as a screen may do.
        size_t prefilled;
        base::Value answer;
        size_t rows;
        bool hasMore;
        int32_t pageIndex;
    };
    // Without a count the three rows are added, but paging ends and the index stays at 0. In the
    // second case 21 + 20 = 41 rows are past the total of 20. In the third, 20 of 40 rows leave
    // more to come, and an info object counted as a row would have made it 21.
    const Case cases[] = {
        {"no count ends paging", 0, reply(std::nullopt, 0, 3), 3, false, 0},
        {"rows put in by the screen count", 21, reply(20, 0, 20), 41, false, 1},
        {"an info object is not a row at 20 a page", 0, reply(40, 0, 20, true), 20, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model = KNPoiListModel::create();
        for (size_t i = 0; i < c.prefilled; ++i) {
            // Numbered from 100, so these ids cannot meet those of the reply, which start at 0.
            model->resultAry().emplace_back(place(static_cast<int>(100 + i)));
        }
        // A first-page load leaves rows already in the list alone: the 21 put in before it are
        // still there in the second case.
        loadAnswered(false, c.answer);
        EXPECT_EQ(model->resultAry().size(), c.rows);
        EXPECT_EQ(model->hasMore(), c.hasMore);
        EXPECT_EQ(model->currentPageIdx(), c.pageIndex);
    }
}

TEST_F(KNPoiListModelTest, AFailedPageIsToldAndKeepsTheRows) {
    // A total of 45 leaves pages open, so the next load has something to ask for.
    loadAnswered(false, reply(45, 0, 20));
    // Every call fails: the cancelled one of loadAnswered may reach the server only now, and must not take the
    // fault meant for the next page.
    server.failAlways("place/poiList", server::Fault::error(6, "网络不给力"));
    model->load(true);
    ASSERT_TRUE(runUntil([&] { return !observer->codes.empty(); }));
    EXPECT_EQ(observer->codes[0], 6);
    EXPECT_EQ(model->resultAry().size(), 20u);
    EXPECT_TRUE(shown->headsUps().empty()) << "the model shows nothing itself";
}

// Needs no fixture with a server, since this model sends nothing.
TEST(KNQuickReportModelTest, TheListIsCopiedWithItsMarksClearedAndNeverLoaded) {
    auto model = KNQuickReportModel::create();
    const auto observer = std::make_shared<Observer>();
    model->addDelegate(observer);
    base::Value entry = place(1);
    // Set to 1 so that the clearing can be seen; "isAppeared" is left out on purpose of the check
    // below, which expects it to be added as 0.
    entry.set("isSelected", int64_t{1});
    entry.set("total_vistited", int64_t{12});
    model->setPoiList(base::Array{entry});
    ASSERT_TRUE(model->poiList());
    EXPECT_EQ((*model->poiList())[0]["isSelected"].asInt64(), 0);
    EXPECT_EQ((*model->poiList())[0]["isAppeared"].asInt64(), 0);
    EXPECT_EQ((*model->poiList())[0]["total_vistited"].asInt64(), 12);
    model->load(false);
    model->load(true);
    EXPECT_EQ(observer->started, 0) << "nothing is asked of the server";
    // No list at all is a state of its own, told apart from a list that is there.
    model->setPoiList(std::nullopt);
    EXPECT_FALSE(model->poiList());

    struct Case {
        base::Value place;
        KNQuickReportTableItem expected;
    };
    // The first place shows the visit total, given as text, turned into "1200次到访", and
    // "self_checkin" marking the row selected. The last has no "pid" and so becomes an info row,
    // and its "isAppeared" of 1 is taken over as true. Without a total the detail stays unset.
    const Case rows[] = {
        {base::Value(base::Dictionary{{"pid", base::Value("B1")},
                                      {"poi_name", base::Value("未名湖")},
                                      {"total_vistited", base::Value("1200")},
                                      {"self_checkin", base::Value(true)}}),
         {"未名湖", "1200次到访", true, false, false}},
        {base::Value(base::Dictionary{{"pid", base::Value("")}, {"poi_name", base::Value("海淀区")}}),
         {"海淀区", std::nullopt, false, false, true}},
        {base::Value(base::Dictionary{{"poi_name", base::Value("博雅塔")}, {"isAppeared", base::Value(int64_t{1})}}),
         {"博雅塔", std::nullopt, false, true, true}},
    };
    for (const Case& c : rows) {
        const auto item = KNQuickReportTableItem::fromPlace(c.place);
        EXPECT_EQ(item.locName, c.expected.locName);
        EXPECT_EQ(item.locDetail, c.expected.locDetail);
        EXPECT_EQ(item.isSelected, c.expected.isSelected);
        EXPECT_EQ(item.isAppeared, c.expected.isAppeared);
        EXPECT_EQ(item.isInfo, c.expected.isInfo);
        // Either the appeared or the info mark highlights a row, but selection does not: the first
        // place is selected and stays plain.
        EXPECT_TRUE(item.highlighted() == (c.expected.isAppeared || c.expected.isInfo));
    }
}

} // namespace
