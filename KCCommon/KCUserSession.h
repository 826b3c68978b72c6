#pragma once
// The signed-in member's session: the member's per-user services as typed members (chat messages, the feed
// cache, chat sessions, discussion groups, chat push switches, the friends' head addresses), each on the member's
// database of its class (<Documents>/DB/<user id>/<file>, the file named by the "SqliteConfig" table under the
// class name); the friends' head addresses keep a file of their own and get no database.
//
// The services' types live in the layers above; here they are only declared. The feature that owns a type
// says once at launch how its service is made (provide); the session makes it on its first request, or at
// sign-in with the others (makeAll), and drops every service in release order when it ends (at sign-out,
// or when another member signs in without a sign-out between), so the next member starts from nothing of
// the last one's.
//
// Any thread: the chat core asks for the member's services from its own queues.

#include "platform/base/PassKey.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <tuple>
#include <type_traits>

class KSQueuedPersistenceContext;
class KSUserPersistenceContexts;

class KSMessageService;
class KNNNewsFeedPersistenceService;
class KSChatSessionService;
class KNChatMucService;
class KNChatPushService;
class KCFriendHeadURLManager;

class KCUserSession {
    // The members, in the order a sign-in makes them.
    using Services = std::tuple<std::shared_ptr<KSMessageService>, std::shared_ptr<KNNNewsFeedPersistenceService>,
                                std::shared_ptr<KSChatSessionService>, std::shared_ptr<KNChatMucService>,
                                std::shared_ptr<KNChatPushService>, std::shared_ptr<KCFriendHeadURLManager>>;
    template <class Service, class Tuple> struct IsMember;
    template <class Service, class... Held>
    struct IsMember<Service, std::tuple<Held...>> : std::disjunction<std::is_same<std::shared_ptr<Service>, Held>...> {
    };

public:
    template <class Service> static constexpr bool kIsUserService = IsMember<Service, Services>::value;

    // Makes the service on the member's database of its class (nothing when it cannot; null for a service that
    // keeps no database).
    template <class Service>
    using Make = std::function<std::shared_ptr<Service>(std::shared_ptr<KSQueuedPersistenceContext> database)>;
    // Runs after a session dropped the service (to take away what `make` installed).
    using Release = std::function<void()>;

    explicit KCUserSession(base::PassKey<KCUserSession>, int64_t userId);
    ~KCUserSession();
    KCUserSession(const KCUserSession&) = delete;
    KCUserSession& operator=(const KCUserSession&) = delete;

    // Replaces how that service is made; a service made earlier stays until its session ends.
    template <class Service> static void provide(Make<Service> make, Release release = {});
    // Whether a feature said how that service is made (the program assembly says it for each).
    template <class Service> static bool provided();

    // The signed-in member's session (a login stored the member's id, session key and secret), made on first
    // request; nothing while nobody is signed in.
    static std::shared_ptr<KCUserSession> current();
    // The signed-in member's service of that type (see get); nothing while nobody is signed in.
    template <class Service> static std::shared_ptr<Service> service() {
        const auto session = current();
        return session ? session->get<Service>() : nullptr;
    }
    // At sign-out: drops the services in release order, then the member's databases.
    static void end();
    // For tests: ends the session and forgets every recipe, as a restart of the process does.
    static void resetForTesting();

    int64_t userId() const { return userId_; }
    // The member's database of a service class: one per file, so classes that name one file share it.
    // Nothing for a class the table does not name, or once the session ended.
    std::shared_ptr<KSQueuedPersistenceContext> database(std::string_view serviceClassName);

    // The member's service, made on first request; nothing once the session ended, while the feature has not
    // said how it is made, or when its database does not open.
    template <class Service> std::shared_ptr<Service> get();
    // Whether the service exists now (asking makes nothing).
    template <class Service> bool has() const;
    // After a login: makes every service that can be made, in order.
    void makeAll();
    // For tests: a service made on a file of the test's own becomes the member's.
    template <class Service> void adoptForTesting(std::shared_ptr<Service> service);

private:
    template <class Service> std::shared_ptr<Service>& member() {
        static_assert(kIsUserService<Service>, "not a per-user service");
        return std::get<std::shared_ptr<Service>>(services_);
    }
    // Ends this session: drops its services, then its databases (callers hold the sessions' lock).
    void finish();
    // Drops the services in release order, running their release hooks.
    void release();

    const int64_t userId_;
    std::unique_ptr<KSUserPersistenceContexts> databases_;
    Services services_;
    bool ended_ = false;
};
