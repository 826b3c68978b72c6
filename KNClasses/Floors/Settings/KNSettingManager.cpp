/*
 * Keeps the client's settings as entries of the user defaults and carries out what a change brings
 * with it. Settings of a member use a key extended by userKey(); the others are shared by whoever
 * signs in on the device. Setters go through store(), which flushes at once unless a OneWrite is
 * alive. init() gives a new account its defaults, and logout() takes the session apart in a fixed
 * order: what needs the member or the session key runs before KCMainUser::logout(), the per-user
 * leftovers are cleared after it.
 */
#include "KNClasses/Floors/Settings/KNSettingManager.h"

#include "KNClasses/Floors/Settings/KNSettingNotices.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCClientLoginRequest.h"
#include "KCCommon/KCGeneralRequestAssistant.h"
#include "KCCommon/KCMainSendQueue.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCPhotosUploadManager.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "KNClasses/Floors/Settings/KCSetUndisturbedRequest.h"
#include "KNClasses/Floors/Shell/KSAppContext.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"
#include "core/KCConfig.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/Device.h"
#include "platform/net/CookieStore.h"
#include "platform/ui/Application.h"
#include "platform/ui/IndexPath.h"

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

base::UserDefaults& defaults() {
    return base::UserDefaults::standardUserDefaults();
}

// Settings set together (a first sign-in's defaults) reach the file in one write, not one each: every write waits
// for the disk on the main thread.
std::atomic<int> heldWrites{0};

// Holds back the flush in store() for its lifetime. The count lets scopes nest: with two alive,
// the end of the inner one brings 2 down to 1 and writes nothing, and the end of the outer one
// writes once.
class OneWrite {
public:
    OneWrite() { ++heldWrites; }
    ~OneWrite() {
        if (--heldWrites == 0) {
            (void)defaults().synchronize();
        }
    }
    OneWrite(const OneWrite&) = delete;
    OneWrite& operator=(const OneWrite&) = delete;
};

void store(base::Value value, std::string_view key) {
    // The value is set in either case; only the flush waits for the last OneWrite.
    defaults().setObject(std::move(value), key);
    if (heldWrites == 0) {
        (void)defaults().synchronize();
    }
}

// The login steps that belong to the settings store and the application context.
class SettingsLoginSuccessSteps final : public KCLoginSuccessSteps {
public:
    // init() takes an account on the signed-in list for a returning one, so this step must run
    // before setLastLoginUserAccount adds the account. In the other order a new account would get
    // no defaults.
    void setFirstLoginDefaults() override { KNSettingManager::init(); }
    void setLastLoginUserAccount(const std::optional<std::string>& account) override {
        // A login without an account text leaves the last account as it was.
        if (account) {
            KNSettingManager::setLastLoginUserAccount(*account);
        }
    }
    void initialForUserLogin() override { KSAppContext::shareAppContext()->initialForUserLogin(); }
};

// Back to what every page carried before anyone signed in: the ticket and other per-user entries go.
void resetTesselCommonQuery() {
    // A reference to the shared query, so the entries change in place. Clearing first is what
    // removes the entries that are not set again below.
    base::Dictionary& query = TesselSettings::shareInstance().additionalQuery();
    query.clear();
    const auto config = KCConfig::globalConfig();
    query.set("client_info", base::Value(config->clientInfo()));
    query.set("appid", base::Value(config->appId()));
    query.set("os_version", base::Value(device::Device::systemName() + device::Device::systemVersion()));
}

} // namespace

std::string KNSettingManager::userKey(std::string_view key) {
    // Nobody signed in (no id, or the id 0 of a fresh start) shares one key that no member's collides with.
    const int64_t userId = KCMainUser::sharedInstance()->userId().value_or(0);
    // For the key "k", member 42 gets "k42" and nobody signed in gets "k(null)". The id is read at
    // each call, so the same setter writes elsewhere after a change of member.
    return std::string(key) + (userId != 0 ? std::to_string(userId) : std::string("(null)"));
}

// The key is used as given: a setting that belongs to one member has to pass through userKey()
// first, in the getter and the setter alike.
bool KNSettingManager::boolForKey(std::string_view key) {
    return defaults().boolForKey(key);
}

void KNSettingManager::setBool(bool value, std::string_view key) {
    store(base::Value(value), key);
}

int64_t KNSettingManager::integerForKey(std::string_view key) {
    return defaults().integerForKey(key);
}

void KNSettingManager::setInteger(int64_t value, std::string_view key) {
    store(base::Value(value), key);
}

// Sound and vibration use the plain key, so they apply to the device and pass from one member to
// the next.
bool KNSettingManager::voiceValue() {
    return boolForKey(kSoundKey);
}

void KNSettingManager::setVoiceValue(bool on) {
    setBool(on, kSoundKey);
}

bool KNSettingManager::vibrationValue() {
    return boolForKey(kVibrationKey);
}

void KNSettingManager::setVibrationValue(bool on) {
    setBool(on, kVibrationKey);
}

bool KNSettingManager::newsfeedRemindValue() {
    return boolForKey(userKey(kNewsfeedRemindKey));
}

void KNSettingManager::setNewsfeedRemindValue(bool on) {
    setBool(on, userKey(kNewsfeedRemindKey));
    // Switching off also asks for the tip number at section 0, row 0 to be cleared; switching on
    // posts nothing.
    if (!on) {
        base::NotificationCenter::defaultCenter().post(kMainCatalogClearTipNumNotification,
                                                       std::make_shared<ui::IndexPath>(ui::IndexPath::forRow(0, 0)));
    }
}

bool KNSettingManager::specialBirthdayRemindValue() {
    return boolForKey(userKey(kSpecialBirthdayRemindKey));
}

void KNSettingManager::setSpecialBirthdayRemindValue(bool on) {
    setBool(on, userKey(kSpecialBirthdayRemindKey));
    // The friends' birthday reminders follow the switch at once.
    if (on) {
        KSShellNotifications::get()->registerFriendLocalNotification();
    } else {
        KSShellNotifications::get()->cancelAllKNLocalNotifications(0);
    }
}

bool KNSettingManager::antiDisturbValue() {
    return boolForKey(userKey(kAntiDisturbKey));
}

// Each branch posts the quiet hours notification once: switching off does it through
// setAntiDisturbTimeValue, which also puts the default hours back. Hours a member had chosen are
// therefore gone after switching off and on again.
void KNSettingManager::setAntiDisturbValue(bool on) {
    setBool(on, userKey(kAntiDisturbKey));
    if (!on) {
        setAntiDisturbTimeValue({std::string(kDefaultAntiDisturbStart), std::string(kDefaultAntiDisturbEnd)});
    } else {
        base::NotificationCenter::defaultCenter().post(kKNQuietHoursChangedNotification);
    }
}

std::vector<std::string> KNSettingManager::antiDisturbTimeValue() {
    std::vector<std::string> hours;
    if (const auto stored = defaults().arrayForKey(userKey(kAntiDisturbTimeKey))) {
        for (const base::Value& hour : *stored) {
            // Entries that are no text are skipped, so the list may hold fewer than two hours;
            // changeTimeZone() checks the size for that reason.
            if (const auto text = hour.asString()) {
                hours.emplace_back(*text);
            }
        }
    }
    return hours;
}

// The order carries the meaning: the start comes first, the end second. The list is stored as
// given, without a check of its length or format.
void KNSettingManager::setAntiDisturbTimeValue(const std::vector<std::string>& hours) {
    base::Array stored;
    for (const std::string& hour : hours) {
        stored.emplace_back(hour);
    }
    store(base::Value(std::move(stored)), userKey(kAntiDisturbTimeKey));
    // The splash notices keep away from the new quiet hours.
    base::NotificationCenter::defaultCenter().post(kKNQuietHoursChangedNotification);
}

std::optional<std::string> KNSettingManager::lastLoginUserAccount() {
    return defaults().stringForKey(kLastUserAccountKey);
}

void KNSettingManager::setLastLoginUserAccount(std::string_view account) {
    store(base::Value(account), kLastUserAccountKey);
    // From here on init() finds the account in the list and leaves its settings alone.
    addLoginedUserAccount(account);
}

std::optional<std::vector<std::string>> KNSettingManager::loginedUserAccountList() {
    const auto stored = defaults().arrayForKey(kLoginedUserAccountListKey);
    // No list at all is kept apart from an empty one: nullopt means that none was stored.
    if (!stored) {
        return std::nullopt;
    }
    std::vector<std::string> accounts;
    for (const base::Value& account : *stored) {
        if (const auto text = account.asString()) {
            accounts.emplace_back(*text);
        }
    }
    return accounts;
}

void KNSettingManager::addLoginedUserAccount(std::string_view account) {
    base::Array list = defaults().arrayForKey(kLoginedUserAccountListKey).value_or(base::Array{});
    // The comparison is exact, so the same account in other letter case counts as another one. An
    // account already listed keeps its place, which leaves the list in the order of first sign-in.
    if (std::find(list.begin(), list.end(), base::Value(account)) != list.end()) {
        return;
    }
    list.emplace_back(account);
    store(base::Value(std::move(list)), kLoginedUserAccountListKey);
}

bool KNSettingManager::loginByVerifyCode() {
    return boolForKey(userKey(kLoginByVerifyCodeKey));
}

void KNSettingManager::setLoginByVerifyCode(bool byCode) {
    setBool(byCode, userKey(kLoginByVerifyCodeKey));
}

std::optional<std::string> KNSettingManager::verityCode() {
    return defaults().stringForKey(userKey(kVerifyCodeKey));
}

void KNSettingManager::setVerityCode(std::string_view code) {
    store(base::Value(std::string(code)), userKey(kVerifyCodeKey));
}

std::optional<std::string> KNSettingManager::registedMobilePhoneNum() {
    return defaults().stringForKey(userKey(kRegistedMobilePhoneNumKey));
}

void KNSettingManager::setRegistedMobilePhoneNum(std::string_view number) {
    store(base::Value(std::string(number)), userKey(kRegistedMobilePhoneNumKey));
}

bool KNSettingManager::userAllowUploadAddress() {
    return boolForKey(userKey(kUserAllowUploadAddressKey));
}

void KNSettingManager::setUserAllowUploadAddress(bool allow) {
    setBool(allow, userKey(kUserAllowUploadAddressKey));
}

int64_t KNSettingManager::userRegisterStep() {
    return integerForKey(userKey(kUserRegisterStepKey));
}

void KNSettingManager::setUserRegisterStep(int64_t step) {
    setInteger(step, userKey(kUserRegisterStepKey));
}

// The plain key without a member id: one answer for the whole device, unlike the register step
// above.
bool KNSettingManager::userRegisterIsFreshman() {
    return boolForKey(kUserRegisterIsFreshmanKey);
}

void KNSettingManager::setUserRegisterIsFreshman(bool freshman) {
    setBool(freshman, kUserRegisterIsFreshmanKey);
}

bool KNSettingManager::watchAddressBookValue() {
    return boolForKey(userKey(kWatchAddressBookKey));
}

void KNSettingManager::setWatchAddressBookValue(bool on) {
    setBool(on, userKey(kWatchAddressBookKey));
}

bool KNSettingManager::forbidStrangerValue() {
    return boolForKey(userKey(kForbidStrangerKey));
}

void KNSettingManager::setForbidStrangerValue(bool on) {
    setBool(on, userKey(kForbidStrangerKey));
}

bool KNSettingManager::forbidStrangerNotifiedValue() {
    return boolForKey(userKey(kForbidStrangerNotifyKey));
}

void KNSettingManager::setForbidStrangerNotifyValue(bool done) {
    setBool(done, userKey(kForbidStrangerNotifyKey));
}

bool KNSettingManager::needShowCreateGroupGuide() {
    // The stored flag has the opposite sense of the method, so getter and setter both negate:
    // setNeedShowCreateGroupGuide(false) stores true.
    return !boolForKey(kHasCreatedGroupKey);
}

void KNSettingManager::setNeedShowCreateGroupGuide(bool need) {
    setBool(!need, kHasCreatedGroupKey);
}

std::optional<base::Dictionary> KNSettingManager::tipNumWithIndexPath(int64_t section, int64_t row) {
    return defaults().dictionaryForKey(userKey(kTipNumKey) + std::to_string(section) + std::to_string(row));
}

void KNSettingManager::setTipNumWithIndexPath(int64_t section, int64_t row, base::Value value) {
    store(std::move(value), userKey(kTipNumKey) + std::to_string(section) + std::to_string(row));
}

std::optional<double> KNSettingManager::lastNotificationDateForLBS() {
    const base::Value stored = defaults().objectForKey(userKey(kLastNotificationDateForLBSKey));
    if (stored.isNull()) {
        return std::nullopt;
    }
    return stored.asDouble();
}

void KNSettingManager::setLastNotificationDateForLBS(std::optional<double> date) {
    // No date is stored as a null value, which the getter above turns back into nullopt.
    store(date ? base::Value(*date) : base::Value(), userKey(kLastNotificationDateForLBSKey));
}

bool KNSettingManager::FeaturesShowedValue() {
    // The version is part of the key, so a mark set under version 1.2 is not seen under 1.3 and
    // the features count as not shown again.
    return boolForKey(std::string(kFeaturesShowedKeyPrefix) + KCConfig::globalConfig()->version());
}

void KNSettingManager::setFeaturesShowedValue(bool shown) {
    setBool(shown, std::string(kFeaturesShowedKeyPrefix) + KCConfig::globalConfig()->version());
}

base::Value KNSettingManager::lastTagForUpdate() {
    return defaults().objectForKey(userKey(kLastTagUpdateKey));
}

void KNSettingManager::setLastTagForUpdate(base::Value tag) {
    store(std::move(tag), userKey(kLastTagUpdateKey));
}

bool KNSettingManager::needInviteGroupMember(std::string_view groupId) {
    // The flag says that the tip was closed, hence the negation. The key holds the group but no
    // member id, so a tip closed by one member is closed for others on the same device.
    return !boolForKey(std::string(kInviteMemberKeyPrefix) + std::string(groupId));
}

void KNSettingManager::closeInviteTip(std::string_view groupId) {
    closeGroupTipStatus(std::string(kInviteMemberKeyPrefix) + std::string(groupId));
}

bool KNSettingManager::needShareQRCode(std::string_view groupId) {
    return !boolForKey(std::string(kShareQRCodeKeyPrefix) + std::string(groupId));
}

void KNSettingManager::closeShareQR(std::string_view groupId) {
    closeGroupTipStatus(std::string(kShareQRCodeKeyPrefix) + std::string(groupId));
}

void KNSettingManager::closeGroupTipStatus(std::string_view key) {
    // Closing stores true under the key built by the caller, which must use the same prefix as the
    // matching need method.
    setBool(true, key);
}

std::optional<std::string> KNSettingManager::apiURL() {
    return defaults().stringForKey(kApiURLKey);
}

void KNSettingManager::setApiURL(std::string_view url) {
    store(base::Value(std::string(url)), kApiURLKey);
    // The saved value and the running configuration are set together; the socket address and port
    // below do the same. Changing only one would leave them apart until the other is set.
    KCConfig::globalConfig()->setApiURL(std::string(url));
}

void KNSettingManager::setSocketAddress(std::string_view host) {
    store(base::Value(std::string(host)), kSocketAddressKey);
    KCConfig::globalConfig()->setTalkServerAddr(std::string(host));
}

void KNSettingManager::setSocketPort(uint16_t port) {
    setInteger(port, kSocketPortKey);
    KCConfig::globalConfig()->setTalkServerPort(port);
}

std::optional<std::string> KNSettingManager::tesselHost() {
    return defaults().stringForKey(kTesselHostKey);
}

void KNSettingManager::setTesselHost(std::string_view host) {
    store(base::Value(std::string(host)), kTesselHostKey);
    // An empty host is saved but not added to the testing hosts. Hosts added earlier are not taken
    // back here.
    if (!host.empty()) {
        TesselSettings::shareInstance().addTestingHost(std::string(host));
    }
}

std::optional<std::string> KNSettingManager::appCenterURL() {
    return defaults().stringForKey(kAppCenterURLKey);
}

void KNSettingManager::setAppCenterURL(std::string_view url) {
    store(base::Value(std::string(url)), kAppCenterURLKey);
}

std::optional<std::string> KNSettingManager::relationShipBarClickURL() {
    return defaults().stringForKey(kRelationShipBarClickURLKey);
}

void KNSettingManager::setRelationShipBarClickURL(std::string_view url) {
    store(base::Value(std::string(url)), kRelationShipBarClickURLKey);
}

void KNSettingManager::changeTimeZone() {
    // With quiet hours off there is nothing to send again.
    if (!antiDisturbValue()) {
        return;
    }
    const auto hours = antiDisturbTimeValue();
    // The stored hours are sent unchanged. A missing entry goes out as nullopt instead of being
    // read past the end of the list.
    KCSetUndisturbedRequest::create()->sendQueryWithStartTime(
        hours.size() > 0 ? std::optional<std::string>(hours[0]) : std::nullopt,
        hours.size() > 1 ? std::optional<std::string>(hours[1]) : std::nullopt);
}

void KNSettingManager::init() {
    const auto& account = KCMainUser::sharedInstance()->loginAccount();
    // An account already on the list has settings of its own, which the defaults below would
    // overwrite. With no list or no account text the defaults are set.
    if (const auto list = loginedUserAccountList();
        list && account && std::find(list->begin(), list->end(), *account) != list->end()) {
        return;
    }
    // Made after the early return, so a returning account causes no write, and alive until the end
    // of the method, so the setters below share one flush.
    const OneWrite oneWrite;
    setVoiceValue(true);
    setVibrationValue(true);
    // This and the following settings belong to the member, so the member id must be known before
    // init() runs; otherwise they land under the "(null)" key.
    setNewsfeedRemindValue(true);
    // Goes through the setter, so the friends' birthday reminders are registered right here as
    // well.
    setSpecialBirthdayRemindValue(true);
    setAntiDisturbValue(false);
    setAntiDisturbTimeValue({std::string(kDefaultAntiDisturbStart), std::string(kDefaultAntiDisturbEnd)});
    // The server forgets any quiet hours of an earlier installation.
    KCSetUndisturbedRequest::create()->sendQueryWithStartTime(std::nullopt, std::nullopt);
}

void KNSettingManager::logout() {
    ui::Application& application = ui::Application::sharedInstance();
    application.setApplicationIconBadgeNumber(0);
    application.unregisterForRemoteNotifications();
    // Sent while the member is still signed in, so observers can still read the member's data and
    // settings under the member's keys.
    base::NotificationCenter::defaultCenter().post(kKNMemberSigningOutNotification);
    KSShellNotifications::get()->hidePopView();
    // The queue is saved before the running requests are cancelled and before the member is
    // dropped.
    KCMainSendQueue::sharedMainQueue()->saveSendQueue();
    // Without a photo upload manager there is nothing to tear down.
    if (const auto photos = KCPhotosUploadManager::current()) {
        photos->destory();
    }
    clear();
    // The cancel has to come before remoteLogout(), or it could take the logout request with it.
    NetvaneEngine::cancelAllRequest();
    // While the session key is still known.
    remoteLogout();
    // From here on userKey() no longer leads to this member's settings, so steps that need them
    // belong above.
    KCMainUser::sharedInstance()->logout();
    KSAppContext::shareAppContext()->resetForUserLogout();
    KSShellScreens::get()->releaseContainer();
    application.cancelAllLocalNotifications();
    KCResManager::sharedInstance()->resetToSkinLight();
    KCDataPersistenceAssistant::clearForUserLogout();
    resetTesselCommonQuery();
    net::CookieStore::sharedInstance().deleteAllCookies();
}

void KNSettingManager::remoteLogout() {
    const auto user = KCMainUser::sharedInstance();
    auto assistant = KCGeneralRequestAssistant::requestAssistant();
    // Both handlers are empty because signing out on the device does not wait for the server:
    // logout() goes on whether the request succeeds or fails.
    assistant->setOnCompletion([](const base::Value&) {});
    assistant->setOnError([](const KCError&) {});
    // The session key and id are copied into the query before this method returns, so the
    // KCMainUser::logout() that follows cannot empty them. A missing session id is sent as an
    // empty text.
    assistant->sendQuery(base::Dictionary{{"session_key", base::Value(user->sessionKey())},
                                          {"session_id", base::Value(user->sessionId().value_or(std::string()))},
                                          {"push_type", base::Value("1")}},
                         "client/logout");
}

void KNSettingManager::clear() {}

void KNSettingManager::installLoginSuccessSteps() {
    // The login code knows the steps only as KCLoginSuccessSteps, so this has to be called before
    // a login for the defaults and the last account to be set.
    KCLoginSuccessSteps::install(std::make_shared<SettingsLoginSuccessSteps>());
}
