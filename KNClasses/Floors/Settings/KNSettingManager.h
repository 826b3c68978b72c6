#pragma once
// The client's small switches and flags, kept in the user defaults, and the two sequences that start and end
// a member's stay on the device: the first-login defaults of an account (init) and the whole sign-out
// (logout).
//
// A key is application-wide, or per-user: then the key text is followed by the signed-in member's decimal id
// ("(null)" while nobody is signed in), taken at each read and write, so switching members switches the whole
// per-user set. Keys never written read as false, 0 or nothing; every write is synchronised to disk at once.
//
// No instances: class operations only. Main thread.

#include "platform/base/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Posted when the feed reminder of specially followed friends is switched off; the object is the main
// menu's row whose badge to clear (a std::shared_ptr<ui::IndexPath>, row 0 of section 0).
inline constexpr std::string_view kMainCatalogClearTipNumNotification = "mainCatalogClearTipNumNotification";
// Posted by the special-follow reminder screen once the server took its master switch.
inline constexpr std::string_view kSettingFocusPushStatusChanged = "settingFocusPushStatusChanged";

class KNSettingManager {
public:
    // Application-wide.
    static constexpr std::string_view kSoundKey = "kSound_preference_public";
    static constexpr std::string_view kVibrationKey = "kVibration_preference_public";
    static constexpr std::string_view kLastUserAccountKey = "lastUserAccount";
    static constexpr std::string_view kLoginedUserAccountListKey = "loginedUserAccountList";
    // Per-user.
    static constexpr std::string_view kNewsfeedRemindKey = "kNewsfeedRemind_preference_private";
    static constexpr std::string_view kSpecialBirthdayRemindKey = "kSpecialBirthdayRemind_preference_private";
    static constexpr std::string_view kAntiDisturbKey = "kAntiDisturb_preference_public";
    static constexpr std::string_view kAntiDisturbTimeKey = "antiDisturbTimeValue_preference_pbulic";
    static constexpr std::string_view kLoginByVerifyCodeKey = "loginByVerifyCode";
    static constexpr std::string_view kVerifyCodeKey = "verifyCode";
    static constexpr std::string_view kRegistedMobilePhoneNumKey = "registedMobilePhoneNum";
    static constexpr std::string_view kUserAllowUploadAddressKey = "userAllowUploadAddress";
    static constexpr std::string_view kUserRegisterStepKey = "userRegisterStep";
    static constexpr std::string_view kWatchAddressBookKey = "kWatchAddressBookChange";
    static constexpr std::string_view kForbidStrangerKey = "kforbidStrangerValue";
    static constexpr std::string_view kForbidStrangerNotifyKey = "kforbidStrangerNotifyValue";
    static constexpr std::string_view kLastNotificationDateForLBSKey = "lastNotificationDateForLBS";
    static constexpr std::string_view kLastTagUpdateKey = "lastTagUpdate";
    // Per-user, with the section and row after the id.
    static constexpr std::string_view kTipNumKey = "tipNumKey";
    // Application-wide again.
    static constexpr std::string_view kUserRegisterIsFreshmanKey = "userRegisterIsFreshman";
    static constexpr std::string_view kHasCreatedGroupKey = "hasCreatedGroup";
    static constexpr std::string_view kFeaturesShowedKeyPrefix = "isFirstInstallFeShowed_";
    static constexpr std::string_view kInviteMemberKeyPrefix = "invitemember_";
    static constexpr std::string_view kShareQRCodeKeyPrefix = "qrcode_";
    static constexpr std::string_view kApiURLKey = "apiURL";
    static constexpr std::string_view kSocketAddressKey = "socketAddress";
    static constexpr std::string_view kSocketPortKey = "socketPort";
    static constexpr std::string_view kTesselHostKey = "tesselHost";
    static constexpr std::string_view kAppCenterURLKey = "appCenterURL";
    static constexpr std::string_view kRelationShipBarClickURLKey = "relationShipBarClickURL";

    static constexpr std::string_view kDefaultAntiDisturbStart = "23:00";
    static constexpr std::string_view kDefaultAntiDisturbEnd = "09:00";

    KNSettingManager() = delete;

    // The key text followed by the signed-in member's id.
    static std::string userKey(std::string_view key);

    // --- Primitives (the key as given)
    static bool boolForKey(std::string_view key);
    static void setBool(bool value, std::string_view key);
    static int64_t integerForKey(std::string_view key);
    static void setInteger(int64_t value, std::string_view key);

    // --- Switches
    static bool voiceValue();
    static void setVoiceValue(bool on);
    static bool vibrationValue();
    static void setVibrationValue(bool on);
    static bool newsfeedRemindValue();
    // Off also clears the main menu's first badge (kMainCatalogClearTipNumNotification).
    static void setNewsfeedRemindValue(bool on);
    static bool specialBirthdayRemindValue();
    static void setSpecialBirthdayRemindValue(bool on);
    static bool antiDisturbValue();
    // Off also puts the hours back to 23:00 - 09:00.
    static void setAntiDisturbValue(bool on);
    // Start and end hour texts ("23:00", "09:00"); empty when never set.
    static std::vector<std::string> antiDisturbTimeValue();
    static void setAntiDisturbTimeValue(const std::vector<std::string>& hours);

    // --- Accounts
    static std::optional<std::string> lastLoginUserAccount();
    // Also adds the account to the accounts used on the device.
    static void setLastLoginUserAccount(std::string_view account);
    // In order of first login, without repeats; nothing when never written.
    static std::optional<std::vector<std::string>> loginedUserAccountList();
    static void addLoginedUserAccount(std::string_view account);

    // --- Registration (per-user, but the freshman path is the device's)
    // The account was made with an SMS code and has no password yet.
    static bool loginByVerifyCode();
    static void setLoginByVerifyCode(bool byCode);
    // The password the server generated at phone registration (stored under "verifyCode").
    static std::optional<std::string> verityCode();
    static void setVerityCode(std::string_view code);
    static std::optional<std::string> registedMobilePhoneNum();
    static void setRegistedMobilePhoneNum(std::string_view number);
    static bool userAllowUploadAddress();
    static void setUserAllowUploadAddress(bool allow);
    // Before anybody signs in this is the "(null)" member's step, which the guide reads under the same key.
    static int64_t userRegisterStep();
    static void setUserRegisterStep(int64_t step);
    static bool userRegisterIsFreshman();
    static void setUserRegisterIsFreshman(bool freshman);

    // --- More switches (per-user)
    static bool watchAddressBookValue();
    static void setWatchAddressBookValue(bool on);
    static bool forbidStrangerValue();
    static void setForbidStrangerValue(bool on);
    static bool forbidStrangerNotifiedValue();
    static void setForbidStrangerNotifyValue(bool done);
    // Stored inverted under "hasCreatedGroup" (application-wide).
    static bool needShowCreateGroupGuide();
    static void setNeedShowCreateGroupGuide(bool need);

    // --- Main menu badges and location notices (per-user)
    // The badge data of one menu row; nothing when none, or when what is stored is not a dictionary.
    static std::optional<base::Dictionary> tipNumWithIndexPath(int64_t section, int64_t row);
    static void setTipNumWithIndexPath(int64_t section, int64_t row, base::Value value);
    // Seconds since 1970 of the last location-group notice.
    static std::optional<double> lastNotificationDateForLBS();
    static void setLastNotificationDateForLBS(std::optional<double> date);

    // --- New-features pages (one flag per client version) and updates
    static bool FeaturesShowedValue();
    static void setFeaturesShowedValue(bool shown);
    // The "lastTag" of the last update-check reply (per-user).
    static base::Value lastTagForUpdate();
    static void setLastTagForUpdate(base::Value tag);

    // --- Group tips (application-wide, by group id)
    static bool needInviteGroupMember(std::string_view groupId);
    static void closeInviteTip(std::string_view groupId);
    static bool needShareQRCode(std::string_view groupId);
    static void closeShareQR(std::string_view groupId);
    // Sets the whole key given to YES.
    static void closeGroupTipStatus(std::string_view key);

    // --- Debug servers: stored, and the address ones take effect in the configuration at once
    static std::optional<std::string> apiURL();
    static void setApiURL(std::string_view url);
    static void setSocketAddress(std::string_view host);
    static void setSocketPort(uint16_t port);
    // Stored, and the hybrid pages take the host as their default with the current host's templates.
    static std::optional<std::string> tesselHost();
    static void setTesselHost(std::string_view host);
    static std::optional<std::string> appCenterURL();
    static void setAppCenterURL(std::string_view url);
    static std::optional<std::string> relationShipBarClickURL();
    static void setRelationShipBarClickURL(std::string_view url);

    // The device's time zone changed: the quiet hours, when on, go to the server again (it keeps them in its
    // own zone).
    static void changeTimeZone();

    // --- Sequences
    // The first login of the signed-in account on this device (its account not yet in the list): sound,
    // vibration and both reminders on, quiet hours off with 23:00 - 09:00, and the server's quiet hours
    // cleared. Any later login changes nothing. Runs before setLastLoginUserAccount records the account.
    static void init();
    // The sign-out, in this order: no icon badge and no push registration, save the send queue, clear, cancel
    // every HTTP request, remoteLogout, the member's local sign-out, the application context's reset, no
    // local notifications, the light skin, the per-user store's clean-up, the hybrid pages' common query back
    // to client_info, appid and os_version, and no cookies.
    // The settings stay: per-user keys apply again when the member comes back.
    static void logout();
    // "client/logout" with session_key, session_id (empty when none) and push_type "1"; the answer is ignored.
    static void remoteLogout();
    // Nothing to clear; logout calls it.
    static void clear();

    // Installs the steps of a successful login that belong above the accounts layer (first-login defaults,
    // the remembered account, the application context's per-user services). The application calls it at
    // launch.
    static void installLoginSuccessSteps();
};
