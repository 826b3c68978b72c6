// The comment list model against the stand-in: pages held oldest first without duplicates, the kind table,
// and comments built from reply dictionaries.

#include "KNClasses/Floors/NewsFeedShared/KNCommentListModel.h"

#include "core/Skin/KCResManager.h"
#include "tests/KCCommon/ApiFixture.h"

#include <gtest/gtest.h>

namespace {

// Loads comment lists through the fixture's server and checks the requests sent, the order of the
// comments held and the calls a delegate gets. The observer records those calls; model() attaches
// it to a new list, and waitForLoad() runs the loop until its count of finished loads grows or an
// error arrives. The remaining tests need no request: they ask the static lookups by kind, build
// single comments from dictionaries, and search ready-made lists for duplicates.
class Observer : public KNModelDelegate, public KNCommentListObserver {
public:
    void modelDidFinishLoad(KNModel&) override { ++finished; }
    void modelDidFailLoadWithError(KNModel&, const KCError& error) override { errors.push_back(error.code()); }
    void setTableViewDelegate(bool attached) override { attachments.push_back(attached); }
    int finished = 0;
    std::vector<int64_t> errors;
    std::vector<bool> attachments;
};

class KNCommentListModelTest : public apitest::ApiFixture {
protected:
    // The observer is attached before the list is handed out, so no call from the first load can
    // be missed.
    std::shared_ptr<KNCommentListModel> model(base::Dictionary param) {
        auto made = KNCommentListModel::create(base::Value(std::move(param)));
        made->addDelegate(observer);
        return made;
    }
    // The count of finished loads adds up over a test, so the caller passes the number already
    // seen: 0 before the first page, 1 before the second. An error ends the wait too, and the
    // checks after it then fail instead of the wait running out.
    void waitForLoad(int finishedBefore) {
        ASSERT_TRUE(runUntil([&] { return observer->finished > finishedBefore || !observer->errors.empty(); }));
    }
    static std::vector<int64_t> ids(const KNCommentListModel& list) {
        std::vector<int64_t> out;
        for (const auto& comment : list.comments()) {
            out.push_back(comment->itemId());
        }
        return out;
    }

    // The fixture holds its own reference, so the observer lives through the whole test whatever
    // the model keeps.
    std::shared_ptr<Observer> observer = std::make_shared<Observer>();
};

// The server has 25 comments and a page holds 20. The first page brings the newest, 800000105 to
// 800000124, and the second the five older ones.
TEST_F(KNCommentListModelTest, PagesAreHeldOldestFirstAndEarlierPagesGoInFront) {
    auto list = model({{"comment_type", base::Value(int64_t{4})}, {"id", "3000000060001"}, {"owner_id", "600100001"}});
    list->load(false);
    waitForLoad(0);
    const auto sent = server.lastRequest("status/getComments");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->params.value("page_size"), "20");
    EXPECT_EQ(sent->params.value("has_at_id"), "1");
    EXPECT_EQ(list->total(), 25);
    EXPECT_TRUE(list->hasMore());
    auto first = ids(*list);
    ASSERT_EQ(first.size(), 20u);
    EXPECT_EQ(first.front(), 800000105);
    EXPECT_EQ(first.back(), 800000124);
    // The first load reports false and then true, once each; the order matters as much as the
    // values.
    EXPECT_EQ(observer->attachments, (std::vector<bool>{false, true}));

    // Passing true asks for the next page and keeps the comments already held; false above started
    // the list.
    list->load(true);
    waitForLoad(1);
    const auto all = ids(*list);
    ASSERT_EQ(all.size(), 25u);
    EXPECT_EQ(all.front(), 800000100);
    // Five older comments now stand in front, so the former first one has moved from index 0 to
    // index 5 and none appears twice.
    EXPECT_EQ(all[5], 800000105);
    EXPECT_FALSE(list->hasMore());
}

// Kind 9 is a gap inside the table, while -1 and 16 lie outside it. All three must give an empty
// method name, which keeps load() from sending a request.
TEST_F(KNCommentListModelTest, AKindWithoutAListSendsNothing) {
    // Counted first and compared later, so requests made while the fixture was set up do not
    // matter.
    const size_t before = server.requests().size();
    for (const int64_t kind : {9, -1, 16}) {
        auto list = model({{"comment_type", base::Value(kind)}, {"id", "1"}});
        EXPECT_TRUE(list->method().empty()) << kind;
        list->load(false);
    }
    // Gives a request that was wrongly queued the time to go out; without this the count below
    // could match too early.
    runUntilIdle();
    EXPECT_EQ(server.requests().size(), before);
    EXPECT_EQ(observer->finished, 0);
}

// The same kind answers to different field names depending on the two further arguments: kind 4
// gives "id" for (1, 0) but "status_id" for (0, 0). A combination without an entry gives no value,
// so callers have to expect that.
TEST_F(KNCommentListModelTest, KindTable) {
    EXPECT_EQ(KNCommentListModel::fieldName(4, 1, 0), "id");
    EXPECT_EQ(KNCommentListModel::fieldName(4, 0, 0), "status_id");
    EXPECT_EQ(KNCommentListModel::fieldName(5, 0, 0), "cid");
    EXPECT_EQ(KNCommentListModel::fieldName(6, 0, 1), "owner_id");
    EXPECT_EQ(KNCommentListModel::fieldName(8, 1, 0), std::nullopt);
    EXPECT_EQ(KNCommentListModel::fieldName(8, 0, 1), "userId");
    EXPECT_EQ(KNCommentListModel::fieldName(13, 1, 0), "pid");
    EXPECT_EQ(KNCommentListModel::fieldName(9, 1, 0), std::nullopt);
    // A second argument of 2 finds no field name.
    EXPECT_EQ(KNCommentListModel::fieldName(2, 2, 0), std::nullopt);
    EXPECT_EQ(KNCommentListModel::getListKeyFromType(5), "reply_list");
    EXPECT_EQ(KNCommentListModel::getListKeyFromType(8), "gossip_list");
    EXPECT_EQ(KNCommentListModel::titleFromCommentType(10), "语音状态评论");
    // An unknown kind still gets the general title, unlike its method name, which is empty.
    EXPECT_EQ(KNCommentListModel::titleFromCommentType(-1), "评论");
    // The same method that kind 4 uses in the paging test.
    EXPECT_EQ(KNCommentListModel::methodNameFromCommentType(15), "status/getComments");
}

TEST_F(KNCommentListModelTest, CommentsFromDictionaries) {
    // The user id is 2 to the 32nd plus 101, so a 32-bit read would give 101. The blanks around
    // the content and the voice note's standing sentence are there to be removed.
    const auto voice = KNNCommentItem::itemWithDicInfo(base::Value(base::Dictionary{
        {"id", base::Value(int64_t{5})},
        {"user_id", base::Value(int64_t{4294967397})},
        {"user_name", "赵敏"},
        {"user_urls", base::Value(base::Dictionary{{"tiny_url", "http://img/t.jpg"}})},
        {"time", base::Value(int64_t{1355065800123})},
        {"content", "  好的这是一条语音评论。  "},
        {"voice", base::Value(base::Dictionary{{"voice_url", "http://v/1.mp3"}, {"voice_length", 5}})}}));
    EXPECT_EQ(voice->user_id(), "4294967397");
    // Without a head picture of its own, the comment takes the small one from "user_urls".
    EXPECT_EQ(voice->head_url(), "http://img/t.jpg");
    // The server counts milliseconds and the date seconds: 1355065800123 becomes 1355065800.123.
    EXPECT_DOUBLE_EQ(voice->time().timeIntervalSince1970(), 1355065800.123);
    ASSERT_TRUE(voice->voice());
    ASSERT_TRUE(voice->content());
    // A comment with a voice part keeps room at the end of its last line.
    EXPECT_EQ(voice->content()->lastLinePadding(), KNNCommentItem::kVoicePadding);
    // The name first, then only the words before the note.
    ASSERT_TRUE(voice->content()->richData());
    ASSERT_EQ(voice->content()->richData()->size(), 2u);
    EXPECT_EQ(voice->content()->richData()->at(1)->text(), "好的");

    const auto whisper = KNNCommentItem::itemWithDicInfo(
        base::Value(base::Dictionary{{"id", 6}, {"whisper", true}, {"user_name", "a"}, {"content", "x"}}));
    EXPECT_TRUE(whisper->whisper());
    EXPECT_EQ(KNNCommentItem::ugcTypeWithNewsFeedType(8027), 6);
    EXPECT_EQ(KNNCommentItem::ugcTypeWithNewsFeedType(504), 5);
    // A feed type without a match gives 0.
    EXPECT_EQ(KNNCommentItem::ugcTypeWithNewsFeedType(111), 0);
}

// The search relies on the list being sorted by time, so each kind of list needs the function for
// its own direction: isCommentObjectExit() for oldest first, isGossipObjectExit() for newest
// first.
TEST_F(KNCommentListModelTest, DuplicateTestsHalveTheTimeOrder) {
    KNCommentListModel::Comments ascending;
    // Seven comments with ids 100 to 106 and times 1000 to 1060 in steps of 10.
    for (int64_t i = 0; i < 7; ++i) {
        ascending.push_back(KNNCommentItem::itemWithDicInfo(base::Value(
            base::Dictionary{{"id", base::Value(100 + i)}, {"time", base::Value(1000 + i * 10)}, {"user_name", "n"}})));
    }
    // Equal to the fifth comment in id and time, but a separate object, so the match cannot come
    // from comparing pointers.
    const auto again =
        KNNCommentItem::itemWithDicInfo(base::Value(base::Dictionary{{"id", 104}, {"time", 1040}, {"user_name", "n"}}));
    // Shares its time with comment 104 but not its id, so an equal time alone is no duplicate.
    const auto fresh =
        KNNCommentItem::itemWithDicInfo(base::Value(base::Dictionary{{"id", 200}, {"time", 1040}, {"user_name", "n"}}));
    EXPECT_TRUE(KNCommentListModel::isCommentObjectExit(*again, ascending));
    EXPECT_FALSE(KNCommentListModel::isCommentObjectExit(*fresh, ascending));
    KNCommentListModel::Comments descending(ascending.rbegin(), ascending.rend());
    EXPECT_TRUE(KNCommentListModel::isGossipObjectExit(*again, descending));
    EXPECT_FALSE(KNCommentListModel::isCommentObjectExit(*again, {}));
}

} // namespace
