/*
 * Owns the process's one application context and, inside it, the services of the signed-in member.
 * Factories come in through registerUserService; userService checks the login, drops the services
 * of a previous member, then returns the stored service or makes it on its database context.
 * Sign-in runs that path for each registered name, and sign-out undoes it: services first, then
 * database contexts, then the member's id. servicesMutex_ guards registrations, services and their
 * owner, while the context pointer and the audio source each have a mutex of their own.
 */
#include "KNClasses/Shell/KSAppContext.h"

#include "KCCommon/DataPersistence/KCUserChatServices.h"
#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/KLBundle.h"
#include "KNClasses/Shell/KCServerKVManager.h"
#include "KNClasses/Shell/KCStartup.h"
#include "KNClasses/Shell/KSShellWiring.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <algorithm>

namespace {

constexpr std::string_view kSqliteConfigName = "SqliteConfig";
constexpr std::string_view kSqliteConfigType = "json";

struct SharedContext {
    std::mutex mutex;
    std::shared_ptr<KSAppContext> context;
};

SharedContext& sharedContext() {
    static base::NoDestructor<SharedContext> shared;
    static const base::ResetRegistry::Registration reset("KSAppContext", [] { KSAppContext::resetForTesting(); });
    return *shared;
}

// Gives a path in any case: when the bundle lookup finds nothing, it names SqliteConfig.json in
// the resource folder without checking that it exists.
std::filesystem::path sqliteConfigPath() {
    return KLBundle::pathForResource(kSqliteConfigName, kSqliteConfigType)
        .value_or(KLBundle::resourcePath() / (std::string(kSqliteConfigName) + "." + std::string(kSqliteConfigType)));
}

} // namespace

KSAppContext::KSAppContext(base::PassKey<KSAppContext>)
    : contexts_(KCMainUser::documentPath(), sqliteConfigPath(), &KSAppContext::currentUserId),
      serverKVManager_(KCServerKVManager::shareManager()), startup_(KCStartup::create()) {}

std::shared_ptr<KSAppContext> KSAppContext::shareAppContext() {
    SharedContext& shared = sharedContext();
    // Held while the context is constructed, so two first callers get the same one. Nothing the
    // constructor runs may call back here, as this mutex is not recursive.
    std::lock_guard lock(shared.mutex);
    if (!shared.context) {
        shared.context = std::make_shared<KSAppContext>(base::PassKey<KSAppContext>());
    }
    return shared.context;
}

namespace {

// Kept outside the context, so a source can be set before the context exists and stays set after
// resetForTesting.
struct KSAppContextAudioSource {
    std::mutex mutex;
    KSAppContext::AudioPlayListSource source;
};

KSAppContextAudioSource& appContextAudioSource() {
    static base::NoDestructor<KSAppContextAudioSource> source;
    return *source;
}

} // namespace

std::shared_ptr<KSAudioPlayListManager> KSAppContext::audioPlayListManager() const {
    KSAppContextAudioSource& shared = appContextAudioSource();
    std::lock_guard lock(shared.mutex);
    // The source runs under the lock, so it must not call setAudioPlayListSource or
    // audioPlayListManager itself.
    return shared.source ? shared.source() : nullptr;
}

void KSAppContext::setAudioPlayListSource(AudioPlayListSource source) {
    KSAppContextAudioSource& shared = appContextAudioSource();
    std::lock_guard lock(shared.mutex);
    shared.source = std::move(source);
}

void KSAppContext::resetForTesting() {
    SharedContext& shared = sharedContext();
    std::shared_ptr<KSAppContext> old;
    {
        std::lock_guard lock(shared.mutex);
        // Only the pointer is taken under this lock. The release functions run after it is freed,
        // so they may call shareAppContext, which needs the same mutex.
        old = std::move(shared.context);
    }
    if (old) {
        std::lock_guard lock(old->servicesMutex_);
        old->releaseServices();
    }
}

int64_t KSAppContext::currentUserId() {
    return KCMainUser::getInstance()->userId().value_or(0);
}

std::shared_ptr<KSQueuedPersistenceContext> KSAppContext::userPersistenceContext(std::string_view serviceClassName) {
    return contexts_.userPersistenceContext(serviceClassName);
}

void KSAppContext::registerUserService(std::string_view serviceClassName, UserServiceFactory create,
                                       UserServiceRelease release) {
    std::lock_guard lock(servicesMutex_);
    registrations_.insert_or_assign(std::string(serviceClassName), Registration{std::move(create), std::move(release)});
}

std::shared_ptr<KSPersistenceService> KSAppContext::userService(std::string_view serviceClassName) {
    if (!KCMainUser::getInstance()->checkLoginInfo()) {
        return nullptr;
    }
    std::lock_guard lock(servicesMutex_);
    const int64_t userId = currentUserId();
    if (userId == 0) {
        return nullptr;
    }
    // With owner 7 and member 9 signed in, the services of 7 go first. The owner is set afterwards
    // because releaseServices puts it back to 0.
    if (userId != servicesOwner_) {
        releaseServices();
        servicesOwner_ = userId;
    }
    if (const auto made = services_.find(serviceClassName); made != services_.end()) {
        return made->second;
    }
    const auto registration = registrations_.find(serviceClassName);
    if (registration == registrations_.end() || !registration->second.create) {
        return nullptr;
    }
    auto context = userPersistenceContext(serviceClassName);
    if (!context) {
        return nullptr;
    }
    // The service is stored only after its factory returns, so a factory must not ask for its own
    // class name, which would recurse without end. A null result is not stored, and the next
    // request tries again.
    auto service = registration->second.create(std::move(context));
    if (service) {
        services_.emplace(std::string(serviceClassName), service);
    }
    return service;
}

bool KSAppContext::hasUserService(std::string_view serviceClassName) const {
    std::lock_guard lock(servicesMutex_);
    return services_.contains(serviceClassName);
}

// Callers hold servicesMutex_. With KNChatMucService, KSMessageService and a name "Other"
// registered, the creation order yields KSMessageService, KNChatMucService, Other; known names
// without a registration are skipped.
std::vector<std::string> KSAppContext::registeredNamesInOrder(const std::array<std::string_view, 5>& order) const {
    std::vector<std::string> names;
    for (std::string_view known : order) {
        if (registrations_.contains(known)) {
            names.emplace_back(known);
        }
    }
    for (const auto& [name, registration] : registrations_) {
        if (std::find(order.begin(), order.end(), name) == order.end()) {
            names.push_back(name);
        }
    }
    return names;
}

void KSAppContext::initialForUserLogin() {
    std::lock_guard lock(servicesMutex_);
    // userService locks again, which the recursive mutex allows. A service that comes back as
    // nothing does not stop the others.
    for (const std::string& name : registeredNamesInOrder(kUserServicesCreationOrder)) {
        userService(name);
    }
    KSShellChat::get()->ensureChatController();
}

void KSAppContext::releaseServices() {
    for (const std::string& name : registeredNamesInOrder(kUserServicesReleaseOrder)) {
        const auto made = services_.find(name);
        if (made == services_.end()) {
            continue;
        }
        // Drops only the context's own reference. The release function runs just for services that
        // had been made.
        services_.erase(made);
        if (const auto& release = registrations_.at(name).release) {
            release();
        }
    }
    // Services whose registration was replaced since they were made.
    services_.clear();
    servicesOwner_ = 0;
}

void KSAppContext::resetForUserLogout() {
    {
        std::lock_guard lock(servicesMutex_);
        // The services go while the member's id and database contexts are still in place, so the
        // release functions run before either is cleared.
        releaseServices();
    }
    // The chat clean-ups of the store must not reach the last member's messages.
    KCUserChatServices::install(nullptr);
    contexts_.reset();
    KCMainUser::getInstance()->setUserId(std::nullopt);
    KSShellNotifications::get()->clearChatNotifyWindow();
}
