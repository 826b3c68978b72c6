#include "KCCommon/KCUserSession.h"

#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/KLBundle.h"

#include "core/Persistence/KSUserPersistenceContexts.h"

#include "platform/base/CrashHandler.h"
#include "platform/base/Log.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <array>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>

namespace {

// The class name of each service, which names its database file in the "SqliteConfig" table.
template <class Service> constexpr std::string_view kClassName = {};
template <> constexpr std::string_view kClassName<KSMessageService> = "KSMessageService";
template <> constexpr std::string_view kClassName<KNNNewsFeedPersistenceService> = "KNNNewsFeedPersistenceService";
template <> constexpr std::string_view kClassName<KSChatSessionService> = "KSChatSessionService";
template <> constexpr std::string_view kClassName<KNChatMucService> = "KNChatMucService";
template <> constexpr std::string_view kClassName<KNChatPushService> = "KNChatPushService";
// Keeps a file of its own under the member's id: no database.
template <> constexpr std::string_view kClassName<KCFriendHeadURLManager> = {};
// The engine keeps no database of its own: it works on the chat store and the chat list.
template <> constexpr std::string_view kClassName<KSNetControlCenter> = {};
template <> constexpr std::string_view kClassName<KSChatMessageOutQueue> = {};
template <> constexpr std::string_view kClassName<KSChatController> = {};

// For the fault a missing member is.
template <class Service> constexpr std::string_view kMemberName = {};
template <> constexpr std::string_view kMemberName<KSMessageService> = "KSMessageService";
template <> constexpr std::string_view kMemberName<KNNNewsFeedPersistenceService> = "KNNNewsFeedPersistenceService";
template <> constexpr std::string_view kMemberName<KSChatSessionService> = "KSChatSessionService";
template <> constexpr std::string_view kMemberName<KNChatMucService> = "KNChatMucService";
template <> constexpr std::string_view kMemberName<KNChatPushService> = "KNChatPushService";
template <> constexpr std::string_view kMemberName<KCFriendHeadURLManager> = "KCFriendHeadURLManager";
template <> constexpr std::string_view kMemberName<KSNetControlCenter> = "KSNetControlCenter";
template <> constexpr std::string_view kMemberName<KSChatMessageOutQueue> = "KSChatMessageOutQueue";
template <> constexpr std::string_view kMemberName<KSChatController> = "KSChatController";

template <class Service> struct Recipe {
    KCUserSession::Make<Service> make;
    KCUserSession::Release<Service> release;
};

struct Sessions {
    // Recursive: a service's making or release may ask for another service.
    std::recursive_mutex mutex;
    // Told when a session has ended, for a reset waiting on another thread's sign-out.
    std::condition_variable_any ended;
    std::shared_ptr<KCUserSession> current;
    std::tuple<Recipe<KSMessageService>, Recipe<KNNNewsFeedPersistenceService>, Recipe<KSChatSessionService>,
               Recipe<KNChatMucService>, Recipe<KNChatPushService>, Recipe<KCFriendHeadURLManager>,
               Recipe<KSNetControlCenter>, Recipe<KSChatMessageOutQueue>, Recipe<KSChatController>>
        recipes;
};

Sessions& sessions() {
    static base::NoDestructor<Sessions> shared;
    static const base::ResetRegistry::Registration reset("KCUserSession", [] { KCUserSession::resetForTesting(); });
    return *shared;
}

template <class Service> Recipe<Service>& recipe() {
    return std::get<Recipe<Service>>(sessions().recipes);
}

std::filesystem::path sqliteConfigPath() {
    constexpr std::string_view name = "SqliteConfig";
    constexpr std::string_view type = "json";
    return KLBundle::pathForResource(name, type)
        .value_or(KLBundle::resourcePath() / (std::string(name) + "." + std::string(type)));
}

} // namespace

KCUserSession::KCUserSession(base::PassKey<KCUserSession>, int64_t userId)
    : userId_(userId), databases_(std::make_unique<KSUserPersistenceContexts>(
                           KCMainUser::documentPath(), sqliteConfigPath(), [userId] { return userId; })) {}

KCUserSession::~KCUserSession() {
    // Let go in release order: what is made on top of another member goes before it.
    inReleaseOrder([](auto& made) { made = nullptr; });
}

template <class Service> void KCUserSession::provide(Make<Service> make, Release<Service> release) {
    std::lock_guard lock(sessions().mutex);
    recipe<Service>() = Recipe<Service>{std::move(make), std::move(release)};
}

template <class Service> bool KCUserSession::provided() {
    std::lock_guard lock(sessions().mutex);
    return recipe<Service>().make != nullptr;
}

std::shared_ptr<KCUserSession> KCUserSession::current() {
    // One snapshot: the id and the keys of the same member, whichever thread asks while the main thread signs in.
    const auto member = KCMainUser::sharedInstance()->identity();
    const int64_t userId = member->userId.value_or(0);
    if (userId == 0 || !member->hasLoginInfo()) {
        return nullptr;
    }
    Sessions& shared = sessions();
    std::unique_lock lock(shared.mutex);
    // What a session's release hooks ask for while it ends gets nothing: no member is made on the way out.
    if (shared.current && shared.current->ended_) {
        return nullptr;
    }
    if (shared.current && shared.current->userId_ != userId) {
        // Another member signed in without a sign-out between. The last one's hooks run without the lock, as at
        // sign-out; whoever asks meanwhile gets nothing.
        const auto last = shared.current;
        lock.unlock();
        last->endIfCurrent();
        lock.lock();
        if (shared.current) {
            return shared.current->ended_ || shared.current->userId_ != userId ? nullptr : shared.current;
        }
    }
    if (!shared.current) {
        // Held here while it is made: a making that asks again after another member signed in ends it and drops
        // it as current, and it must not go while its own makeAll still runs.
        const auto made = std::make_shared<KCUserSession>(base::PassKey<KCUserSession>(), userId);
        // Current before its members are made: a member's making may ask for those made before it.
        shared.current = made;
        made->makeAll();
        // A member's making may have ended the session (a sign-out it caused, or another member's sign-in).
        if (shared.current != made || made->ended_) {
            return nullptr;
        }
    }
    return shared.current;
}

std::shared_ptr<KCUserSession> KCUserSession::existing() {
    Sessions& shared = sessions();
    std::lock_guard lock(shared.mutex);
    return shared.current && !shared.current->ended_ ? shared.current : nullptr;
}

void KCUserSession::end() {
    std::shared_ptr<KCUserSession> session;
    {
        std::lock_guard lock(sessions().mutex);
        session = sessions().current;
    }
    if (session) {
        session->endIfCurrent();
    }
}

void KCUserSession::endIfCurrent() {
    Sessions& shared = sessions();
    {
        std::lock_guard lock(shared.mutex);
        if (shared.current.get() != this || ended_) {
            return;
        }
        // Ended while still current: what its release hooks ask for makes nothing new for the member.
        ended_ = true;
    }
    // The hooks run without the lock: a hook may wait for a worker that asks for the session meanwhile.
    finish();
    std::lock_guard lock(shared.mutex);
    databases_->reset();
    if (shared.current.get() == this) {
        shared.current = nullptr;
    }
    shared.ended.notify_all();
}

void KCUserSession::resetForTesting() {
    Sessions& shared = sessions();
    std::unique_lock lock(shared.mutex);
    // Ended without the lock like any session; one made or ending meanwhile on another thread is ended first, so
    // the recipes go only once no session is left to use them.
    while (shared.current) {
        if (shared.current->ended_) {
            shared.ended.wait(lock);
            continue;
        }
        const auto session = shared.current;
        lock.unlock();
        session->endIfCurrent();
        lock.lock();
    }
    shared.recipes = {};
}

std::shared_ptr<KSQueuedPersistenceContext> KCUserSession::database(std::string_view serviceClassName) {
    std::lock_guard lock(sessions().mutex);
    return ended_ ? nullptr : databases_->userPersistenceContext(serviceClassName);
}

template <class Service> std::shared_ptr<Service> KCUserSession::get() {
    std::lock_guard lock(sessions().mutex);
    auto& made = member<Service>();
    if (made || ended_) {
        return made;
    }
    const Recipe<Service>& how = recipe<Service>();
    if (!how.make) {
        return nullptr;
    }
    std::shared_ptr<KSQueuedPersistenceContext> database;
    if constexpr (!kClassName<Service>.empty()) {
        database = databases_->userPersistenceContext(kClassName<Service>);
        if (!database) {
            return nullptr;
        }
    }
    // Copied: the making may ask for other services, or provide again.
    const Make<Service> make = how.make;
    auto service = make(*this, std::move(database));
    if (!ended_ && !made) {
        made = service;
    }
    return made;
}

template <class Service> Service& KCUserSession::use() {
    if (const auto made = get<Service>()) {
        // The session holds it (made members stay until the session goes), so the reference outlives this call.
        return *made;
    }
    // An assembly fault: the stack says who asked, which the member's name alone does not.
    std::string asked = "KCUserSession: no " + std::string(kMemberName<Service>) +
                        " (its layer did not say how it is made, or the session ended before it was made); asked by:";
    for (const auto& frame : base::CrashHandler::callStack()) {
        asked += "\n    " + frame;
    }
    base::log(base::LogLevel::Error, asked);
    std::abort();
}

template <class Service> bool KCUserSession::has() const {
    std::lock_guard lock(sessions().mutex);
    static_assert(kIsUserService<Service>, "not a per-user service");
    return std::get<std::shared_ptr<Service>>(services_) != nullptr;
}

void KCUserSession::makeAll() {
    std::lock_guard lock(sessions().mutex);
    // In the order of the tuple, each member after those it may use.
    std::apply([this](auto&... made) { (get<typename std::decay_t<decltype(made)>::element_type>(), ...); }, services_);
}

template <class Visit> void KCUserSession::inReleaseOrder(Visit&& visit) {
    // The engine first (the facade, the queue, then the connection they write through), then the chat store
    // and what the chat core writes beside it, then the rest.
    visit(member<KSChatController>());
    visit(member<KSChatMessageOutQueue>());
    visit(member<KSNetControlCenter>());
    visit(member<KSMessageService>());
    visit(member<KSChatSessionService>());
    visit(member<KNNNewsFeedPersistenceService>());
    visit(member<KNChatMucService>());
    visit(member<KNChatPushService>());
    visit(member<KCFriendHeadURLManager>());
}

void KCUserSession::finish() {
    inReleaseOrder([]<class Service>(const std::shared_ptr<Service>& made) {
        // Copied: a release hook may provide again.
        Release<Service> hook;
        {
            std::lock_guard lock(sessions().mutex);
            hook = recipe<Service>().release;
        }
        if (made && hook) {
            hook(*made);
        }
    });
}

#define KC_USER_SERVICE(Service)                                                                                       \
    template void KCUserSession::provide<Service>(Make<Service>, Release<Service>);                                    \
    template bool KCUserSession::provided<Service>();                                                                  \
    template std::shared_ptr<Service> KCUserSession::get<Service>();                                                   \
    template Service& KCUserSession::use<Service>();                                                                   \
    template bool KCUserSession::has<Service>() const;

KC_USER_SERVICE(KSMessageService)
KC_USER_SERVICE(KNNNewsFeedPersistenceService)
KC_USER_SERVICE(KSChatSessionService)
KC_USER_SERVICE(KNChatMucService)
KC_USER_SERVICE(KNChatPushService)
KC_USER_SERVICE(KCFriendHeadURLManager)
KC_USER_SERVICE(KSNetControlCenter)
KC_USER_SERVICE(KSChatMessageOutQueue)
KC_USER_SERVICE(KSChatController)

#undef KC_USER_SERVICE
