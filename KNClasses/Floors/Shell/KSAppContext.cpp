/*
 * Keeps one context behind a mutex; building it also makes the key-value manager and the start-up
 * chain. Sign-in and sign-out act on KCUserSession, where userPersistenceContext() looks up
 * databases. The voice queue's source sits in a separate locked static, so it can be installed
 * before the context exists and outlasts resetForTesting().
 */
#include "KNClasses/Floors/Shell/KSAppContext.h"

#include "KCCommon/DataPersistence/KCUserChatServices.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "KNClasses/Floors/Shell/KCServerKVManager.h"
#include "KNClasses/Floors/Shell/KCStartup.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <mutex>

namespace {

struct SharedContext {
    std::mutex mutex;
    std::shared_ptr<KSAppContext> context;
};

SharedContext& sharedContext() {
    static base::NoDestructor<SharedContext> shared;
    static const base::ResetRegistry::Registration reset("KSAppContext", [] { KSAppContext::resetForTesting(); });
    return *shared;
}

} // namespace

KSAppContext::KSAppContext(base::PassKey<KSAppContext>)
    : serverKVManager_(KCServerKVManager::shareManager()), startup_(KCStartup::create()) {}

std::shared_ptr<KSAppContext> KSAppContext::shareAppContext() {
    SharedContext& shared = sharedContext();
    std::lock_guard lock(shared.mutex);
    if (!shared.context) {
        // Built with the lock held and the mutex is not recursive, so nothing the constructor runs
        // may call shareAppContext().
        shared.context = std::make_shared<KSAppContext>(base::PassKey<KSAppContext>());
    }
    return shared.context;
}

namespace {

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
    // The source runs under the lock, so it must not call back into audioPlayListManager() or
    // setAudioPlayListSource().
    return shared.source ? shared.source() : nullptr;
}

void KSAppContext::setAudioPlayListSource(AudioPlayListSource source) {
    KSAppContextAudioSource& shared = appContextAudioSource();
    std::lock_guard lock(shared.mutex);
    shared.source = std::move(source);
}

void KSAppContext::resetForTesting() {
    SharedContext& shared = sharedContext();
    {
        // The inner scope releases the lock before the session is reset, so code run by that reset
        // can ask for the context.
        std::lock_guard lock(shared.mutex);
        shared.context = nullptr;
    }
    KCUserSession::resetForTesting();
}

std::shared_ptr<KSQueuedPersistenceContext> KSAppContext::userPersistenceContext(std::string_view serviceClassName) {
    const auto session = KCUserSession::current();
    return session ? session->database(serviceClassName) : nullptr;
}

void KSAppContext::initialForUserLogin() {
    sequence_.check();
    // Called for its effect, the making of the session; the result is not needed.
    KCUserSession::current();
}

void KSAppContext::resetForUserLogout() {
    sequence_.check();
    // Comes first, so the services being released still find the member's id set.
    KCUserSession::end();
    // The chat clean-ups of the store must not reach the last member's messages.
    KCUserChatServices::install(nullptr);
    KCMainUser::sharedInstance()->setUserId(std::nullopt);
    KSShellNotifications::get()->clearChatNotifyWindow();
}
