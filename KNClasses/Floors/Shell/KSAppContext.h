#pragma once
// The process-wide application context. It holds what lives as long as the process (the server key-values,
// the start-up chain) and leads the signed-in member's session (KCUserSession, which holds the member's
// databases and per-user services): the services are made at sign-in (initialForUserLogin), and at sign-out
// (resetForUserLogout) the session ends, so the next member starts from nothing of the last one's.
//
// Not for: the member's small caches (KCDataPersistenceAssistant) or settings (KNSettingManager).
//
// Main thread, except userPersistenceContext, which any thread may call.

#include "core/Persistence/KSQueuedPersistenceContext.h"

#include "platform/base/PassKey.h"
#include "platform/base/SequenceChecker.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

class KCServerKVManager;
class KCStartup;
class KSAudioPlayListManager;

class KSAppContext {
public:
    explicit KSAppContext(base::PassKey<KSAppContext>);
    KSAppContext(const KSAppContext&) = delete;
    KSAppContext& operator=(const KSAppContext&) = delete;

    // The one context, made on first use and never freed.
    static std::shared_ptr<KSAppContext> shareAppContext();
    // For tests: forgets the context, as a restart of the process does.
    static void resetForTesting();
    // Which entry of server texts given in several languages the client reads.
    static constexpr std::string_view preferredLocalizationName() { return "cn"; }

    // The signed-in member's database of a service class (see KCUserSession::database); nothing while nobody
    // is signed in.
    std::shared_ptr<KSQueuedPersistenceContext> userPersistenceContext(std::string_view serviceClassName);

    // After a login has stored the member: begins the member's session, which makes the member's services and
    // chat engine.
    void initialForUserLogin();
    // At sign-out: ends the member's session (its services in release order, then its databases), forgets
    // the member's id and empties the chat notice strip (KSShellNotifications::clearChatNotifyWindow).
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
    std::shared_ptr<KCServerKVManager> serverKVManager_;
    std::shared_ptr<KCStartup> startup_;
    std::atomic<int32_t> webCounterSinceApplicationLoaded_{0};
    base::SequenceChecker sequence_;
};
