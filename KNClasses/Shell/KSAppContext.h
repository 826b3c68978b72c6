#pragma once
// The process-wide application context. It holds what lives as long as the process (the server key-values)
// and what belongs to the signed-in member: one database context per file of the member's databases
// (<Documents>/DB/<user id>/<file>, the file named by the "SqliteConfig" table under the service's class
// name), and the per-user services that run on them: chat messages, the feed cache, chat sessions,
// discussion groups and chat push switches.
//
// Each feature registers how its per-user service is made (registerUserService, once at launch). The context
// makes the services only while a member is signed in: all of them at sign-in (initialForUserLogin), or one on
// its first request; at sign-out (resetForUserLogout) it drops them and every database context, so the next
// member starts from nothing of the last one's. Services and contexts belong to the member they were made for:
// when another member is signed in, even without a sign-out between, they are made afresh.
//
// Not for: the member's small caches (KCDataPersistenceAssistant) or settings (KNSettingManager).
//
// Main thread, except userPersistenceContext and userService, which any thread may call.

#include "core/Persistence/KSPersistenceService.h"
#include "core/Persistence/KSQueuedPersistenceContext.h"
#include "core/Persistence/KSUserPersistenceContexts.h"

#include "platform/base/PassKey.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class KCServerKVManager;
class KCStartup;
class KSAudioPlayListManager;

class KSAppContext {
public:
    // The per-user services by class name, in the order initialForUserLogin makes them.
    static constexpr std::string_view kMessageService = "KSMessageService";
    static constexpr std::string_view kNewsFeedPersistenceService = "KNNNewsFeedPersistenceService";
    static constexpr std::string_view kChatSessionService = "KSChatSessionService";
    static constexpr std::string_view kChatMucService = "KNChatMucService";
    static constexpr std::string_view kChatPushService = "KNChatPushService";
    static constexpr std::array<std::string_view, 5> kUserServicesCreationOrder = {
        kMessageService, kNewsFeedPersistenceService, kChatSessionService, kChatMucService, kChatPushService};
    static constexpr std::array<std::string_view, 5> kUserServicesReleaseOrder = {
        kMessageService, kChatSessionService, kNewsFeedPersistenceService, kChatMucService, kChatPushService};

    // Makes a service on the member's database context of its class (never nullptr).
    using UserServiceFactory =
        std::function<std::shared_ptr<KSPersistenceService>(std::shared_ptr<KSQueuedPersistenceContext> context)>;
    // Runs after the context dropped the service (to take away what its factory installed).
    using UserServiceRelease = std::function<void()>;

    explicit KSAppContext(base::PassKey<KSAppContext>);
    KSAppContext(const KSAppContext&) = delete;
    KSAppContext& operator=(const KSAppContext&) = delete;

    // The one context, made on first use (its databases under the documents folder of that moment) and never
    // freed.
    static std::shared_ptr<KSAppContext> shareAppContext();
    // For tests: forgets the context, as a restart of the process does.
    static void resetForTesting();
    // Which entry of server texts given in several languages the client reads.
    static constexpr std::string_view preferredLocalizationName() { return "cn"; }

    // The member's database context of a service class: cached per file name, so classes that name one file
    // share it. Nothing while nobody is signed in, or for a class the table does not name.
    std::shared_ptr<KSQueuedPersistenceContext> userPersistenceContext(std::string_view serviceClassName);

    // Replaces what was registered under the class name. A service made earlier stays until sign-out.
    void registerUserService(std::string_view serviceClassName, UserServiceFactory create,
                             UserServiceRelease release = {});
    // The member's service of that class, made on first request; nothing while nobody is signed in (no
    // session), for a class without a factory, or when its database does not open.
    std::shared_ptr<KSPersistenceService> userService(std::string_view serviceClassName);
    template <class Service> std::shared_ptr<Service> userService(std::string_view serviceClassName) {
        return std::dynamic_pointer_cast<Service>(userService(serviceClassName));
    }
    // Whether the member's service of that class exists now (asking makes nothing).
    bool hasUserService(std::string_view serviceClassName) const;

    // After a login has stored the member: makes every registered per-user service, in creation order, then
    // the chat controller (KSShellChat::ensureChatController).
    void initialForUserLogin();
    // At sign-out: drops the services in release order, then every database context, forgets the member's id
    // and empties the chat notice strip (KSShellNotifications::clearChatNotifyWindow).
    void resetForUserLogout();

    std::shared_ptr<KCServerKVManager> serverKVManager() const { return serverKVManager_; }
    // The one chat voice queue, as the audio feature gives it (installed at launch); nothing before.
    using AudioPlayListSource = std::function<std::shared_ptr<KSAudioPlayListManager>()>;
    std::shared_ptr<KSAudioPlayListManager> audioPlayListManager() const;
    static void setAudioPlayListSource(AudioPlayListSource source);
    // The one start-up chain of the process.
    const std::shared_ptr<KCStartup>& startup() const { return startup_; }
    // 0 from launch until the first return to the foreground, then 1.
    int32_t webCounterSinceApplicationLoaded() const { return webCounterSinceApplicationLoaded_; }
    void setWebCounterSinceApplicationLoaded(int32_t value) { webCounterSinceApplicationLoaded_ = value; }

private:
    struct Registration {
        UserServiceFactory create;
        UserServiceRelease release;
    };
    // Registered names: the known services in `order`, then the others by name.
    std::vector<std::string> registeredNamesInOrder(const std::array<std::string_view, 5>& order) const;
    // Drops the services (callers hold servicesMutex_).
    void releaseServices();
    // The signed-in member's id, 0 for nobody.
    static int64_t currentUserId();

    KSUserPersistenceContexts contexts_;
    std::shared_ptr<KCServerKVManager> serverKVManager_;
    std::shared_ptr<KCStartup> startup_;
    std::atomic<int32_t> webCounterSinceApplicationLoaded_{0};

    // Recursive: a factory may ask for another service or a database context.
    mutable std::recursive_mutex servicesMutex_;
    std::map<std::string, Registration, std::less<>> registrations_;
    std::map<std::string, std::shared_ptr<KSPersistenceService>, std::less<>> services_;
    // The member the services were made for: another member never gets them.
    int64_t servicesOwner_ = 0;
};
