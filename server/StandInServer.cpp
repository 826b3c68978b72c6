/*
 * Ties the listeners for API, failover, images, chat, web, emoticons, shakes and pushes to one
 * shared world and runs them as a single server. The constructor only creates the listeners;
 * listen binds their ports, and serve builds the world, tells it the bound addresses and starts
 * answering. The world is built once, on first need, by whichever comes first: a route being
 * installed, serve or an accessor that goes through state or build. buildWorld also joins the
 * hosts to the state with callbacks, so that uploads, groups, rooms and messages made through one
 * host are seen by the others. stop can follow any of these steps, and serve undoes its stopping
 * marks.
 */
#include "server/StandInServer.h"

#include "server/PushHost.h"
#include "server/ShakeHost.h"

#include "platform/base/Json.h"

#include "server/ApiFrame.h"
#include "server/HttpListener.h"
#include "server/ServerState.h"
#include "server/TlsHosts.h"
#include "server/api/AccountsApi.h"
#include "server/api/BatchApi.h"
#include "server/api/BlogApi.h"
#include "server/api/ClientLogApi.h"
#include "server/api/ContactApi.h"
#include "server/api/EmoticonApi.h"
#include "server/api/FailoverApi.h"
#include "server/api/FeedApi.h"
#include "server/api/FeedOpsApi.h"
#include "server/api/FeedPagesApi.h"
#include "server/api/FriendRelationsApi.h"
#include "server/api/GroupApi.h"
#include "server/api/GuideFriendsApi.h"
#include "server/api/HomeApi.h"
#include "server/api/ListApi.h"
#include "server/api/LoginApi.h"
#include "server/api/NoticeApi.h"
#include "server/api/PageApi.h"
#include "server/api/PhotoApi.h"
#include "server/api/PlaceApi.h"
#include "server/api/PublishApi.h"
#include "server/api/SecretStatusApi.h"
#include "server/api/SettingsApi.h"
#include "server/api/ShareApi.h"
#include "server/api/ShellApi.h"
#include "server/api/SplashApi.h"
#include "server/api/StaticMapApi.h"
#include "server/api/UserApi.h"
#include "server/api/UserFriendshipApi.h"
#include "server/api/VoiceApi.h"
#include "server/api/WatermarkApi.h"
#include "server/api/WeatherApi.h"
#include "server/chat/ChatApi.h"

namespace server {

namespace {

// Workers of each listener when the stand-in runs inside the client: one person's requests, each answered at once.
constexpr size_t kWorkersInsideClient = 3;

// The API's methods; `groups` learns where the location-group methods keep their groups, and `chat` hears of
// their members, so that a group's messages reach everyone in it.
ApiRouter apiMethods(GroupApi::Store& groups, ChatHost& chat) {
    ApiRouter router;
    LoginApi::registerIn(router);
    AccountsApi::registerIn(router);
    UserApi::registerIn(router);
    ShareApi::registerIn(router);
    PhotoApi::registerIn(router);
    ChatApi::registerIn(router);
    NoticeApi::registerIn(router);
    // The same queue that the push listener serves, so settings and pushes work on one set of
    // data.
    SettingsApi::registerIn(router, chat.pushQueue());
    SplashApi::registerIn(router);
    PublishApi::registerIn(router);
    HomeApi::registerIn(router);
    BatchApi::registerIn(router);
    EmoticonApi::registerIn(router);
    ShellApi::registerIn(router);
    ClientLogApi::registerIn(router);
    GuideFriendsApi::registerIn(router);
    PageApi::registerIn(router);
    UserFriendshipApi::registerIn(router);
    StaticMapApi::registerIn(router);
    PlaceApi::registerIn(router);
    FriendRelationsApi::registerIn(router);
    SecretStatusApi::registerIn(router);
    // The callback keeps a reference to chat, so the chat host must live as long as group calls
    // can arrive. Groups are named by their number in decimal, as the location groups in
    // buildWorld are.
    groups = GroupApi::registerIn(router, [&chat](int64_t group, std::vector<uint64_t> members) {
        chat.setGroupMembers(std::to_string(group), std::move(members));
    });
    ListApi::registerIn(router);
    ContactApi::registerIn(router);
    FeedOpsApi::registerIn(router);
    FeedApi::registerIn(router);
    FeedPagesApi::registerIn(router);
    BlogApi::registerIn(router);
    VoiceApi::registerIn(router);
    WeatherApi::registerIn(router);
    WatermarkApi::registerIn(router);
    return router;
}

// The voice a member sent in a chat: the file of the "talk/voiceUploadBin2" call whose answer named the path.
std::optional<base::Bytes> uploadedVoice(ServerState& state, std::string_view path) {
    // Searches the request log instead of a store of its own, so a voice can be served for as long
    // as the log still holds its upload.
    for (const auto& upload : state.log().forMethod("talk/voiceUploadBin2")) {
        const auto answer = base::Json::read(upload.reply);
        const auto url = answer ? (*answer)["url"].asString() : std::nullopt;
        // The logged answer holds a full address while the caller has only a path, hence the
        // comparison of the endings. Uploads that failed, carried no file or got an unreadable
        // answer are passed over.
        if (upload.errorCode == 0 && !upload.files.empty() && url && url->ends_with(path)) {
            const std::string& content = upload.files.front().content;
            return base::Bytes(content.begin(), content.end());
        }
    }
    return std::nullopt;
}

// The failover listener has a router of its own, with the FailoverApi methods alone.
ApiRouter failoverMethods() {
    ApiRouter router;
    FailoverApi::registerIn(router);
    return router;
}

} // namespace

// Host and ports are copied to members of their own because buildWorld moves options_ away, while
// listen still needs them, also on a second start. Only options_ takes the options by move, so it
// has to be initialised after the members that read them.
StandInServer::StandInServer(StandInOptions options)
    : host_(options.host), apiPort_(options.apiPort), failoverPort_(options.failoverPort),
      imagePort_(options.imagePort), chatPort_(options.chatPort), webPort_(options.webPort),
      emoticonPort_(options.emoticonPort), shakePort_(options.shakePort), pushPort_(options.pushPort),
      // The routes are put in place once the world is built: listen() binds the ports before that.
      api_(std::make_unique<HttpListener>("api",
                                          [this](httplib::Server& server) {
                                              // apiFrame_ is empty until buildWorld has run, so
                                              // build must come before it is used. The image,
                                              // failover, web and shake routes follow the same
                                              // rule.
                                              build();
                                              apiFrame_->install(server);
                                          })),
      failover_(std::make_unique<HttpListener>(
          "failover",
          [this](httplib::Server& server) {
              build();
              failoverFrame_->install(server);
          },
          4)),
      image_(std::make_unique<HttpListener>("image",
                                            [this](httplib::Server& server) {
                                                build();
                                                // before the pictures, which answer every other path
                                                voiceHost_->install(server);
                                                imageHost_->install(server);
                                            })),
      chat_(std::make_unique<ChatHost>([this](uint64_t uid) { return state().sessions().secretsOf(uid); })),
      web_(std::make_unique<HttpListener>("web",
                                          [this](httplib::Server& server) {
                                              build();
                                              webHost_->install(server);
                                          })),
      insideClient_(options.insideClient), options_(std::move(options)) {
    // The image address is passed as a function, not as text, because no port is bound while the
    // constructor runs.
    emoticon_ =
        std::make_unique<HttpListener>("emoticon", EmoticonApi::codeServiceRoutes([this] { return imageUrl(); }), 4);
    shake_ = std::make_unique<HttpListener>(
        "shake", [this](httplib::Server& server) {
            build();
            shakeHost_->install(server);
        }, 4);
    // Each phone keeps one poll waiting here; the pushes need no world.
    push_ =
        std::make_unique<HttpListener>("push", PushHost::routes(chat_->pushQueue(), [this] { state().persist(); }), 8);
    // Inside the client the six listeners of this list get fewer workers. The chat and push hosts
    // are not in it and keep their own settings.
    if (insideClient_) {
        for (HttpListener* listener :
             {api_.get(), failover_.get(), image_.get(), web_.get(), emoticon_.get(), shake_.get()}) {
            listener->setWorkers(kWorkersInsideClient, false);
        }
    }
}

void StandInServer::build() const {
    // call_once makes threads that arrive together wait for a single build. The cast lets const
    // accessors trigger it too. buildWorld must use state_ directly: calling build or state from
    // inside it would wait on this same flag for ever.
    std::call_once(built_, [self = const_cast<StandInServer*>(this)] { self->buildWorld(); });
}

ServerState& StandInServer::state() const {
    // Callers need not care whether the server was started: the first use of the state builds the
    // world.
    build();
    return *state_;
}

void StandInServer::buildWorld() {
    // Moves the options out, as the world may be large and is needed just once; nothing may read
    // options_ after this.
    StandInOptions options = std::move(options_);
    // Comes first because the frames and hosts below take references to the state, its log or its
    // world.
    state_ = std::make_unique<ServerState>(options.world ? std::move(*options.world) : World::builtIn(),
                                           std::move(options.stateDir), options.startClean);
    // Empty until apiMethods fills it in the next step; its functions are used further down for
    // saving and for the chat rooms.
    GroupApi::Store groups;
    apiFrame_ = std::make_unique<ApiFrame>(Endpoint::Api, *state_, apiMethods(groups, *chat_));
    failoverFrame_ = std::make_unique<ApiFrame>(Endpoint::Failover, *state_, failoverMethods());
    imageHost_ = std::make_unique<ImageHost>(state_->log());
    voiceHost_ = std::make_unique<VoiceHost>();
    webHost_ = std::make_unique<WebHost>(state_->world());
    webHost_->setMobileBinding([state = state_.get()](uint64_t uid) {
        // The callback comes from a web request while API requests may use the same member data,
        // so the set is changed under the members' own mutex.
        std::lock_guard lock(state->members().mutex);
        state->members().boundMobiles.insert(uid);
    });
    webHost_->setFollowCheck([state = state_.get()](std::optional<uint64_t> uid, std::string_view kind,
                                                    const std::string& id) {
        return PageApi::follows(*state, uid, kind, id);
    });
    // A function rather than finished text, since serve sets the hosts only after the world is
    // built.
    webHost_->setExpandHosts([state = state_.get()](std::string_view text) { return state->expandHosts(text); });
    ChatHost* chat = chat_.get();
    // Each keep names one part of the saved state, with a function that produces it and one that
    // takes it back. The chat host owns these parts, so the state reaches them through the
    // pointer.
    state_->keep(
        "messages", [chat] { return chat->keptMessages(); },
        [chat](const base::Value& saved) { chat->restoreMessages(saved); });
    state_->keep(
        "pushes", [chat] { return chat->pushQueue().saved(); },
        [chat](const base::Value& saved) { chat->pushQueue().restore(saved); });
    chat_->pushQueue().setObserver([state = state_.get()] { state->persist(); });
    state_->keep(
        "rooms", [chat] { return chat->mucRooms().saved(); },
        [chat](const base::Value& saved) {
            // The rooms are restored behind the chat host's back, so it has to be told that they
            // changed.
            chat->mucRooms().restore(saved);
            chat->roomsChanged();
        });
    // Has the state saved when a message is kept, so the "messages" part does not wait for some
    // other change.
    chat_->setMessageKept([state = state_.get()] { state->persist(); });
    // The options give the starting values of these three; the setters of the same names change
    // them later.
    state_->setCrowdedFriends(options.crowdedFriends);
    state_->setDailyAdverts(options.dailyAdverts);
    state_->setUpdateOffer(options.updateOffer);
    shakeHost_ =
        std::make_unique<ShakeHost>(state_->world(), state_->log(),
                                    [state = state_.get()](std::string_view text) { return state->expandHosts(text); });
    // Once per process, as the world's files are read.
    static const auto builtInLengths = VoiceHost::lengthsInWorldFiles(World::builtInFiles());
    // The lengths come from the built-in files even when the options brought a world of their own.
    voiceHost_->setKnownLengths(builtInLengths);
    imageHost_->setUploaded([state = state_.get()](std::string_view path) { return state->uploads().find(path); });
    imageHost_->setVerifyCodes([state = state_.get()](uint64_t uid) {
        const WorldAccount* account = state->world().accountOf(uid);
        // A uid without an account gives an empty code instead of following a null pointer.
        return account ? account->verifyCode : std::string();
    });
    // Voices sent in a chat are looked up by path in the log at each request, so one uploaded a
    // moment ago is found.
    voiceHost_->setUploadedVoices(
        [state = state_.get()](std::string_view path) { return uploadedVoice(*state, path); });
    state_->keep("groups", groups.saved, groups.restore);
    // membershipsOf is copied into the callback because groups is a local that ends with this
    // function.
    chat_->mucRooms().setLocationGroups([state = state_.get(), groups = groups.membershipsOf](uint64_t uid) {
        std::vector<MucRooms::LocationGroup> rooms;
        for (const GroupApi::Membership& group : groups(uid)) {
            // The id is turned into text as in the callback of apiMethods; the two must agree, or
            // the chat would know one group under two names.
            rooms.push_back({std::to_string(group.id), group.name, state->expandHosts(std::string_view(group.headPath))});
        }
        return rooms;
    });
    chat_->mucRooms().setDirectory([state = state_.get()](uint64_t uid) {
        const base::Value* member = state->world().member(uid);
        // An unknown member gives a Person with nothing filled in; a missing name or picture
        // becomes an empty string.
        return member ? MucRooms::Person{std::string(member->find("user_name").asString().value_or("")),
                                         state->expandHosts(member->find("head_url").asString().value_or(""))}
                      : MucRooms::Person{};
    });
}

StandInServer::~StandInServer() {
    // The routes hold this, so the listeners' threads have to end before the members they use are
    // destroyed.
    stop();
}

bool StandInServer::start() {
    // No clean-up is needed here, because listen and serve each stop everything when they fail.
    return listen() && serve();
}

bool StandInServer::listen() {
    // The chain ends at the first port that cannot be bound, and stop then gives up the ones
    // already taken. The world is not needed for this step, so the ports are known before it is
    // built.
    if (!shake_->bind(host_, shakePort_) || !api_->bind(host_, apiPort_) || !failover_->bind(host_, failoverPort_) ||
        !image_->bind(host_, imagePort_) || !chat_->bind(host_, chatPort_) || !web_->bind(host_, webPort_) ||
        !emoticon_->bind(host_, emoticonPort_) || !push_->bind(host_, pushPort_)) {
        stop();
        return false;
    }
    return true;
}

bool StandInServer::serve() {
    // Builds the world if nothing has asked for it yet.
    ServerState& served = state();
    // A previous stop left these marks set, and with them a stalled request would end at once;
    // clearing them is what lets the server start again.
    served.faults().setStopping(false);
    imageHost_->setStopping(false);
    voiceHost_->setStopping(false);
    shakeHost_->setStopping(false);
    chat_->pushQueue().stop(false);
    // The world's "{web}" links (blog and share addresses, static files) stay on the API listener; "{site}" is
    // the web host, where the menu's applications have their pages.
    std::string apiBase = baseUrl(Endpoint::Api);
    // Needs bound ports, so serve must come after listen. The API address is given twice: for the
    // API itself and for the "{web}" links.
    served.setHosts(apiBase, imageUrl(), apiBase, baseUrl(Endpoint::Web));
    // Before chat_->serve(), so that no chat client is answered by a host without its world.
    chat_->seedWorld(imageUrl());
    // The TLS hosts take part only when tls() created them and they are listening by now;
    // otherwise they are skipped without counting as a failure.
    if (!shake_->serve() || !api_->serve() || !failover_->serve() || !image_->serve() || !chat_->serve() ||
        !web_->serve() || !emoticon_->serve() || !push_->serve() || (tls_ && tls_->listening() && !tls_->serve())) {
        stop();
        return false;
    }
    running_ = true;
    return true;
}

void StandInServer::stop() {
    // Stalled requests end first, so that the listeners' threads can be joined.
    if (state_) {
        // state_ is tested directly, since state() would build a whole world just to stop it. For
        // the shake host this wakes the handlers waiting in a stall; without it, stopping its
        // listener would wait for a thread that does not end.
        state_->faults().setStopping(true);
        imageHost_->setStopping(true);
        voiceHost_->setStopping(true);
        shakeHost_->setStopping(true);
    }
    // Outside the block above because the queue belongs to the chat host, which exists without a
    // world. It comes before push_->stop() so that waiting polls are not left holding the
    // listener.
    chat_->pushQueue().stop();
    shake_->stop();
    api_->stop();
    failover_->stop();
    image_->stop();
    chat_->stop();
    web_->stop();
    emoticon_->stop();
    push_->stop();
    if (tls_) {
        tls_->stop();
    }
    running_ = false;
}

bool StandInServer::running() const {
    // The API listener speaks for the whole server, as a failure to bind or serve any one host
    // stops them all.
    return api_->listening();
}

HttpListener& StandInServer::listener(Endpoint endpoint) const {
    switch (endpoint) {
    case Endpoint::Failover:
        return *failover_;
    case Endpoint::Image:
        return *image_;
    case Endpoint::Web:
        return *web_;
    case Endpoint::Shake:
        return *shake_;
    case Endpoint::Push:
        return *push_;
    default:
        // Endpoints without a case get the API listener. Chat is among them, being no
        // HttpListener, so port() handles it before coming here.
        return *api_;
    }
}

int StandInServer::port(Endpoint endpoint) const {
    if (endpoint == Endpoint::Chat) {
        return chat_->port();
    }
    return listener(endpoint).port();
}

std::string StandInServer::baseUrl(Endpoint endpoint) const {
    // Asks for the port the listener has, not the one in the options, so the result is meaningful
    // once listen has bound it.
    return "http://" + host_ + ":" + std::to_string(port(endpoint));
}

std::string StandInServer::apiUrl() const {
    return baseUrl(Endpoint::Api) + "/api";
}

std::string StandInServer::failoverUrl() const {
    return baseUrl(Endpoint::Failover) + "/api";
}

std::string StandInServer::shakeUrl() const {
    return baseUrl(Endpoint::Shake);
}

ShakeHost& StandInServer::shakeHost() {
    // The host is made in buildWorld, so the reference exists only after build; webHost, imageHost
    // and voiceHost do the same.
    build();
    return *shakeHost_;
}

std::string StandInServer::emoticonUrl() const {
    // Built by hand because listener() has no case for the emoticon host.
    return "http://" + host_ + ":" + std::to_string(emoticonPort());
}

int StandInServer::emoticonPort() const {
    return emoticon_->port();
}

std::vector<std::pair<std::string, std::string>> StandInServer::clientEnvironment() const {
    // Host and port without a scheme, which is the form most of these variables take; chat alone
    // gets the two apart. The ports are read now, so the list is of use only after listen.
    const auto hostOf = [&](Endpoint endpoint) { return host_ + ":" + std::to_string(port(endpoint)); };
    // The web host names the sign-in cookies' domain; the emoticon host answers codes outside the tables.
    std::vector<std::pair<std::string, std::string>> environment{
        {"KELVOR_API_HOST", hostOf(Endpoint::Api)},
        {"KELVOR_FAILOVER_HOST", hostOf(Endpoint::Failover)},
        {"KELVOR_HEAD_RESIZE_HOST", hostOf(Endpoint::Image)},
        {"KELVOR_CHAT_HOST", host_},
        {"KELVOR_CHAT_PORT", std::to_string(port(Endpoint::Chat))},
        {"KELVOR_TESSEL_HOST", hostOf(Endpoint::Web)},
        {"KELVOR_WEB_HOST", hostOf(Endpoint::Web)},
        {"KELVOR_ACCOUNT_SECURITY_HOST", hostOf(Endpoint::Web)},
        {"KELVOR_EMOTICON_HOST", host_ + ":" + std::to_string(emoticon_->port())},
        {"KELVOR_APP_CENTER_HOST", hostOf(Endpoint::Web)},
        {"KELVOR_STORE_HOST", hostOf(Endpoint::Web)},
        {"KELVOR_SHAKE_HOST", hostOf(Endpoint::Shake)},
        {"KELVOR_PUSH_HOST", hostOf(Endpoint::Push)}};
    // The mobile site is the web host under another name: the client tells the mobile site's pages by their
    // address, which must not be the start of the app centre's and the applications'.
    if (host_ == "127.0.0.1") {
        // The same listener under its second loopback name, which is why this is done for the
        // loopback address alone. With another host neither variable is set.
        environment.emplace_back("KELVOR_MOBILE_WEB_HOST", "localhost:" + std::to_string(port(Endpoint::Web)));
        // The diagnosis names ("ns1." and so on before it) are loopback names too, so the web host answers them.
        environment.emplace_back("KELVOR_DIAGNOSIS_HOST", "localhost:" + std::to_string(port(Endpoint::Web)));
    }
    return environment;
}

std::string StandInServer::imageUrl() const {
    return baseUrl(Endpoint::Image);
}

const World& StandInServer::world() const {
    return state().world();
}

Session StandInServer::signIn(uint64_t uid) {
    Session session = state().sessions().open(uid);
    // Saved after open, so that the new session is part of what is written and survives a restart
    // with a state folder.
    state().persist();
    return session;
}

bool StandInServer::signOut(std::string_view sessionKey) {
    // False when no session has this key; the state is saved in either case.
    const bool closed = state().sessions().close(sessionKey);
    state().persist();
    return closed;
}

PostStore& StandInServer::posts() {
    return state().posts();
}

SessionStore& StandInServer::sessions() {
    return state().sessions();
}

FaultSwitch& StandInServer::faults() {
    return state().faults();
}

void StandInServer::failNext(std::string_view method, Fault fault, int times) {
    // These switches work on the state's faults. The shake host has a table of its own, so shake
    // calls are switched through shakeHost().
    state().faults().failNext(method, std::move(fault), times);
}

void StandInServer::failAlways(std::string_view method, Fault fault) {
    state().faults().failAlways(method, std::move(fault));
}

void StandInServer::failNextRequests(Fault fault, int times) {
    state().faults().failNextRequests(std::move(fault), times);
}

void StandInServer::clearFaults() {
    // Leaves the shake host's faults in place, for the same reason.
    state().faults().clear();
}

void StandInServer::releaseStalled() {
    // Frees requests held by the state's faults; a stalled shake needs ShakeHost::releaseStalled.
    state().faults().releaseStalled();
}

bool StandInServer::waitForStalled(size_t count, std::chrono::milliseconds timeout) {
    return state().faults().waitForStalled(count, timeout);
}

void StandInServer::refuseConnections(Endpoint endpoint) {
    // Acts on one endpoint while the others keep answering; acceptConnections is the way back.
    listener(endpoint).pause();
}

bool StandInServer::acceptConnections(Endpoint endpoint) {
    return listener(endpoint).resume();
}

ChatHost& StandInServer::chatHost() {
    // No build here: the chat host is made in the constructor, so this can be used without a
    // world.
    return *chat_;
}

WebHost& StandInServer::webHost() {
    build();
    return *webHost_;
}

TlsHosts& StandInServer::tls() {
    // Created on first request, so a server that needs no TLS does without it. It shares the
    // routes of the web and image listeners, and listen does not bind it: the caller has to make
    // it listen before serve for it to be started.
    if (!tls_) {
        tls_ = std::make_unique<TlsHosts>(host_, web_->routes(), image_->routes());
        if (insideClient_) {
            // The constructor could not limit these workers, as the TLS hosts did not exist then.
            tls_->setWorkers(kWorkersInsideClient, false);
        }
    }
    return *tls_;
}

ImageHost& StandInServer::imageHost() {
    build();
    return *imageHost_;
}

VoiceHost& StandInServer::voiceHost() {
    build();
    return *voiceHost_;
}

RequestLog& StandInServer::log() {
    return state().log();
}

std::vector<ReceivedRequest> StandInServer::requests() const {
    // Covers all hosts that write to the state's log, the shake host among them, whose entries are
    // named "shake/" and the kind.
    return state().log().all();
}

std::optional<ReceivedRequest> StandInServer::lastRequest(std::string_view method) const {
    return state().log().last(method);
}

bool StandInServer::waitForRequests(uint64_t count, std::chrono::milliseconds timeout) {
    return state().log().waitForReceived(count, timeout);
}

bool StandInServer::waitForHeldRequests(Endpoint endpoint, size_t count, std::chrono::milliseconds timeout) const {
    // Asks the endpoint's listener, unlike waitForRequests, which counts what the shared log has
    // received.
    return listener(endpoint).waitForHeldRequests(count, timeout);
}

void StandInServer::setCrowdedFriends(bool crowded) {
    state().setCrowdedFriends(crowded);
}

void StandInServer::setDailyAdverts(bool on) {
    state().setDailyAdverts(on);
}

void StandInServer::setUpdateOffer(UpdateOffer offer) {
    state().setUpdateOffer(offer);
}

void StandInServer::setCompressReplies(bool compress) {
    // Unlike the three settings above, this one and the next have no counterpart in the options
    // that buildWorld applies, so they can be set only through these calls.
    state().setCompressReplies(compress);
}

void StandInServer::setMcsUrls(std::vector<std::string> urls) {
    state().setMcsUrls(std::move(urls));
}

} // namespace server
