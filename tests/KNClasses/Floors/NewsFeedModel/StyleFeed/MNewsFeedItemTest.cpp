// The style-driven feed's records: every field kind read from a feed object, the keys the server misspells,
// values of the wrong kind, lists made from arrays, and a record filled twice.

#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MNewsFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/StyleFeed/DXMutableArray.h"

#include "platform/base/Json.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds feed records from JSON texts written in the tests and compares what the accessors return
// with what the text held. A text goes through json(), and its value then goes to the
// MNewsFeedItem constructor, which fills a new record, or to toAttr(), which fills an existing one
// again. The checks tell three outcomes apart: a value taken over, a field left as it was, and a
// string that becomes empty instead of unset. The last test calls the DXMutableArray helpers
// directly, without a feed record around them.
base::Value json(std::string_view text) {
    auto result = base::Json::read(text);
    EXPECT_TRUE(result) << result.error() << " in " << text;
    // After a failed read the test goes on with a default value, so the failure above, which names
    // the text, is the one to look at first.
    return std::move(result).value_or(base::Value());
}

// One object carries all parts at once, with different numbers in neighbouring fields (comment id
// 3, user id 4), so that a value read from the wrong key shows up as a wrong number.
TEST(MNewsFeedItemTest, FillsEveryFieldKindAndEveryPartFromAFeedObject) {
    // The odd spellings are deliberate: "photo_heigth", "attachement_list", and the blank at the
    // end of "voice_size " and "like_count ". Correcting them here would stop the test from
    // covering the keys the record has to accept.
    const MNewsFeedItem item(json(R"({
        "id": 9000000000123, "source_id": 77, "type": 701, "time": 1400000000123, "str_time": "5分钟前",
        "user_id": 600000001, "user_name": "小明", "head_url": "http://h/1.jpg", "prefix": "上传了", "content": "你好",
        "title": "t", "url": "http://u", "origin_type": 3, "origin_img": "http://o.jpg", "origin_title": "ot",
        "origin_page_id": 42, "origin_url": "http://ou", "description": "d", "has_more": 1, "page_checked": 1,
        "page_image_url": "http://p", "is_checked": true, "head_link": "http://hl", "link_type": 2, "vip_level": 5,
        "comment_count": 12.9, "photo_width": 640, "photo_heigth": 480, "gid": "g1", "vip_icon_url": "http://v",
        "attachement_list": [{"url": "a", "main_url": "m", "large_url": "l", "type": "photo", "src": "s",
                              "media_id": 5000000000, "owner_id": 8, "digest": "dg", "is_gif": 1, "gif_url": "g"}],
        "comment_list": [{"comment": "c", "id": 3, "user_id": 4, "user_name": "n", "head_url": "h",
                          "time": "昨天", "content": "x"}],
        "place": [{"id": 11, "pid": "p1", "pname": "食堂", "address": "ad", "comment": "cm", "url": "pu",
                   "longitude": 4294967297, "latitude": -5}],
        "share": [{"source_id": 21, "owner_id": 22, "owner_name": "on", "comment": "sc", "video_support": 1,
                   "url": "su", "forward_comment": "fc", "forward_meta": "fm"}],
        "status_forward": [{"id": 31, "status": "st", "owner_id": 32, "owner_name": "so"}],
        "voice": [{"voice_id": 41, "voice_url": "vu", "voice_length": 12, "voice_size ": 2048, "voice_rate": 8000,
                   "voice_count": 3}],
        "like": [{"gid": "lg", "is_like": 1, "like_count ": 3}]
    })"));

    // Ids and times need 64 bits: 9000000000123 is far above the 32-bit limit of 2147483647.
    EXPECT_EQ(item.feedId(), 9000000000123);
    EXPECT_EQ(item.feedSourceId(), 77);
    EXPECT_EQ(item.type(), 701);
    EXPECT_EQ(item.time(), 1400000000123);
    EXPECT_EQ(item.strTime(), "5分钟前");
    EXPECT_EQ(item.userId(), 600000001);
    EXPECT_EQ(item.userName(), "小明");
    EXPECT_EQ(item.originImg(), "http://o.jpg");
    EXPECT_EQ(item.originPageId(), 42);
    // The JSON true arrives as the number 1.
    EXPECT_EQ(item.isChecked(), 1);
    // A fraction is cut off, not rounded: 12.9 gives 12.
    EXPECT_EQ(item.commentCount(), 12);
    EXPECT_EQ(item.photoWidth(), 640);
    EXPECT_EQ(item.photoHeigth(), 480);
    EXPECT_EQ(item.vipIconUrl(), "http://v");
    // The object has no value for this field, so it keeps its starting 0; a caller sets it through
    // setFeedCellType().
    EXPECT_EQ(item.feedCellType(), 0);

    // The size is asserted before the first element is read, because indexing an empty list would
    // be undefined behaviour and not a plain test failure.
    ASSERT_EQ(item.attachmentList().size(), 1u);
    EXPECT_EQ(item.attachmentList()[0].type(), "photo");
    EXPECT_EQ(item.attachmentList()[0].mediaId(), 5000000000);
    EXPECT_EQ(item.attachmentList()[0].gifUrl(), "g");
    ASSERT_EQ(item.commentList().size(), 1u);
    EXPECT_EQ(item.commentList()[0].time(), "昨天");
    EXPECT_EQ(item.commentList()[0].commentId(), 3);
    ASSERT_EQ(item.placeList().size(), 1u);
    EXPECT_EQ(item.placeList()[0].longitude(), 1); // two to the 32nd plus one, kept in 32 bits
    EXPECT_EQ(item.placeList()[0].latitude(), -5);
    EXPECT_EQ(item.placeList()[0].pname(), "食堂");
    ASSERT_EQ(item.shareList().size(), 1u);
    EXPECT_EQ(item.shareList()[0].forwardMeta(), "fm");
    EXPECT_EQ(item.shareList()[0].videoSupport(), 1);
    ASSERT_EQ(item.statusForward().size(), 1u);
    EXPECT_EQ(item.statusForward()[0].statusId(), 31);
    EXPECT_EQ(item.statusForward()[0].ownerName(), "so");
    ASSERT_EQ(item.voiceList().size(), 1u);
    // Read from the key that ends in a blank; the next test reads the same field from the plain
    // key.
    EXPECT_EQ(item.voiceList()[0].voiceSize(), 2048);
    EXPECT_EQ(item.voiceList()[0].voiceRate(), 8000);
    ASSERT_EQ(item.likeList().size(), 1u);
    EXPECT_EQ(item.likeList()[0].gid(), "lg");
    EXPECT_EQ(item.likeList()[0].likeCount(), 3);
}

// A wrong kind never converts: numbers stay 0 and lists stay empty, while strings still end as
// empty text because the source is a dictionary.
TEST(MNewsFeedItemTest, ValuesOfTheWrongKindLeaveFieldsAsTheyWere) {
    const MNewsFeedItem item(json(R"({
        "user_id": "12345", "type": null, "head_url": 5, "attachement_list": [], "like": {"gid": "x", "is_like": 1},
        "voice": [{"voice_size": 99}], "comment_list": [null, {"id": 7}, 5],
        "share": [{"video_support": "1", "owner_name": null}]
    })"));
    EXPECT_EQ(item.userId(), 0);    // digits in a text are no number
    EXPECT_EQ(item.userName(), ""); // a missing string reads as empty, never as unset
    // The number 5 is not turned into the text "5"; the field reads as if its key were missing.
    EXPECT_EQ(item.headUrl(), "");
    EXPECT_TRUE(item.attachmentList().empty());
    EXPECT_TRUE(item.likeList().empty()); // one dictionary, not an array
    ASSERT_EQ(item.voiceList().size(), 1u);
    EXPECT_EQ(item.voiceList()[0].voiceSize(), 99); // the plain key, and the old one with a blank
    ASSERT_EQ(item.commentList().size(), 2u);       // the null is skipped, the number still gives a record
    EXPECT_EQ(item.commentList()[0].commentId(), 7);
    EXPECT_EQ(item.commentList()[0].content(), "");
    // The entry 5 is no dictionary, so nothing is filled in. Its strings stay unset, whereas
    // {"id": 7} above, a dictionary without "content", gives an empty string.
    EXPECT_EQ(item.commentList()[1].commentId(), 0);
    EXPECT_FALSE(item.commentList()[1].content().has_value());
    // The text "1" is not read as a number here either.
    EXPECT_EQ(item.shareList()[0].videoSupport(), 0);
    EXPECT_EQ(item.shareList()[0].ownerName(), "");

    const auto plainCount = MNewsFeedItem(json(R"({"like": [{"like_count": 3}]})"));
    ASSERT_EQ(plainCount.likeList().size(), 1u);
    EXPECT_EQ(plainCount.likeList()[0].likeCount(), 3);
    // With both spellings present the plain key wins, although the one with the blank comes first
    // in the text: 5, not 2.
    const auto both = MNewsFeedItem(json(R"({"like": [{"like_count ": 2, "like_count": 5}]})"));
    EXPECT_EQ(both.likeList()[0].likeCount(), 5);

    // If the whole source is no dictionary the fill does nothing at all, so strings stay unset.
    // This is how a caller can tell such a record from one filled from an object that lacks the
    // keys.
    for (const char* notADictionary : {"[1, 2]", "\"text\"", "null", "7"}) {
        const MNewsFeedItem none(json(notADictionary));
        EXPECT_FALSE(none.userName().has_value()) << notADictionary;
        EXPECT_FALSE(none.content().has_value()) << notADictionary;
        EXPECT_EQ(none.feedId(), 0) << notADictionary;
    }
}

// A refill is a merge with different rules for numbers, strings and lists, so a reused record can
// hold old and new values side by side.
TEST(MNewsFeedItemTest, ASecondFillOverwritesWhatTheNewObjectCarries) {
    MNewsFeedItem item(json(R"({"id": 5, "user_name": "a", "content": "c", "type": 103,
                               "comment_list": [{"id": 1}, {"id": 2}], "like": [{"gid": "g"}]})"));
    // Set by hand before the refill, to show below that toAttr() leaves it alone.
    item.setFeedCellType(2);
    item.toAttr(json(R"({"user_name": "b", "comment_list": [], "like": [{"gid": "h"}], "type": "701"})"));

    EXPECT_EQ(item.feedId(), 5); // numbers without their key keep their value
    EXPECT_EQ(item.type(), 103); // a text is no number
    EXPECT_EQ(item.userName(), "b");
    EXPECT_EQ(item.content(), "");            // strings without their key become empty
    EXPECT_EQ(item.commentList().size(), 2u); // an empty array keeps the old list
    // The size stays 1, with "h" in place of "g". The bare DXMutableArray::toAttr() in the next
    // test appends instead, so the two must not be mixed up.
    ASSERT_EQ(item.likeList().size(), 1u);    // a non-empty one replaces it
    EXPECT_EQ(item.likeList()[0].gid(), "h");
    EXPECT_EQ(item.feedCellType(), 2);
}

// toAttr() adds to the vector it is given and does not clear it first; a caller that wants a fresh
// list has to pass an empty one.
TEST(DXMutableArrayTest, ListsFromArraysAndReadOnlyCopies) {
    std::vector<MCommentItem> comments;
    // A single dictionary is not treated as a list of one.
    DXMutableArray::toAttr(comments, json(R"({"id": 1})"));
    EXPECT_TRUE(comments.empty());
    // The null adds no record, so this call gives two and the next one the third: ids 1, 2, 3.
    DXMutableArray::toAttr(comments, json(R"([{"id": 1}, null, {"id": 2}])"));
    DXMutableArray::toAttr(comments, json(R"([{"id": 3}])"));
    ASSERT_EQ(comments.size(), 3u); // appended in order
    EXPECT_EQ(comments[2].commentId(), 3);

    // An empty list gives no copy at all, so callers must check for a value before using the
    // result.
    EXPECT_FALSE(DXMutableArray::readonlyArray(std::vector<int>{}).has_value());
    const auto copy = DXMutableArray::readonlyArray(std::vector<int>{4});
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(*copy, std::vector<int>{4});
}

} // namespace
