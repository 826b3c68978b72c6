// Publishing calls take effect once per request: a copy with the same session_key, call_id and sig gets the
// first reply and publishes nothing, whatever spoilt the reply of the first; another call_id is another post.
// A multi-photo publish is once per queue and photo, whatever the call_id.
#include "tests/server/StandInFixture.h"

#include <thread>

namespace servertest {
namespace {

using server::Fault;

class PublishOnceTest : public StandInFixture {
protected:
    void SetUp() override {
        StandInFixture::SetUp();
        session = server.signIn(kXiaoming);
    }

    HttpReply status(const std::string& text, const std::string& callId) {
        return callAs(session, "status/set", {{"status", text}, {"call_id", callId}});
    }
    std::vector<std::string> publishedStatuses() {
        std::vector<std::string> texts;
        for (const auto& post : server.posts().posts("status/set"))
            texts.push_back(post.fields.value("status"));
        return texts;
    }

    // One photo of a multi-photo queue, as the client sends it, under a call_id of its own.
    base::Value photoOfQueue(const server::Session& as, const std::string& queue, const std::string& photo,
                             const std::string& callId) {
        return json(postAs(as, "photos/uploadbin",
                           {{"qid", queue}, {"photo_id", photo}, {"photo_total", "2"}, {"call_id", callId}},
                           std::string("\xFF\xD8\xFF\xE0 jpeg", 9)));
    }

    server::Session session;
};

TEST_F(PublishOnceTest, CopyOfARequestGetsTheFirstReplyAndPublishesNothing) {
    base::Value first = json(status("第一条", "1.000001"));
    ASSERT_TRUE(first["id"].asInt64());

    base::Value copy = json(status("第一条", "1.000001"));
    EXPECT_EQ(copy, first);
    EXPECT_TRUE(server.lastRequest("status/set")->replayed);

    // The same text under another call_id is a post of its own.
    base::Value again = json(status("第一条", "1.000002"));
    EXPECT_NE(again["id"].asInt64(), first["id"].asInt64());
    EXPECT_FALSE(server.lastRequest("status/set")->replayed);
    EXPECT_EQ(publishedStatuses(), (std::vector<std::string>{"第一条", "第一条"}));

    const auto post = server.posts().posts("status/set").front();
    EXPECT_EQ(post.uid, kXiaoming);
    EXPECT_EQ(post.fields.value("call_id"), "1.000001");
    EXPECT_FALSE(post.fields.has("sig"));
}

TEST_F(PublishOnceTest, OnlyTheSameRequestIsACopy) {
    json(status("原文", "2.000001"));
    // A reused call_id with another text (another sig) is a new request, and another member's call_id is theirs.
    json(status("改过的", "2.000001"));
    server::Session lina = server.signIn(kLina);
    json(callAs(lina, "status/set", {{"status", "原文"}, {"call_id", "2.000001"}}));
    EXPECT_FALSE(server.lastRequest("status/set")->replayed);
    EXPECT_EQ(publishedStatuses(), (std::vector<std::string>{"原文", "改过的", "原文"}));
}

TEST_F(PublishOnceTest, ErrorRepliesAreNotKept) {
    base::Value refused = json(callAs(session, "share/publish", {{"call_id", "3.000001"}}));
    EXPECT_EQ(refused["error_code"].asInt64(), 100);
    // A fault's error never reached the method either; the copy publishes.
    server.failNext("status/set", Fault::error(40001, "发送过于频繁"));
    EXPECT_EQ(json(status("被拒的", "3.000002"))["error_code"].asInt64(), 40001);
    EXPECT_TRUE(json(status("被拒的", "3.000002"))["id"].asInt64());
    EXPECT_EQ(publishedStatuses(), std::vector<std::string>{"被拒的"});
    EXPECT_TRUE(server.posts().posts("share/publish").empty());
}

TEST_F(PublishOnceTest, ASpoiltReplyThenARetryPublishesOnce) {
    struct Case {
        const char* name;
        Fault fault;
        bool tookEffect; // the first call reached the method
    };
    const Case cases[] = {
        {"truncated", Fault::TruncatedBody, true}, {"non-UTF-8", Fault::NonUtf8Body, true},
        {"304", Fault::NotModified, true},         {"unparsable", Fault::UnparsableBody, true},
        {"empty", Fault::EmptyBody, true},         {"500", Fault::ServerError, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = std::string("状态 ") + c.name;
        const std::string callId = "4.00000" + std::to_string(++n);
        server.failNext("status/set", c.fault);
        status(text, callId);
        const size_t before = server.posts().posts().size();

        base::Value retried = json(status(text, callId));
        EXPECT_TRUE(retried["id"].asInt64());
        EXPECT_EQ(server.lastRequest("status/set")->replayed, c.tookEffect);
        EXPECT_EQ(server.posts().posts().size(), before + (c.tookEffect ? 0 : 1));
        EXPECT_EQ(publishedStatuses().back(), text);
    }
    EXPECT_EQ(publishedStatuses().size(), std::size(cases));
}

TEST_F(PublishOnceTest, CopiesArrivingTogetherPublishOnce) {
    std::vector<std::future<HttpReply>> replies;
    for (int i = 0; i < 6; ++i)
        replies.push_back(callInBackground(session, "status/set", {{"status", "同时"}, {"call_id", "5.000001"}}));
    std::optional<int64_t> id;
    for (auto& reply : replies) {
        base::Value answer = json(reply.get());
        ASSERT_TRUE(answer["id"].asInt64());
        if (id)
            EXPECT_EQ(answer["id"].asInt64(), id);
        id = answer["id"].asInt64();
    }
    EXPECT_EQ(publishedStatuses(), std::vector<std::string>{"同时"});
}

// A client that lost a reply, or was killed before it noted one, sends the photo again under a new call_id:
// the queue and the photo's place in it name the photo, so it is stored once; the closing call likewise.
TEST_F(PublishOnceTest, APhotoOfAQueueAndTheQueuesClosingCallTakeEffectOnceWhateverTheCallId) {
    const base::Value first = photoOfQueue(session, "1700000000123456", "0", "6.000001");
    ASSERT_TRUE(first["pid"].asInt64());
    EXPECT_EQ(photoOfQueue(session, "1700000000123456", "0", "6.000002"), first);
    EXPECT_TRUE(server.lastRequest("photos/uploadbin")->replayed);

    // Another photo of the queue, the same photo of another queue and another member's queue of that id are
    // photos of their own.
    EXPECT_NE(photoOfQueue(session, "1700000000123456", "1", "6.000003")["pid"], first["pid"]);
    EXPECT_NE(photoOfQueue(session, "1700000000123457", "0", "6.000004")["pid"], first["pid"]);
    EXPECT_NE(photoOfQueue(server.signIn(kLina), "1700000000123456", "0", "6.000005")["pid"], first["pid"]);
    EXPECT_FALSE(server.lastRequest("photos/uploadbin")->replayed);
    EXPECT_EQ(server.posts().posts("photos/uploadbin").size(), 4u);

    for (const char* callId : {"6.000006", "6.000007"})
        EXPECT_EQ(
            json(callAs(session, "photos/sendFeed", {{"qid", "1700000000123456"}, {"call_id", callId}}))["result"],
            base::Value(int64_t{1}));
    EXPECT_TRUE(server.lastRequest("photos/sendFeed")->replayed);
    EXPECT_EQ(server.posts().posts("photos/sendFeed").size(), 1u);

    // Without a queue a call is only itself.
    json(callAs(session, "photos/sendFeed", {{"call_id", "6.000008"}}));
    json(callAs(session, "photos/sendFeed", {{"call_id", "6.000009"}}));
    EXPECT_EQ(server.posts().posts("photos/sendFeed").size(), 3u);
}

} // namespace
} // namespace servertest
