#include "KCCommon/KCUserSession.h"

#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/KLBundle.h"

#include "core/Persistence/KSUserPersistenceContexts.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <array>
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

template <class Service> struct Recipe {
    KCUserSession::Make<Service> make;
    KCUserSession::Release release;
};

struct Sessions {
    // Recursive: a service's making or release may ask for another service.
    std::recursive_mutex mutex;
    std::shared_ptr<KCUserSession> current;
    std::tuple<Recipe<KSMessageService>, Recipe<KNNNewsFeedPersistenceService>, Recipe<KSChatSessionService>,
               Recipe<KNChatMucService>, Recipe<KNChatPushService>, Recipe<KCFriendHeadURLManager>>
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

KCUserSession::~KCUserSession() = default;

template <class Service> void KCUserSession::provide(Make<Service> make, Release release) {
    std::lock_guard lock(sessions().mutex);
    recipe<Service>() = Recipe<Service>{std::move(make), std::move(release)};
}

template <class Service> bool KCUserSession::provided() {
    std::lock_guard lock(sessions().mutex);
    return recipe<Service>().make != nullptr;
}

std::shared_ptr<KCUserSession> KCUserSession::current() {
    const auto user = KCMainUser::sharedInstance();
    const int64_t userId = user->userId().value_or(0);
    if (userId == 0 || !user->checkLoginInfo()) {
        return nullptr;
    }
    Sessions& shared = sessions();
    std::lock_guard lock(shared.mutex);
    if (shared.current && shared.current->userId_ != userId) {
        // A release hook of the last member's session asking again gets nothing.
        if (shared.current->ended_) {
            return nullptr;
        }
        end();
    }
    if (!shared.current) {
        shared.current = std::make_shared<KCUserSession>(base::PassKey<KCUserSession>(), userId);
    }
    return shared.current;
}

void KCUserSession::end() {
    Sessions& shared = sessions();
    std::lock_guard lock(shared.mutex);
    // Ended while still current: what its release hooks ask for makes nothing new for the member.
    if (const auto session = shared.current) {
        session->finish();
        shared.current = nullptr;
    }
}

void KCUserSession::resetForTesting() {
    Sessions& shared = sessions();
    std::lock_guard lock(shared.mutex);
    end();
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
    auto service = make(std::move(database));
    if (!ended_ && !made) {
        made = service;
    }
    return made;
}

template <class Service> bool KCUserSession::has() const {
    std::lock_guard lock(sessions().mutex);
    static_assert(kIsUserService<Service>, "not a per-user service");
    return std::get<std::shared_ptr<Service>>(services_) != nullptr;
}

template <class Service> void KCUserSession::adoptForTesting(std::shared_ptr<Service> service) {
    std::lock_guard lock(sessions().mutex);
    member<Service>() = std::move(service);
}

void KCUserSession::makeAll() {
    std::lock_guard lock(sessions().mutex);
    std::apply([this](auto&... made) { (get<typename std::decay_t<decltype(made)>::element_type>(), ...); }, services_);
}

void KCUserSession::finish() {
    if (ended_) {
        return;
    }
    // Ended first, so that what the release hooks ask of it makes nothing new.
    ended_ = true;
    release();
    databases_->reset();
}

void KCUserSession::release() {
    const auto drop = [this]<class Service>(std::type_identity<Service>) {
        if (!std::exchange(member<Service>(), nullptr)) {
            return;
        }
        // Copied: a release hook may provide again.
        if (const Release hook = recipe<Service>().release) {
            hook();
        }
    };
    // The chat store goes first: its release closes the chat connection that writes to the others.
    drop(std::type_identity<KSMessageService>{});
    drop(std::type_identity<KSChatSessionService>{});
    drop(std::type_identity<KNNNewsFeedPersistenceService>{});
    drop(std::type_identity<KNChatMucService>{});
    drop(std::type_identity<KNChatPushService>{});
    drop(std::type_identity<KCFriendHeadURLManager>{});
}

#define KC_USER_SERVICE(Service)                                                                                       \
    template void KCUserSession::provide<Service>(Make<Service>, Release);                                             \
    template bool KCUserSession::provided<Service>();                                                                  \
    template std::shared_ptr<Service> KCUserSession::get<Service>();                                                   \
    template bool KCUserSession::has<Service>() const;                                                                 \
    template void KCUserSession::adoptForTesting<Service>(std::shared_ptr<Service>);

KC_USER_SERVICE(KSMessageService)
KC_USER_SERVICE(KNNNewsFeedPersistenceService)
KC_USER_SERVICE(KSChatSessionService)
KC_USER_SERVICE(KNChatMucService)
KC_USER_SERVICE(KNChatPushService)
KC_USER_SERVICE(KCFriendHeadURLManager)

#undef KC_USER_SERVICE
