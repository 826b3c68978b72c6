// Adverts and recommendation cards, application, game and activity feeds, check-ins with their merchant
// promotions, and shares of the home-page share lists.

#include "KNClasses/Floors/NewsFeedModel/KNNActivityFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNAdvertFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNCheckInFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNCollectionFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNGameDefineFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPlayingApplicationFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNShareCheckInFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSocialGraphicFeedItem.h"

#include "platform/device/UrlOpener.h"
#include "tests/KNClasses/Floors/NewsFeedModel/FeedModelFixture.h"

#include <gtest/gtest.h>

namespace {

// Builds items straight from JSON, with no server, and reads them back through their accessors.
// Except for adverts, which are constructed directly, each class has a getNewsFeedWithData factory
// that takes the data and a cell type and returns null for data it does not take, so the tests
// check refusals as well as values. Much of what they pin down is fallback: which field is used
// when another is empty, absent or of the wrong kind. The one state outside the items is the list
// of URL schemes counted as installed.
class KNNOtherFeedItemsTest : public testsupport::FeedModelTest {
protected:
    // Registered schemes outlive a test, and a leftover demoapp would count as installed in the
    // next one. gtest makes a new fixture for each test, so this runs even after a failed ASSERT.
    ~KNNOtherFeedItemsTest() override { device::UrlOpener::reset(); }
};

TEST_F(KNNOtherFeedItemsTest, AdvertTextsAreCoercedAndIdsKeepSixtyFourBits) {
    // The id comes as text and is above 4294967295, so it needs both conversion and 64 bits. A
    // number turns into text for slot_id, while null and an object turn into empty text.
    const KNNAdvertFeedItem advert(json(R"({"data_type": 3, "id": "9000000000", "slot_id": 20302999,
        "request_id": null, "click_url": {"u": 1}, "click_url_type": "2", "data": "pic", "cookie": 4, "flag": 1,
        "delivered_time": 5000})"));
    EXPECT_EQ(advert.type(), 65530);
    EXPECT_EQ(advert.advertId(), 9000000000);
    EXPECT_EQ(advert.slotId(), "20302999");
    EXPECT_EQ(advert.requestId(), "");
    EXPECT_EQ(advert.clickUrl(), "");
    EXPECT_EQ(advert.clickUrlType(), 2);
    EXPECT_EQ(advert.data(), "pic");
    // The flag of 1 in the data does not count as a sent log: a new advert starts with none sent.
    EXPECT_FALSE(advert.hasSendShowLog());
    EXPECT_EQ(advert.time()->timeNum(), 5000);
    // The code belongs to the class and not to the data: it is the same with no data at all, and
    // the data_type of 3 above does not change it.
    EXPECT_EQ(KNNAdvertFeedItem(base::Value()).type(), 65530);
}

TEST_F(KNNOtherFeedItemsTest, RecommendationCards) {
    // A card without a type is refused, even though it has a title.
    EXPECT_FALSE(KNNSocialGraphicFeedItem::getNewsFeedWithData(json(R"({"title": "t"})"), 2));
    const auto group = KNNSocialGraphicFeedItem::getNewsFeedWithData(json(R"({"type": 1216, "title": "Groups"})"), 2);
    EXPECT_EQ(group->title(), "Groups");
    EXPECT_EQ(group->userName(), "");
    EXPECT_EQ(group->indexRecordCount(), 0);

    // The entry 5 is not an object and is dropped, so three entries leave two records. The
    // already_add that came with uid 1 is reset to false.
    const auto people = KNNSocialGraphicFeedItem::getNewsFeedWithData(
        json(R"({"type": 1209, "rec_show_count": 6, "rec_list": [{"uid": 1, "already_add": true}, 5, {"uid": 2}]})"),
        2);
    EXPECT_EQ(people->userName(), "推荐好友");
    ASSERT_EQ(people->newsfeedrecords()->size(), 2u);
    for (const auto& record : *people->newsfeedrecords()) {
        EXPECT_EQ(record["already_add"].asBool(), false);
    }
    // The argument is a position in the list after dropping, not a uid: 1 marks the second record,
    // which is uid 2.
    people->markRecordAdded(1);
    EXPECT_EQ((*people->newsfeedrecords())[1]["already_add"].asBool(), true);

    device::UrlOpener::registerScheme("demoapp");
    const auto apps = KNNSocialGraphicFeedItem::getNewsFeedWithData(
        json(R"({"type": 8198, "rec_show_count": 3, "appRecCount": 2, "rec_list": [{"x": 1}],
                 "appDataList": [{"appName": 7, "appSchemeUrl": "demoapp://", "appDownloadCount": null},
                                 {"appName": "B", "appSchemeUrl": "other://"}]})"),
        2);
    // For application cards the count is not taken from rec_show_count, which says 3 here.
    EXPECT_EQ(apps->indexRecordCount(), 2);
    EXPECT_EQ(apps->userName(), "应用推荐");
    ASSERT_EQ(apps->appRecommendItems()->size(), 2u);
    EXPECT_EQ(apps->appRecommendItems()->front()->appName(), "7");
    EXPECT_EQ(apps->appRecommendItems()->front()->downloadCount(), 0);
    EXPECT_TRUE(apps->isNeedShowAppRecomend()) << "other:// is not installed";
    // The three cards together give the rule: it is shown if at least one application is not
    // installed. One missing out of two is enough, while a list with all installed, or no list,
    // shows nothing.
    const auto installed = KNNSocialGraphicFeedItem::getNewsFeedWithData(
        json(R"({"type": 8198, "appDataList": [{"appSchemeUrl": "demoapp://"}]})"), 2);
    EXPECT_FALSE(installed->isNeedShowAppRecomend());
    EXPECT_FALSE(KNNSocialGraphicFeedItem::getNewsFeedWithData(json(R"({"type": 8198})"), 2)->isNeedShowAppRecomend());
}

TEST_F(KNNOtherFeedItemsTest, ApplicationGameAndActivityFeeds) {
    const auto app = KNNPlayingApplicationFeedItem::getNewsFeedWithData(
        json(R"({"type": 8197, "title": "plays", "appPlayerCount": -1, "app_name": "Go", "like": {"gid": "g"}})"), 2);
    // A count of -1 is kept as it came, not raised to 0.
    EXPECT_EQ(app->playerCount(), -1);
    EXPECT_EQ(app->action(), "plays");
    EXPECT_EQ(app->gid(), "") << "no like data on promotions";
    const auto game = KNNGameDefineFeedItem::getNewsFeedWithData(
        json(R"({"type": 8201, "appTitle": "Win", "like": {"gid": "g", "like_count": 3}, "origin_title": "来自Game"})"),
        2);
    EXPECT_EQ(game->action(), "Win");
    // The data says 3 likes, but game feeds drop like data just as the promotions above do. The
    // origin_title is still read and gives the terminal.
    EXPECT_EQ(game->like_count(), 0);
    EXPECT_TRUE(game->terminal());
    const auto activity = KNNActivityFeedItem::getNewsFeedWithData(
        json(R"({"title": "Fair", "attachement_list": [{"url": "a.jpg"}, {"url": "b.jpg"}], "url": "http://f"})"), 2);
    // Unlike the other factories here, this one takes data without a type and leaves the code at
    // 0. The photo is the first of the two attachments.
    EXPECT_EQ(activity->type(), 0);
    EXPECT_EQ(activity->photoUrl(), "a.jpg");
    EXPECT_EQ(activity->clickUrl(), "http://f");
}

TEST_F(KNNOtherFeedItemsTest, CheckInsAndTheirPromotions) {
    // With three photos the feed is known by its source_id, and the description is the first
    // digest that is not empty, so "" is passed over for "two". The platform and user id go in
    // before "&url=", which has to stay at the end of the link.
    const auto three = KNNCheckInFeedItem::getNewsFeedWithData(
        json(R"({"type": 8024, "source_id": 90, "photo_count": 3, "user_id": 5, "pp_click_url": "http://p&url=",
                 "attachement_list": [{"digest": ""}, {"digest": "two"}, {}], "place": {"pname": "Park"}})"),
        2);
    EXPECT_EQ(three->feedSourceId(), 90);
    EXPECT_EQ(three->uploadCount(), "上传3张");
    EXPECT_EQ(three->photoDescription()->richText(), "two");
    EXPECT_EQ(three->ppClickUrl(), "http://p&platformref=3G&uid=5&url=");
    EXPECT_TRUE(three->place());
    // With a single photo the feed is known by that photo's media_id instead, and there is no
    // upload text.
    const auto one =
        KNNCheckInFeedItem::getNewsFeedWithData(json(R"({"type": 8024, "attachement_list": [{"media_id": 44}]})"), 2);
    EXPECT_EQ(one->feedSourceId(), 44);
    EXPECT_EQ(one->uploadCount(), "");

    // A promotion has no attachments, so one photo is made from the feed itself, with source_id 7
    // as its media id. Its main url stays empty: the imageUrl goes into checkInPara. The number in
    // content becomes the visitor text.
    const auto promotion = KNNCheckInFeedItem::getNewsFeedWithData(
        json(R"({"type": 8026, "source_id": 7, "content": 12, "merchant": {"m": 1}, "imageUrl": "i",
                 "user_url": "u", "ss_click_url": "s"})"),
        2);
    ASSERT_EQ(promotion->photos().size(), 1u);
    EXPECT_EQ(promotion->photos()[0]->mainUrl(), "");
    EXPECT_EQ(promotion->photos()[0]->sourceOwnerID(), -99);
    EXPECT_EQ(promotion->photos()[0]->mediaID(), 7);
    EXPECT_EQ(promotion->photoDescription()->richText(), "12个人去过");
    // Compared as a whole, so the merchant's own members and the three links must be there and
    // nothing else.
    EXPECT_EQ(promotion->checkInPara(), json(R"({"m": 1, "imageUrl": "i", "user_url": "u", "ss_click_url": "s"})"));
    EXPECT_FALSE(KNNCheckInFeedItem::getNewsFeedWithData(json(R"({"type": 8028})"), 2)->photoDescription());
    // 8025 is the code of a shared check-in, which KNNShareCheckInFeedItem takes. That class
    // refuses 8024 in turn, so a feed cannot end up in the wrong one.
    EXPECT_FALSE(KNNCheckInFeedItem::getNewsFeedWithData(json(R"({"type": 8025})"), 2));
}

TEST_F(KNNOtherFeedItemsTest, SharedCheckIns) {
    // An empty forward_comment counts as missing, so the comment "go" is shown instead.
    const auto shared = KNNShareCheckInFeedItem::getNewsFeedWithData(
        json(R"({"type": 8025, "share": {"forward_comment": "", "comment": "go", "owner_name": "Ann", "source_id": 3},
                 "attachement_list": [{"url": "p"}], "description": "d"})"),
        2);
    EXPECT_EQ(shared->forwardComments()->richText(), "go");
    EXPECT_EQ(shared->sourceUserName(), "Ann");
    EXPECT_EQ(shared->albumId(), 3);
    EXPECT_TRUE(shared->attachMent());
    // A shared promotion has no share object: the name comes from proposal, and a fixed phrase
    // stands in for the comment.
    const auto promotion = KNNShareCheckInFeedItem::getNewsFeedWithData(
        json(R"({"type": 8027, "proposal": "Shop", "content": 2, "imageUrl": "i", "creative_id": 1})"), 2);
    EXPECT_EQ(promotion->forwardComments()->richText(), "向你推荐");
    EXPECT_EQ(promotion->sourceUserName(), "Shop");
    EXPECT_EQ(promotion->photoDescription()->richText(), "2个人去过");
    // No proposal_url was sent, so the key must be absent and not present with an empty value.
    EXPECT_FALSE(promotion->checkInPara().contains("proposal_url"));
    EXPECT_FALSE(KNNShareCheckInFeedItem::getNewsFeedWithData(json(R"({"type": 8024})"), 2));
}

TEST_F(KNNOtherFeedItemsTest, CollectionShares) {
    // A link with an empty title shows its url as the title. The voice is dropped although it was
    // sent, while the photo share below keeps its own.
    const auto link = KNNCollectionFeedItem::getNewsFeedWithData(
        json(R"({"type": 6, "id": 4, "title": "", "url": "http://l", "photo": "t.jpg", "voice": {"voice_id": 1},
                 "description": ")" +
             std::string(60, 'd') + R"("})"),
        2);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->type(), 65531);
    EXPECT_EQ(link->title()->richText(), "http://l");
    EXPECT_LE(link->newsFeedDescription()->width(), 119);
    EXPECT_FALSE(link->voice());
    EXPECT_EQ(link->albumInfo()->albumID(), 4);
    // type() gives the class's own code, 65531, so the 6 from the data has to be kept apart for
    // requests that need it.
    EXPECT_EQ(KNNNewsFeedItemBase::shareSourceTypeForMCSRequest(link.get()), 6);

    // For a photo share the title serves as the description, and the album comes from photo_info,
    // where a link uses its own id.
    const auto photo = KNNCollectionFeedItem::getNewsFeedWithData(
        json(R"({"type": 22, "title": "Sea", "photo_info": {"album_id": 8, "album_name": "Trip"},
                 "voice": {"voice_id": 1}, "forward_comment": ")" +
             std::string(400, 'f') + R"("})"),
        2);
    EXPECT_EQ(photo->newsFeedDescription()->richText(), "Sea");
    EXPECT_EQ(photo->albumInfo()->albumID(), 8);
    EXPECT_EQ(photo->albumInfo()->albumName(), "Trip");
    EXPECT_TRUE(photo->voice());
    EXPECT_EQ(KNNNewsFeedItemBase::commentTypeForFeedItem(photo.get()), 3);
    // The first element gives the height of one line. Staying under five of them allows four lines
    // plus some spacing, so the check does not depend on exact font sizes.
    const double line = photo->forwardComment()->richData()->front()->height();
    EXPECT_LT(photo->forwardComment()->height(), line * 5) << "clipped to four lines";
    EXPECT_FALSE(KNNCollectionFeedItem::getNewsFeedWithData(json("{}"), 2));
}

} // namespace
