#pragma once
// The signed-in member's session: the member's per-user services and chat engine as typed members. Services
// with a database run on the member's database of their class (<Documents>/DB/<user id>/<file>, the file named
// by the "SqliteConfig" table under the class name); the friends' head addresses keep a file of their own and
// the engine keeps none.
//
// The members' types live in the layers above; here they are only declared. The layer that owns a type says
// once at launch how its member is made (provide). A session makes every member it can when it begins, in
// the order of `Services` (each may use those before it), and ends them in release order at sign-out, or when
// another member signs in without a sign-out between, so the next member starts from nothing of the last
// one's. An ended session keeps its (stopped) members until its last holder lets it go, so a reference taken
// from a session stays good while the session is held.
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
class KSNetControlCenter;
class KSChatMessageOutQueue;
class KSChatController;

class KCUserSession {
    // The members, in the order a session makes them: the chat store, the feed cache, the chat list, the
    // rooms, the push switches, the friends' heads, then the chat engine over them (the connection's control
    // centre, the outgoing queue that writes through it, the facade the screens talk to).
    using Services = std::tuple<std::shared_ptr<KSMessageService>, std::shared_ptr<KNNNewsFeedPersistenceService>,
                                std::shared_ptr<KSChatSessionService>, std::shared_ptr<KNChatMucService>,
                                std::shared_ptr<KNChatPushService>, std::shared_ptr<KCFriendHeadURLManager>,
                                std::shared_ptr<KSNetControlCenter>, std::shared_ptr<KSChatMessageOutQueue>,
                                std::shared_ptr<KSChatController>>;
    template <class Service, class Tuple> struct IsMember;
    template <class Service, class... Held>
    struct IsMember<Service, std::tuple<Held...>> : std::disjunction<std::is_same<std::shared_ptr<Service>, Held>...> {
    };

public:
    template <class Service> static constexpr bool kIsUserService = IsMember<Service, Services>::value;

    // Makes the member on the member's database of its class (null for a member that keeps no database, or
    // when the table names none); `session` holds the members made before it.
    template <class Service>
    using Make = std::function<std::shared_ptr<Service>(KCUserSession& session,
                                                        std::shared_ptr<KSQueuedPersistenceContext> database)>;
    // Runs when the session ends, in release order: stops the member and takes away what `make` installed.
    template <class Service> using Release = std::function<void(Service& ended)>;

    explicit KCUserSession(base::PassKey<KCUserSession>, int64_t userId);
    ~KCUserSession();
    KCUserSession(const KCUserSession&) = delete;
    KCUserSession& operator=(const KCUserSession&) = delete;

    // Replaces how that service is made; a service made earlier stays until its session ends.
    template <class Service> static void provide(Make<Service> make, Release<Service> release = {});
    // Whether a feature said how that service is made (the program assembly says it for each).
    template <class Service> static bool provided();

    // The signed-in member's session (a login stored the member's id, session key and secret), made with its
    // members on first request; nothing while nobody is signed in, or while the session ends.
    static std::shared_ptr<KCUserSession> current();
    // The session now current, never beginning one: for a worker finishing what a session started (a stanza
    // synced after it), which must not begin a session, and the engine with it, for a member on the way out.
    static std::shared_ptr<KCUserSession> existing();
    // At sign-out: ends the members in release order, then closes the member's databases.
    static void end();
    // For tests: ends the session and forgets every recipe, as a restart of the process does.
    static void resetForTesting();
    // For tests: the signed-in member's service of that type (see get); nothing while nobody is signed in, or
    // when the service cannot be made. The program asks the current session and uses its accessors.
    template <class Service> static std::shared_ptr<Service> serviceForTesting() {
        const auto session = current();
        return session ? session->get<Service>() : nullptr;
    }
    // For tests: sessions that begin from now on hold this member (made on a file of the test's own).
    template <class Service> static void adoptForTesting(std::shared_ptr<Service> service) {
        provide<Service>([service](KCUserSession&, std::shared_ptr<KSQueuedPersistenceContext>) { return service; });
    }

    int64_t userId() const { return userId_; }
    // The member's database of a service class: one per file, so classes that name one file share it.
    // Nothing for a class the table does not name, or once the session ended.
    std::shared_ptr<KSQueuedPersistenceContext> database(std::string_view serviceClassName);

    // The member's services and engine. Each was made when the session began; asking for one whose layer never
    // said how it is made is a fault of the program's assembly and stops the process.
    KSMessageService& messages() { return use<KSMessageService>(); }
    KNNNewsFeedPersistenceService& feedCache() { return use<KNNNewsFeedPersistenceService>(); }
    KSChatSessionService& chatSessions() { return use<KSChatSessionService>(); }
    KNChatMucService& rooms() { return use<KNChatMucService>(); }
    KNChatPushService& chatPush() { return use<KNChatPushService>(); }
    KCFriendHeadURLManager& friendHeads() { return use<KCFriendHeadURLManager>(); }
    KSNetControlCenter& netControlCenter() { return use<KSNetControlCenter>(); }
    KSChatMessageOutQueue& messageOutQueue() { return use<KSChatMessageOutQueue>(); }
    KSChatController& chatController() { return use<KSChatController>(); }

    // The member (see the accessors) for holding beyond the session; made now if its layer said how only after
    // the session began; nothing when it cannot be made, or after the session ended without it.
    template <class Service> std::shared_ptr<Service> get();
    // Whether the member exists now (asking makes nothing).
    template <class Service> bool has() const;

private:
    template <class Service> Service& use();
    // Makes every member that can be made, in order.
    void makeAll();
    template <class Service> std::shared_ptr<Service>& member() {
        static_assert(kIsUserService<Service>, "not a per-user service");
        return std::get<std::shared_ptr<Service>>(services_);
    }
    // Ends this session if it is still the current one and not already ending (see end()).
    void endIfCurrent();
    // Runs the release hooks of an ended session's members in release order, without the sessions' lock (end()
    // closes the databases after). The ended members stay with the session until its last holder lets it go.
    void finish();
    template <class Visit> void inReleaseOrder(Visit&& visit);

    const int64_t userId_;
    std::unique_ptr<KSUserPersistenceContexts> databases_;
    Services services_;
    bool ended_ = false;
};
