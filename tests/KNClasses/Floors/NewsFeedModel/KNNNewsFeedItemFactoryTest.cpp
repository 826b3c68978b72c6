// Every type code of the whole feed goes to its item class and keeps the code the class gives it; cards of
// applications only when one is not installed; unknown and negative codes give nothing; an item lays out
// again for every cell type without being parsed again.

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemFactory.h"

#include "KNClasses/Floors/NewsFeedModel/KNNActivityFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNBlogFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNCheckInFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNGameDefineFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPlayingApplicationFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPubPageAttentionFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNShareCheckInFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedBlogFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedLinkFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedStatusFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedVideoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSimpleFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSocialGraphicFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNUpdateFeedItem.h"

#include "platform/device/UrlOpener.h"
#include "server/api/FeedApi.h"
#include "tests/KNClasses/Floors/NewsFeedModel/FeedModelFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <typeindex>

namespace {

// Runs the feeds of the test server's world through KNNNewsFeedItemFactory::itemWithFeed and
// checks the class, code and id of what comes back, then lays the same items out again for several
// cell types. The world is walked as it is, so a code added there must also get a place in the
// tables or skips of the first test. The schemes registered with device::UrlOpener are shared
// state that decides whether an application card is built, so that test checks the cards before it
// registers any scheme.
class KNNNewsFeedItemFactoryTest : public testsupport::FeedModelTest {
protected:
    // Registered schemes are static state that outlives the test object. One left behind could
    // make a later test find the applications installed and lose its 8198 card.
    ~KNNNewsFeedItemFactoryTest() override { device::UrlOpener::reset(); }
};

// Works in four steps that depend on their order: the world's feeds, hand-written feeds whose code
// is changed, feeds that must give nothing, and last the 8198 card again with its applications
// installed.
TEST_F(KNNNewsFeedItemFactoryTest, EveryCodeOfTheWholeFeedGoesToItsClass) {
    // The class of each code, and the code the item keeps when it differs (by the world's feed of that code).
    const std::map<int32_t, std::pair<std::type_index, int32_t>> expected = {
        {102, {typeid(KNNSharedBlogFeedItem), 102}},
        {2003, {typeid(KNNSharedBlogFeedItem), 2003}},
        {2032, {typeid(KNNSharedBlogFeedItem), 2032}},
        {103, {typeid(KNNSharedPhotoFeedItem), 103}},
        {104, {typeid(KNNSharedPhotoFeedItem), 104}},
        {2004, {typeid(KNNSharedPhotoFeedItem), 2004}},
        {2009, {typeid(KNNSharedPhotoFeedItem), 2009}},
        {2035, {typeid(KNNSharedPhotoFeedItem), 2035}},
        {2036, {typeid(KNNSharedPhotoFeedItem), 2036}},
        {8020, {typeid(KNNSharedPhotoFeedItem), 8020}},
        {8022, {typeid(KNNSharedPhotoFeedItem), 8022}},
        {107, {typeid(KNNSharedLinkFeedItem), 107}},
        {2005, {typeid(KNNSharedLinkFeedItem), 2005}},
        {8001, {typeid(KNNSharedLinkFeedItem), 8001}},
        {8002, {typeid(KNNSharedLinkFeedItem), 8002}},
        {8015, {typeid(KNNSharedLinkFeedItem), 8015}},
        {110, {typeid(KNNSharedVideoFeedItem), 110}},
        {2006, {typeid(KNNSharedVideoFeedItem), 2006}},
        {411, {typeid(KNNActivityFeedItem), 411}},
        {501, {typeid(KNNUpdateFeedItem), 501}},
        {2015, {typeid(KNNUpdateFeedItem), 2015}},
        {601, {typeid(KNNBlogFeedItem), 601}},
        {2012, {typeid(KNNBlogFeedItem), 2012}},
        {8906, {typeid(KNNBlogFeedItem), 8906}},
        {709, {typeid(KNNPhotoFeedItem), 709}},
        {2013, {typeid(KNNPhotoFeedItem), 2013}},
        {2038, {typeid(KNNPhotoFeedItem), 2038}},
        {8905, {typeid(KNNPhotoFeedItem), 8905}},
        {1101, {typeid(KNNSimpleFeedItem), 1101}},
        {1104, {typeid(KNNSimpleFeedItem), 1104}},
        {1105, {typeid(KNNSimpleFeedItem), 1105}},
        {1209, {typeid(KNNSocialGraphicFeedItem), 1209}},
        {1213, {typeid(KNNSocialGraphicFeedItem), 1213}},
        {1215, {typeid(KNNSocialGraphicFeedItem), 1215}},
        {1216, {typeid(KNNSocialGraphicFeedItem), 1216}},
        {1221, {typeid(KNNSocialGraphicFeedItem), 1221}},
        {8198, {typeid(KNNSocialGraphicFeedItem), 8198}},
        {2002, {typeid(KNNPubPageAttentionFeedItem), 2002}},
        {8024, {typeid(KNNCheckInFeedItem), 8024}},
        {8026, {typeid(KNNCheckInFeedItem), 8026}},
        {8028, {typeid(KNNCheckInFeedItem), 8028}},
        {8025, {typeid(KNNShareCheckInFeedItem), 8025}},
        {8027, {typeid(KNNShareCheckInFeedItem), 8027}},
        {8029, {typeid(KNNShareCheckInFeedItem), 8029}},
        {8197, {typeid(KNNPlayingApplicationFeedItem), 8197}},
        {8201, {typeid(KNNGameDefineFeedItem), 8201}},
    };
    // Counts the feeds met per code. Only the number of different codes is used, at the end of the
    // loop.
    std::map<int32_t, int> seen;
    for (const auto& feed : server::FeedApi::feedWorld()["feeds"].asArray()) {
        const int32_t code = static_cast<int32_t>(feed["type"].asInt64().value_or(0));
        const auto item = KNNNewsFeedItemFactory::itemWithFeed(feed, 2);
        // Counted before any of the skips below, so codes without an item or with a changed code
        // still add to the total.
        ++seen[code];
        if (code == 105) {
            EXPECT_FALSE(item) << "105 is asked for but has no item";
            continue;
        }
        // For these four the kept code depends on what else the feed carries, such as a voice or a
        // forwarded status, so one row per code could not describe them.
        if (code == 502 || code == 504 || code == 2008 || code == 701) {
            continue; // kept types below
        }
        const auto it = expected.find(code);
        // Stops at a code the table does not know, before the iterator is read; reading it at
        // end() would be undefined.
        ASSERT_NE(it, expected.end()) << code;
        // Checked only for being there: no scheme is registered yet at this point, so the card is
        // wanted.
        if (code == 8198) {
            EXPECT_TRUE(item) << "none of the card's applications is installed";
            continue;
        }
        ASSERT_TRUE(item) << code;
        // typeid of the dereferenced pointer gives the class of the object itself, so an item of a
        // derived class would not pass for its base.
        EXPECT_EQ(std::type_index(typeid(*item)), it->second.first) << code;
        EXPECT_EQ(item->type(), it->second.second) << code;
        EXPECT_EQ(item->feedId(), feed["id"].asInt64()) << code;
    }
    // The table has 46 codes, and 105, 502, 504, 2008 and 701 are handled outside it, which makes
    // 51. A new code in the world changes this number too.
    EXPECT_EQ(seen.size(), 51u) << "every code of the whole feed is in the world";

    const struct {
        const char* feed;
        std::type_index cls;
        int32_t kept;
    } rewritten[] = {
        {R"({"type": 502, "title": "t"})", typeid(KNNSimpleFeedItem), 503},
        {R"({"type": 502, "title": "t", "status_forward": {"status": "s"}})", typeid(KNNSharedStatusFeedItem), 504},
        {R"({"type": 504, "title": "t", "voice": {"voice_id": 1}})", typeid(KNNSimpleFeedItem), 580},
        {R"({"type": 504, "title": "t", "voice": {}})", typeid(KNNSimpleFeedItem), 503},
        {R"({"type": 2008, "title": "t"})", typeid(KNNSimpleFeedItem), 2108},
        {R"({"type": 2008, "title": "t", "status_forward": {"status": "s"}})", typeid(KNNSharedStatusFeedItem), 2109},
        {R"({"type": 701, "voice": {"voice_id": 1}})", typeid(KNNPhotoFeedItem), 710},
        {R"({"type": 701})", typeid(KNNPhotoFeedItem), 701},
    };
    // Each row turns on one detail. 504 with a voice_id becomes 580, but with an empty voice
    // object it becomes 503, so the voice key alone is not enough. A status_forward turns 502 into
    // 504 and 2008 into 2109, and also changes the class.
    for (const auto& c : rewritten) {
        const auto item = KNNNewsFeedItemFactory::itemWithFeed(json(c.feed), 2);
        ASSERT_TRUE(item) << c.feed;
        EXPECT_EQ(std::type_index(typeid(*item)), c.cls) << c.feed;
        EXPECT_EQ(item->type(), c.kept) << c.feed;
    }
    // 503 and 580 are codes an item may keep, but they are not accepted as incoming codes. -502
    // shows that the sign is not ignored, and the last two texts are not feed objects at all.
    for (const char* dropped : {R"({"type": 503})", R"({"type": 580})", R"({"type": -502, "title": "t"})",
                                R"({"type": 9999})", R"({"title": "no type"})", "[]", "null"}) {
        EXPECT_FALSE(KNNNewsFeedItemFactory::itemWithFeed(json(dropped), 2)) << dropped;
    }

    // An application card whose every application is installed is not wanted.
    device::UrlOpener::registerScheme("kelvormusic");
    // The card is refused only when all of its applications are installed, so both schemes have to
    // be registered before the world is walked again.
    device::UrlOpener::registerScheme("kelvormap");
    for (const auto& feed : server::FeedApi::feedWorld()["feeds"].asArray()) {
        // asInt64 gives an optional; a feed without a number as its type compares unequal here and
        // is passed over.
        if (feed["type"].asInt64() == 8198) {
            EXPECT_FALSE(KNNNewsFeedItemFactory::itemWithFeed(feed, 2));
        }
    }
}

// The items are built once and then only laid out again, so texts and positions must come from
// what the item already holds.
TEST_F(KNNNewsFeedItemFactoryTest, ItemsLayOutAgainForEveryCellTypeWithoutParsing) {
    for (const auto& feed : server::FeedApi::feedWorld()["feeds"].asArray()) {
        const auto item = KNNNewsFeedItemFactory::itemWithFeed(feed, 2);
        // Some codes of the world, such as 105, give no item and have nothing to lay out.
        if (!item) {
            continue;
        }
        // The order matters: 2 comes last, because the width check below compares with the content
        // width of cell type 2.
        for (int32_t cellType : {0, 3, 4, 2}) {
            item->relayoutWithCellType(cellType);
        }
        // The cast also accepts classes derived from KNNSimpleFeedItem; other items only have to
        // get through the layout calls.
        if (const auto status = std::dynamic_pointer_cast<KNNSimpleFeedItem>(item); status && status->content()) {
            EXPECT_LE(status->content()->width(), KNNNewsFeedItemBase::contentWidthForCellType(2));
            if (status->terminal() && status->terminal()->name()) {
                // The terminal name starts exactly where the time text ends. If a layout moved one
                // without the other, the two would overlap or leave a gap.
                EXPECT_EQ(status->terminal()->name()->richData()->front()->left(), status->time()->trailingX());
            }
        }
    }
}

} // namespace
