// A screen bound to a model: the model made once the screen is owned, the observers following setModel, and
// the friends list's own answers to bad pages.

#include "KNClasses/Floors/Lists/KNModelViewController.h"

#include "tests/KNClasses/Floors/Lists/ListsFixture.h"

#include <gtest/gtest.h>

namespace liststest {
namespace {

// Checks that a screen is registered with exactly the model it holds, from the moment it is owned
// until it is gone. One screen here makes its model on request and counts how often that happens
// and how many loads it hears finish; another is handed its model in the constructor, where
// registering has to wait for attachToOwner. The last test leaves screens aside and sends bad
// parameters straight to the friends list, checking the error codes that come back.
class CountingScreen : public KNModelViewController {
public:
    void createModel() override {
        ++made;
        setModel(std::make_shared<FriendsModel>());
    }
    void modelDidFinishLoad(KNModel&) override { ++finishes; }
    int made = 0;
    int finishes = 0;
};

class KNModelViewControllerTest : public ListsTest {};

TEST_F(KNModelViewControllerTest, TheScreenObservesTheModelItHoldsAndNoOther) {
    auto screen = KNBaseViewController::make<CountingScreen>();
    screen->view(); // attaching again makes no second model
    EXPECT_EQ(screen->made, 1);
    const auto first = screen->model();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->delegates().size(), 1u);
    // The model holds the screen's delegate part, whose address need not be the screen's own,
    // hence the cast.
    EXPECT_EQ(first->delegates().front().get(), static_cast<KNModelDelegate*>(screen.get()));

    screen->load(false);
    EXPECT_TRUE(runUntil([&] { return screen->finishes == 1; }));

    auto second = std::make_shared<FriendsModel>();
    screen->setModel(second);
    EXPECT_TRUE(first->delegates().empty());
    EXPECT_EQ(second->delegates().size(), 1u);
    // The test still holds the old model, so it really loads; only the screen's count must stay at
    // 1.
    first->load(false);
    settle();
    EXPECT_EQ(screen->finishes, 1) << "the old model is no longer heard";

    screen.reset();
    EXPECT_TRUE(second->delegates().empty());
}

// Takes its model in its constructor, before anything owns it.
class GivenModelScreen : public KNModelViewController {
public:
    explicit GivenModelScreen(std::shared_ptr<KNModel> model) { setModel(std::move(model)); }
};

TEST_F(KNModelViewControllerTest, AModelSetInTheConstructorIsObservedOnceTheScreenIsOwned) {
    auto model = std::make_shared<FriendsModel>();
    // Made without KNBaseViewController::make, so that the step of attaching can be called and
    // watched separately.
    auto screen = std::make_shared<GivenModelScreen>(model);
    EXPECT_TRUE(model->delegates().empty());
    screen->attachToOwner();
    ASSERT_EQ(model->delegates().size(), 1u);
    EXPECT_EQ(model->delegates().front().get(), static_cast<KNModelDelegate*>(screen.get()));
    // Attaching is repeatable: the screen is not registered a second time.
    screen->attachToOwner();
    EXPECT_EQ(model->delegates().size(), 1u);
}

TEST_F(KNModelViewControllerTest, TheFriendsListRefusesPagesThatAreNoPositiveNumbers) {
    struct Case {
        base::Dictionary params;
        int64_t code;
    };
    const Case cases[] = {
        {{{"page", "0"}}, 100},
        {{{"page_size", "-2"}}, 100},
        {{{"page", "x"}}, 100},
        {{{"userId", "999"}}, 20000},
    };
    for (const Case& c : cases) {
        auto request = KCBaseRequest::create();
        request->setAutoShowError(false);
        auto calls = record(*request);
        base::Dictionary params = c.params;
        // With a valid session in every case, the refusal can only come from the one bad
        // parameter.
        params.set("session_key", session.sessionKey);
        request->sendQuery(params, "friends/getFriends");
        waitFor(*calls);
        ASSERT_TRUE(calls->error);
        EXPECT_EQ(calls->error->code(), c.code);
    }
}

} // namespace
} // namespace liststest
