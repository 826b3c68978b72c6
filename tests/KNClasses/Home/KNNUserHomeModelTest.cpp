// The typed timelines of a home against the stand-in: the request of each sub-page, paging by 15, stale and
// foreign replies thrown away and the sub-page loaded again, the items each list gives, duplicates dropped and
// the list kept within its bound.

#include "KNClasses/Home/UserHome/KNNUserHomeModel.h"
#include "tests/KNClasses/Home/HomeScreenFixture.h"

#include "KCCommon/KCBaseRequest.h"

#include "platform/base/Json.h"

#include <gtest/gtest.h>

namespace {

using hometest::HomeScreenTest;
using hometest::kXiaoming;

class KNNUserHomeModelTest : public HomeScreenTest {
protected:
    // Asks as the screen does, then answers with the reply in place of the stand-in's.
    void loadWith(KNNUserHomeModel& model, bool more, const base::Value& reply) {
        model.loadMore(more, true);
        model.request()->cancelRequest();
        model.didFinishLoad(reply);
        answered();
    }

    // A reply of the sub-page with statuses of the ids, as the request hands it back.
    static base::Value statusReply(int32_t pageId, int64_t firstId, int count, int64_t total) {
        base::Array list;
        for (int64_t id = firstId; id < firstId + count; ++id) {
            list.emplace_back(base::Dictionary{{"id", base::Value(id)},
                                               {"content", base::Value("第" + std::to_string(id) + "条")},
                                               {"time", base::Value(int64_t{1355100000})}});
        }
        base::Value reply(base::Dictionary{});
        reply.set("status_list", std::move(list));
        reply.set("count", total);
        reply.set(std::string(KCBaseRequest::kRequestIdentifierKey), std::to_string(pageId));
        return reply;
    }

    static std::vector<int64_t> idsOf(const KNNUserHomeModel& model) {
        std::vector<int64_t> ids;
        for (size_t i = 0; i < model.resultAry().size(); ++i) {
            ids.push_back(model.feedAtIndex(i)->feedId());
        }
        return ids;
    }
};

TEST_F(KNNUserHomeModelTest, EachSubPageAsksItsMethodFifteenAPage) {
    struct Case {
        int32_t page;
        const char* method;
        std::optional<std::string> type;
    };
    const Case cases[] = {
        {204, "blog/gets", std::nullopt}, {205, "status/gets", std::nullopt}, {206, "share/gets", "0"},
        {207, "share/gets", "1"},         {403, "blog/gets", std::nullopt},   {404, "status/gets", std::nullopt},
        {405, "share/gets", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const auto model = KNNUserHomeModel::create(kXiaoming, c.page);
        model->loadMore(false, true);
        answered();
        EXPECT_EQ(sent(c.method, "uid"), std::to_string(kXiaoming));
        EXPECT_EQ(sent(c.method, "type"), c.type);
        EXPECT_EQ(sent(c.method, "page"), "1");
        EXPECT_EQ(sent(c.method, "page_size"), "15");
        EXPECT_EQ(sent(c.method, "has_at_id"), "1");
        EXPECT_EQ(sent(c.method, "ne_gif"), "1");
        EXPECT_FALSE(model->isLoadingData());
    }
}

TEST_F(KNNUserHomeModelTest, ARefreshDuringALoadAndAForeignReplyAreDroppedAndReloaded) {
    const auto model = KNNUserHomeModel::create(kXiaoming, 205);
    // A refresh while the first load is under way sends nothing at once; the reply in flight is dropped.
    const size_t first = callsOf("status/gets");
    model->loadMore(false, true);
    model->loadMore(false, true);
    EXPECT_TRUE(model->isPageChangeReload());
    answered();
    EXPECT_EQ(callsOf("status/gets"), first + 2) << "a fresh first page after the dropped reply";
    const std::vector<int64_t> shown = idsOf(*model);
    ASSERT_FALSE(shown.empty());

    // A reply naming another sub-page, or none, changes nothing and loads the current one again.
    for (const char* identifier : {"204", ""}) {
        SCOPED_TRACE(identifier);
        base::Value foreign = statusReply(205, 9000, 3, 3);
        foreign.set(std::string(KCBaseRequest::kRequestIdentifierKey), std::string(identifier));
        const size_t before = callsOf("status/gets");
        model->didFinishLoad(foreign);
        answered();
        EXPECT_EQ(callsOf("status/gets"), before + 1);
        EXPECT_EQ(idsOf(*model), shown);
    }
}

TEST_F(KNNUserHomeModelTest, PagesDropTheirDuplicatesAndTheListStaysWithinItsBound) {
    const auto model = KNNUserHomeModel::create(kXiaoming, 205);
    loadWith(*model, false, statusReply(205, 1, 15, 400));
    ASSERT_EQ(model->resultAry().size(), 15u);
    EXPECT_TRUE(model->isFeedListHasMore());
    // The next page repeats the last status: it shows once.
    loadWith(*model, true, statusReply(205, 15, 15, 400));
    EXPECT_EQ(model->query().find("page"), base::Value(int64_t{2}));
    EXPECT_EQ(model->resultAry().size(), 29u);
    EXPECT_EQ(model->entries().size(), 29u) << "the entries follow the items";
    for (int page = 3; page <= 15; ++page) {
        loadWith(*model, true, statusReply(205, page * 100, 15, 400));
        EXPECT_LE(model->resultAry().size(), 200u);
    }
    EXPECT_EQ(model->entries().size(), model->resultAry().size());
    // A refresh whose reply holds nothing empties the list.
    loadWith(*model, false, statusReply(205, 1, 0, 0));
    EXPECT_TRUE(model->resultAry().empty());
    EXPECT_FALSE(model->isFeedListHasMore());
}

TEST_F(KNNUserHomeModelTest, ListsGiveTheirKindsOfItems) {
    const base::Value blogs =
        base::Json::read(R"({"blog_list":[{"id":1,"title":"游记","content":"第一天"},{}],"user_id":600100001})").value;
    const auto pageBlogs = KNNUserHomeModel::itemsOfReply(403, blogs, 600100001, "凯沃网", "", 0);
    ASSERT_EQ(pageBlogs.size(), 1u) << "an empty entry gives no item";
    EXPECT_EQ(std::any_cast<KNNNewsFeedItemPtr>(pageBlogs[0])->type(), 2012);
    base::Value own = blogs;
    own.erase("user_id");
    const auto memberBlogs = KNNUserHomeModel::itemsOfReply(204, own, kXiaoming, "王小明", "", 0);
    ASSERT_EQ(memberBlogs.size(), 1u);
    EXPECT_EQ(std::any_cast<KNNNewsFeedItemPtr>(memberBlogs[0])->type(), 601);
    EXPECT_EQ(std::any_cast<KNNNewsFeedItemPtr>(memberBlogs[0])->userId(), kXiaoming);

    // Shares of kinds outside the list are left out; any sub-page outside the tables gives nothing.
    const base::Value shares = base::Json::read(R"({"item_list":[
        {"id":1,"type":3,"title":"不列出"},
        {"id":2,"type":107,"title":"冬天去哪儿看雪","user_id":200000001,"user_name":"王小明"}]})")
                                   .value;
    EXPECT_EQ(KNNUserHomeModel::itemsOfReply(206, shares, kXiaoming, "王小明", "", 0).size(), 1u);
    EXPECT_TRUE(KNNUserHomeModel::itemsOfReply(999, shares, kXiaoming, "王小明", "", 0).empty());
}

} // namespace
