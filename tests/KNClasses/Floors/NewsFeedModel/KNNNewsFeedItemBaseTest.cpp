// The feed item base: typed getters that never throw, the shared parts built from feed JSON (comments, place,
// client footer, photos, voice), the like summary, the promotion URL, and the comment, share and audio tables.

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"

#include "KLBaseLibs/Categories/NSDateExt.h"
#include "KNClasses/Floors/RichText/KNNElementText.h"
#include "tests/KNClasses/Floors/NewsFeedModel/FeedModelFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using B = KNNNewsFeedItemBase;

class KNNNewsFeedItemBaseTest : public testsupport::FeedModelTest {};

// An item with a photo count and collection kind of the test's choosing.
class CountingItem : public KNNNewsFeedItemBase {
public:
    CountingItem(int32_t type, size_t photos, int32_t kind = 0)
        : KNNNewsFeedItemBase(type), photos_(photos), kind_(kind) {}
    // The comment and share tables tell one photo from several by this count: type 2013 gives 1
    // and 22 with one photo, but 0 and 136 with three.
    size_t attachedPhotoCount() const override { return photos_; }
    // Decides the codes of type 65531, whose type number alone does not say what was collected.
    int32_t collectionKind() const override { return kind_; }

private:
    size_t photos_;
    int32_t kind_;
};

TEST_F(KNNNewsFeedItemBaseTest, TypedGettersNeverThrowAndShowNoNull) {
    const base::Value d = json(R"({"null": null, "dict": {"a": 1}, "list": [1], "text": "12", "yes": "YES",
                                   "tee": "t", "zero": "0", "num": 5, "real": 7.9, "big": 9000000000})");
    // Null, a dictionary and a missing key all read as 0. Text is parsed, so "12" gives 12, and a
    // real number loses its fraction, so 7.9 gives 7.
    EXPECT_EQ(B::intForKey("null", d), 0);
    EXPECT_EQ(B::intForKey("dict", d), 0);
    EXPECT_EQ(B::intForKey("missing", d), 0);
    EXPECT_EQ(B::intForKey("text", d), 12);
    EXPECT_EQ(B::intForKey("real", d), 7);
    EXPECT_EQ(B::integerForKey("text", d), 12);
    EXPECT_EQ(B::longForKey("text", d), 0) << "a long conversion takes numbers only";
    EXPECT_EQ(B::longForKey("num", d), 5);
    // 9000000000 does not fit into 32 bits, so a narrower step on the way would change it.
    EXPECT_EQ(B::longLongForKey("big", d), 9000000000);
    EXPECT_EQ(B::longLongForKey("list", d), 0);
    // Words such as "YES" and "t" count as true, and so does a number other than zero, while the
    // text "0" and a dictionary are false.
    EXPECT_TRUE(B::boolForKey("yes", d));
    EXPECT_TRUE(B::boolForKey("tee", d));
    EXPECT_TRUE(B::boolForKey("num", d));
    EXPECT_FALSE(B::boolForKey("zero", d));
    EXPECT_FALSE(B::boolForKey("dict", d));
    EXPECT_EQ(B::stringForKey("null", d), "");
    EXPECT_EQ(B::stringForKey("num", d), "5");
    EXPECT_EQ(B::stringForKey("text", base::Value()), "");
    // Unlike stringForKey, which turns the number 5 into "5", this getter gives an empty text for
    // anything but a string.
    EXPECT_EQ(B::textForKey("num", d), "") << "URLs and texts the cells open are strings only";
}

TEST_F(KNNNewsFeedItemBaseTest, CommonDataAndLikeSummary) {
    auto item = std::make_shared<B>(102);
    EXPECT_EQ(item->newsFeedCellType(), 2);
    // A stale value that the next load must wipe: feed data without a "like" part resets the like
    // fields instead of leaving those of an earlier load.
    item->setGid("old");
    B::loadCommonDataWithData(json(R"({"vip_level": 3, "vip_icon_url": "v.png"})"), item.get());
    EXPECT_EQ(item->gid(), "");
    EXPECT_EQ(item->is_like(), 0);
    EXPECT_EQ(item->like_count(), 0);
    EXPECT_EQ(item->vip_level(), 3);
    EXPECT_EQ(item->vip_icon_url(), "v.png");

    // The count is 2^32 + 1. Cut to 32 bits it would read 1, so the check below would notice a
    // narrow field.
    B::loadCommonDataWithData(json(R"({"like": {"gid": "status_1", "is_like": 1, "like_count": 4294967297}})"),
                              item.get());
    const base::Value info = item->likeInfoDic();
    EXPECT_EQ(info["gid"].asString(), "status_1");
    EXPECT_EQ(info["is_like"].asInt64(), 1);
    EXPECT_EQ(info["like_count"].asInt64(), 4294967297) << "the count keeps all 64 bits";

    B::loadCommonDataWithData(json(R"({"like": {"gid": "x"}})"), nullptr); // nothing to fill, no crash
}

TEST_F(KNNNewsFeedItemBaseTest, BaseDataReadsHeadUrlFallbacksAndTime) {
    B item(102);
    // An empty head_url inside user_urls counts as missing, so tiny_url from the same dictionary
    // wins, even over the head_url beside it.
    B::loadBaseDataWithData(json(R"({"id": 7, "user_id": 8, "source_id": 9, "user_name": null, "time": 1500,
                                     "user_urls": {"head_url": "", "tiny_url": "t.jpg"}, "head_url": "h.jpg"})"),
                            item);
    EXPECT_EQ(item.feedId(), 7);
    EXPECT_EQ(item.userId(), 8);
    EXPECT_EQ(item.feedSourceId(), 9);
    EXPECT_EQ(item.userName(), "");
    EXPECT_EQ(item.headUrl(), "t.jpg");
    ASSERT_TRUE(item.time());
    // The item keeps the 1500 milliseconds as they came, while the shown text is made from 1500 /
    // 1000 = 1 second.
    EXPECT_EQ(item.time()->timeNum(), 1500);
    // Milliseconds are cut to whole seconds before the date is made.
    EXPECT_EQ(item.time()->time(), NSDateExt::stringForTimeRelativeForFeed(base::Date(1)).value_or(""));

    // Only without user_urls does the outer head_url come into play.
    B::loadBaseDataWithData(json(R"({"head_url": "h.jpg"})"), item);
    EXPECT_EQ(item.headUrl(), "h.jpg");
}

TEST_F(KNNNewsFeedItemBaseTest, PromotionUrlGoesBeforeTheTrailingUrlKeyElseAtTheEnd) {
    // The added pair goes in front of a closing "&url=", so that this key stays last with nothing
    // after it. In the other cases it goes at the end, joined with "&" even when the URL is empty
    // or has no query.
    const struct {
        const char* url;
        const char* expected;
    } cases[] = {
        {"http://ad/c?x=1&url=", "http://ad/c?x=1&platformref=3G&uid=42&url="},
        {"http://ad/c?x=1", "http://ad/c?x=1&platformref=3G&uid=42"},
        {"a", "a&platformref=3G&uid=42"},
        {"", "&platformref=3G&uid=42"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(B::makeUpUrl(c.url, 42), c.expected) << c.url;
    }
}

TEST_F(KNNNewsFeedItemBaseTest, ClientFooterDropsTheLeadAndFollowsTheTime) {
    // The lead is cut off first, and as nothing is left of the title there is no footer at all.
    EXPECT_FALSE(B::loadTerminalWithData(json(R"({"origin_title": "来自"})"), 300, 40));
    EXPECT_FALSE(B::loadTerminalWithData(json(R"({})"), 300, 40));
    const auto footer = B::loadTerminalWithData(
        json(R"({"origin_title": "来自X", "origin_type": 2, "origin_page_id": 600000001, "origin_url": 5})"), 300, 40);
    ASSERT_TRUE(footer);
    ASSERT_TRUE(footer->name());
    EXPECT_EQ(footer->name()->richText(), "X");
    // The 40 passed in is where the time ends, and the name starts right there.
    EXPECT_EQ(footer->name()->richData()->front()->left(), 40);
    EXPECT_EQ(footer->type(), 2);
    EXPECT_EQ(footer->pageId(), 600000001);
    // The number 5 is not turned into "5" here: a URL that is not a string is dropped.
    EXPECT_EQ(footer->url(), "");
}

TEST_F(KNNNewsFeedItemBaseTest, PlaceFromPlaceElseLbsData) {
    // A place that is not a dictionary gives no place, not an empty one.
    EXPECT_FALSE(B::loadPlaceWithData(json(R"({"place": 3})"), 300));
    const auto place = B::loadPlaceWithData(
        json(R"({"lbs_data": {"id": 5, "pid": "p9", "pname": "Cafe", "longitude": 116, "latitude": 39}})"), 300);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->placeId(), 5);
    EXPECT_EQ(place->pid(), "p9");
    EXPECT_EQ(place->longitude(), 116);
    ASSERT_TRUE(place->name());
    EXPECT_EQ(place->name()->richText(), "Cafe");
    // An id is enough for a place. Without a name text the name stays null, so callers have to
    // check it.
    EXPECT_FALSE(B::loadPlaceWithData(json(R"({"place": {"id": 1}})"), 300)->name());
}

TEST_F(KNNNewsFeedItemBaseTest, VoiceFromFeedAndFromDictionary) {
    const base::Value feed = json(R"({"voice": {"voice_id": 11, "voice_length": 6, "voice_count": 2}})");
    const auto fromFeed = B::loadVoiceDataWith(feed);
    ASSERT_TRUE(fromFeed);
    // The two ways to build a voice differ when voice_url is missing: the feed loader gives an
    // empty string, the constructor used on the dictionary below gives no value.
    EXPECT_EQ(fromFeed->voiceUrl(), "");
    EXPECT_EQ(fromFeed->voiceID(), 11);
    EXPECT_EQ(fromFeed->voiceTimeLen(), 6);
    EXPECT_EQ(fromFeed->voicePlayCnt(), 2);
    EXPECT_EQ(KNNNewsFeedVoice(feed["voice"]).voiceUrl(), std::nullopt);
    // An empty dictionary and a plain string both mean no voice, so a non-null result had some
    // content.
    EXPECT_FALSE(B::loadVoiceDataWith(json(R"({"voice": {}})")));
    EXPECT_FALSE(B::loadVoiceDataWith(json(R"({"voice": "v.mp3"})")));
}

TEST_F(KNNNewsFeedItemBaseTest, PhotoAttachments) {
    const base::Value feed = json(R"({"source_id": 70, "share": {"source_id": 80, "owner_id": 81},
        "attachement_list": [
            {"compress_url": "", "main_url": "m.jpg", "large_url": "l.jpg", "is_gif": 1, "media_id": 3,
             "big_width": 800, "big_height": 300, "owner_id": 90},
            "not a photo",
            {"compress_url": "c.jpg", "main_url": "m2.jpg"}]})");
    const auto photos = B::loadSharePhotoAttachMents(feed);
    // The list has three entries, but the string in the middle is skipped, which moves the third
    // one to index 1.
    ASSERT_EQ(photos.size(), 2u);
    // The compressed URL comes first and main_url only steps in when it is empty: here "m.jpg",
    // for the next photo "c.jpg" although it has a main_url too.
    EXPECT_EQ(photos[0]->mainUrl(), "m.jpg");
    EXPECT_EQ(photos[1]->mainUrl(), "c.jpg");
    EXPECT_TRUE(photos[0]->isGif());
    EXPECT_EQ(photos[0]->big_width(), 800);
    // Loading the whole list takes source and owner from the "share" dictionary: 80 and 81, not
    // the feed's own 70 or the photo's 90.
    EXPECT_EQ(photos[0]->sourceID(), 80);
    EXPECT_EQ(photos[0]->sourceOwnerID(), 81);

    const auto first = B::loadSharePhotoAttachMent(feed);
    ASSERT_TRUE(first);
    // Loading a single photo reads the same feed differently: the source is the feed's 70 and the
    // owner the photo's own 90.
    EXPECT_EQ(first->sourceID(), 70);
    EXPECT_EQ(first->sourceOwnerID(), 90);
    // With the lowest-level loader the caller names the source, and the feed's ids play no part.
    EXPECT_EQ(B::loadPhotoAttachMent(feed["attachement_list"][size_t{0}], 5)->sourceID(), 5);
    // The single loader answers an empty list with null, the list loader a missing one with an
    // empty vector.
    EXPECT_FALSE(B::loadSharePhotoAttachMent(json(R"({"attachement_list": []})")));
    EXPECT_TRUE(B::loadSharePhotoAttachMents(json("{}")).empty());
}

TEST_F(KNNNewsFeedItemBaseTest, CommentsStartWithTheBoldNameAndCutTheVoiceNote) {
    auto item = std::make_shared<B>(502);
    const auto comments = B::loadCommentsWithData(json(R"({"comment_list": [
        {"id": 1, "user_id": 2, "user_name": "Ann", "content": "hi这是一条语音评论。", "time": 1000,
         "voice": {"voice_id": 4, "voice_url": "v"}},
        {"id": 3, "user_name": "Bo", "content": "ok这是一条语音评论。"},
        {"id": 4, "user_name": "Cy", "content": "x", "voice": {}},
        7]})"),
                                                  300, item);
    ASSERT_TRUE(comments);
    // The bare 7 is not a dictionary and is left out, so three of the four entries remain.
    ASSERT_EQ(comments->size(), 3u);
    const auto& voiced = *(*comments)[0];
    ASSERT_TRUE(voiced.voice());
    // The voice note is cut only because this comment has a voice; the next one carries the same
    // words without a voice and keeps them.
    EXPECT_EQ(voiced.content()->richText(), "Ann: hi");
    EXPECT_EQ(voiced.feedItem(), item);
    EXPECT_EQ(voiced.userId(), 2);
    // Casting to a reference throws if the first element is not a text, so the test fails here
    // instead of reading a wrong type.
    const auto& name = dynamic_cast<const KNNElementText&>(*voiced.content()->richData()->front());
    EXPECT_EQ(name.style(), 1);
    EXPECT_EQ(name.text(), "Ann: ");
    // The text goes on right after the name on the same line.
    EXPECT_EQ((*voiced.content()->richData())[1]->left(), name.right());

    EXPECT_EQ((*comments)[1]->content()->richText(), "Bo: ok这是一条语音评论。") << "no voice: the text stays whole";
    EXPECT_FALSE((*comments)[2]->voice()) << "an empty voice dictionary is no voice";
    EXPECT_EQ((*comments)[2]->content()->richText(), "Cy: x");

    // An empty comment list gives null, not an empty vector, so the result must be checked before
    // use.
    EXPECT_FALSE(B::loadCommentsWithData(json(R"({"comment_list": []})"), 300, item));
}

TEST_F(KNNNewsFeedItemBaseTest, CommentAndShareTablesOverEveryCode) {
    // The author decides some codes. Type 103 gives comment code 14 for user 1 but 3 for this id,
    // and type 701 gives 13 and 1; the share code stays 2 in each of these rows.
    const int pageUser = 600000001;
    const struct {
        int32_t type;
        size_t photos;
        int64_t user;
        int32_t comment;
        int32_t share;
    } cases[] = {
        {102, 0, 1, 3, 1},     {104, 0, 1, 3, 8},           {107, 0, 1, 3, 6},        {110, 0, 1, 3, 10},
        {2003, 0, 1, 3, 20},   {2004, 0, 1, 3, 22},         {2005, 0, 1, 3, 21},      {2006, 0, 1, 3, 23},
        {2009, 0, 1, 3, 136},  {2032, 0, 1, 3, 20},         {2035, 0, 1, 3, 136},     {2036, 0, 1, 3, 22},
        {8001, 0, 1, 3, 6},    {8002, 0, 1, 3, 6},          {8020, 0, 1, 3, 136},     {8022, 0, 1, 3, 22},
        {103, 0, 1, 14, 2},    {103, 0, pageUser, 3, 2},    {8025, 0, 1, 14, 151},    {8027, 0, pageUser, 3, 151},
        {8029, 0, 1, 14, 151}, {701, 0, 1, 13, 2},          {701, 0, pageUser, 1, 2}, {8024, 0, 1, 13, 151},
        {8026, 0, 1, 13, 151}, {8028, 0, pageUser, 1, 151}, {111, 0, 1, 12, 2},       {503, 0, 1, 15, 12},
        {504, 0, 1, 15, 12},   {580, 0, 1, 10, 0},          {601, 0, 1, 2, 1},        {2012, 0, 1, 2, 20},
        {709, 0, 1, 0, 8},     {65529, 0, 1, 0, 8},         {710, 0, 1, 11, 2},       {1101, 0, 1, 5, 0},
        {1104, 0, 1, 6, 0},    {1105, 0, 1, 7, 0},          {2013, 1, 1, 1, 22},      {2013, 3, 1, 0, 136},
        {2038, 0, 1, 1, 22},   {2038, 2, 1, 0, 136},        {2108, 0, 1, 4, 12},      {2109, 0, 1, 4, 12},
        {1209, 0, 1, -1, 0},   {8198, 0, 1, -1, 0},         {-3, 0, 1, -1, 0},
    };
    for (const auto& c : cases) {
        // Type, photo count and author are all the tables may look at in these rows, so a bare
        // item with these three set is enough.
        CountingItem item(c.type, c.photos);
        item.setUserId(c.user);
        EXPECT_EQ(B::commentTypeForFeedItem(&item), c.comment) << c.type << " photos " << c.photos;
        EXPECT_EQ(B::shareSourceTypeForMCSRequest(&item), c.share) << c.type;
    }
    // The two tables have different values for nothing: -1 for comments, because 0 is a real code
    // there (type 709), and 0 for shares. The unknown type -3 gives the same pair.
    EXPECT_EQ(B::commentTypeForFeedItem(nullptr), -1);
    EXPECT_EQ(B::shareSourceTypeForMCSRequest(nullptr), 0);
    // For type 65531 the collection kind takes over: kind 2 gets the comment code 14 that type 103
    // has for user 1, and kind 8 gets 3 and 8, the codes of type 104.
    CountingItem blogs(65531, 0, 2), albums(65531, 0, 8);
    EXPECT_EQ(B::commentTypeForFeedItem(&blogs), 14);
    EXPECT_EQ(B::commentTypeForFeedItem(&albums), 3);
    EXPECT_EQ(B::shareSourceTypeForMCSRequest(&albums), 8);
}

TEST_F(KNNNewsFeedItemBaseTest, AudioSourceTypeOfCommentVoices) {
    // Pairs of feed type and audio code. The types 8024, 8026 and 8028 share code 8 with 701, and
    // 8025, 8027 and 8029 share 6 with 103, much as they pair up in the comment table. Here 0
    // stands for a type without a code of its own.
    const std::pair<int32_t, int32_t> cases[] = {{103, 6},  {503, 5},  {504, 5},  {580, 7},  {701, 8},
                                                 {8024, 8}, {8026, 8}, {8028, 8}, {8025, 6}, {8027, 6},
                                                 {8029, 6}, {102, 0},  {710, 0}};
    for (const auto& [type, ugc] : cases) {
        EXPECT_EQ(B(type).ugcTypeWithNewsFeedType(), ugc) << type;
    }
}

} // namespace
