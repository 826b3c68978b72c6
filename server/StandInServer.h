#pragma once
// The stand-in of the network's servers on 127.0.0.1: one world, one set of sessions, fault switches and a log
// of everything received, shared by its listeners: the HTTP API, the failover host that lists API hosts, the
// image host and the chat stream. With a state folder (StandInOptions::stateDir) what members did outlives
// the server: sessions, members' changes, posts and messages are read from it at start and kept there.
//
// A test starts it in-process on free ports and points the client's configuration at apiUrl():
//
//     server::StandInServer server;
//     ASSERT_TRUE(server.start());
//     config.setApiURL(server.apiUrl());          // "http://127.0.0.1:<port>/api"
//     server.failNext("user/getInfo", server::Fault::Stall);
//     ...
//     server.releaseStalled();
//
// stop() (and the destructor) ends stalls, closes every connection and joins every thread; it never hangs on
// a stalled or idle connection.

#include "server/ChatHost.h"
#include "server/Endpoint.h"
#include "server/Fault.h"
#include "server/FaultSwitch.h"
#include "server/ImageHost.h"
#include "server/PostStore.h"
#include "server/RequestLog.h"
#include "server/SessionStore.h"
#include "server/UpdateOffer.h"
#include "server/VoiceHost.h"
#include "server/WebHost.h"
#include "server/World.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

class ApiFrame;
class HttpListener;
class ServerState;
class ShakeHost;
class TlsHosts;

struct StandInOptions {
    std::string host = "127.0.0.1";
    int apiPort = 0; // 0: a free port
    int failoverPort = 0;
    int imagePort = 0;
    int chatPort = 0;
    int webPort = 0;
    int emoticonPort = 0;
    int shakePort = 0;
    int pushPort = 0;
    std::optional<World> world; // the built-in world when empty
    // Where the sessions, members' changes, posts and messages are kept between runs (ServerState); empty:
    // in memory only.
    std::filesystem::path stateDir;
    // Deletes the kept state before starting.
    bool startClean = false;
    // Runs inside the client's process: each listener keeps a few workers and closes a connection after its
    // reply, so that the client's open connections hold none of the process's threads.
    bool insideClient = false;
    // The signed-in member's friends list holds every friend of relations.json as well (ServerState).
    bool crowdedFriends = false;
    // Today's picture advert and the next two days' (ServerState).
    bool dailyAdverts = false;
    // What the update check offers (ServerState); nothing unless asked.
    UpdateOffer updateOffer = UpdateOffer::None;
};

class StandInServer {
public:
    explicit StandInServer(StandInOptions options = {});
    ~StandInServer();
    StandInServer(const StandInServer&) = delete;
    StandInServer& operator=(const StandInServer&) = delete;

    // Returns once every listener listens; false (and nothing listening) when a port cannot be bound.
    bool start();
    // start() in two steps. listen() binds every port and returns at once: the ports, addresses and
    // clientEnvironment() are known from then on, and whatever arrives waits. serve() builds the world, when
    // nothing has needed it yet, and answers what waited.
    bool listen();
    bool serve();
    void stop();
    // Between start() and stop(), whether or not a listener refuses connections for a while.
    bool running() const;

    int port(Endpoint endpoint) const;
    // "http://127.0.0.1:<port>" of the listener.
    std::string baseUrl(Endpoint endpoint) const;
    // The API base a client is configured with: baseUrl(Api) + "/api".
    std::string apiUrl() const;
    // The failover query base: baseUrl(Failover) + "/api"; the client posts "mcsurl/get" under it.
    std::string failoverUrl() const;
    // What "{img}" stands for: baseUrl(Image).
    std::string imageUrl() const;
    // The emoticon code service ("/getcodeurl/ios/<code>"): "http://127.0.0.1:<port>".
    std::string emoticonUrl() const;
    int emoticonPort() const;
    // The shake service's base, no trailing slash: baseUrl(Endpoint::Shake).
    std::string shakeUrl() const;
    // The variables that point a client at these servers, name and value ("KELVOR_API_HOST", "127.0.0.1:4012").
    std::vector<std::pair<std::string, std::string>> clientEnvironment() const;

    const World& world() const;
    // What members published, with the first reply of each publishing call.
    PostStore& posts();

    // Sessions as "client/login" makes them, for tests that start signed in.
    Session signIn(uint64_t uid);
    bool signOut(std::string_view sessionKey);
    SessionStore& sessions();

    // Fault switches (see FaultSwitch for the matching rules).
    FaultSwitch& faults();
    void failNext(std::string_view method, Fault fault, int times = 1);
    void failAlways(std::string_view method, Fault fault);
    void failNextRequests(Fault fault, int times = 1);
    void clearFaults();
    void releaseStalled();
    bool waitForStalled(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // The listener stops listening (connections are refused) until acceptConnections(); open connections
    // are closed.
    void refuseConnections(Endpoint endpoint = Endpoint::Api);
    bool acceptConnections(Endpoint endpoint = Endpoint::Api);

    // The image host's switches, counts and pictures.
    ImageHost& imageHost();
    // The voices on the image host ("{img}/voice/....mp3" and ".spx"): switches, counts and bytes.
    VoiceHost& voiceHost();
    // The chat stream's switches and what it received; port(Endpoint::Chat) is its port.
    ChatHost& chatHost();
    // The web host of the hybrid and sign-in pages; baseUrl(Endpoint::Web) is its address.
    WebHost& webHost();
    // The shake service's switches and partner.
    ShakeHost& shakeHost();
    // HTTPS listeners of the web and image hosts, made on first use and started by their start(); bound by their
    // bind() before serve(), they answer from serve() on.
    TlsHosts& tls();

    // What arrived.
    RequestLog& log();
    std::vector<ReceivedRequest> requests() const;
    std::optional<ReceivedRequest> lastRequest(std::string_view method = {}) const;
    bool waitForRequests(uint64_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Between listen() and serve(): whether `count` requests wait at the listener.
    bool waitForHeldRequests(Endpoint endpoint, size_t count,
                             std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    // Settings.
    void setCompressReplies(bool compress);
    void setCrowdedFriends(bool crowded);
    void setDailyAdverts(bool on);
    void setUpdateOffer(UpdateOffer offer);
    // What "mcsurl/get" lists; by default apiUrl().
    void setMcsUrls(std::vector<std::string> urls);

private:
    HttpListener& listener(Endpoint endpoint) const;
    // The world and the services that read it are built on first need, once.
    void build() const;
    void buildWorld();
    ServerState& state() const;

    const std::string host_;
    const int apiPort_;
    const int failoverPort_;
    const int imagePort_;
    const int chatPort_;
    const int webPort_;
    const int emoticonPort_;
    const int shakePort_;
    const int pushPort_;
    std::unique_ptr<ServerState> state_;
    std::unique_ptr<ApiFrame> apiFrame_;
    std::unique_ptr<ApiFrame> failoverFrame_;
    std::unique_ptr<ImageHost> imageHost_;
    std::unique_ptr<VoiceHost> voiceHost_;
    std::unique_ptr<HttpListener> api_;
    std::unique_ptr<HttpListener> failover_;
    std::unique_ptr<HttpListener> image_;
    std::unique_ptr<ChatHost> chat_;
    std::unique_ptr<WebHost> webHost_;
    std::unique_ptr<HttpListener> web_;
    std::unique_ptr<TlsHosts> tls_;
    std::unique_ptr<HttpListener> emoticon_;
    std::unique_ptr<ShakeHost> shakeHost_;
    std::unique_ptr<HttpListener> shake_;
    std::unique_ptr<HttpListener> push_;
    std::atomic<bool> running_ = false;
    const bool insideClient_;
    StandInOptions options_; // until the world is built
    mutable std::once_flag built_;
};

} // namespace server
