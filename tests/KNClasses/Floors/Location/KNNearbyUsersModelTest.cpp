// Nearby people at the stand-in: what "place/getNearbyUsers" is asked with, pages from 0 while "has_more",
// the gender filter held whatever the server sends, a failed page emptying the list, and withdrawing one's
// position.

#include "KNClasses/Floors/Location/KNNearbyUsersModel.h"

#include "tests/KCCommon/ApiFixture.h"

#include "platform/base/Json.h"

#include <gtest/gtest.h>

namespace {

// Checks the nearby-people model against a test server, both through the requests it sends and
// through the state it is left in. The observer counts finished loads and collects error codes;
// the fixture's loaded() asks for a page and waits until the sum of the two has grown, so it
// serves success and failure alike. One reply is handed straight to the model, to fix exactly
// which rows it must sort out.
class NearbyObserver final : public KNNearbyUsersModelDelegate {
public:
    void nearbyUsersModelDidFinishLoad(KNNearbyUsersModel&) override { ++finished; }
    void nearbyUsersModelDidFailLoad(KNNearbyUsersModel&, const KCError& error) override {
        codes.push_back(error.code());
    }
    int finished = 0;
    std::vector<int64_t> codes;
};

class KNNearbyUsersModelTest : public apitest::ApiFixture {
protected:
    void SetUp() override {
        ApiFixture::SetUp();
        model = KNNearbyUsersModel::create();
        model->setDelegate(observer);
        // Whole numbers that go out digit for digit as "lat" and "lon".
        model->setLatitude(39992800);
        model->setLongitude(116305500);
    }
    // Compares against the answers already counted, so it can be called repeatedly in one test. A
    // failed ASSERT in here leaves only this helper; the test body runs on.
    void loaded() {
        const int answers = observer->finished + static_cast<int>(observer->codes.size());
        model->loadMore();
        ASSERT_TRUE(runUntil([&] { return observer->finished + static_cast<int>(observer->codes.size()) > answers; }));
        settle();
    }

    std::shared_ptr<NearbyObserver> observer = std::make_shared<NearbyObserver>();
    std::shared_ptr<KNNearbyUsersModel> model;
};

TEST_F(KNNearbyUsersModelTest, PagesFromZeroUntilTheServerHasNoMore) {
    loaded();
    const auto sent = server.lastRequest("place/getNearbyUsers");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->params.value("page"), "0");
    EXPECT_EQ(sent->params.value("page_size"), "50");
    EXPECT_EQ(sent->params.value("condition"), "0");
    EXPECT_EQ(sent->params.value("lat"), "39992800");
    EXPECT_EQ(sent->params.value("lon"), "116305500");
    EXPECT_EQ(model->userItems().size(), 50u);
    EXPECT_TRUE(model->hasMore());
    // The index names the page to ask for next: 1 once page 0 is in, and the following request
    // sends "1".
    EXPECT_EQ(model->currentPageIndex(), 1);
    bool longId = false;
    for (const auto& user : model->userItems()) {
        // This id is 2^32 + 101; cut to 32 bits it would read 101.
        longId = longId || user.userId == int64_t{4294967397};
    }
    EXPECT_TRUE(longId) << "ids beyond 32 bits kept whole";

    // The first page request may still be on its way to the server: count once everything has arrived.
    const size_t calls = server.requests().size();
    // The second call comes while the first is still in flight and is dropped, not queued, which
    // is why the request count rises by one and the list by a single page, from 50 to 60.
    model->loadMore();
    model->loadMore();
    ASSERT_TRUE(runUntil([&] { return !model->isRequesting(); }));
    settle();
    EXPECT_EQ(server.requests().size(), calls + 1) << "one page in flight at a time";
    EXPECT_EQ(server.lastRequest("place/getNearbyUsers")->params.value("page"), "1");
    EXPECT_EQ(model->userItems().size(), 60u);
    EXPECT_FALSE(model->hasMore());
    const int finished = observer->finished;
    // With hasMore false the delegate is told inside the call, before the run loop turns, so
    // callers must be ready for a callback during loadMore.
    model->loadMore();
    EXPECT_EQ(observer->finished, finished + 1) << "no page left: finished at once";
    settle();
    EXPECT_EQ(server.lastRequest("place/getNearbyUsers")->params.value("page"), "1") << "and nothing sent";
}

TEST_F(KNNearbyUsersModelTest, TheFilterHoldsAndAFailureEmptiesTheList) {
    model->setUsersGender(KNNearbyUsersModel::kWomen);
    loaded();
    // The filter and the rows use different codings: women are asked for with condition 2 but come
    // back with gender 0.
    EXPECT_EQ(server.lastRequest("place/getNearbyUsers")->params.value("condition"), "2");
    ASSERT_FALSE(model->userItems().empty());
    for (const auto& user : model->userItems()) {
        EXPECT_EQ(user.gender, 0);
    }
    // Whatever the server sends, the rows keep to the filter; a missing gender counts as a woman.
    model->requestDidSucceed(base::Json::read(R"({"user_list":[{"id":1,"gender":1},{"id":2},{"id":3,"name":42}],
        "has_more":false})")
                                 .value_or(base::Value()));
    // Of the three rows handed in, id 1 has gender 1 and is dropped, while ids 2 and 3 have none
    // and stay. The numeric name 42 of the last one is turned into text.
    EXPECT_EQ(model->userItems().back().userName, "42");
    EXPECT_EQ(model->userItems().back().userId, 3);
    EXPECT_FALSE(model->hasMore());

    // Changing the filter drops the rows and sets hasMore again, though the last reply had cleared
    // it. Otherwise the next loadMore would finish at once without asking the server.
    model->setUsersGender(KNNearbyUsersModel::kEverybody);
    EXPECT_TRUE(model->userItems().empty());
    EXPECT_TRUE(model->hasMore());
    loaded();
    ASSERT_FALSE(model->userItems().empty());
    // Armed only after the previous load has settled, so the fault meets the next page's request.
    server.failNext("place/getNearbyUsers", server::Fault::error(6, "网络不给力"));
    loaded();
    EXPECT_EQ(observer->codes.size(), 1u);
    EXPECT_TRUE(model->userItems().empty()) << "earlier pages go too";

    bool removed = false;
    // Only an answer of true ends the wait below; a callback with false leaves the flag unset and
    // the test fails.
    const auto request = KNNearbyUsersModel::removeLocateInfo([&](bool done) { removed = done; });
    ASSERT_TRUE(runUntil([&] { return removed; }));
    EXPECT_EQ(server.lastRequest("place/removeLocateInfo")->params.value("session_key"), session.sessionKey);
}

} // namespace
