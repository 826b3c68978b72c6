// Items of a member's own posts: statuses (text, voice, place), blogs, photo uploads, followed pages and head
// photo changes. Which codes each takes and which it keeps, the content width per cell type, laying out again
// for another cell type without parsing, and the mends for values of the wrong kind.

#include "KNClasses/Floors/NewsFeedModel/KNNBlogFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPubPageAttentionFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSimpleFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNUpdateFeedItem.h"

#include "tests/KNClasses/Floors/NewsFeedModel/FeedModelFixture.h"

#include <gtest/gtest.h>

namespace {

// Parses members' own posts from JSON and checks the values kept, then lays some of them out for
// another cell type. Each factory takes the data and a cell type, returns null for codes that are
// not its own, and may keep a different code from the one sent. The cell type sets the width that
// text is wrapped to, and relayoutWithCellType() measures the parsed text again for a new width.
class KNNOwnFeedItemsTest : public testsupport::FeedModelTest {};

TEST_F(KNNOwnFeedItemsTest, ContentWidthPerCellType) {
    // These widths are the bounds in the layout tests below: 299 for cell type 0 and 264 for type
    // 2.
    const std::pair<int, double> cases[] = {{0, 299}, {1, 305}, {2, 264}, {3, 264}, {4, 264}};
    for (const auto& [cellType, width] : cases) {
        EXPECT_EQ(KNNNewsFeedItemBase::contentWidthForCellType(cellType), width) << cellType;
    }
}

TEST_F(KNNOwnFeedItemsTest, StatusCodesAndTheCodeKept) {
    // The kept code depends on the contents as well as the code sent: 504 with a voice becomes
    // 580, but with an empty voice object it becomes 503. A status_forward refuses the feed even
    // when it is an empty object, since forwarded statuses are not plain ones. The code 1102 is
    // refused although it has a place.
    const struct {
        const char* feed;
        int32_t kept; // 0: not taken
        const char* action;
    } cases[] = {
        {R"({"type": 502, "title": "a"})", 503, ""},
        {R"({"type": 502, "title": "a", "status_forward": {"id": 1}})", 0, ""},
        {R"({"type": 2008, "title": "a"})", 2108, ""},
        {R"({"type": 2008, "status_forward": {}})", 0, ""},
        {R"({"type": 504, "title": "a", "voice": {"voice_id": 3}})", 580, "说了一段话"},
        {R"({"type": 504, "title": "a", "voice": {}})", 503, ""},
        {R"({"type": 1101, "place": {"comment": "here"}})", 1101, "报到"},
        {R"({"type": 1104, "place": {"comment": "good"}})", 1104, "评价"},
        {R"({"type": 1105})", 1105, "想去"},
        {R"({"type": 1102, "place": {"comment": "x"}})", 0, ""},
        {R"({"title": "no type"})", 0, ""},
        {R"({"type": "502", "title": "a"})", 503, ""},
    };
    for (const auto& c : cases) {
        const auto item = KNNSimpleFeedItem::getNewsFeedWithData(json(c.feed), 2);
        if (c.kept == 0) {
            EXPECT_FALSE(item) << c.feed;
            // A refused feed gives null, so the row has to end here, before the checks that read
            // the item.
            continue;
        }
        ASSERT_TRUE(item) << c.feed;
        EXPECT_EQ(item->type(), c.kept) << c.feed;
        EXPECT_EQ(item->action(), c.action) << c.feed;
        EXPECT_EQ(item->voice() != nullptr, c.kept == 580) << c.feed;
    }
    // With no text the content is null, not an empty text, so callers must check it before use.
    // Place feeds take their content from the place's comment and not from a title.
    EXPECT_FALSE(KNNSimpleFeedItem::getNewsFeedWithData(json(R"({"type": 502, "title": ""})"), 2)->content());
    EXPECT_FALSE(KNNSimpleFeedItem::getNewsFeedWithData(json(R"({"type": 1105})"), 2)->content());
    EXPECT_EQ(KNNSimpleFeedItem::getNewsFeedWithData(json(R"({"type": 1104, "place": {"comment": "good"}})"), 2)
                  ->content()
                  ->richText(),
              "good");
}

TEST_F(KNNOwnFeedItemsTest, StatusLaysOutAtTheWidthAndAgainWithoutParsing) {
    // Long enough to fill a line at either width. That makes the lower bounds below meaningful: a
    // width between 264 and 299 can only come from the layout for cell type 0.
    const std::string text(60, 'a');
    const auto item = KNNSimpleFeedItem::getNewsFeedWithData(
        json(R"({"type": 502, "id": 5, "user_id": 6, "user_name": "Ann", "comment_count": 2, "time": 1000,
                 "title": ")" +
             text + R"( @[7:Bo]", "origin_title": "来自Phone", "place": {"pname": "Cafe"}})"),
        0);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->newsFeedCellType(), 0);
    EXPECT_EQ(item->commentsCount(), 2);
    EXPECT_LE(item->content()->width(), 299);
    EXPECT_GT(item->content()->width(), 264);
    const size_t elements = item->content()->richData()->size();
    ASSERT_TRUE(item->terminal());
    // The terminal starts where the time ends. The same check after the second layout makes sure
    // the two still meet.
    EXPECT_EQ(item->terminal()->name()->richData()->front()->left(), item->time()->trailingX());

    item->relayoutWithCellType(2);
    EXPECT_LE(item->content()->width(), 264);
    EXPECT_GT(item->content()->width(), 250);
    EXPECT_EQ(item->content()->richData()->size(), elements) << "the same elements, not parsed again";
    EXPECT_EQ(item->newsFeedCellType(), 0) << "the caller sets the cell type itself";
    EXPECT_EQ(item->terminal()->name()->richData()->front()->left(), item->time()->trailingX());
}

TEST_F(KNNOwnFeedItemsTest, BlogTitleAndSummary) {
    const auto blog = KNNBlogFeedItem::getNewsFeedWithData(
        json(R"({"type": 601, "source_id": 9, "title": ")" + std::string(40, 't') +
             R"(", "description": "sum", "user_urls": {"head_url": "u.jpg"}, "head_url": "top.jpg"})"),
        2);
    ASSERT_TRUE(blog);
    // A 601 blog takes the head photo from user_urls, even with another head_url at the top level.
    // The 8906 page below does the opposite.
    EXPECT_EQ(blog->sourceID(), 9);
    EXPECT_EQ(blog->headUrl(), "u.jpg");
    EXPECT_EQ(blog->content()->richText(), "sum");
    EXPECT_FALSE(blog->clickUrl());
    EXPECT_FALSE(blog->terminal());
    blog->relayoutWithCellType(0);
    // In cell type 0 the title gets 40 less than the content width, 299 - 40 = 259, while in type
    // 2 it may use the full 264. The lower bounds show that each width is really used.
    EXPECT_LE(blog->title()->width(), 259);
    EXPECT_GT(blog->title()->width(), 250);
    blog->relayoutWithCellType(2);
    EXPECT_LE(blog->title()->width(), 264);
    EXPECT_GT(blog->title()->width(), 259);

    const auto page = KNNBlogFeedItem::getNewsFeedWithData(
        json(R"({"type": 8906, "share": {"url": "http://p"}, "origin_title": "来自Page",
                 "user_urls": {"head_url": "u.jpg"}, "head_url": "top.jpg"})"),
        2);
    EXPECT_EQ(page->clickUrl(), "http://p");
    EXPECT_EQ(page->headUrl(), "top.jpg");
    EXPECT_TRUE(page->terminal());
    const auto numberUrl = KNNBlogFeedItem::getNewsFeedWithData(json(R"({"type": 8906, "share": {"url": 5}})"), 2);
    EXPECT_FALSE(numberUrl->clickUrl()) << "a link that is not a text is no link";
    EXPECT_FALSE(KNNBlogFeedItem::getNewsFeedWithData(json(R"({"type": 602})"), 2));
}

TEST_F(KNNOwnFeedItemsTest, PhotoUploadsAreKnownByPhotoOrAlbum) {
    // Fills in the list and the count around a fixed source_id of 123, so an id of 123 in a result
    // is known to be the album's and not a photo's.
    const auto photo = [](const char* list, int count) {
        return R"({"type": 701, "source_id": 123, "photo_count": )" + std::to_string(count) +
               R"(, "attachement_list": )" + list + "}";
    };
    // The text uses the photo_count of 5, although only three photos are attached. With three
    // attached, the feed is known by its album id.
    const auto three = KNNPhotoFeedItem::getNewsFeedWithData(
        json(photo(R"([{"digest": ""}, {"digest": "second"}, {"digest": "third"}])", 5)), 2);
    EXPECT_EQ(three->uploadCount(), "上传5张");
    EXPECT_EQ(three->feedSourceId(), 123);
    EXPECT_EQ(three->attachedPhotoCount(), 3u);
    EXPECT_EQ(three->photoDescription()->richText(), "second");
    EXPECT_EQ(three->albumId(), "123");

    const auto one = KNNPhotoFeedItem::getNewsFeedWithData(json(photo(R"([{"media_id": 77}])", 1)), 2);
    // A single photo makes its own media_id the feed's id, while the photo itself still carries
    // the album id 123 as its source.
    EXPECT_EQ(one->feedSourceId(), 77);
    EXPECT_EQ(one->photos().front()->sourceID(), 123);

    // Two photos do not fall back to the album id: with no media_id in the list the feed's id is
    // 0.
    const auto two = KNNPhotoFeedItem::getNewsFeedWithData(json(photo(R"([{}, {}])", 0)), 2);
    EXPECT_EQ(two->uploadCount(), "");
    EXPECT_EQ(two->feedSourceId(), 0);

    // An empty list outweighs the photo_count of 3, so there is neither an upload text nor an id.
    const auto none = KNNPhotoFeedItem::getNewsFeedWithData(json(photo("[]", 3)), 2);
    EXPECT_EQ(none->feedSourceId(), 0);
    EXPECT_EQ(none->uploadCount(), "");

    // A voice turns 701 into 710. The added parameters go before "&url=", so that it stays last in
    // the link.
    const auto voiced = KNNPhotoFeedItem::getNewsFeedWithData(
        json(R"({"type": 701, "voice": {"voice_id": 1}, "pp_click_url": "http://c?a=1&url=", "user_id": 8})"), 2);
    EXPECT_EQ(voiced->type(), 710);
    EXPECT_TRUE(voiced->voice());
    EXPECT_EQ(voiced->ppClickUrl(), "http://c?a=1&platformref=3G&uid=8&url=");

    // As with the 8906 page, the head photo of an 8905 feed is the top-level one.
    const auto album = KNNPhotoFeedItem::getNewsFeedWithData(
        json(R"({"type": 8905, "album_url": "http://a", "user_urls": {"head_url": "u"}, "head_url": "top"})"), 2);
    EXPECT_EQ(album->headUrl(), "top");
    EXPECT_EQ(album->chewenClickUrl(), "http://a");
    EXPECT_FALSE(KNNPhotoFeedItem::getNewsFeedWithData(json(R"({"type": 702})"), 2));
}

TEST_F(KNNOwnFeedItemsTest, FollowedPageAndHeadPhoto) {
    // The main photo is the page's own image, not the attachment's "s.jpg". The attachment only
    // supplies the large photo and its size.
    const auto page = KNNPubPageAttentionFeedItem::getNewsFeedWithData(
        json(R"({"type": 2002, "source_id": 600000003, "title": "Page", "page_image_url": "p.jpg",
                 "attachement_list": [{"url": "s.jpg", "large_url": "l.jpg", "big_width": 4}]})"),
        2);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->action(), "关注了");
    EXPECT_EQ(page->pubPageName(), "Page");
    EXPECT_EQ(page->photoMainUrl(), "p.jpg");
    EXPECT_EQ(page->photoLargeUrl(), "l.jpg");
    EXPECT_EQ(page->big_width(), 4);

    // The media_id comes as a number but is kept as text, and the big photo is the attachment's
    // large_url rather than its main_url.
    const auto head = KNNUpdateFeedItem::getNewsFeedWithData(json(R"({"type": 2015, "origin_title": "来自Phone",
                 "attachement_list": [{"url": "s", "main_url": "m", "large_url": "l", "media_id": 42, "is_gif": true}]})"),
                                                             2);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->action(), "更新头像");
    EXPECT_EQ(head->photoId(), "42");
    EXPECT_TRUE(head->isGif());
    EXPECT_EQ(head->photoBigUrl(), "l");
    EXPECT_TRUE(head->terminal());
    EXPECT_FALSE(KNNUpdateFeedItem::getNewsFeedWithData(json(R"({"type": 502})"), 2));
}

} // namespace
