#include "KNClasses/Launch/KSAppLaunch.h"

#include "KNClasses/Accounts/Module/AccountsModule.h"
#include "KNClasses/Chat/ChatRoutes.h"
#include "KNClasses/Chat/Module/ChatModule.h"
#include "KNClasses/Floors/Audio/Module/AudioModule.h"
#include "KNClasses/Floors/Components/Browser/KNWebViewController.h"
#include "KNClasses/Floors/Location/Module/LocationModule.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedPersistenceService.h"
#include "KNClasses/Floors/RichText/Emoticons/KNEmotionCacheManager.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Settings/Module/SettingsModule.h"
#include "KNClasses/Floors/Shell/KCServerKVManager.h"
#include "KNClasses/Floors/Shell/KCStartup.h"
#include "KNClasses/Floors/Shell/KSShellContacts.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"
#include "KNClasses/Friends/FriendsRoutes.h"
#include "KNClasses/Friends/Module/FriendsModule.h"
#include "KNClasses/Groups/GroupsRoutes.h"
#include "KNClasses/Groups/Module/GroupsModule.h"
#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/Home/Module/HomeModule.h"
#include "KNClasses/NewsFeed/Module/NewsFeedModule.h"
#include "KNClasses/NewsFeed/NewsFeedRoutes.h"
#include "KNClasses/NewsFeedCells/Module/NewsFeedCellsModule.h"
#include "KNClasses/Notifications/Module/NotificationsModule.h"
#include "KNClasses/Photos/Module/PhotosModule.h"
#include "KNClasses/Photos/PhotosRoutes.h"
#include "KNClasses/Places/Module/PlacesModule.h"
#include "KNClasses/Places/PlacesRoutes.h"
#include "KNClasses/Publishing/Module/PublishingModule.h"
#include "KNClasses/Publishing/PublishingRoutes.h"
#include "KNClasses/Tessel/Module/TesselModule.h"
#include "KNClasses/Tessel/TesselRoutes.h"

#include "KCCommon/KCFeedVoiceStore.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "KCCommon/NetvaneHostFailover.h"
#include "KLBaseLibs/KLBundle.h"
#include "KLBaseLibs/KVKeyChain.h"
#include "KNClasses/Floors/Main/KNMainShell.h"
#include "core/KCConfig.h"
#include "core/Persistence/KSQueuedPersistenceContext.h"
#include "core/Pinyin.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/FileLocations.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/Device.h"
#include "platform/gfx/PangoShaper.h"
#include "platform/net/CurlLibrary.h"

namespace {

// The emoticon list, the feed's stored records and the send-queue strip.
class ContentForShell final : public KSShellContent {
public:
    void upEmotionList(KSStepDone done) override {
        KNEmotionCacheManager::sharedInstance()->upEmotionList(std::move(done));
    }
    void cleanAllNewsfeedRecords() override {
        if (const auto member = KCUserSession::current()) {
            member->feedCache().cleanAllNewsfeedRecords();
        }
    }
    std::shared_ptr<KCSendQueueNotifyWindow> makeSendQueueNotifyWindow(const gfx::Rect& frame) override {
        return PublishingModule::makeSendQueueNotifyWindow(frame);
    }
};

} // namespace

std::vector<KSFeatureModule> KSAppLaunch::features() {
    // A module that extends what another installed (the pages over the hybrid pages, the chat's notices over
    // the push registration) comes after it.
    return {KSFeatureModule::of<SettingsModule>("Settings"),
            KSFeatureModule::of<LocationModule>("Location"),
            KSFeatureModule::of<AccountsModule>("Accounts"),
            KSFeatureModule::of<TesselModule, TesselRoutes>("Tessel"),
            KSFeatureModule::of<PublishingModule, PublishingRoutes>("Publishing"),
            KSFeatureModule::of<NewsFeedModule, NewsFeedRoutes>("NewsFeed"),
            KSFeatureModule::of<HomeModule, HomeRoutes>("Home"),
            KSFeatureModule::of<AudioModule>("Audio"),
            KSFeatureModule::of<NewsFeedCellsModule>("NewsFeedCells"),
            KSFeatureModule::of<GroupsModule, GroupsRoutes>("Groups"),
            KSFeatureModule::of<ChatModule, ChatRoutes>("Chat"),
            KSFeatureModule::of<PhotosModule, PhotosRoutes>("Photos"),
            KSFeatureModule::of<PlacesModule, PlacesRoutes>("Places"),
            KSFeatureModule::of<NotificationsModule>("Notifications"),
            KSFeatureModule::of<FriendsModule, FriendsRoutes>("Friends")};
}

base::Result<std::shared_ptr<KSAppDelegate>> KSAppLaunch::prepare(const Options& options) {
    if (const auto made = base::FileLocations::sharedInstance().createAll(); !made) {
        return base::fail(base::kFileDomain, made.error().code(),
                          "cannot make the data folders: " + made.error().message());
    }
    if (options.resources) {
        KLBundle::setResourcePath(*options.resources);
    }
    if (options.deviceProfile) {
        if (const auto loaded = device::Device::loadProfile(*options.deviceProfile); !loaded) {
            return base::fail(loaded.error().domain(), loaded.error().code(),
                              "cannot read the device profile " + options.deviceProfile->string() + ": " +
                                  loaded.error().message());
        }
    }
    if (options.transfersAfterFirstFrame) {
        NetvaneEngine::holdTransfers();
    }
    readAhead();
    installServices();
    return KSAppDelegate::create();
}

void KSAppLaunch::readAhead() {
    KVKeyChain::readAheadSharedUUIDString();
    gfx::PangoShaper::readAhead();
    // The guide's branch of the launch (the delegate opens it when nobody is signed in).
    if (!KCMainUser::sharedInstance()->checkLoginInfo()) {
        AccountsModule::readAheadLoginGuide();
    }
}

void KSAppLaunch::afterFirstFrame() {
    // Mapping libcurl and its libraries is some 10 ms: done on a worker, so that the main thread draws the next
    // frames meanwhile; the held transfers start once it is open.
    base::DispatchQueue::global().async([] {
        (void)net::CurlLibrary::get();
        base::mainQueue().async([] { NetvaneEngine::releaseTransfers(); });
    });
    Pinyin::sharedInstance().loadMap();
    KCResManager::dropReadAhead();
}

void KSAppLaunch::installServices() {
    // Made now so that their telemetry sinks and key-value lookup serve the lower layers from the start.
    KNActionLogManager::sharedInstance();
    KNStatistician::sharedStatistican();
    KCServerKVManager::shareManager();
    KCResManager::setNightModeSource([] { return KCMainUser::sharedInstance()->isUINightMode(); });
    // The API host failover counts the HTTP engine's connection failures from the first request on.
    NetvaneHostFailover::install();

    KCUserSession::provide<KNNNewsFeedPersistenceService>(
        [](KCUserSession&, std::shared_ptr<KSQueuedPersistenceContext> database) {
            auto feed = std::make_shared<KNNNewsFeedPersistenceService>(std::move(database));
            KCFeedVoiceStore::install(feed);
            return feed;
        },
        [](KNNNewsFeedPersistenceService&) { KCFeedVoiceStore::install(nullptr); });

    KSShellContent::install(std::make_shared<ContentForShell>());
    // The shared floor's screens.
    KNWebViewController::registerClass();
    for (const KSFeatureModule& feature : features()) {
        feature.install();
    }
    KSShellContactsWiring::install();
    // Last: the root container and the named screens, once the features have registered their classes.
    KNMainShell::install();
}
