// The advert slots and the feed's logs against the stand-in: a slot gives an advert or none, each load sends
// only its own keys, the picture loader reports top or bottom, and "ads/record" and "feed/read" travel
// through the send queue hidden from its list, signed with the member's secret.

#include "KNClasses/Floors/NewsFeedModel/KNNAdvertDataManger.h"
#include "KNClasses/Floors/NewsFeedModel/KNNFeedLogPost.h"
#include "KNClasses/Floors/NewsFeedModel/KNNGetAdvertModel.h"

#include "KCCommon/KCMainSendQueue.h"
#include "tests/KNClasses/Floors/NewsFeedModel/FeedListFixture.h"

#include <gtest/gtest.h>

#include <set>

namespace {

class RecordingAdvertDelegate : public KNNAdvertDataManagerDelegate {
public:
    void advertDataLoadFinish(const std::shared_ptr<KNNAdvertFeedItem>& item, bool isTop) override {
        loaded.emplace_back(item, isTop);
    }
    // Keeps only the slot side; the error itself is not recorded.
    void advertDataLoadFailed(const std::optional<net::Error>&, bool isTop) override { failed.push_back(isTop); }
    std::vector<std::pair<std::shared_ptr<KNNAdvertFeedItem>, bool>> loaded;
    std::vector<bool> failed;
};

class KNNFeedAdvertsTest : public testsupport::FeedListTest {
protected:

    // Returns once the screen has heard of one more finished or failed load. A null result
    // therefore does not tell an empty slot from a failed load. The model must have the screen as
    // its delegate, or the wait can't end well.
    std::shared_ptr<KNNAdvertFeedItem> loadSlot(KNNGetAdvertModel& model, const char* params) {
        const int before = screen->finished + static_cast<int>(screen->errors.size());
        model.loadWithParams(json(params));
        EXPECT_TRUE(runUntil([&] { return screen->finished + static_cast<int>(screen->errors.size()) > before; }));
        return model.advert();
    }
    // Runs until the server has `count` calls of the method.
    std::vector<server::ReceivedRequest> waitForCalls(const std::string& method, size_t count) {
        std::vector<server::ReceivedRequest> calls;
        EXPECT_TRUE(runUntil([&] {
            // Each poll reads the server's whole list again, so the matches of the poll before are
            // dropped first; otherwise they would be counted twice.
            calls.clear();
            for (auto& request : server.requests()) {
                if (request.method == method) {
                    calls.push_back(request);
                }
            }
            // The count is a lower limit. A caller that needs an exact number has to check the
            // size itself, as the read marks below do.
            return calls.size() >= count;
        }));
        return calls;
    }
};

TEST_F(KNNFeedAdvertsTest, ASlotGivesOneAdvertOrNone) {
    auto model = KNNGetAdvertModel::create();
    model->addDelegate(screen);
    // The userId given here must not reach the server, as the check on the sent call shows: the
    // model passes on the keys it knows, not the whole dictionary.
    const auto top = loadSlot(*model, R"({"slot_id": "020302999", "screen_scale": 2.0, "access_type": 2, "ua": "ua",
                                          "userId": 200000001})");
    ASSERT_TRUE(top);
    EXPECT_EQ(top->advertId(), 9000000001);
    EXPECT_EQ(top->slotId(), "020302999");
    EXPECT_EQ(model->resultAry().size(), 1u);
    auto sentCall = server.lastRequest("user/getBar");
    EXPECT_EQ(sentCall->params.value("ua"), "ua");
    EXPECT_FALSE(sentCall->params.has("userId"));

    EXPECT_FALSE(loadSlot(*model, R"({"slot_id": "020302997"})")) << "a slot without an advert";
    EXPECT_FALSE(loadSlot(*model, R"({"slot_id": "020302002"})")) << "result 0";
    // The advert of the first load is gone too: a load without an advert empties the result
    // instead of leaving the old one in place.
    EXPECT_EQ(model->resultAry().size(), 0u);

    // The next load sends only what it was given: no slot of an earlier load.
    loadSlot(*model, R"({"ua": "ua"})");
    sentCall = server.lastRequest("user/getBar");
    EXPECT_FALSE(sentCall->params.has("slot_id"));
    EXPECT_FALSE(sentCall->params.has("screen_scale"));
    // The session key was not among the parameters, so it is added on the way to the server.
    EXPECT_TRUE(sentCall->params.has("session_key"));
}

TEST_F(KNNFeedAdvertsTest, ThePictureLoaderReportsTopOrBottom) {
    auto model = KNNGetAdvertModel::create();
    model->addDelegate(screen);
    const auto top = loadSlot(*model, R"({"slot_id": "020302999"})");
    // The same model serves both slots. The first advert stays valid after the second load because
    // the test shares its ownership.
    const auto bottom = loadSlot(*model, R"({"slot_id": "020302001"})");
    ASSERT_TRUE(top && bottom);
    auto loader = KNNAdvertDataManger::create();
    auto delegate = std::make_shared<RecordingAdvertDelegate>();
    loader->setDelegate(delegate);
    loader->loadAdvertWithItem(top, true);
    // Checked before the loop runs again, so the trimming happens within loadAdvertWithItem and
    // not when the picture arrives.
    EXPECT_EQ(top->data().front(), 'h') << "the blank and line break around the URL are gone";
    EXPECT_EQ(top->data().back(), '0');
    loader->loadAdvertWithItem(bottom, false);
    // Both pictures may be under way at once and can arrive in either order, which is why the loop
    // below picks the expected advert by isTop.
    ASSERT_TRUE(runUntil([&] { return delegate->loaded.size() == 2; }));
    // The loader keeps no advert once it has reported it.
    EXPECT_FALSE(loader->topAdvertItem());
    EXPECT_FALSE(loader->bottomAdvertItem());
    for (const auto& [item, isTop] : delegate->loaded) {
        EXPECT_EQ(item, isTop ? top : bottom);
        const auto& view = isTop ? item->topAdvertView() : item->bottomAdvertView();
        ASSERT_TRUE(view);
        EXPECT_TRUE(view->image());
        EXPECT_EQ(view->frame(), gfx::Rect(0, 0, 320, 50));
    }

    // The same item is used again with a picture that can't be shown; the failure must come back
    // for the bottom slot.
    bottom->setData(server.imageUrl() + "/ads/broken.png");
    loader->loadAdvertWithItem(bottom, false);
    ASSERT_TRUE(runUntil([&] { return !delegate->failed.empty(); }));
    // The braces make a list with one element, false: exactly one failure, and not for the top.
    EXPECT_EQ(delegate->failed, std::vector<bool>{false});
}

TEST_F(KNNFeedAdvertsTest, LogsGoHiddenThroughTheSendQueueSigned) {
    auto record = std::make_shared<KNNAidPost>();
    record->requestWithParams(json(R"({"action_type": 1, "slot_id": "020302999", "ads_id": 9000000001})"));
    for (const int32_t type : {8003, 502, 8015, 8005}) {
        // Each post is a temporary without another owner here, so the send queue has to keep it
        // going after this statement.
        std::make_shared<KNNNewsFeedReadPost>()->requestWithId(base::Value(int64_t{77}), type, base::Value(5),
                                                               base::Value(0));
    }
    // The null id is the point of this call: four marks with id 77 go out, and this fifth one must
    // not.
    std::make_shared<KNNNewsFeedReadPost>()->requestWithId(base::Value(), 8001, base::Value(5), base::Value(1));
    EXPECT_TRUE(KCMainSendQueue::sharedMainQueue()->listAllPostOperations().empty()) << "hidden from the list";

    const auto logs = waitForCalls("ads/record", 1);
    EXPECT_EQ(logs[0].signature, server::SignatureCheck::Valid);
    EXPECT_EQ(logs[0].params.value("ads_id"), "9000000001");
    // Valid alone would not show which secret was used, so the app's own secret is ruled out as
    // well.
    EXPECT_FALSE(logs[0].signedWithAppSecret);
    const auto marks = waitForCalls("feed/read", 4);
    ASSERT_EQ(marks.size(), 4u) << "a read mark without a feed id is not sent";
    // A multiset makes the check independent of the order of arrival and still counts doubles: the
    // types 502 and 8005 each send no type and appear as two empty strings.
    std::multiset<std::string> types;
    for (const auto& mark : marks) {
        EXPECT_EQ(mark.signature, server::SignatureCheck::Valid);
        EXPECT_EQ(mark.params.value("id"), "77");
        // Type and source travel together or not at all.
        EXPECT_EQ(mark.params.has("source_id"), mark.params.has("type"));
        EXPECT_FALSE(mark.params.has("is_mini_feed"));
        types.insert(mark.params.value("type"));
    }
    EXPECT_EQ(types, (std::multiset<std::string>{"", "", "8003", "8015"})) << "a type only for the link feeds";
}

} // namespace
