// Items of feeds that pass something on: forwarded statuses, shared blogs, photos, albums, videos and links,
// and the link feeds without a sharer. The two layers each kind reads, the widths of the shared box, and the
// link rules (thumbnail widths, the download layout, the ticket on a member link).

#include "KNClasses/Floors/NewsFeedModel/KNNSharedBlogFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedLinkFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedStatusFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedVideoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSimpleFeedItem.h"

#include "KCCommon/KCMainUser.h"
#include "tests/KNClasses/Floors/NewsFeedModel/FeedModelFixture.h"

#include <gtest/gtest.h>

namespace {

// Items are built here from JSON text through each kind's getNewsFeedWithData and read back
// through their accessors, so a test fixes both which key a value comes from and what a missing
// key gives. Widths are checked against a 264 box less the room each layout takes. The sign-in
// ticket on KCMainUser is the one state shared between tests; it has to be set before a link item
// is built, because the link URL is put together while the feed is read.
class KNNSharedFeedItemsTest : public testsupport::FeedModelTest {
protected:
    // Runs also when an ASSERT has ended a test early, so a ticket set in one test cannot show up
    // in the link URLs of the next.
    ~KNNSharedFeedItemsTest() override { KCMainUser::sharedInstance()->setTicket(std::nullopt); }
};

// One unbroken word, long enough to overflow the boxes below, so the measured width shows the
// limit of the layout and not the natural length of the text.
const std::string kLong(80, 'w');

TEST_F(KNNSharedFeedItemsTest, ForwardedStatus) {
    const base::Value feed = json(R"({"type": 502, "title": "mine", "source_id": 3,
        "status_forward": {"owner_name": "Bo", "owner_id": 9, "status": ")" +
                                  kLong + R"("}})");
    const auto item = KNNSharedStatusFeedItem::getNewsFeedWithData(feed, 2);
    ASSERT_TRUE(item);
    // The item does not keep the feed's own type: 502 becomes 504 here, and 2008 becomes 2109
    // below.
    EXPECT_EQ(item->type(), 504);
    EXPECT_EQ(item->sourceUserName(), "Bo");
    EXPECT_EQ(item->sourceOwnerID(), 9);
    // The two ids come from different layers: the owner (9) from inside status_forward, the source
    // (3) from the top level of the feed.
    EXPECT_EQ(item->sourceID(), 3);
    // The top-level title holds the forwarder's own words; the forwarded text goes to content().
    EXPECT_EQ(item->forwardComments()->richText(), "mine");
    // The limit is 264 - 11 = 253. The lower bound of 237 on the next line proves that the text
    // fills this box and not a narrower one, as a broken line may fall short of the limit by part
    // of a letter.
    EXPECT_LE(item->content()->width(), 264 - 11);
    EXPECT_GT(item->content()->width(), 264 - 11 - 16);
    // The class for simple items refuses the same feed, so a forwarded status is not built as two
    // kinds.
    EXPECT_FALSE(KNNSimpleFeedItem::getNewsFeedWithData(feed, 2));

    EXPECT_EQ(
        KNNSharedStatusFeedItem::getNewsFeedWithData(json(R"({"type": 2008, "status_forward": {"status": "s"}})"), 2)
            ->type(),
        2109);
    // An empty status_forward gives no item at all, while a status of the wrong JSON type, as in
    // the next case, still gives one without content.
    EXPECT_FALSE(KNNSharedStatusFeedItem::getNewsFeedWithData(json(R"({"type": 502, "status_forward": {}})"), 2));
    const auto numeric =
        KNNSharedStatusFeedItem::getNewsFeedWithData(json(R"({"type": 502, "status_forward": {"status": 12}})"), 2);
    ASSERT_TRUE(numeric);
    EXPECT_FALSE(numeric->content()) << "a forwarded status that is not a text shows no text";
}

TEST_F(KNNSharedFeedItemsTest, SharedBlogKeepsUnknownIdsWithoutShare) {
    const auto bare = KNNSharedBlogFeedItem::getNewsFeedWithData(json(R"({"type": 102, "title": "T"})"), 2);
    // Without a share object the ids read -1 and not 0, so unknown can be told from a real id.
    EXPECT_EQ(bare->sourceID(), -1);
    EXPECT_EQ(bare->sourceOwnerID(), -1);
    EXPECT_FALSE(bare->forwardComments());
    const auto shared = KNNSharedBlogFeedItem::getNewsFeedWithData(
        json(R"({"type": 2032, "share": {"forward_comment": "", "comment": "read", "source_id": 4, "owner_id": 5}})"),
        2);
    // An empty forward_comment counts as missing: the words fall back to comment, "read".
    EXPECT_EQ(shared->forwardComments()->richText(), "read");
    EXPECT_EQ(shared->sourceID(), 4);
    // A feed without a type is no shared blog, so the factory returns nothing and not an empty
    // item.
    EXPECT_FALSE(KNNSharedBlogFeedItem::getNewsFeedWithData(json("{}"), 2));
}

TEST_F(KNNSharedFeedItemsTest, SharedPhotoAndAlbum) {
    const auto photo = KNNSharedPhotoFeedItem::getNewsFeedWithData(
        json(R"({"type": 104, "share": {"source_id": 50, "owner_id": 51}, "voice": {"voice_id": 1},
                 "attachement_list": [{"media_id": 7, "url": "u"}, {"media_id": 8}]})"),
        2);
    ASSERT_TRUE(photo->attachMent());
    // The ids in share win over those of the attachment list: the photo reports 50, though the
    // first list entry says 7.
    EXPECT_EQ(photo->attachMent()->mediaID(), 50);
    EXPECT_EQ(photo->attachMent()->sourceOwnerID(), 51);
    ASSERT_TRUE(photo->attachMents());
    // The entry without a URL is kept as well, so the size follows the list in the feed.
    EXPECT_EQ(photo->attachMents()->size(), 2u);
    EXPECT_EQ(photo->type(), 104) << "a voice does not change the type";
    EXPECT_TRUE(photo->voice());

    const auto album = KNNSharedPhotoFeedItem::getNewsFeedWithData(
        json(R"({"type": 8022, "user_id": 6, "share": {"source_id": 60}, "description": "d", "title": "Trip",
                 "ss_click_url": "http://s?a&url="})"),
        2);
    // For an album, share.source_id serves as the album id and the feed's title as its name.
    EXPECT_EQ(album->albumId(), 60);
    EXPECT_EQ(album->albumName(), "Trip");
    EXPECT_TRUE(album->photoDescription());
    // No attachement_list gives a null list and not an empty one; callers have to test the pointer
    // before asking for a size.
    EXPECT_FALSE(album->attachMents());
    EXPECT_EQ(album->ssClickurl(), "http://s?a&platformref=3G&uid=6&url=");
    EXPECT_EQ(KNNSharedPhotoFeedItem::getNewsFeedWithData(json(R"({"type": 2004, "ss_click_url": "http://s"})"), 2)
                  ->ssClickurl(),
              "");
}

TEST_F(KNNSharedFeedItemsTest, SharedVideoTakesOnlyForwardingWords) {
    const auto video = KNNSharedVideoFeedItem::getNewsFeedWithData(
        json(R"({"type": 110, "share": {"comment": "c", "url": "http://v", "source_id": 1, "owner_id": 2},
                 "title": "Clip", "attachement_list": [{"url": "t.jpg"}]})"),
        2);
    // A shared blog falls back to comment, a shared video does not: with comment "c" and no
    // forward_comment there are no forwarding words.
    EXPECT_FALSE(video->forwardComments());
    EXPECT_EQ(video->videoLinkUrl(), "http://v");
    EXPECT_EQ(video->photoUrl(), "t.jpg");
    EXPECT_EQ(video->title()->richText(), "Clip");
}

TEST_F(KNNSharedFeedItemsTest, SharedLinkDescriptionWidthFollowsTheThumbnail) {
    // The fragment begins with a comma and closes the JSON object itself, so the text it is
    // appended to must leave its object open.
    const std::string description = R"(, "description": ")" + kLong + R"("})";
    const auto withThumb = KNNSharedLinkFeedItem::getNewsFeedWithData(
        json(R"({"type": 107, "share": {"url": "http://l", "forward_comment": "see"},
                 "attachement_list": [{"url": "t.jpg", "large_url": ""}])" +
             description),
        2);
    // An empty large_url is passed over and the small url is used.
    EXPECT_EQ(withThumb->photoUrl(), "t.jpg");
    EXPECT_EQ(withThumb->linkUrl(), "http://l");
    EXPECT_EQ(withThumb->shareComments()->richText(), "see");
    // A thumbnail takes 135 of the 264, leaving 129 for the description. The clip type changes
    // along with the width: 2 beside a thumbnail, 0 without one.
    EXPECT_LE(withThumb->linkDescription()->width(), 264 - 135);
    EXPECT_EQ(withThumb->linkDescription()->clipType(), 2);
    const auto noThumb = KNNSharedLinkFeedItem::getNewsFeedWithData(json(R"({"type": 2005)" + description), 2);
    // Wider than 129, so the thumbnail's room is given back when there is none; the limit is then
    // 264 - 8 = 256.
    EXPECT_GT(noThumb->linkDescription()->width(), 264 - 135);
    EXPECT_LE(noThumb->linkDescription()->width(), 264 - 8);
    EXPECT_EQ(noThumb->linkDescription()->clipType(), 0);
    EXPECT_FALSE(KNNSharedLinkFeedItem::getNewsFeedWithData(json(R"({"title": "x"})"), 2));
}

TEST_F(KNNSharedFeedItemsTest, LinkFeedsHaveNoSharerAndTakeTheTicket) {
    // Set before the item is built, as the URL below must already carry it.
    KCMainUser::sharedInstance()->setTicket("TK");
    const auto download = KNNSharedLinkFeedItem::getNewsFeedWithData(
        json(R"({"type": 8001, "render_type": 4, "link_type": 1, "url": "http://x?a=1", "user_id": 4, "title": ")" +
             kLong + R"(", "description": ")" + kLong + kLong + R"(", "comment_count": 3,
                 "like": {"gid": "g", "is_like": 1}, "comment_list": [{"content": "c"}], "origin_title": "来自App"})"),
        2);
    ASSERT_TRUE(download);
    // For link_type 1 the ticket is added as sid, joined with "&" because the address already has
    // a query. The address as received stays available in orginalLinkUrl().
    EXPECT_EQ(download->linkUrl(), "http://x?a=1&sid=TK");
    EXPECT_EQ(download->orginalLinkUrl(), "http://x?a=1");
    // The feed does carry user_id 4, a like, a comment list and an origin title. All are left out
    // on purpose, and only the comment count is taken over.
    EXPECT_EQ(download->userId(), 0);
    EXPECT_EQ(download->is_like(), 0);
    EXPECT_EQ(download->gid(), "");
    EXPECT_FALSE(download->comments());
    EXPECT_FALSE(download->terminal());
    EXPECT_EQ(download->commentsCount(), 3);
    // The download layout leaves 264 - 151 = 113 for both title and description.
    EXPECT_LE(download->title()->width(), 264 - 151);
    // The title is 80 letters long, so a height equal to that of its first line shows that it was
    // cut and not wrapped.
    EXPECT_EQ(download->title()->height(), download->title()->richData()->front()->height()) << "one line";
    EXPECT_LE(download->linkDescription()->width(), 264 - 151);
    // Three clip types are in play: 1 for the download layout, 2 beside an ordinary thumbnail, 0
    // for neither.
    EXPECT_EQ(download->linkDescription()->clipType(), 1);

    const auto plain = KNNSharedLinkFeedItem::getNewsFeedWithData(
        json(R"({"type": 8002, "render_type": 4, "link_type": 2, "url": "http://y", "owner_id": 11,
                 "attachement_list": [{"url": "p.jpg"}], "description": "d"})"),
        2);
    // With link_type 2 the address stays as it came, although a ticket is set.
    EXPECT_EQ(plain->linkUrl(), "http://y");
    // In a link feed the user id comes from owner_id, which the download feed above did not have.
    EXPECT_EQ(plain->userId(), 11);
    EXPECT_EQ(plain->title()->richText(), "http://y") << "no title: the URL";
    EXPECT_EQ(plain->linkDescription()->clipType(), 2);

    // With an empty ticket a link_type 1 address becomes empty as a whole; it is not opened
    // without its sid.
    KCMainUser::sharedInstance()->setTicket("");
    EXPECT_EQ(
        KNNSharedLinkFeedItem::getNewsFeedWithData(json(R"({"type": 8015, "link_type": 1, "url": "http://z"})"), 2)
            ->linkUrl(),
        "");
}

} // namespace
