/*
 * Wires the notices into the rest of the program: install() registers the screens, puts adapters
 * into the shell, chat, main-screen and splash interfaces, and starts three notification
 * observers. Three of the four adapters wrap whatever current() returned, so what they extend must
 * be installed first; the splash adapter wraps nothing. The observers' tokens live in one
 * process-wide struct with a reset step for tests. Running install() again without a reset in
 * between would wrap the adapters around themselves.
 */
#include "KNClasses/Notifications/Module/NotificationsModule.h"

#include "KNClasses/Floors/Audio/FeedVoice/KNNAudioPlayListManager.h"
#include "KNClasses/Floors/Location/KCLBSCacheManager.h"
#include "KNClasses/Floors/Main/KNCatalogDataSource.h"
#include "KNClasses/Floors/Main/KNMainScreenKinds.h"
#include "KNClasses/Floors/NewsFeedModel/Neighbours/KNNotifyTypeManager.h"
#include "KNClasses/Floors/Settings/Intro/FeatureIntroManager.h"
#include "KNClasses/Floors/Settings/KNSettingNotices.h"
#include "KNClasses/Floors/Settings/KNSplashAdManager.h"
#include "KNClasses/Floors/Settings/KNSplashManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"
#include "KNClasses/Notifications/KCMessageListRequest.h"
#include "KNClasses/Notifications/KNDeviceTokenModel.h"
#include "KNClasses/Notifications/KNFriendLocalNotificationManager.h"
#include "KNClasses/Notifications/KNMessageNotifyController.h"
#include "KNClasses/Notifications/KNMessagePopupManager.h"
#include "KNClasses/Notifications/KNNotificationManager.h"
#include "KNClasses/Notifications/KNSetFocusFriendPush.h"
#include "KNClasses/Notifications/KNSplashViewController.h"
#include "KNClasses/Notifications/KNTipsViewController.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/ResetRegistry.h"

namespace {

// The device token, the local notices, the background notifications and the hiding of the pop-up
// are handled here and then passed to others(), so the earlier interface gets them too. The type
// questions, the message fetch and the launch call are answered here alone.
class NoticesForShell final : public KSShellNotificationsChain {
public:
    using KSShellNotificationsChain::KSShellNotificationsChain;

    void updateMessageList(KSStepDone done) override {
        auto request = KCMessageListRequest::create();
        // The request takes done as its finish callback, so the caller's next step waits for the
        // fetch and not only for its start.
        request->setOnFinished(std::move(done));
        request->start();
    }
    bool isSupportFriendsRequestMessage(int type) override {
        return KNNotifyTypeManager::isSupportFriendsRequestMessage(type);
    }
    bool isSupportMessage(int type) override { return KNNotifyTypeManager::isSupportMessage(type); }
    bool isTipsMessage(int type) override { return KNNotifyTypeManager::isTipsMessage(type); }
    void loadDeviceToken(const std::string& token) override {
        KNDeviceTokenModel::create()->loadWithDeviceToken(token);
        others()->loadDeviceToken(token);
    }
    void registerFriendLocalNotification() override {
        KNFriendLocalNotificationManager::registerFriendLocalNotification();
        others()->registerFriendLocalNotification();
    }
    void cancelAllKNLocalNotifications(int kind) override {
        KNFriendLocalNotificationManager::cancelAllKNLocalNotifications(kind);
        others()->cancelAllKNLocalNotifications(kind);
    }
    // Answers true whatever the options hold and does not ask others(), so from here they reach
    // only the notification manager.
    bool operatorOnApplicationLaunch(const ui::LaunchOptions& options) override {
        KNNotificationManager::operatorOnApplicationLauch(options);
        return true;
    }
    void operatorOnBackgroundReceiveRemoteNotification(const base::Value& payload) override {
        KNNotificationManager::operatorOnBackgroundReceiveRemoteNotifications(payload);
        others()->operatorOnBackgroundReceiveRemoteNotification(payload);
    }
    void operatorOnBackgroundReceiveLocalNotification(const device::LocalNotification& notification) override {
        KNNotificationManager::operatorOnBackgroundReceiveLocalNotifications(notification);
        others()->operatorOnBackgroundReceiveLocalNotification(notification);
    }
    void hidePopView() override {
        KNMessagePopupManager::sharedInstance()->hidePopView();
        others()->hidePopView();
    }
};

// The chat's notices as installed, and a notice announced over the chat connection fetches the list again.
class NoticeFetchOnChat final : public KSChatNotices {
public:
    // With no interface installed before, a plain KSChatNotices takes its place, so that the
    // forwarding methods can call others_ without a null test. The pointer is moved only on the
    // branch where it was found set.
    explicit NoticeFetchOnChat(std::shared_ptr<KSChatNotices> others)
        : others_(others ? std::move(others) : std::make_shared<KSChatNotices>()) {}

    // This fetch has no finish callback, as nothing here waits for its result; the earlier
    // interface is told right after it is started.
    void refreshNoticeList() override {
        KCMessageListRequest::create()->start();
        others_->refreshNoticeList();
    }
    // From here on the calls pass through unchanged. A method added to KSChatNotices needs a
    // forward here as well, or the base class's own answer would hide the earlier interface's.
    void playMessageSoundsAndVibrate() override { others_->playMessageSoundsAndVibrate(); }
    void dealNewMessage(const KSChatMessagePtr& message, int unreadCount) override {
        others_->dealNewMessage(message, unreadCount);
    }
    void clearNotifyView(std::string_view targetId) override { others_->clearNotifyView(targetId); }
    std::optional<bool> isPushOn(std::string_view targetId, bool isMuc) override {
        return others_->isPushOn(targetId, isMuc);
    }
    void savePushSwitch(std::string_view targetId, bool isMuc, bool pushOn) override {
        others_->savePushSwitch(targetId, isMuc, pushOn);
    }
    void saveRoomPushSwitch(std::string_view roomId, bool pushOn) override {
        others_->saveRoomPushSwitch(roomId, pushOn);
    }
    bool isCurrentConversation(std::string_view targetId) override { return others_->isCurrentConversation(targetId); }

private:
    std::shared_ptr<KSChatNotices> others_;
};

// The main screen's start asks the address-book question of the introductions.
class AddressBookQuestion final : public KNForwardingMainScreenKinds {
public:
    using KNForwardingMainScreenKinds::KNForwardingMainScreenKinds;

    // Replaces the earlier interface's answer instead of adding to it: nothing is forwarded from
    // this method.
    void showUploadIncreasedABPersonsAlert() override {
        FeatureIntroManager::sharedInstance().showUploadIncreasedABPersonsAlert();
    }
};

// The splash pages: the list at launch and activation, the start-up choice at every activation.
class SplashForShell final : public KSShellSplash {
public:
    void updateSplashResources() override { KNSplashManager::sharedInstance()->updateSplashResources(); }
    void splashBackgroundToForeground() override { KNSplashManager::sharedInstance()->backgroundToForeground(); }
    // The day's advert once the first screen is up.
    void loadSplashAdView() override { KNSplashAdManager::sharedInstance().loadSplashAdView(); }
};

// What the module listens to, for the process; dropped between tests.
struct ModuleObservers {
    base::ObserverToken menuCount;
    base::ObserverToken signingOut;
    base::ObserverToken quietHours;
};

ModuleObservers& moduleObservers() {
    // NoDestructor leaves the tokens alive at exit, whatever order other statics are destroyed in.
    static base::NoDestructor<ModuleObservers> observers;
    // Being a static too, the reset step registers once however often this function is called. The
    // lambda can use observers without a capture because that is static as well.
    static const base::ResetRegistry::Registration reset("NotificationsModule observers", [] {
        observers->menuCount.reset();
        observers->signingOut.reset();
        observers->quietHours.reset();
    });
    return *observers;
}

} // namespace

void NotificationsModule::install() {
    KNMessageNotifyController::registerClass();
    KNTipsViewController::registerClass();
    KNSetFocusFriendPush::registerClass();
    KNSplashViewController::registerClass();
    KNNoticeAnnouncer::sharedInstance().install();
    // The main menu's notice row counts the unread replies and friend requests once a fetch filed new ones.
    ModuleObservers& observers = moduleObservers();
    observers.menuCount =
        base::NotificationCenter::defaultCenter().addObserver(kKNNotifyMessageRefresh, [](const base::Notification&) {
            // The count is read in a later turn of the main queue, whatever thread posted the
            // refresh, so the menu's observers are called on the main thread and the poster does
            // not wait for the store.
            base::mainQueue().async([] {
                base::NotificationCenter::defaultCenter().post(
                    kMainCatalogTipNumNotification,
                    std::make_shared<ui::IndexPath>(ui::IndexPath::forRow(KNCatalogDataSource::kNotifyRow, 0)),
                    base::Value(base::Dictionary{
                        {"tipNum", base::Value(KCDataPersistenceAssistant::getUnreadReplyAndFriendRequestNumber())}}));
            });
        });
    // The earlier interface is read before install() replaces it, so the adapter holds that one
    // and not itself. Running this twice without a reset would nest two NoticesForShell, and one
    // device token would then be loaded twice, once by each.
    KSShellNotifications::install(std::make_shared<NoticesForShell>(KSShellNotifications::current()));
    KSChatNotices::install(std::make_shared<NoticeFetchOnChat>(KSChatNotices::current()));
    KNMainScreenKinds::install(std::make_shared<AddressBookQuestion>(KNMainScreenKinds::current()));
    KSShellSplash::install(std::make_shared<SplashForShell>());
    // Sign-out stops what plays for the member and drops the member's place cache and splash pages.
    observers.signingOut = base::NotificationCenter::defaultCenter().addObserver(
        kKNMemberSigningOutNotification, [](const base::Notification&) {
            if (const auto voices = KNNAudioPlayListManager::shareInstance()) {
                voices->stopAll();
            }
            KCLBSCacheManager::destory();
            KNSplashManager::destory();
        });
    // Looks the manager up when the hours change and does not capture it, because the sign-out
    // handler above calls destory and a kept pointer could be to a manager no longer in use.
    observers.quietHours = base::NotificationCenter::defaultCenter().addObserver(
        kKNQuietHoursChangedNotification,
        [](const base::Notification&) { KNSplashManager::sharedInstance()->findAndRegisterLocalNotification(); });
}
