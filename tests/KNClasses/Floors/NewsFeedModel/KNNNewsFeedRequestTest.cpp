// One feed, or what a notification is about, fetched from the stand-in for the comment screen: which method
// and parameters each kind of info sends, the item each reply gives, and the failures the screen hears.

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedRequest.h"

#include "KNClasses/Floors/NewsFeedModel/KNNBlogFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedBlogFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedStatusFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSimpleFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/Neighbours/KNNotifyTypeManager.h"
#include "server/api/FeedApi.h"
#include "tests/KNClasses/Floors/NewsFeedModel/FeedListFixture.h"

#include <gtest/gtest.h>

#include <map>

namespace {

class RecordingFeedDelegate : public KNNGetOneNewsfeedDelegate {
public:
    void didGetOneNewsFeed(const KNNNewsFeedRequest::Answer& answer) override {
        // A success sets only the item and a failure only the error. Neither branch clears the
        // other field, so a recorder is good for one answer, and fetch() makes a new one each
        // time.
        if (answer) {
            item = *answer;
        } else {
            error = answer.error();
        }
        // Raised last because fetch() waits on it: once it is above zero, the item or error is
        // already stored.
        ++calls;
    }
    KNNNewsFeedItemPtr item;
    std::optional<base::Status> error;
    int calls = 0;
};

class KNNNewsFeedRequestTest : public testsupport::FeedListTest {
protected:
    // Sends one info and returns the recorder with its answer. Callers often write
    // fetch(...)->item: the recorder may go away at the end of that statement, but the copied
    // pointer keeps the item.
    std::shared_ptr<RecordingFeedDelegate> fetch(const char* info) {
        auto delegate = std::make_shared<RecordingFeedDelegate>();
        request = KNNNewsFeedRequest::create();
        // The local pointer owns the recorder for the whole wait, so it outlives the answer
        // however the request holds its delegate.
        request->setDelegate(delegate);
        request->sendNewsfeedResuestWithInfo(json(info));
        // A plain EXPECT, since gtest's fatal checks cannot be used in a function that returns a
        // value. If the wait fails, the recorder comes back with both fields empty, so callers
        // must check item or error before using them.
        EXPECT_TRUE(runUntil([&] { return delegate->calls > 0; })) << info;
        return delegate;
    }
    // Replaced by each fetch(). It stays alive after the answer, so a test can go on using the
    // request that the last info set up.
    std::shared_ptr<KNNNewsFeedRequest> request;
};

TEST_F(KNNNewsFeedRequestTest, EachKindAsksItsMethodWithItsParameters) {
    // A fid outranks the type: 502 with a fid goes to feed/getByIds, while 502 with a source_id
    // asks for the voice status. The type may also come as text, as in the "701" row.
    const struct {
        const char* info;
        const char* method;
        // Only the parameters listed here are compared, so a call may carry others without failing
        // the row.
        std::map<std::string, std::string> params;
    } cases[] = {
        {R"({"type": 502, "fid": 9100000000099})", "feed/getByIds", {{"fids", "9100000000099"}}},
        {R"({"type": 102, "source_id": 5, "owner_id": 6})",
         "share/get",
         {{"id", "5"}, {"uid", "6"}, {"with_source", "1"}}},
        {R"({"type": 100007, "source_id": 5, "owner_id": 6})", "share/get", {{"id", "5"}}},
        {R"({"type": 502, "source_id": 5, "owner_id": 6})",
         "status/getVoiceById",
         {{"voice_id", "5"}, {"owner_id", "6"}}},
        {R"({"type": 16, "source_id": 5, "owner_id": 6})", "status/get", {{"uid", "6"}, {"id", "5"}}},
        {R"({"type": 300006, "source_id": 5, "owner_id": 6})", "status/get", {{"uid", "6"}, {"id", "5"}}},
        {R"({"type": 1105, "source_id": 5, "owner_id": 6})", "place/getPoiCollectionFlow", {{"wantTo_id", "5"}}},
        {R"({"type": 129, "source_id": 5, "owner_id": 6})",
         "place/getCheckinComments",
         {{"id", "5"}, {"with_pci", "1"}}},
        {R"({"type": 1104, "source_id": 5, "owner_id": 6})",
         "place/getEvaluationComments",
         {{"user_id", "6"}, {"with_evaluation", "1"}}},
        {R"({"type": 601, "source_id": 5, "owner_id": 6})", "blog/get", {{"id", "5"}, {"user_id", "6"}}},
        {R"({"type": 543, "source_id": 5, "owner_id": 6, "photo_id": 77})",
         "photos/get",
         {{"pid", "77"}, {"uid", "6"}}},
        {R"({"type": 543, "source_id": 5, "owner_id": 6})", "photos/get", {{"uid", "6"}}},
        {R"({"type": "701", "source_id": 5, "owner_id": 6, "password": "pw"})",
         "photos/get",
         {{"pid", "5"}, {"password", "pw"}, {"has_at_id", "1"}}},
        {R"({"type": 300001, "source_id": 5, "owner_id": 6})",
         "photos/getPhotosWithChildId",
         {{"aid", "5"}, {"page_size", "9"}, {"page", "1"}}},
    };
    for (const auto& c : cases) {
        fetch(c.info);
        const auto sentCall = server.lastRequest();
        ASSERT_TRUE(sentCall) << c.info;
        EXPECT_EQ(sentCall->method, c.method) << c.info;
        for (const auto& [key, value] : c.params) {
            EXPECT_EQ(sentCall->params.value(key), value) << c.info << " " << key;
        }
        // The table can only list parameters that must be there, so one that must be missing needs
        // its own check. The condition picks the 543 row without a photo_id: pid has to be left
        // out there, not filled from source_id 5 as in the "701" row.
        if (std::string(c.info).find("photo_id") == std::string::npos && std::string(c.method) == "photos/get" &&
            std::string(c.info).find("543") != std::string::npos) {
            EXPECT_FALSE(sentCall->params.has("pid"));
        }
    }
    // Counted before the fetch, so that an equal count afterwards proves the request failed by
    // itself, without asking the server.
    const size_t calls = server.requests().size();
    const auto unsupported = fetch(R"({"type": 105, "source_id": 5})");
    ASSERT_TRUE(unsupported->error);
    EXPECT_TRUE(unsupported->error->is(KNNNewsFeedRequest::Failure::UnsupportedKind)) << *unsupported->error;
    EXPECT_EQ(server.requests().size(), calls) << "kind 8 makes no call";
}

TEST_F(KNNNewsFeedRequestTest, LikeNotificationsCountAsWhatTheyAreAbout) {
    // Each pair is a notification code and the code of what was liked, with -1 for a code that is
    // no like. 400001 and 400136 come out 300000 lower, but 400701 gives 16, so subtracting is no
    // general rule, and 300004 shows that the 3000xx codes are not all likes. The mapping explains
    // why 300006 sends the same call as 16 in the test above.
    const std::pair<int32_t, int32_t> cases[] = {{300001, 19},     {300002, 18}, {300003, 17},
                                                 {300006, 16},     {400701, 16}, {400001, 100001},
                                                 {400136, 100007}, {300004, -1}, {19, -1}};
    for (const auto& [type, parent] : cases) {
        EXPECT_EQ(KNNotifyTypeManager::convertType(type), parent) << type;
        // Both functions must agree: a code is a like message exactly when it has a parent.
        EXPECT_EQ(KNNotifyTypeManager::isLikeMessage(type), parent != -1) << type;
    }
}

TEST_F(KNNNewsFeedRequestTest, RepliesGiveItemsForTheCommentScreen) {
    // The type of 0 does not matter beside a fid. The item takes its own code, 503, from the feed
    // that came back.
    const auto feed = fetch(R"({"type": 0, "fid": 9100000000099})");
    ASSERT_TRUE(feed->item);
    EXPECT_EQ(feed->item->feedId(), 9100000000099);
    EXPECT_EQ(feed->item->newsFeedCellType(), 3);
    EXPECT_EQ(feed->item->type(), 503);

    // The cast doubles as a check of the class: a missing item or one of another class gives null,
    // and the ASSERT stops the test before it is used.
    const auto blog = std::dynamic_pointer_cast<KNNBlogFeedItem>(fetch(R"({"type": 601, "source_id": 880001})")->item);
    ASSERT_TRUE(blog);
    EXPECT_EQ(blog->title()->richText(), "我的毕业论文致谢");
    EXPECT_EQ(blog->commentsCount(), 3);
    EXPECT_EQ(blog->like_count(), 8);

    // Asked with the notification code 18, but the item carries the feed code 701. The source_id
    // is the photo's own id here, and the album id comes from the reply.
    const auto photo = std::dynamic_pointer_cast<KNNPhotoFeedItem>(
        fetch(R"({"type": 18, "source_id": 6100000002, "owner_id": 200000002})")->item);
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->type(), 701);
    EXPECT_EQ(photo->photos().front()->mediaID(), 6100000002);
    EXPECT_EQ(photo->albumId(), "990001");

    // A like of an album: 300001 stands for 19, so source_id is the album id and the item holds
    // the photos of the album.
    const auto set = std::dynamic_pointer_cast<KNNPhotoFeedItem>(
        fetch(R"({"type": 300001, "source_id": 990001, "owner_id": 200000002})")->item);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->type(), 65529);
    EXPECT_EQ(set->photos().size(), 3u);
    EXPECT_EQ(set->albumName(), "冬天的北京");

    // Unlike the photo above, these items keep the code they were asked with, and the action word
    // follows that code.
    const struct {
        const char* info;
        int32_t type;
        const char* action;
        const char* place;
    } places[] = {{R"({"type": 1101, "source_id": 51005})", 1101, "报到", "三里屯"},
                  {R"({"type": 1104, "source_id": 61003, "owner_name": "赵敏"})", 1104, "评价", "海底捞"},
                  {R"({"type": 1105, "source_id": 71004})", 1105, "想去", "长城"}};
    for (const auto& c : places) {
        const auto item = std::dynamic_pointer_cast<KNNSimpleFeedItem>(fetch(c.info)->item);
        ASSERT_TRUE(item) << c.info;
        EXPECT_EQ(item->type(), c.type);
        EXPECT_EQ(item->action(), c.action);
        ASSERT_TRUE(item->place());
        EXPECT_EQ(item->place()->name()->richText(), c.place);
        EXPECT_TRUE(item->content());
    }
}

TEST_F(KNNNewsFeedRequestTest, SharesAndStatusesByTheirOwnReplies) {
    // The share ids here are above 4294967295, so they survive only if they are read and sent as
    // 64-bit numbers.
    const auto blog = std::dynamic_pointer_cast<KNNSharedBlogFeedItem>(
        fetch(R"({"type": 102, "source_id": 5000000000101, "owner_id": 200000001})")->item);
    ASSERT_TRUE(blog);
    EXPECT_EQ(blog->type(), 102);
    EXPECT_EQ(blog->title()->richText(), "冬天的北京");
    EXPECT_EQ(blog->userId(), 200000001);
    EXPECT_EQ(blog->sourceUserName(), "李娜");

    // The item's code need not be the one asked with: 100001 gives 2009 here, and 104 gives 103
    // below.
    const auto album = std::dynamic_pointer_cast<KNNSharedPhotoFeedItem>(
        fetch(R"({"type": 100001, "source_id": 5000000000103, "owner_id": 200000001})")->item);
    ASSERT_TRUE(album);
    EXPECT_EQ(album->type(), 2009);
    ASSERT_TRUE(album->attachMents());
    EXPECT_EQ(album->attachMents()->size(), 3u) << "one attachment per photo of the album";
    EXPECT_EQ(album->albumName(), "冬天的北京");

    const auto photo = std::dynamic_pointer_cast<KNNSharedPhotoFeedItem>(
        fetch(R"({"type": 104, "source_id": 5000000000104, "owner_id": 200000001})")->item);
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->type(), 103);
    EXPECT_EQ(photo->albumId(), 990001);
    EXPECT_EQ(photo->attachMent()->mediaID(), 6100000002);

    const auto link = fetch(R"({"type": 107, "source_id": 5000000000102, "owner_id": 200000001})")->item;
    ASSERT_TRUE(link);
    EXPECT_EQ(link->type(), 107);

    // This and the next fetch send the same type and owner, so only the reply can tell them apart:
    // a forwarded status becomes a shared item with 504, the member's own a plain one with 503.
    // The source owner is the member who wrote the original, not the one who forwarded it.
    const auto forwarded = std::dynamic_pointer_cast<KNNSharedStatusFeedItem>(
        fetch(R"({"type": 16, "source_id": 3000000000102, "owner_id": 200000001})")->item);
    ASSERT_TRUE(forwarded);
    EXPECT_EQ(forwarded->type(), 504);
    EXPECT_EQ(forwarded->content()->richText(), "论文终于交了！");
    EXPECT_EQ(forwarded->sourceOwnerID(), 200000002);
    const auto own = fetch(R"({"type": 16, "source_id": 3000000000101, "owner_id": 200000001})")->item;
    ASSERT_TRUE(own);
    EXPECT_EQ(own->type(), 503);
    EXPECT_EQ(own->userId(), 200000001);
}

TEST_F(KNNNewsFeedRequestTest, FailuresReachTheDelegateWithTheirCodes) {
    // No row with a fid has a type, as the fid is enough. The first two rows ask for the same
    // feed: no password gives 20701, a wrong one 20003, so the screen can tell asking for a
    // password from refusing one.
    const struct {
        const char* info;
        int64_t code;
    } cases[] = {
        {R"({"fid": 9100000000800})", 20701},
        {R"({"fid": 9100000000800, "password": "nope"})", 20003},
        {R"({"fid": 1})", 20105},
        {R"({"fid": 9100000000801})", 10002},
        // A reply without the object: an error, never an empty item.
        {R"({"type": 1101, "source_id": 404})", 20105},
    };
    for (const auto& c : cases) {
        const auto heard = fetch(c.info);
        ASSERT_TRUE(heard->error) << c.info;
        EXPECT_FALSE(heard->item) << c.info;
        EXPECT_EQ(heard->error->domain(), kKCErrorDomain) << c.info;
        EXPECT_EQ(heard->error->code(), c.code) << c.info;
    }
    // The failure carries the text the screen shows for it.
    EXPECT_EQ(fetch(R"({"fid": 9100000000800, "password": "nope"})")->error->message(),
              KCError::errorWithCode(20003, std::string_view("密码错误")).titleForError());
    // The same feed opens with the right password, so the two failures above came from the
    // password and not from a missing feed.
    const auto open = fetch(R"({"fid": 9100000000800, "password": "kelvor"})");
    ASSERT_TRUE(open->item);
    EXPECT_EQ(open->item->feedId(), 9100000000800);

    // An activity has no header cell on the comment screen.
    int64_t activity = 0;
    // Looks the id up by its type, 411, so the test does not depend on a fixed id. With several
    // such feeds the last one is used; with none, activity stays 0.
    for (const auto& feed : server::FeedApi::feedWorld()["feeds"].asArray()) {
        if (feed["type"].asInt64() == 411) {
            activity = *feed["id"].asInt64();
        }
    }
    // The joined string is a temporary that lives until the end of this statement, so the pointer
    // from c_str() is valid for the whole fetch.
    const auto noClass = fetch(("{\"fid\": " + std::to_string(activity) + "}").c_str());
    ASSERT_TRUE(noClass->error);
    // The feed exists, so this is the request's own failure for a reply that no item class takes,
    // unlike the server codes in the table.
    EXPECT_TRUE(noClass->error->is(KNNNewsFeedRequest::Failure::NoItem)) << *noClass->error;

    // A reply without the object it was asked for gives no item, so the screen hears an error.
    fetch(R"({"type": 1101, "source_id": 51005})");
    // Uses the request left by the fetch just above, so the reply is dealt with as one for a 1101
    // check-in. It has a comment list but no check-in, and must give null.
    EXPECT_EQ(request->dealNotifyResult(json(R"({"comment_list": []})")), nullptr);
}

} // namespace
