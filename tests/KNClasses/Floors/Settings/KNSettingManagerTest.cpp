// The settings store: per-member and device-wide keys, the first-login defaults of an account, the accounts
// used on the device, and the quiet hours as the server gets them.
#include "KNClasses/Floors/Settings/KNSettingManager.h"

#include "KNClasses/Floors/Settings/KCSetUndisturbedRequest.h"
#include "tests/KCCommon/LoginFixture.h"

#include "core/KCConfig.h"

#include "platform/base/Date.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/IndexPath.h"

namespace {

using logintest::kLina;
using logintest::kXiaoming;

// Tests the settings store with the signed-in member as its hidden input: signInAs changes the
// shared user, and the same getter then answers for somebody else. Switching between two members
// shows which values belong to one of them and which to the device. Quiet hours also leave the
// device, so those tests read the push/setUndisturbed calls that reached the fixture's server. The
// device's time zone is shared by the process, so the class saves it at the start and restores it
// at the end.
class KNSettingManagerTest : public logintest::LoginFixture {
protected:
    KNSettingManagerTest() : previousZone(base::Date::deviceTimeZone()) {}
    ~KNSettingManagerTest() override { base::Date::setDeviceTimeZone(previousZone); }

    // A member with a live session, as a login leaves it (without running the login's steps).
    server::Session signInAs(const logintest::Member& member) {
        // The server opens the session first and its keys are then copied to the shared user. The
        // user id selects the member's keys in the store, and the session key goes out with the
        // quiet hours.
        const server::Session live = server.signIn(member.uid);
        auto user = KCMainUser::sharedInstance();
        user->setUserId(member.uid);
        user->setLoginAccount(std::string(member.account));
        user->setSessionKey(live.sessionKey);
        user->setUserSecretKey(live.secretKey);
        return live;
    }

    // A running total for the test, so "nothing more was sent" is checked by comparing with the
    // earlier number.
    size_t quietHourCalls() const {
        size_t count = 0;
        for (const auto& received : server.requests()) {
            count += received.method == "push/setUndisturbed" ? 1 : 0;
        }
        return count;
    }

    using Hours = std::vector<std::string>;
    const std::string previousZone;
};

TEST_F(KNSettingManagerTest, AnAccountsFirstLoginOnTheDeviceGetsTheDefaultsOnce) {
    const server::Session live = signInAs(kXiaoming);
    // Before init an unset switch reads as off and unset hours as an empty list, so the values
    // after it must come from init.
    EXPECT_FALSE(KNSettingManager::voiceValue());
    EXPECT_TRUE(KNSettingManager::antiDisturbTimeValue().empty());

    KNSettingManager::init();
    EXPECT_TRUE(KNSettingManager::voiceValue());
    EXPECT_TRUE(KNSettingManager::vibrationValue());
    EXPECT_TRUE(KNSettingManager::newsfeedRemindValue());
    EXPECT_TRUE(KNSettingManager::specialBirthdayRemindValue());
    EXPECT_FALSE(KNSettingManager::antiDisturbValue());
    EXPECT_EQ(KNSettingManager::antiDisturbTimeValue(), (Hours{"23:00", "09:00"}));
    // On disk at once, as every setting is: a read of the file has the first and the last of them.
    {
        // A second object opened on the same file sees what was written to disk, not what the
        // shared instance holds in memory.
        const base::UserDefaults stored(base::UserDefaults::standardUserDefaults().file());
        EXPECT_TRUE(stored.boolForKey(KNSettingManager::kSoundKey));
        // The hours are stored under the member's key, while the sound switch above uses its plain
        // key for the whole device.
        EXPECT_TRUE(stored.arrayForKey(KNSettingManager::userKey(KNSettingManager::kAntiDisturbTimeKey)));
    }
    // The server forgets quiet hours set before.
    ASSERT_TRUE(runUntil([&] { return quietHourCalls() == 1; }));
    // Leaves time for a second call to show up, so that the total checked at the end of the test
    // is meaningful.
    settle();
    const auto sent = server.lastRequest("push/setUndisturbed");
    // Both hours empty is the form that clears them on the server.
    EXPECT_EQ(sent->params.value("start_time"), "");
    EXPECT_EQ(sent->params.value("end_time"), "");
    EXPECT_EQ(sent->params.value("pusher"), "1");
    EXPECT_EQ(sent->params.value("session_key"), live.sessionKey);
    EXPECT_EQ(sent->errorCode, 0);

    // Recorded after the defaults; from then on the account keeps what the member chose.
    KNSettingManager::setLastLoginUserAccount(kXiaoming.account);
    // Both switches are on by default, so turning them off reveals whether the second init writes
    // the defaults again.
    KNSettingManager::setVoiceValue(false);
    KNSettingManager::setNewsfeedRemindValue(false);
    KNSettingManager::init();
    settle();
    EXPECT_FALSE(KNSettingManager::voiceValue());
    EXPECT_FALSE(KNSettingManager::newsfeedRemindValue());
    // For an account already recorded, init does not clear the server's hours again either.
    EXPECT_EQ(quietHourCalls(), 1u);
}

TEST_F(KNSettingManagerTest, MembersKeepTheirOwnSwitchesAndShareTheDevicesOnes) {
    // Without a member the key ends in "(null)" where the user id would stand.
    EXPECT_EQ(KNSettingManager::userKey("loginByVerifyCode"), "loginByVerifyCode(null)");
    signInAs(kXiaoming);
    EXPECT_EQ(KNSettingManager::userKey("loginByVerifyCode"), "loginByVerifyCode200000001");
    KNSettingManager::setLoginByVerifyCode(true);
    KNSettingManager::setAntiDisturbValue(true);
    KNSettingManager::setAntiDisturbTimeValue({"22:00", "07:00"});
    KNSettingManager::setVoiceValue(true);

    signInAs(kLina);
    // Nothing is stored under the second member's keys yet, so these read as off or empty.
    EXPECT_FALSE(KNSettingManager::loginByVerifyCode());
    EXPECT_FALSE(KNSettingManager::antiDisturbValue());
    EXPECT_TRUE(KNSettingManager::antiDisturbTimeValue().empty());
    // The sound switch belongs to the device, so she sees what the first member set.
    EXPECT_TRUE(KNSettingManager::voiceValue());

    signInAs(kXiaoming);
    EXPECT_TRUE(KNSettingManager::loginByVerifyCode());
    EXPECT_EQ(KNSettingManager::antiDisturbTimeValue(), (Hours{"22:00", "07:00"}));
    // Quiet hours off put the hours back, whatever they were.
    KNSettingManager::setAntiDisturbValue(false);
    EXPECT_EQ(KNSettingManager::antiDisturbTimeValue(), (Hours{"23:00", "09:00"}));
}

TEST_F(KNSettingManagerTest, TheAccountsUsedOnTheDeviceAreListedOnceInOrder) {
    // Before any login both are absent, which is not the same as an empty account or an empty
    // list.
    EXPECT_FALSE(KNSettingManager::lastLoginUserAccount().has_value());
    EXPECT_FALSE(KNSettingManager::loginedUserAccountList().has_value());
    // The third login repeats the first account. It becomes the last account again, but in the
    // list it keeps its first place and is not added twice.
    for (const char* account : {"a@kelvor.test", "13800000002", "a@kelvor.test"}) {
        KNSettingManager::setLastLoginUserAccount(account);
    }
    EXPECT_EQ(KNSettingManager::lastLoginUserAccount(), "a@kelvor.test");
    EXPECT_EQ(KNSettingManager::loginedUserAccountList(), (Hours{"a@kelvor.test", "13800000002"}));
}

TEST_F(KNSettingManagerTest, SwitchingTheFeedReminderOffClearsTheMenusFirstBadge) {
    signInAs(kXiaoming);
    std::vector<std::string> cleared;
    auto observer = base::NotificationCenter::defaultCenter().addObserver(
        kMainCatalogClearTipNumNotification, [&](const base::Notification& notice) {
            // An object of another type gives no path; the text recorded instead makes the failed
            // comparison readable.
            const auto path = notice.objectAs<ui::IndexPath>();
            cleared.push_back(path ? path->description() : "no index path");
        });
    KNSettingManager::setNewsfeedRemindValue(true);
    EXPECT_TRUE(cleared.empty());
    // The check follows at once, without settling, so the notice has to be delivered during the
    // setter itself.
    KNSettingManager::setNewsfeedRemindValue(false);
    EXPECT_EQ(cleared, (std::vector<std::string>{ui::IndexPath::forRow(0, 0).description()}));
}

TEST_F(KNSettingManagerTest, QuietHoursGoToTheServerAsWholeHoursOfItsZone) {
    struct Case {
        const char* zone;
        const char* time;
        // No value means the time could not be read and there is no hour to send.
        std::optional<std::string> sent;
    };
    // The server's zone is eight hours ahead of UTC, and results wrap at 24. 23:00 in UTC is 23 +
    // 8 = 31, so 0700, and 24:00 counts as 0, so 0800. Tokyo is one hour ahead of the server,
    // which turns 00:00 into 2300. Minutes are dropped: 09:30 gives 0900.
    const Case cases[] = {
        {"Etc/UTC", "23:00", "0700"},       {"Etc/UTC", "09:00", "1700"},       {"Etc/UTC", "24:00", "0800"},
        {"Asia/Shanghai", "24:00", "0000"}, {"Asia/Shanghai", "23:00", "2300"}, {"Asia/Shanghai", "09:30", "0900"},
        {"Asia/Tokyo", "00:00", "2300"},    {"Etc/UTC", "9 点", std::nullopt},  {"Etc/UTC", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.time);
        // A zone that could not be set ends the test, since the row would otherwise be checked
        // against the wrong offset.
        ASSERT_TRUE(base::Date::setDeviceTimeZone(c.zone));
        EXPECT_EQ(KCSetUndisturbedRequest::serverHour(c.time), c.sent);
    }

    signInAs(kXiaoming);
    // Set again so that the hours below do not depend on the last row of the table above.
    ASSERT_TRUE(base::Date::setDeviceTimeZone("Etc/UTC"));
    struct Sent {
        std::optional<std::string> start;
        std::optional<std::string> end;
        const char* startTime;
        const char* endTime;
    };
    // Hours go out only as a pair: if either one is missing, both are sent empty.
    const Sent sends[] = {
        {"23:00", "09:00", "0700", "1700"},
        {"23:00", std::nullopt, "", ""},
        {std::nullopt, "09:00", "", ""},
    };
    for (const auto& s : sends) {
        auto request = KCSetUndisturbedRequest::create();
        auto calls = record(*request);
        request->sendQueryWithStartTime(s.start, s.end);
        // The newest call is read below, so this one has to finish first; otherwise the values of
        // the previous case could be checked.
        waitFor(*calls);
        EXPECT_EQ(calls->completions, 1);
        const auto sent = server.lastRequest("push/setUndisturbed");
        EXPECT_EQ(sent->params.value("start_time"), s.startTime);
        EXPECT_EQ(sent->params.value("end_time"), s.endTime);
    }
}

TEST_F(KNSettingManagerTest, EachKeyKeepsItsScope) {
    // Written by one member; the other member sees what is the device's, and nothing of the first one's.
    signInAs(kXiaoming);
    KNSettingManager::setVerityCode("k3p9");
    KNSettingManager::setRegistedMobilePhoneNum("13800000009");
    KNSettingManager::setUserAllowUploadAddress(true);
    KNSettingManager::setUserRegisterStep(3);
    KNSettingManager::setWatchAddressBookValue(true);
    KNSettingManager::setForbidStrangerValue(true);
    KNSettingManager::setForbidStrangerNotifyValue(true);
    // The key is joined from the name, the member, the section and the row: tipNumKey, 200000001,
    // 0 and 3 make tipNumKey20000000103.
    KNSettingManager::setTipNumWithIndexPath(0, 3, base::Value(base::Dictionary{{"tipNum", base::Value(4)}}));
    KNSettingManager::setLastNotificationDateForLBS(1.5e9);
    KNSettingManager::setLastTagForUpdate(base::Value("t-17"));
    KNSettingManager::setUserRegisterIsFreshman(true);
    KNSettingManager::setNeedShowCreateGroupGuide(false);
    KNSettingManager::closeInviteTip("g1");
    KNSettingManager::setFeaturesShowedValue(true);

    signInAs(kLina);
    // From here to the null tag are the member's own values: the second member gets the unset
    // ones, such as step 0, though the first has just written them.
    EXPECT_FALSE(KNSettingManager::verityCode());
    EXPECT_FALSE(KNSettingManager::registedMobilePhoneNum());
    EXPECT_FALSE(KNSettingManager::userAllowUploadAddress());
    EXPECT_EQ(KNSettingManager::userRegisterStep(), 0);
    EXPECT_FALSE(KNSettingManager::watchAddressBookValue());
    EXPECT_FALSE(KNSettingManager::forbidStrangerValue());
    EXPECT_FALSE(KNSettingManager::forbidStrangerNotifiedValue());
    EXPECT_FALSE(KNSettingManager::tipNumWithIndexPath(0, 3));
    EXPECT_FALSE(KNSettingManager::lastNotificationDateForLBS());
    EXPECT_TRUE(KNSettingManager::lastTagForUpdate().isNull());
    // The remaining values are the device's, so she finds what the first member left.
    EXPECT_TRUE(KNSettingManager::userRegisterIsFreshman());
    EXPECT_FALSE(KNSettingManager::needShowCreateGroupGuide());
    EXPECT_FALSE(KNSettingManager::needInviteGroupMember("g1"));
    // Closing the tip counts for one group: g1 is done, while g2 still asks.
    EXPECT_TRUE(KNSettingManager::needInviteGroupMember("g2"));
    // The QR code hint of the same group is not affected by closing its invite tip.
    EXPECT_TRUE(KNSettingManager::needShareQRCode("g1"));
    EXPECT_TRUE(KNSettingManager::FeaturesShowedValue());

    signInAs(kXiaoming);
    // The second member's visit changed nothing under the first one's keys.
    EXPECT_EQ(KNSettingManager::verityCode(), "k3p9");
    EXPECT_EQ(KNSettingManager::registedMobilePhoneNum(), "13800000009");
    EXPECT_TRUE(KNSettingManager::userAllowUploadAddress());
    EXPECT_EQ(KNSettingManager::userRegisterStep(), 3);
    EXPECT_TRUE(KNSettingManager::watchAddressBookValue());
    EXPECT_TRUE(KNSettingManager::forbidStrangerValue() && KNSettingManager::forbidStrangerNotifiedValue());
    const auto tip = KNSettingManager::tipNumWithIndexPath(0, 3);
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->find("tipNum"), base::Value(4));
    // Section and row run together in the key, as stored entries of earlier versions have them.
    EXPECT_TRUE(base::UserDefaults::standardUserDefaults().dictionaryForKey("tipNumKey20000000103"));
    EXPECT_EQ(KNSettingManager::lastNotificationDateForLBS(), 1.5e9);
    EXPECT_EQ(KNSettingManager::lastTagForUpdate(), base::Value("t-17"));
    // What is not a dictionary is no badge.
    KNSettingManager::setTipNumWithIndexPath(0, 3, base::Value("4"));
    EXPECT_FALSE(KNSettingManager::tipNumWithIndexPath(0, 3));
    // Nobody signed in: the registration step of the "(null)" member.
    KCMainUser::sharedInstance()->logout();
    KNSettingManager::setUserRegisterStep(2);
    EXPECT_EQ(base::UserDefaults::standardUserDefaults().integerForKey("userRegisterStep(null)"), 2);
}

TEST_F(KNSettingManagerTest, TheNewFeaturesFlagBelongsToOneClientVersion) {
    const std::string version = KCConfig::globalConfig()->version();
    KNSettingManager::setFeaturesShowedValue(true);
    EXPECT_TRUE(base::UserDefaults::standardUserDefaults().boolForKey("isFirstInstallFeShowed_" + version));
    // Only another version's flag is left after these two lines, so the getter must look under the
    // current version's key to answer no.
    base::UserDefaults::standardUserDefaults().removeObjectForKey("isFirstInstallFeShowed_" + version);
    base::UserDefaults::standardUserDefaults().setBool(true, "isFirstInstallFeShowed_0.0.1");
    EXPECT_FALSE(KNSettingManager::FeaturesShowedValue());
}

TEST_F(KNSettingManagerTest, ATimeZoneChangeResendsTheQuietHoursOnlyWhenTheyAreOn) {
    signInAs(kXiaoming);
    ASSERT_TRUE(base::Date::setDeviceTimeZone("Etc/UTC"));
    KNSettingManager::setAntiDisturbValue(false);
    KNSettingManager::changeTimeZone();
    // Any call the change started would have arrived by now, which gives the check for zero its
    // meaning.
    runUntilIdle();
    EXPECT_EQ(quietHourCalls(), 0u);

    KNSettingManager::setAntiDisturbValue(true);
    KNSettingManager::setAntiDisturbTimeValue({"22:00", "07:00"});
    // The zone itself stays UTC: the function is called directly and works out the hours from the
    // current zone.
    KNSettingManager::changeTimeZone();
    ASSERT_TRUE(runUntil([&] { return quietHourCalls() == 1; }));
    const auto sent = server.lastRequest("push/setUndisturbed");
    // With the server eight hours ahead, 22 + 8 = 30 wraps to 0600, and 7 + 8 gives 1500.
    EXPECT_EQ(sent->params.value("start_time"), "0600");
    EXPECT_EQ(sent->params.value("end_time"), "1500");
}

} // namespace
