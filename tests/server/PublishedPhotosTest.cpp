// A member's multi-photo publish as the stand-in serves it back once its closing call came: the feed item names
// the album and carries the caption as the first photo's digest, each photo opens by its id, and the member's
// newest photos start with it.
#include "tests/server/StandInFixture.h"

#include "server/api/AlbumPhotosApi.h"

namespace servertest {
namespace {

// Each test publishes in two steps, upload and then close with the same queue id, and reads the
// result back through the feed, a single photo or the newest photos. The session is a fresh
// sign-in for each test.
class PublishedPhotosTest : public StandInFixture {
protected:
    void SetUp() override {
        StandInFixture::SetUp();
        session = server.signIn(kXiaoming);
    }

    // The photos of one queue as the client uploads them (the caption on the first, one blank on the others);
    // their ids.
    std::vector<int64_t> upload(const std::string& queue, int count, const std::string& caption) {
        std::vector<int64_t> ids;
        for (int i = 0; i < count; ++i) {
            // For queue "41" with two photos, the calls carry photo_id 0 and 1, call_id "41.0" and
            // "41.1", and photo_total 2 in both.
            const base::Value reply = json(postAs(session, "photos/uploadbin",
                                                  {{"qid", queue},
                                                   {"photo_id", std::to_string(i)},
                                                   {"photo_total", std::to_string(count)},
                                                   {"caption", i == 0 ? caption : " "},
                                                   {"aid", " "},
                                                   {"call_id", queue + "." + std::to_string(i)}},
                                                  std::string("\xFF\xD8\xFF\xE0 jpeg", 9)));
            // A reply without a pid adds 0 instead of being skipped, so ids[i] still belongs to
            // photo i.
            ids.push_back(reply["pid"].asInt64().value_or(0));
        }
        return ids;
    }
    void close(const std::string& queue) {
        EXPECT_EQ(json(callAs(session, "photos/sendFeed", {{"qid", queue}, {"send_feed", "1"}}))["result"],
                  base::Value(int64_t{1}));
    }
    base::Value photo(int64_t id) {
        return json(callAs(session, "photos/get", {{"pid", std::to_string(id)}, {"uid", std::to_string(kXiaoming)}}));
    }
    std::vector<int64_t> newest() {
        std::vector<int64_t> ids;
        // Asks for three entries, so two new photos leave room for just one of the earlier ones.
        const base::Value reply =
            json(callAs(session, "photos/getNewUploaded", {{"uid", std::to_string(kXiaoming)}, {"page_size", "3"}}));
        for (const base::Value& entry : reply["photo_list"].asArray()) {
            ids.push_back(entry["id"].asInt64().value_or(0));
        }
        return ids;
    }

    server::Session session;
};

TEST_F(PublishedPhotosTest, TheFeedItemNamesTheAlbumAndCarriesTheCaptionAsTheFirstPhotosDigest) {
    const auto ids = upload("41", 2, "海边的两张照片");
    close("41");
    const base::Value feeds = json(callAs(session, "feed/get", {{"page", "1"}}));
    const base::Value* item = nullptr;
    for (const base::Value& feed : feeds["feed_list"].asArray()) {
        // Takes the first matching item and keeps a pointer into feeds, which must therefore
        // outlive item. The user check passes over items of the same type from other members.
        if (feed["type"].asInt64() == 701 && feed["user_id"].asInt64() == static_cast<int64_t>(kXiaoming)) {
            item = &feed;
            break;
        }
    }
    // Has to be an ASSERT, since the lines below dereference item.
    ASSERT_NE(item, nullptr) << "the publish is in the feed";
    EXPECT_EQ((*item)["title"].asString(), "手机相册") << "the album, not the caption";
    EXPECT_EQ((*item)["source_id"].asInt64(), server::AlbumPhotosApi::mobileAlbumId(kXiaoming));
    EXPECT_EQ((*item)["photo_count"].asInt64(), 2);
    const base::Value& photos = (*item)["attachement_list"];
    ASSERT_EQ(photos.size(), 2u);
    EXPECT_EQ(photos[size_t{0}]["digest"].asString(), "海边的两张照片");
    // The second photo was uploaded with a single blank as its caption, which must come back as an
    // empty digest.
    EXPECT_EQ(photos[size_t{1}]["digest"].asString(), "");
    // The attachments follow the upload order, so index 1 must carry the id returned for the
    // second upload.
    EXPECT_EQ(photos[size_t{1}]["media_id"].asInt64(), ids[1]);
}

TEST_F(PublishedPhotosTest, AnUploadedPhotoOpensByItsIdAndLeadsTheOwnersNewestPhotosOncePublished) {
    // Taken before the upload as the baseline: it must stay unchanged until the closing call, and
    // its first entry is needed again at the end.
    const std::vector<int64_t> before = newest();
    ASSERT_EQ(before.size(), 3u);
    const auto ids = upload("42", 2, "新照片");
    EXPECT_EQ(newest(), before) << "not before the closing call";
    close("42");

    // Checked for error_code first, so that a refused lookup shows the server's message and not
    // just mismatched fields.
    const base::Value first = photo(ids[0]);
    EXPECT_FALSE(first.contains("error_code")) << first["error_msg"].asString().value_or("");
    EXPECT_EQ(first["id"].asInt64(), ids[0]);
    EXPECT_EQ(first["caption"].asString(), "新照片");
    EXPECT_EQ(first["album_name"].asString(), "手机相册");
    EXPECT_EQ(photo(ids[1])["caption"].asString(), "") << "no caption of its own";

    // The later upload comes first: ids[1], then ids[0], then the photo that led the list before.
    // The other two earlier entries drop off the page of three.
    EXPECT_EQ(newest(), (std::vector<int64_t>{ids[1], ids[0], before[0]})) << "the newest first";
}

} // namespace
} // namespace servertest
