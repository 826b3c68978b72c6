// Asking the location cache for the position: when the answer comes (within the call, 0.4 s later, or after
// the window and "place/preLocate" at the stand-in), what it carries, and what it leaves saved.

#include "KNClasses/Floors/Location/KCLBSCacheManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "tests/KCCommon/ApiFixture.h"
#include "tests/support/ClientReset.h"

#include "platform/base/NotificationCenter.h"
#include "platform/device/LocationManager.h"
#include "platform/ui/IndexPath.h"
#include "server/api/PlaceApi.h"

#include <gtest/gtest.h>

namespace {

// One answer of the cache to its delegate. The code is empty for a success, which lets the tables
// compare it directly, and the time is in seconds of the test's clock.
struct Answer {
    bool finished = false;
    std::optional<int64_t> code;
    std::string message;
    double at = 0;
};

class Asker final : public KCLBSCacheManagerDelegate {
public:
    void preLocateFinished(const KCLocationCache&) override {
        answers.push_back({true, std::nullopt, "", base::Date::now().timeIntervalSince1970()});
    }
    // An error without a message is recorded with an empty text, so a missing message shows up in
    // the comparison and does not break the recording.
    void preLocateFailed(const KCError& error) override {
        answers.push_back({false, error.code(), std::string(error.userInfo()["error_msg"].asString().value_or("")),
                           base::Date::now().timeIntervalSince1970()});
    }
    std::vector<Answer> answers;
};

class KCLBSLocatingTest : public apitest::ApiFixture {
protected:
    // Location use is allowed up front, so a test that wants a refusal must set it. Stored data
    // and the old manager are cleared here, and SetUp then makes the manager from an empty store.
    KCLBSLocatingTest() {
        device::LocationManager::setAuthorizationStatus(device::AuthorizationStatus::Authorized);
        KCDataPersistenceAssistant::clearAllData();
        KCLBSCacheManager::destory();
        tips = base::NotificationCenter::defaultCenter().addObserver(
            kMainCatalogTipNumNotification, [this](const base::Notification& notice) {
                const auto path = notice.objectAs<ui::IndexPath>();
                // The menu entry is addressed by its index path, and tips for other entries are
                // passed over. The number is kept as the raw value so that a test can tell 3 from
                // "3".
                if (path && path->section == 0 && path->row == 3) {
                    tipNums.push_back(notice.userInfo()["tipNum"]);
                }
            });
    }
    ~KCLBSLocatingTest() override {
        KCLBSCacheManager::destory();
        KCDataPersistenceAssistant::clearAllData();
        // The switch is static and outlives the test, so it is turned back here or the next test
        // would get incomplete replies.
        server::PlaceApi::setPreLocateIncomplete(false);
    }
    void SetUp() override {
        // The server and the signed-in member come first, then the manager and its delegate. The
        // start time is taken last and serves as the lower bound for answers that wait.
        ApiFixture::SetUp();
        manager = KCLBSCacheManager::sharedInstance();
        manager->setDelegate(asker);
        start = now();
    }
    static double now() { return base::Date::now().timeIntervalSince1970(); }

    // A record from the server, stamped `age` seconds ago.
    void recordAged(double age) {
        auto record = std::make_shared<KCLocationCache>();
        record->setLatitude(1000000);
        record->setLongitude(2000000);
        // A negative interval puts the stamp in the past: an age of 300 means five minutes before
        // now. The coordinates, 1 and 2 degrees, are far from the phone's, so a test can see
        // whether a record was replaced.
        record->setCacheTimeStamp(base::Date::now().addingTimeInterval(-age));
        manager->saveLocationCache(record);
    }
    // The phone is at the demo coordinate from now on.
    static void placePhone() {
        // Gives 39992800 and 116305500 in micro-degrees, the numbers the tests look for in the
        // request and in the record.
        device::Location campus;
        campus.latitude = 39.9928;
        campus.longitude = 116.3055;
        device::LocationManager::setDevicePosition(campus);
    }
    static void offline() { net::Reachability::sharedInstance().setStatus(net::NetworkStatus::NotReachable); }

    std::shared_ptr<Asker> asker = std::make_shared<Asker>();
    std::shared_ptr<KCLBSCacheManager> manager;
    base::ObserverToken tips;
    std::vector<base::Value> tipNums;
    double start = 0;
};

TEST_F(KCLBSLocatingTest, FreshRecordsAnswerWithinTheCallOrAfterAPause) {
    struct Case {
        const char* name;
        bool online;
        double age;
        bool update; // updateLocation(NO) instead of getLocCache
        bool finished;
        std::optional<int64_t> code;
        double after; // seconds after the call; -1: within the call
    };
    // Online, getLocCache answers within the call from a record under 300 s old, and
    // updateLocation(false) does so for one of 30 minutes. Offline, every answer takes 0.4 s:
    // getLocCache still succeeds with a record of 10 s but fails with 40001 at 10 minutes, and
    // updateLocation fails even with a record of 10 s.
    const Case cases[] = {
        {"online, 299 s", true, 299, false, true, std::nullopt, -1},
        {"offline, 10 s", false, 10, false, true, std::nullopt, 0.4},
        {"offline, 10 min", false, 600, false, false, 40001, 0.4},
        {"offline update, 10 s", false, 10, true, false, 40001, 0.4},
        {"online update, 30 min", true, 1800, true, true, std::nullopt, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asker->answers.clear();
        net::Reachability::sharedInstance().setStatus(c.online ? net::NetworkStatus::ReachableViaWiFi
                                                               : net::NetworkStatus::NotReachable);
        // Lets the change of network state be dealt with before the question is asked, and before
        // the record gets its age.
        runUntilIdle();
        recordAged(c.age);
        const double asked = now();
        c.update ? manager->updateLocation(false) : manager->getLocCache();
        if (c.after < 0) {
            ASSERT_EQ(asker->answers.size(), 1u);
        } else {
            EXPECT_TRUE(asker->answers.empty());
            // Brackets the pause: nothing at 0.39 s, the answer at 0.40 s. An answer given inside
            // the call would already have failed the check above.
            advanceBy(0.39);
            EXPECT_TRUE(asker->answers.empty());
            advanceBy(0.01);
            ASSERT_EQ(asker->answers.size(), 1u);
            // The asker noted the time itself, so this checks when the answer came and not when
            // the test looked.
            EXPECT_DOUBLE_EQ(asker->answers[0].at, asked + c.after);
        }
        EXPECT_EQ(asker->answers[0].finished, c.finished);
        EXPECT_EQ(asker->answers[0].code, c.code);
    }
}

TEST_F(KCLBSLocatingTest, AStaleRecordLocatesAndAsksTheServer) {
    placePhone();
    // 300 s is the first age that no longer counts as fresh; the table above has 299 s still
    // answered at once.
    recordAged(300); // not fresh for getLocCache any more
    manager->getLocCache();
    EXPECT_TRUE(asker->answers.empty());
    ASSERT_TRUE(within(10, [&] { return !asker->answers.empty(); }));
    ASSERT_TRUE(asker->answers[0].finished);
    // A position is there from the start, yet the answer takes at least 3 s, because the cache
    // collects fixes for the whole window before it asks the server.
    EXPECT_GE(now(), start + 3) << "the answer waits for the window";

    const auto sent = server.lastRequest("place/preLocate");
    ASSERT_TRUE(sent);
    // 39.9928 degrees travel as whole micro-degrees in text form.
    EXPECT_EQ(sent->params.value("lat_gps"), "39992800");
    EXPECT_EQ(sent->params.value("lon_gps"), "116305500");
    EXPECT_EQ(sent->params.value("d"), "1");

    const auto record = manager->locCache();
    // The record now holds the phone's position, not the 1000000 and 2000000 that recordAged
    // saved, along with the first page of places and the address from the reply.
    EXPECT_EQ(record->latitude(), 39992800);
    EXPECT_EQ(record->longitude(), 116305500);
    EXPECT_EQ(record->poiListFirstPage().size(), 20u);
    EXPECT_EQ(record->gateSite(), "北京市海淀区颐和园路5号");
    EXPECT_EQ(record->poiListFirstPage()[0]["poi_name"].asString(), "未名湖");
    // One reply posts one tip, with the reply's number of nearby activities.
    ASSERT_EQ(tipNums.size(), 1u);
    EXPECT_EQ(tipNums[0].asInt64(), 3);

    // Saved: a new manager (a restart) answers at once from it.
    KCLBSCacheManager::destory();
    // The new manager knows no delegate, so the asker has to be set again before the question. An
    // answer within the call shows that the record was both saved and still fresh.
    manager = KCLBSCacheManager::sharedInstance();
    manager->setDelegate(asker);
    asker->answers.clear();
    manager->getLocCache();
    ASSERT_EQ(asker->answers.size(), 1u);
    EXPECT_TRUE(asker->answers[0].finished);
    EXPECT_EQ(manager->locCache()->poiListFirstPage().size(), 20u);
}

TEST_F(KCLBSLocatingTest, ARecordOfAnotherClientVersionIsNotUsed) {
    recordAged(10);
    // The version is stored beside the record. It is changed before the manager is dropped, so the
    // next one reads it when it starts and ignores a record that is only 10 s old.
    base::UserDefaults::standardUserDefaults().setObject(base::Value("0.1"), "locationCacheDataVersion");
    KCLBSCacheManager::destory();
    manager = KCLBSCacheManager::sharedInstance();
    EXPECT_FALSE(manager->locCache()->cacheTimeStamp());
    EXPECT_FALSE(manager->locCache()->latitude());
}

TEST_F(KCLBSLocatingTest, UpdatingLocatesAgainWhenForcedOrPastTheHour) {
    placePhone();
    // The two ways past the saved record: force with a fresh one of 10 s, and no force with one of
    // 7200 s. An unforced update at 1800 s still answers from the record.
    for (const auto& [force, age] : {std::pair{true, 10.0}, std::pair{false, 7200.0}}) {
        SCOPED_TRACE(force ? "forced" : "two hours old");
        // Puts the latitude back to 1000000 in each round, so finding 39992800 at the end proves
        // that this round located anew.
        recordAged(age);
        asker->answers.clear();
        manager->updateLocation(force);
        EXPECT_TRUE(asker->answers.empty());
        ASSERT_TRUE(within(10, [&] { return !asker->answers.empty(); }));
        EXPECT_TRUE(asker->answers[0].finished);
        EXPECT_EQ(manager->locCache()->latitude(), 39992800);
    }
}

TEST_F(KCLBSLocatingTest, FailuresCarryTheirCodes) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        int64_t code;
        double within; // seconds of the clock until the answer, at most
    };
    // 40010 stands for location use being off or refused, before or during locating, and comes
    // quickly. 40011 comes after the window, either because no position arrived or because there
    // is a position but no session to ask the server with. The signed-out case stays last, since
    // the loop does not sign the member in again.
    const Case cases[] = {
        {"services off", [] { device::LocationManager::setLocationServicesEnabled(false); }, 40010, 0.4},
        {"not allowed", [] { device::LocationManager::setAuthorizationStatus(device::AuthorizationStatus::Denied); },
         40010, 0.4},
        {"no fix in the window", [] {}, 40011, 3.5},
        {"denied while locating",
         [] {
             device::LocationManager::injectError({device::LocationError::kDenied, "denied"});
         },
         40010, 0.5},
        {"signed out", [this] { placePhone(), KCMainUser::sharedInstance()->setSessionKey(""); }, 40011, 3.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new location manager drops the position, switches and errors of the case before. It
        // has to be allowed again afterwards, or the cases after it would not reach the failure
        // they are meant to show.
        testsupport::restart<device::LocationManager>();
        device::LocationManager::setAuthorizationStatus(device::AuthorizationStatus::Authorized);
        KCLBSCacheManager::destory();
        KCDataPersistenceAssistant::clearAllData();
        manager = KCLBSCacheManager::sharedInstance();
        manager->setDelegate(asker);
        asker->answers.clear();
        // Runs after the manager and its delegate are ready and before the question, so the
        // failure is met by getLocCache itself.
        c.arrange();
        const double asked = now();
        manager->getLocCache();
        EXPECT_TRUE(asker->answers.empty());
        // The wait gets 0.1 s more than the case allows, and the time check below 0.25 s, as room
        // for the steps in which the clock is moved.
        ASSERT_TRUE(within(c.within + 0.1, [&] { return !asker->answers.empty(); }));
        EXPECT_FALSE(asker->answers[0].finished);
        EXPECT_EQ(asker->answers[0].code, c.code);
        EXPECT_LE(now(), asked + c.within + 0.25);
        EXPECT_FALSE(manager->locCache()->cacheTimeStamp()) << "no record was made";
    }
    // None of the five cases got as far as the server, the signed-out one included.
    EXPECT_FALSE(server.lastRequest("place/preLocate"));
}

TEST_F(KCLBSLocatingTest, AnIncompleteReplyFailsAndKeepsTheRecord) {
    placePhone();
    recordAged(4000);
    // A copy of the record, not a pointer to it, so it keeps the old values whatever the manager
    // does to its own.
    const auto before = *manager->locCache();
    server::PlaceApi::setPreLocateIncomplete(true);
    // Forced, so the request is sent whatever the age of the record.
    manager->updateLocation(true);
    ASSERT_TRUE(within(10, [&] { return !asker->answers.empty(); }));
    EXPECT_FALSE(asker->answers[0].finished);
    EXPECT_EQ(asker->answers[0].code, 100);
    EXPECT_EQ(asker->answers[0].message, "系统定位失败");
    // Position and stamp both stay, so a failed update does not make the old record look newer
    // than it is.
    EXPECT_EQ(manager->locCache()->latitude(), before.latitude());
    EXPECT_EQ(manager->locCache()->cacheTimeStamp(), before.cacheTimeStamp());
    EXPECT_TRUE(tipNums.empty());

    // Keys of the wrong kind count as missing.
    asker->answers.clear();
    // Handed in directly, without a request, so the answer comes within the call. The coordinates
    // are good, but poi_list is a text where a list is needed, and that alone fails the reply with
    // the same code 100.
    manager->preLocateReplied(base::Value(base::Dictionary{{"poi_list", base::Value("none")},
                                                           {"lat_gps", base::Value(int64_t{1})},
                                                           {"lon_gps", base::Value(int64_t{2})}}));
    ASSERT_EQ(asker->answers.size(), 1u);
    EXPECT_EQ(asker->answers[0].code, 100);
    EXPECT_EQ(manager->locCache()->cacheTimeStamp(), before.cacheTimeStamp());
}

TEST_F(KCLBSLocatingTest, BrokenRepliesEndInTheFailurePath) {
    placePhone();
    // Four ways for the request itself to go wrong. The code is left open here; what counts is
    // that the delegate hears of a failure and is not left waiting.
    for (const server::Fault::Kind fault : {server::Fault::EmptyBody, server::Fault::TruncatedBody,
                                            server::Fault::UnparsableBody, server::Fault::ServerError}) {
        SCOPED_TRACE(server::Fault::name(fault));
        asker->answers.clear();
        // Set anew in every round, as the fault is meant for the next call alone.
        server.failNext("place/preLocate", fault);
        manager->updateLocation(true);
        ASSERT_TRUE(within(10, [&] { return !asker->answers.empty(); }));
        EXPECT_FALSE(asker->answers[0].finished);
        // The test began without a record and no round may leave one, so the stamp stays unset
        // through all four.
        EXPECT_FALSE(manager->locCache()->cacheTimeStamp());
    }
}

TEST_F(KCLBSLocatingTest, TheNearbyActivityCountGoesToTheMenu) {
    struct Case {
        const char* name;
        base::Value count;
        std::optional<base::Value> posted;
    };
    // A tip goes out for a number other than zero or for a text, and it carries the value in the
    // kind it came: 5 stays a number and "3" stays a text. Zero, a missing count and a list post
    // nothing.
    const Case cases[] = {
        {"zero", base::Value(int64_t{0}), std::nullopt},
        {"five", base::Value(int64_t{5}), base::Value(int64_t{5})},
        {"text", base::Value("3"), base::Value("3")},
        {"missing", base::Value(), std::nullopt},
        {"a list", base::Value(base::Array{}), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tipNums.clear();
        // The least that counts as a complete reply: a list of places, which may be empty, and
        // both coordinates, as a number or as text. The longitude "-2" is read as -2, so negative
        // values pass too.
        base::Value reply(base::Dictionary{{"poi_list", base::Value(base::Array{})},
                                           {"lat_gps", base::Value(int64_t{-1})},
                                           {"lon_gps", base::Value("-2")}});
        // For the missing case the key is left out altogether; it is not sent as null.
        if (!c.count.isNull()) {
            reply.set("nearby_activity_count", c.count);
        }
        manager->preLocateReplied(reply);
        EXPECT_EQ(manager->locCache()->longitude(), -2);
        // The kind of the value is compared along with its content, since the tip was stored
        // untouched.
        if (c.posted) {
            ASSERT_EQ(tipNums.size(), 1u);
            EXPECT_EQ(tipNums[0], *c.posted);
        } else {
            EXPECT_TRUE(tipNums.empty());
        }
    }
}

TEST_F(KCLBSLocatingTest, APlacePageBecomesTheCurrentPlace) {
    // Old enough that the renewed stamp is easy to tell from the record's own.
    recordAged(1000);
    manager->dealPOIPageDataResponse({{"pid", base::Value("B1")},
                                      {"poi_name", base::Value("凯沃大厦")},
                                      {"address", base::Value("中关村东路18号")}});
    const auto& place = *manager->curLocPOICache();
    EXPECT_EQ(place.pid(), "B1");
    EXPECT_EQ(place.poiName(), "凯沃大厦");
    EXPECT_EQ(place.poiAddress(), "中关村东路18号");
    // The page brings a pid, a name and an address but no coordinates, so the place takes the
    // latitude of the saved record. The record itself gets a new stamp although nothing was
    // located.
    EXPECT_EQ(place.latitude(), 1000000);
    EXPECT_EQ(manager->locCache()->cacheTimeStamp(), base::Date::now());
}

TEST(KCPreLocateTest, DegreesTruncateTowardZero) {
    // The fraction is cut off, not rounded: 116.3055009 gives 116305500.9 and ends as 116305500.
    // Below zero the cut goes up toward zero, so -0.0000019, which is -1.9 micro-degrees, becomes
    // -1, where rounding or flooring would give -2.
    const std::pair<double, int32_t> cases[] = {
        {1.0, 1000000}, {-0.0000019, -1}, {116.3055009, 116305500}, {-33.8688197, -33868819}, {0, 0}};
    for (const auto& [degrees, micro] : cases) {
        EXPECT_EQ(KCPreLocate::microDegrees(degrees), micro) << degrees;
    }
}

} // namespace
