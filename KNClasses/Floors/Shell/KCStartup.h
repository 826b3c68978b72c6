#pragma once
// The start-up chain: the background requests that bring a signed-in client up to date, run one after the
// other. Each step starts the next when it ends, after success and failure alike, so one slow or failing
// service never holds up the others. Only an ended session (error 102 at the automatic login: the login guide
// is asked for) and a friends list that is not due yet (the chain ends after the emoticons) stop it early.
//
//   type 0 (launch, return to the foreground): notification list, push registration → chat socket (no cold
//     start), automatic login → address-book watch renewed, 4 s later location and the member's record →
//     update check → emoticons → friends list, only when a day has passed since the last complete chain →
//     chat socket, public accounts, app list → server key-values → statistics parameters → date saved
//   type 1 (after a manual sign-in or the feature introduction): the same without the automatic login and
//     the pause, with the friends list always and a cold start of the chat socket.
//
// A type-0 start is refused while a chain runs; a type-1 start runs even then, and the type it sets steers the
// remaining steps of both. Steps of subsystems above the shell go through their interfaces (KSShellHooks.h).
//
// One lives in the application context (KSAppContext::startup). Main thread.

#include "KNClasses/Floors/Shell/KCMultiListManager.h"
#include "KNClasses/Floors/Shell/KCServerKVManager.h"

#include "KCCommon/KCUser.h"

#include "platform/base/PassKey.h"
#include "platform/base/Value.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Posted after the app list was fetched and stored; no object.
inline constexpr std::string_view kUpdateMultiListNotification = "kUpdateMultiListNotification";
// The stored session was refused: the application delegate shows the login guide.
inline constexpr std::string_view kNotificationShowLoginGuide = "notificationShowLoginGuide";

class KCStartup final : public KCUserLoadDelegate,
                        public KCMultiListManagerDelegate,
                        public KCServerKVManagerDelegate,
                        public std::enable_shared_from_this<KCStartup> {
public:
    static constexpr int32_t kStartupTypeAuto = 0;
    static constexpr int32_t kStartupTypeFromLogin = 1;
    static constexpr int32_t kStartupReqIdle = 0;
    static constexpr int32_t kStartupReqRunning = 1;
    static constexpr int32_t kStartupReqFinished = 2;

    static constexpr std::string_view kPersistFileName = "LAST_UPDATE_FILE.data";
    static constexpr std::string_view kLastUpdateTimeKey = "LAST_UPDATE_TIME_KEY";
    static constexpr std::string_view kUpdateInfoMethod = "phoneclient/getUpdateInfo";
    // The friends list is due this long after the last complete chain.
    static constexpr double kFriendsListInterval = 86400;
    // The pause of a type-0 chain before locating, so that the launch itself stays quick.
    static constexpr double kPreLocateDelay = 4.0;

    explicit KCStartup(base::PassKey<KCStartup>);
    static std::shared_ptr<KCStartup> create();

    // 0 or 1 (see above); any other type only changes startupType.
    void startupForType(int32_t type);
    int32_t startupType() const { return startupType_; }
    // 0 idle (also after an ended session), 1 running, 2 finished.
    int32_t startupReqStatus() const { return startupReqStatus_; }

    // Whether the friends list is due: no readable date of a complete chain, or one more than a day ago (or
    // after now: a clock set back must not hold the list back for as long).
    static bool isNeedUpdate();
    // "<member's documents>/LAST_UPDATE_FILE.data"; empty while nobody is signed in.
    static std::filesystem::path persistPath();
    // Writes {"LAST_UPDATE_TIME_KEY": now} atomically; nothing while nobody is signed in.
    static void saveUpdatedDate();

    // --- The steps, each also callable alone
    void startUpdateMessage();
    void startRegisterPushNotification();
    // The chat login helper's cold-start flag; a reconnect when the socket is not connected.
    void startConnectSocket(bool coldStart);
    void startAutoLogin();
    void startLocateAndAddress();
    void startPreLocate();
    void startLoadMainUserInfo();
    void checkUpdateInfo();
    void startUpdateEmotionList();
    void startGetFriends();
    void startUpdateMultiListData();
    void startUpdateServerKVData();
    void startLoadStatisticPara();

    // The update offer of a "phoneclient/getUpdateInfo" reply: its tag stored when it has a displayable
    // offer, and the alert of types 1 (one button), 2 and 3 (two buttons) shown.
    void dealUpdateInfo(const base::Value& reply);

    // --- Callbacks
    void userLoadSuccess(const std::shared_ptr<KCUser>& user) override;
    void userLoadFailed(const std::shared_ptr<KCUser>& user) override;
    void multiListManagerDidUpdateSuccess(KCMultiListManager& manager) override;
    void multiListManager(KCMultiListManager& manager, const KCError& error) override;
    void serverKVManagerDidUpdateSucess(KCServerKVManager& manager) override;
    void serverKVManager(KCServerKVManager& manager, const KCError& error) override;

private:
    using Step = void (KCStartup::*)();
    // A completion for a step of another subsystem: runs `next` on the main loop, once, while this lives.
    std::function<void()> continueWith(Step next);

    void messageListRequestFinished();
    void userLoaded();
    void emotionListUpdated();
    void friendsRequestFinished();
    void multiListUpdated(KCMultiListManager& manager);
    void statisticParaRequestFinished();

    int32_t startupType_ = kStartupTypeAuto;
    int32_t startupReqStatus_ = kStartupReqIdle;
    std::vector<std::shared_ptr<KCMultiListManager>> multiListManagers_;
    base::SequenceChecker sequence_;
};
