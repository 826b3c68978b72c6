// The news feed list in the assembled program, from a fresh device: a person signs in through the login
// screen, the list of the whole feed comes from the stand-in into items equal to its world (nothing cached
// yet); after a restart on the same data folder the cached rows are there before the network answers.

#include "KNClasses/Accounts/KNLoginController.h"
#include "KNClasses/Accounts/KNLoginGuideViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemFactory.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedListModel.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedPersistenceService.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Launch/KSAppLaunch.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "core/KCConfig.h"
#include "server/api/FeedApi.h"
#include "tests/KCCommon/NetvaneFixture.h"
#include "tests/KNClasses/Launch/ProgramReset.h"

#include "platform/base/UserDefaults.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"

#include <gtest/gtest.h>

namespace {

// Plays a person's first sign-in and then a restart within one process. launchtest::resetProgram()
// stands for the end of the program; freshDevice() goes further and also forgets the member.
class FeedFirstPageTest : public netvanetest::NetvaneFixture {
protected:
    // Done on both sides of the test: before, so that an earlier test's member is not signed in at
    // launch, and after, so that this one's is not.
    FeedFirstPageTest() { freshDevice(); }
    ~FeedFirstPageTest() override { freshDevice(); }

    static void freshDevice() {
        launchtest::resetProgram();
        // These defaults are removed by name because resetProgram() leaves the last member's id in
        // place; the restart in the test relies on that to come up signed in.
        auto& defaults = base::UserDefaults::standardUserDefaults();
        defaults.removeObjectForKey(KCMainUser::kLastLoginUserIdKey);
        defaults.removeObjectForKey(std::string(KNSettingManager::kFeaturesShowedKeyPrefix) +
                                    KCConfig::globalConfig()->version());
    }
    void launch() {
        const auto delegate = KSAppLaunch::prepare({});
        // On failure this returns before the delegate is used and shows the reason. Callers need
        // ASSERT_NO_FATAL_FAILURE to stop too.
        ASSERT_TRUE(delegate) << delegate.error();
        ui::Application::sharedInstance().launch(*delegate);
        runUntilIdle();
    }
    static std::shared_ptr<ui::ViewController> top() {
        const auto navigation = KNNavigation::appRootNavController();
        // Null before there is a root navigation or while it is empty; the casts in signIn() then
        // give null as well and their waits go on.
        return navigation && !navigation->viewControllers().empty() ? navigation->viewControllers().back() : nullptr;
    }
    // Converting to a null view gives window coordinates, which is where the injected tap lands.
    void tapOn(const ui::View& view) { input.tap(view.convertPointTo(view.bounds().center(), nullptr)); }

    // The guide, its login button, the two fields and the login button, as a person goes.
    void signIn() {
        std::shared_ptr<KNLoginGuideViewController> guide;
        ASSERT_TRUE(within(
            30, [&] { return (guide = std::dynamic_pointer_cast<KNLoginGuideViewController>(top())) != nullptr; }));
        tapOn(*guide->loginBtn());
        std::shared_ptr<KNLoginController> login;
        ASSERT_TRUE(
            within(30, [&] { return (login = std::dynamic_pointer_cast<KNLoginController>(top())) != nullptr; }));
        advanceBy(1);
        for (const auto& [field, text] : {std::pair{login->emailField(), "xiaoming@kelvor.test"},
                                          std::pair{login->passwordField(), "xiaoming123"}}) {
            // The tap gives the field the keyboard, and the typed text goes to whichever field has
            // it, so the tap has to come first.
            tapOn(*field);
            ui::Keyboard::sharedInstance().typeText(text);
        }
        runUntilIdle();
        tapOn(*login->loginBtn());
        ASSERT_TRUE(within(30, [] { return KCMainUser::sharedInstance()->userId().value_or(0) == 200000001; }));
    }

    // The whole feed's list, as the feed screen keeps it.
    std::shared_ptr<KNNNewsFeedListModel> wholeFeed() {
        // 100 is the category of the whole feed, the same number the test passes to the store when
        // it reads the cached rows.
        auto model = KNNNewsFeedListModel::create(100);
        model->addDelegate(screen);
        return model;
    }
    static std::vector<int64_t> rowIds(const KNNNewsFeedListModel& model) {
        std::vector<int64_t> ids;
        for (size_t i = 0; i < model.rowCount(); ++i) {
            ids.push_back(model.feedAtIndex(static_cast<int64_t>(i))->feedId());
        }
        return ids;
    }

    // Stands in for the feed screen and counts the model's two signals: `finished` for a load from
    // the network, `fromCache` for rows built from stored records. The test waits for these counts
    // to rise above 0.
    class Screen : public KNModelDelegate, public KNNNewsFeedListObserver {
    public:
        void modelDidFinishLoad(KNModel&) override { ++finished; }
        void setTableViewDelegate(bool) override {}
        void finishGetNewsFeedFromCache() override { ++fromCache; }
        bool tableViewIsGettingCellHeight() const override { return false; }
        int finished = 0;
        int fromCache = 0;
    };

    ui::EventInjector input;
    std::shared_ptr<Screen> screen = std::make_shared<Screen>();
};

TEST_F(FeedFirstPageTest, TheFirstPageComesFromTheStandInThenFromTheCacheAfterARestart) {
    server::StandInOptions options;
    // Both servers of this test get these options, so the second one continues from the state
    // folder of the first.
    options.stateDir = dir.path() / "stand-in";
    auto first = std::make_unique<server::StandInServer>(options);
    ASSERT_TRUE(first->start());
    setenv("KELVOR_API_HOST", ("127.0.0.1:" + std::to_string(first->port(server::Endpoint::Api))).c_str(), 1);
    KCConfig::setGlobalConfig(std::make_shared<KCConfig>());
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(signIn());

    auto store = KCUserSession::serviceForTesting<KNNNewsFeedPersistenceService>();
    ASSERT_TRUE(store) << "the program installs the member's feed store";
    bool hasMore = true;
    EXPECT_FALSE(store->getRecordsByCategoryBeforeFeedId(100, 10, 0, hasMore)) << "nothing cached on a new device";

    auto model = wholeFeed();
    model->loadMore(false, true);
    // The page is parsed on a worker: wait for its items, not for the clock.
    ASSERT_TRUE(runUntil([&] { return screen->finished > 0; }));
    std::vector<int64_t> expected;
    const auto& world = server::FeedApi::feedWorld()["feeds"].asArray();
    for (size_t i = 0; i < 15; ++i) {
        if (KNNNewsFeedItemFactory::itemWithFeed(world[i], 2)) {
            expected.push_back(*world[i]["id"].asInt64());
        }
    }
    const std::vector<int64_t> shown = rowIds(*model);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(model->feedAtIndex(0)->userName(), *world[0]["user_name"].asString());

    // The process ends; the data folder stays. The stand-in does not answer the feed after the restart.
    settle();
    // The test's own references to the model and the store are dropped before the reset, so that
    // neither object lives on into the second launch.
    model.reset();
    store.reset();
    launchtest::resetProgram();
    // The first server is gone before the second opens the same state folder. The new one has a
    // port of its own, so the address is set again below.
    first.reset();
    server::StandInServer second(options);
    ASSERT_TRUE(second.start());
    setenv("KELVOR_API_HOST", ("127.0.0.1:" + std::to_string(second.port(server::Endpoint::Api))).c_str(), 1);
    KCConfig::setGlobalConfig(std::make_shared<KCConfig>());
    // Set before the launch, so no feed request can be answered and the rows checked below have to
    // come from the cache.
    second.failAlways("feed/get", server::Fault::Stall);
    ASSERT_NO_FATAL_FAILURE(launch());
    // There is no sign-in this time: the member is known from the id kept in the defaults.
    ASSERT_EQ(KCMainUser::sharedInstance()->userId(), 200000001);

    store = KCUserSession::serviceForTesting<KNNNewsFeedPersistenceService>();
    ASSERT_TRUE(store);
    const auto cached = store->getRecordsByCategoryBeforeFeedId(100, KNNNewsFeedListModel::kCacheReadCount, 0, hasMore);
    ASSERT_TRUE(cached);
    EXPECT_TRUE(hasMore);
    model = wholeFeed();
    model->getCellArrayFormCacheData(*cached, false);
    ASSERT_TRUE(runUntil([&] { return screen->fromCache > 0; }));
    const std::vector<int64_t> again = rowIds(*model);
    // The cache may give fewer rows than the first page had, so they are compared with as many
    // from its start: 10 cached rows must equal the first 10 expected.
    EXPECT_EQ(again, std::vector<int64_t>(expected.begin(), expected.begin() + static_cast<long>(again.size())));
    // Without a lower bound an empty list would match an empty beginning and the comparison above
    // would pass.
    EXPECT_GE(again.size(), 9u);
    EXPECT_TRUE(second.log().forMethod("feed/get").empty());
    // Requests held by the stall are let go before the program is torn down.
    second.releaseStalled();
    launchtest::resetProgram();
}

} // namespace
