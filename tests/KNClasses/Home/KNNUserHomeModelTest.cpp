// The typed timelines of a home against the stand-in: the request of each sub-page, paging by 15, stale and
// foreign replies thrown away and the sub-page loaded again, the items each list gives, duplicates dropped and
// the list kept within its bound.

#include "KNClasses/Home/UserHome/KNNUserHomeModel.h"
#include "KNClasses/Floors/NewsFeedModel/Neighbours/KNNUserHeadUrlRequest.h"
#include "KNClasses/Floors/NewsFeedModel/Neighbours/KNNUserHomeFeedItems.h"
#include "KNClasses/Home/UserHome/KNNUserHomeDeletePosts.h"
#include "tests/KNClasses/Home/HomeScreenFixture.h"

#include "KCCommon/KCBaseRequest.h"

#include "platform/base/Json.h"

#include <gtest/gtest.h>

namespace {

using hometest::HomeScreenTest;
using hometest::kLina;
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
        // The ids run from firstId up to firstId + count - 1, so a first id of 15 and a count of
        // 15 give 15 to 29.
        base::Array list;
        for (int64_t id = firstId; id < firstId + count; ++id) {
            list.emplace_back(base::Dictionary{{"id", base::Value(id)},
                                               {"content", base::Value("第" + std::to_string(id) + "条")},
                                               {"time", base::Value(int64_t{1355100000})}});
        }
        base::Value reply(base::Dictionary{});
        reply.set("status_list", std::move(list));
        // The total is independent of the entries in the list: 15 entries with a total of 400 tell
        // the model that more can be loaded.
        reply.set("count", total);
        // The reply names its sub-page as text. The model compares this with its current sub-page
        // and throws the reply away when they differ.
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
    // Two sub-pages of the same owner share "share/gets" and differ in type alone, "0" for 206 and
    // "1" for 207. The 403 to 405 pages use the same methods as 204 to 206.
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
        // Both sides are optional, so for blogs and statuses this checks that no type is sent at
        // all.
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
    // The second call finds a load under way and marks the model for a reload. When the first
    // reply arrives it is dropped and page 1 is asked for again, which makes two calls in total.
    model->loadMore(false, true);
    EXPECT_TRUE(model->isPageChangeReload());
    answered();
    EXPECT_EQ(callsOf("status/gets"), first + 2) << "a fresh first page after the dropped reply";
    const std::vector<int64_t> shown = idsOf(*model);
    ASSERT_FALSE(shown.empty());

    // A reply naming another sub-page, or none, changes nothing and loads the current one again.
    for (const char* identifier : {"204", ""}) {
        SCOPED_TRACE(identifier);
        // The reply is built for the right sub-page and then relabelled, so the identifier is the
        // sole reason to refuse it. Had it been accepted, the ids 9000 to 9002 would appear in the
        // list.
        base::Value foreign = statusReply(205, 9000, 3, 3);
        foreign.set(std::string(KCBaseRequest::kRequestIdentifierKey), std::string(identifier));
        const size_t before = callsOf("status/gets");
        model->didFinishLoad(foreign);
        answered();
        // The extra call is the reload, and its answer gives the same ids as before.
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
    // Thirteen more pages with ids of their own (300 to 314, 400 to 414 and so on) bring 195
    // items. With the 29 before them that would be 224, so the list has to be trimmed to stay
    // within 200.
    for (int page = 3; page <= 15; ++page) {
        loadWith(*model, true, statusReply(205, page * 100, 15, 400));
        EXPECT_LE(model->resultAry().size(), 200u);
    }
    // Items and entries are parallel lists, so trimming one means trimming the other by the same
    // rows.
    EXPECT_EQ(model->entries().size(), model->resultAry().size());
    // A refresh whose reply holds nothing empties the list.
    loadWith(*model, false, statusReply(205, 1, 0, 0));
    EXPECT_TRUE(model->resultAry().empty());
    EXPECT_FALSE(model->isFeedListHasMore());
}

TEST_F(KNNUserHomeModelTest, ListsGiveTheirKindsOfItems) {
    const base::Value blogs =
        base::Json::read(R"({"blog_list":[{"id":1,"title":"游记","content":"第一天"},{}],"user_id":600100001})")
            .value_or(base::Value());
    // itemsOfReply is static and needs no loaded model. The same blog entry becomes type 2012 on
    // sub-page 403 and type 601 on 204.
    const auto pageBlogs = KNNUserHomeModel::itemsOfReply(403, blogs, 600100001, "凯沃网", "", 0);
    ASSERT_EQ(pageBlogs.size(), 1u) << "an empty entry gives no item";
    EXPECT_EQ(std::any_cast<KNNNewsFeedItemPtr>(pageBlogs[0])->type(), 2012);
    base::Value own = blogs;
    // With the reply's user_id removed, the item's user has to come from the id passed in.
    own.erase("user_id");
    const auto memberBlogs = KNNUserHomeModel::itemsOfReply(204, own, kXiaoming, "王小明", "", 0);
    ASSERT_EQ(memberBlogs.size(), 1u);
    EXPECT_EQ(std::any_cast<KNNNewsFeedItemPtr>(memberBlogs[0])->type(), 601);
    EXPECT_EQ(std::any_cast<KNNNewsFeedItemPtr>(memberBlogs[0])->userId(), kXiaoming);

    // Shares of kinds outside the list are left out; any sub-page outside the tables gives nothing.
    const base::Value shares = base::Json::read(R"({"item_list":[
        {"id":1,"type":3,"title":"不列出"},
        {"id":2,"type":107,"title":"冬天去哪儿看雪","user_id":200000001,"user_name":"王小明"}]})")
                                   .value_or(base::Value());
    // Type 3 is not among the listed kinds and type 107 is, so one of the two shares remains.
    EXPECT_EQ(KNNUserHomeModel::itemsOfReply(206, shares, kXiaoming, "王小明", "", 0).size(), 1u);
    EXPECT_TRUE(KNNUserHomeModel::itemsOfReply(999, shares, kXiaoming, "王小明", "", 0).empty());

    // Entries that name no feed (no id, an id of 0 or of no number) are dropped, on every kind of page.
    for (const auto& [page, reply] : std::vector<std::pair<int32_t, const char*>>{
             {205, R"({"status_list":[{"content":"无号"},{"id":0,"content":"零"},{"id":"x","content":"字"},
                                      {"id":7,"content":"有号"}]})"},
             {204, R"({"blog_list":[{"title":"无号"},{"id":8,"title":"有号"}]})"},
             {206, R"({"item_list":[{"type":107,"title":"无号"},{"id":9,"type":107,"title":"有号"}]})"}}) {
        // The optional last argument collects the raw entries that gave an item. It has to skip
        // the same ones as the item list, or the two would no longer match row by row.
        base::Array entries;
        const auto items = KNNUserHomeModel::itemsOfReply(page, base::Json::read(reply).value_or(base::Value()),
                                                          kXiaoming, "王小明", "", 0, &entries);
        ASSERT_EQ(items.size(), 1u) << page;
        // The status reply has four entries and keeps the one with id 7; the missing id, the 0 and
        // the "x" all count as no id.
        EXPECT_NE(std::any_cast<KNNNewsFeedItemPtr>(items[0])->feedId(), 0) << page;
        EXPECT_EQ(entries.size(), 1u) << page;
    }
}

TEST_F(KNNUserHomeModelTest, StatusesTakeTheirTypeFromOriginVoiceAndAuthor) {
    struct Case {
        const char* fields;
        int64_t author;
        int32_t type;
    };
    const std::string origin =
        R"("origin":{"id":77,"user_id":200000002,"user_name":"李娜","head_url":"h.jpg","content":"原文",)"
        R"("comment_count":4,"time":1355100000000})";
    const std::string voice = R"("voice":{"voice_url":"v.mp3","voice_id":9})";
    // A null fields pointer means the status forwards the origin above, and an empty string means
    // it has none. The author decides between the two families of codes: 503 and 504 for the
    // member, 2108 and 2109 for the page. An empty origin object counts as no origin.
    const Case cases[] = {
        {"", kXiaoming, 503},      {"\"origin\":{},", kXiaoming, 503},
        {nullptr, kXiaoming, 504}, {nullptr, 600100001, 2109},
        {"", 600100001, 2108},
    };
    for (const Case& c : cases) {
        const std::string fields = c.fields ? c.fields : origin + ",";
        SCOPED_TRACE(fields + std::to_string(c.author));
        // The fragment ends with its own comma, so it can stand before the id or be empty and
        // still give valid JSON.
        const std::string body = "{" + fields + R"("id":5,"content":"今天","comment_count":3,"user_name":"王小明",)" +
                                 R"("user_id":)" + std::to_string(c.author) + "}";
        const auto item =
            KNNUserHomeStatusFeedItemClass::getNewsFeedWithData(base::Json::read(body).value_or(base::Value()), 0);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->type(), c.type);
        // The status has 3 comments and its origin 4, so a count taken from the wrong level would
        // show.
        EXPECT_EQ(item->commentsCount(), 3);
        EXPECT_EQ(item->userName(), "王小明");
        EXPECT_EQ(item->feedSourceId(), 5);
        EXPECT_EQ(static_cast<bool>(item->originInfo()), c.type == 504 || c.type == 2109);
    }
    // This status has both an origin and a voice. The type becomes 580 instead of 504, but the
    // origin's details are still read in full.
    const auto both = KNNUserHomeStatusFeedItemClass::getNewsFeedWithData(
        base::Json::read("{" + origin + "," + voice + R"(,"id":6,"user_id":200000001})").value_or(base::Value()), 0);
    ASSERT_TRUE(both && both->originInfo());
    EXPECT_EQ(both->type(), 580) << "a voice replaces the forward's code";
    const StatusOriginInfo& quoted = *both->originInfo();
    EXPECT_EQ(quoted.feedID(), 77);
    EXPECT_EQ(quoted.userID(), kLina);
    EXPECT_EQ(quoted.userName(), "李娜");
    EXPECT_EQ(quoted.headURL(), "h.jpg");
    EXPECT_EQ(quoted.commentCount(), 4);
    // This value does not fit in 32 bits, so the time has to stay 64 bits wide all the way.
    EXPECT_EQ(quoted.time(), 1355100000000);
    ASSERT_TRUE(quoted.content());
    EXPECT_EQ(quoted.content()->richText(), "原文");
}

TEST_F(KNNUserHomeModelTest, BlogsReadCountsCategoryAndVisibility) {
    struct Case {
        const char* visible;
        int32_t expected;
    };
    // A missing value reads as 0; one that is no number keeps 99.
    const Case cases[] = {{nullptr, 0}, {"4", 4}, {"\"-1\"", -1}, {"\"好友\"", 99}, {"[]", 99}};
    for (const Case& c : cases) {
        std::string body =
            R"({"id":8,"title":"游记","content":"第一天","cate":"旅行","view_count":20,"comment_count":2)";
        // The body is left open so that visible can be added or left out before the closing brace.
        if (c.visible) {
            body += std::string(R"(,"visible":)") + c.visible;
        }
        body += "}";
        SCOPED_TRACE(body);
        const auto blog =
            KNNUserHomeBlogFeedItemClass::getNewsFeedWithData(base::Json::read(body).value_or(base::Value()), 0);
        ASSERT_TRUE(blog);
        EXPECT_EQ(blog->visible(), c.expected);
        EXPECT_EQ(blog->cate(), "旅行");
        EXPECT_EQ(blog->viewCount(), 20);
        EXPECT_EQ(blog->commentCount(), 2);
        ASSERT_TRUE(blog->content());
        EXPECT_EQ(blog->content()->richText(), "第一天");
    }
    // These are the values of an item that has read nothing. A parsed blog without visible reads
    // 0, so 99 remains just for a value that cannot be read.
    EXPECT_EQ(KNNUserHomeBlogFeedItemClass().commentCount(), -1);
    EXPECT_EQ(KNNUserHomeBlogFeedItemClass().visible(), 99);
}

TEST_F(KNNUserHomeModelTest, PlayCountsReachEveryRowOfTheVoice) {
    const auto model = KNNUserHomeModel::create(kXiaoming, 205);
    EXPECT_FALSE(model->incPlayCountByFeedVoiceUrl("v.mp3", 1)) << "an empty list counts nothing";
    base::Value reply = statusReply(205, 1, 3, 3);
    // The list is taken out as an array, changed and put back with set, because editing the array
    // alone does not change the reply.
    base::Array list = reply["status_list"].asArray().toArray();
    // Rows 0 and 2 carry the same voice with different starting counts, 2 and 5, and row 1 has
    // none. An update therefore has to add to each row's own count instead of writing one shared
    // number.
    list[0].set("voice",
                base::Json::read(R"({"voice_url":"v.mp3","voice_id":9,"voice_count":2})").value_or(base::Value()));
    list[2].set("voice",
                base::Json::read(R"({"voice_url":"v.mp3","voice_id":9,"voice_count":5})").value_or(base::Value()));
    reply.set("status_list", base::Value(std::move(list)));
    loadWith(*model, false, reply);
    ASSERT_EQ(model->resultAry().size(), 3u);
    const auto voiceOf = [&](size_t row) { return knnTimelineVoiceOf(*model->feedAtIndex(row)); };
    ASSERT_TRUE(voiceOf(0) && voiceOf(2));
    EXPECT_FALSE(voiceOf(1));
    // The starting counts are read before the updates, so the checks below compare differences.
    const int32_t first = voiceOf(0)->voicePlayCnt();
    const int32_t last = voiceOf(2)->voicePlayCnt();

    // The voice is found once by its URL and once by its id 9. Together the calls add 1 + 2 = 3 to
    // both rows.
    EXPECT_TRUE(model->incPlayCountByFeedVoiceUrl("v.mp3", 1));
    EXPECT_TRUE(model->incPlayCountByFeedID(0, 9, 2)) << "the feed id is not consulted";
    // Feed 1 exists but no row has a voice with id 10, so nothing is counted and the call returns
    // false.
    EXPECT_FALSE(model->incPlayCountByFeedID(1, 10, 1));
    // An empty URL matches nothing, not even the row that has no voice.
    EXPECT_FALSE(model->incPlayCountByFeedVoiceUrl("", 1));
    EXPECT_EQ(voiceOf(0)->voicePlayCnt(), first + 3);
    EXPECT_EQ(voiceOf(2)->voicePlayCnt(), last + 3);
    // Two rows share this URL, and the first one is returned.
    EXPECT_EQ(model->getVoiceFeedItemByVoiceUrl("v.mp3"), model->feedAtIndex(0));
    EXPECT_FALSE(model->getVoiceFeedItemByVoiceUrl("w.mp3"));
}

TEST_F(KNNUserHomeModelTest, DeletesAndHeadRequestsSendTheirKeys) {
    KNNStatusDeletePost::requestWithId(0);
    KNNStatusDeletePost::requestWithId(31);
    KNNShareDeletePost::requestWithId(32, false);
    KNNBlogDeletePost::requestWithId(33);
    // The deletes are queued, so they have to settle before the calls are counted.
    settle();
    EXPECT_EQ(callsOf("status/remove"), 1u) << "an entry without an id is not queued";
    EXPECT_EQ(sent("status/remove", "status_id"), "31");
    // A status is deleted by status_id, while shares and blogs send their key as id.
    EXPECT_EQ(sent("status/remove", "id"), std::nullopt);
    EXPECT_EQ(sent("share/delete", "id"), "32");
    EXPECT_EQ(sent("share/delete", "type"), "1");
    EXPECT_EQ(sent("blog/delete", "id"), "33");

    const auto plain = KNNUserHeadUrlRequest::create();
    plain->getHeadUrlByUserId(kLina);
    answered();
    EXPECT_EQ(sent("user/getInfo", "type"), "2048");
    EXPECT_EQ(sent("user/getInfo", "uid"), std::to_string(kLina));
    // Without a size argument the head_url_switch parameter is left out entirely; the second
    // request below passes 2 and sends it.
    EXPECT_EQ(sent("user/getInfo", "head_url_switch"), std::nullopt);
    const auto sized = KNNUserHeadUrlRequest::create();
    sized->getHeadUrlByUserId(kLina, 2);
    answered();
    EXPECT_EQ(sent("user/getInfo", "head_url_switch"), "2");
}

} // namespace
