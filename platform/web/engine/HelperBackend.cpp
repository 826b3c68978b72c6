#include "platform/web/engine/HelperBackend.h"

#include "platform/base/Log.h"
#include "platform/web/engine/HelperProtocol.h"

#include "platform/base/Log.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <string_view>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace web::engine {

namespace {

// How long the helper may take to open its display and GTK, on a busy machine.
constexpr int kHelloMs = 60000;
// What may wait to be sent to a helper that does not read before it is taken for hung.
constexpr size_t kMaxQueued = 4096;

// Whether GLib finds the desktop's session bus without starting one: named in the environment, or the user's bus
// in the runtime folder.
bool sessionBusKnown() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) {
        return true;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && *runtime && access((std::string(runtime) + "/bus").c_str(), F_OK) == 0;
}

// Every process below `root`, with WebKit's under its sandbox's launcher.
std::vector<int> descendantsOf(int root) {
    std::multimap<int, int> children; // parent -> child
    if (DIR* proc = opendir("/proc")) {
        while (dirent* entry = readdir(proc)) {
            const int pid = atoi(entry->d_name);
            if (pid <= 0) {
                continue;
            }
            std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
            std::string line;
            std::getline(stat, line);
            const auto close = line.rfind(')');
            if (close != std::string::npos && close + 4 < line.size()) {
                children.emplace(atoi(line.c_str() + close + 4), pid);
            }
        }
        closedir(proc);
    }
    std::vector<int> found;
    std::vector<int> pending{root};
    while (!pending.empty() && found.size() < 256) {
        const int parent = pending.back();
        pending.pop_back();
        const auto [first, last] = children.equal_range(parent);
        for (auto it = first; it != last; ++it) {
            found.push_back(it->second);
            pending.push_back(it->second);
        }
    }
    return found;
}

// A virtual display of the client's own for its helpers, which lives as long as the client: starting one per
// helper would add its start to every page opened after WebKit ended.
std::string startVirtualDisplay() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return {};
    }
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return {};
    }
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(fds[1], 3);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-ac",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd poller{fds[0], POLLIN, 0};
    // A loaded machine takes seconds to start it.
    while (poll(&poller, 1, 30000) > 0) {
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n') {
            break;
        }
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        kill(child, SIGTERM);
        return {};
    }
    return ":" + number;
}

class HelperBackend;

// A page of the helper. Its calls become messages; a page whose helper went is made again in a new one by the
// next load, as a page whose web process went loads again in the same view.
class RemotePage final : public Page {
public:
    RemotePage(HelperBackend& backend, uint64_t id, const PageSettings& settings, EventSink sink);
    ~RemotePage() override;

    void beginLoad(uint64_t id) override {
        load_ = id;
        send({.type = wire::Type::BeginLoad, .id = id});
    }
    void loadUri(const std::string& uri, const Headers& headers) override {
        revive();
        send({.type = wire::Type::LoadUri, .text = uri, .headers = headers});
    }
    void loadBytes(std::string data, const std::string& mimeType, const std::string& encoding,
                   const std::string& baseUri) override {
        revive();
        send({.type = wire::Type::LoadBytes,
              .text = std::move(data),
              .text2 = mimeType,
              .text3 = encoding,
              .text4 = baseUri});
    }
    void stop() override { send({.type = wire::Type::Stop}); }
    void reload() override { send({.type = wire::Type::Reload}); }
    void goBack() override { send({.type = wire::Type::GoBack}); }
    void goForward() override { send({.type = wire::Type::GoForward}); }
    void evaluate(const std::string& script, Evaluated done) override;
    void decide(uint64_t id, bool allow) override { send({.type = wire::Type::Decide, .id = id, .flag = allow}); }
    void terminate() override { send({.type = wire::Type::Terminate}); }
    void resize(double width, double visibleHeight) override {
        settings_.width = width;
        settings_.height = visibleHeight;
        send({.type = wire::Type::Resize, .x = width, .y = visibleHeight});
    }
    void pointer(Pointer what, double x, double y) override {
        send({.type = wire::Type::Pointer, .x = x, .y = y, .pointer = int(what)});
    }
    void key(const std::string& name) override { send({.type = wire::Type::Key, .text = name}); }
    void commitText(const std::string& text) override { send({.type = wire::Type::CommitText, .text = text}); }
    void setUserAgent(const std::string& userAgent) override {
        settings_.userAgent = userAgent;
        send({.type = wire::Type::SetUserAgent, .text = userAgent});
    }
    void trustAuthority(const std::string& caFile) override {
        authority_ = caFile;
        send({.type = wire::Type::TrustAuthority, .text = caFile});
    }

private:
    void send(wire::Message message);
    void revive();

    HelperBackend& backend_;
    uint64_t id_;
    uint64_t generation_ = 0;
    PageSettings settings_;
    EventSink sink_;
    uint64_t load_ = 0;
    std::string authority_;
};

class HelperBackend final : public Backend {
public:
    HelperBackend(const BackendOptions& options, std::string program)
        : options_(options), program_(std::move(program)) {
        wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        thread_ = std::thread([this] { run(); });
        // Whether the engine can run at all is known once the first helper has said so.
        std::mutex lock;
        std::condition_variable said;
        bool done = false;
        post([&] {
            if (!start()) {
                if (startError().empty()) {
                    setError("the web helper " + program_ + " could not be started");
                }
            } else {
                awaitHello();
            }
            std::lock_guard guard(lock);
            done = true;
            said.notify_all();
        });
        std::unique_lock guard(lock);
        said.wait(guard, [&] { return done; });
    }

    ~HelperBackend() override {
        post([this] {
            stopping_ = true;
            gone(false);
        });
        thread_.join();
        close(wake_);
    }

    void post(std::function<void()> task) override {
        {
            std::lock_guard guard(tasksLock_);
            tasks_.push_back(std::move(task));
        }
        const uint64_t one = 1;
        (void)!write(wake_, &one, sizeof one);
    }

    std::unique_ptr<Page> createPage(const PageSettings& settings, EventSink sink) override {
        return std::make_unique<RemotePage>(*this, nextPage_++, settings, std::move(sink));
    }

    void prewarm() override {
        if (start()) {
            send({.type = wire::Type::Prewarm});
        }
    }

    // The helper goes with WebKit: closing its socket ends it, and WebKit's processes with it.
    void endWebKit() override {
        if (!socket_.has_value() || !pages_.empty()) {
            return;
        }
        gone(false);
    }

    void clearSiteData(std::function<void()> done) override {
        if (!socket_) {
            done();
            return;
        }
        const uint64_t call = nextCall_++;
        clears_[call] = std::move(done);
        send({.type = wire::Type::ClearSiteData, .id = call});
    }

    std::vector<int> helperProcesses() const override {
        std::set<int> roots;
        {
            std::lock_guard guard(helpers_->lock);
            roots = helpers_->pids;
        }
        std::vector<int> found;
        for (const int root : roots) {
            found.push_back(root);
            const auto below = descendantsOf(root);
            found.insert(found.end(), below.begin(), below.end());
        }
        return found;
    }

    std::string startError() const override {
        std::lock_guard guard(errorLock_);
        return error_;
    }

    // --- For the pages, on the engine's thread.

    // Makes page `id` in the running helper (starting one if none runs); the helper's generation, 0 if none could
    // start (the page is told Crashed).
    uint64_t open(uint64_t id, const PageSettings& settings, EventSink sink) {
        if (!start()) {
            PageEvent crashed;
            crashed.kind = PageEvent::Kind::Crashed;
            sink(std::move(crashed));
            return 0;
        }
        pages_[id] = Entry{std::move(sink), settings.running, generation_};
        if (settings.running) {
            settings.running->store(false);
        }
        send({.type = wire::Type::CreatePage,
              .page = id,
              .x = settings.width,
              .y = settings.height,
              .text = settings.userAgent});
        return generation_;
    }

    void closePage(uint64_t id, uint64_t generation) {
        pages_.erase(id);
        if (live(generation)) {
            send({.type = wire::Type::DestroyPage, .page = id});
        }
    }

    bool live(uint64_t generation) const { return socket_.has_value() && generation == generation_; }

    void evaluate(uint64_t page, const std::string& script, Page::Evaluated done) {
        const uint64_t call = nextCall_++;
        evaluations_[call] = std::move(done);
        send({.type = wire::Type::Evaluate, .page = page, .id = call, .text = script});
    }

    void send(const wire::Message& message) {
        if (!socket_) {
            return;
        }
        auto packet = wire::encode(message);
        if (!packet) {
            // Too large for the wire: the call is dropped, as WebKit drops what it cannot take.
            return;
        }
        ++sent_;
        out_.push_back(std::move(*packet));
        flush();
    }

private:
    struct Entry {
        EventSink sink;
        std::shared_ptr<std::atomic<bool>> running;
        uint64_t generation = 0;
    };

    void setError(std::string error) {
        std::lock_guard guard(errorLock_);
        error_ = std::move(error);
    }

    // Starts a helper unless one runs.
    bool start() {
        if (socket_) {
            return true;
        }
        if (stopping_) {
            return false;
        }
        const char* display = getenv("DISPLAY");
        if ((options_.privateDisplay || !display || !*display) && display_.empty()) {
            display_ = startVirtualDisplay();
            if (display_.empty()) {
                setError("pages need a display: none is set and Xvfb could not start (Debian package xvfb)");
                return false;
            }
        }
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) {
            return false;
        }
        // The client's environment, with what the helper needs in place of its own values.
        std::vector<std::string> set;
        if (!display_.empty()) {
            set.push_back("DISPLAY=" + display_);
        }
        // Offscreen pages have nobody to read them out: GTK's accessibility bridge is not loaded.
        set.emplace_back("NO_AT_BRIDGE=1");
        // Without a session bus GLib would look for dbus-launch, in the helper and in each of WebKit's processes,
        // at every start (or start a bus of its own where it is found); nothing a page shows needs one.
        if (!sessionBusKnown()) {
            set.emplace_back("DBUS_SESSION_BUS_ADDRESS=disabled:");
        }
        std::vector<std::string> environment = set;
        for (char** entry = environ; entry && *entry; ++entry) {
            const std::string_view inherited(*entry);
            const auto replaced = [&](const std::string& mine) {
                return inherited.substr(0, inherited.find('=') + 1) == mine.substr(0, mine.find('=') + 1);
            };
            if (std::ranges::none_of(set, replaced)) {
                environment.emplace_back(inherited);
            }
        }
        std::vector<char*> envp;
        for (auto& entry : environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        std::string name = program_;
        char* argv[] = {name.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        pid_t pid = 0;
        const int failed = posix_spawn(&pid, program_.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (failed != 0) {
            close(fds[0]);
            return false;
        }
        fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
        socket_ = fds[0];
        pid_ = pid;
        ++generation_;
        helloPending_ = true;
        {
            std::lock_guard guard(helpers_->lock);
            helpers_->pids.insert(pid);
        }
        // Reaped as it ends (its socket tells the engine); until then it counts among the helper's processes.
        std::thread([helpers = helpers_, pid] {
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            std::lock_guard guard(helpers->lock);
            helpers->pids.erase(pid);
        }).detach();
        send({.type = wire::Type::Start,
              .flag = bool(options_.cache) && !options_.extensions.empty(),
              .x = options_.pageWidth,
              .y = options_.pageHeight,
              .scale = options_.scale,
              .text = options_.extensions});
        return true;
    }

    void awaitHello() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHelloMs);
        while (socket_ && helloPending_) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                    .count();
            if (left <= 0) {
                setError("the web helper did not start in time");
                gone(true);
                return;
            }
            pollfd poller{*socket_, POLLIN, 0};
            if (poll(&poller, 1, int(left)) > 0) {
                readAll();
            }
        }
    }

    // The helper went (crashed: unasked, or it said something malformed): its pages are told, what waited for it
    // is answered empty, and it is made to end.
    void gone(bool crashed) {
        if (!socket_) {
            return;
        }
        close(*socket_);
        socket_.reset();
        out_.clear();
        if (crashed) {
            base::log(base::LogLevel::Warning, "the web helper is gone unasked; its pages are told they crashed");
        }
        if (crashed && pid_ > 0) {
            kill(pid_, SIGKILL);
        }
        pid_ = 0;
        helloPending_ = false;
        for (auto& [call, done] : std::exchange(evaluations_, {})) {
            done(std::nullopt, std::string());
        }
        for (auto& [call, done] : std::exchange(clears_, {})) {
            done();
        }
        for (auto& [id, entry] : pages_) {
            if (entry.generation != generation_) {
                continue; // told when its own helper went
            }
            if (entry.running) {
                entry.running->store(false);
            }
            PageEvent event;
            event.kind = PageEvent::Kind::Crashed;
            if (entry.sink) {
                entry.sink(std::move(event));
            }
        }
        const auto held = std::exchange(awaiting_, {});
    }

    void flush() {
        while (socket_ && !out_.empty()) {
            const wire::Io io = wire::send(*socket_, out_.front());
            if (io == wire::Io::Again) {
                if (out_.size() > kMaxQueued) {
                    gone(true);
                }
                return;
            }
            if (io != wire::Io::Done) {
                gone(true);
                return;
            }
            out_.pop_front();
        }
    }

    void readAll() {
        wire::Packet packet;
        while (socket_) {
            const wire::Io io = wire::receive(*socket_, packet);
            if (io == wire::Io::Again) {
                return;
            }
            if (io != wire::Io::Done) {
                gone(true);
                return;
            }
            auto message = wire::decode(std::move(packet), wire::Reader::Client);
            if (!message) {
                base::log(base::LogLevel::Warning, "web helper stopped: " + message.error().toString());
                gone(true);
                return;
            }
            if (!handle(std::move(*message))) {
                gone(true);
                return;
            }
        }
    }

    // False for a message that makes no sense here.
    bool handle(wire::Message m) {
        using wire::Type;
        if (helloPending_ != (m.type == Type::Hello)) {
            return false;
        }
        switch (m.type) {
        case Type::Hello:
            helloPending_ = false;
            if (!m.text.empty()) {
                setError(m.text);
                return false;
            }
            return true;
        case Type::Event: {
            const auto found = pages_.find(m.page);
            if (found != pages_.end() && found->second.sink) {
                found->second.sink(std::move(m.event));
            }
            return true;
        }
        case Type::Running: {
            const auto found = pages_.find(m.page);
            if (found != pages_.end() && found->second.running) {
                found->second.running->store(m.flag);
            }
            return true;
        }
        case Type::Evaluated: {
            const auto found = evaluations_.find(m.id);
            if (found != evaluations_.end()) {
                auto done = std::move(found->second);
                evaluations_.erase(found);
                done(m.flag ? std::optional<std::string>(std::move(m.text)) : std::nullopt, std::move(m.text2));
            }
            return true;
        }
        case Type::Synced:
            while (!awaiting_.empty() && awaiting_.front().first <= m.id) {
                // Let go of once out of the queue: what it held may call in here as it goes.
                const auto done = std::move(awaiting_.front());
                awaiting_.pop_front();
            }
            return true;
        case Type::SiteDataCleared: {
            const auto found = clears_.find(m.id);
            if (found != clears_.end()) {
                auto done = std::move(found->second);
                clears_.erase(found);
                done();
            }
            return true;
        }
        case Type::CacheRequest: {
            const uint64_t generation = generation_;
            auto respond = [this, generation, id = m.id](std::optional<CacheAnswer> answer) {
                post([this, generation, id, answer = std::move(answer)]() mutable {
                    if (!live(generation)) {
                        return;
                    }
                    wire::Message reply{.type = wire::Type::CacheAnswer, .id = id, .flag = answer.has_value()};
                    if (answer) {
                        reply.text2 = std::move(answer->mimeType);
                        reply.text3 = std::move(answer->encoding);
                        reply.body = std::move(answer->body);
                    }
                    send(reply);
                });
            };
            if (options_.cache) {
                options_.cache(CacheRequest{std::move(m.text), std::move(respond)});
            } else {
                respond(std::nullopt);
            }
            return true;
        }
        default:
            return false;
        }
    }

    // A task that called the helper is kept (and what it holds, such as a view's count of work in flight) until
    // the helper has run those calls and sent what they said at once: to its poster, the task ends as it would
    // in-process.
    void runTask(std::function<void()> task) {
        const uint64_t before = sent_;
        task();
        if (socket_ && sent_ != before) {
            awaiting_.emplace_back(++syncs_, std::move(task));
            send({.type = wire::Type::Sync, .id = syncs_});
        }
    }

    void run() {
        while (true) {
            pollfd polled[2] = {{wake_, POLLIN, 0}, {-1, 0, 0}};
            if (socket_) {
                polled[1] = {*socket_, short(POLLIN | (out_.empty() ? 0 : POLLOUT)), 0};
            }
            if (poll(polled, 2, -1) < 0 && errno != EINTR) {
                continue;
            }
            if (polled[0].revents) {
                uint64_t count = 0;
                (void)!read(wake_, &count, sizeof count);
                std::deque<std::function<void()>> tasks;
                {
                    std::lock_guard guard(tasksLock_);
                    tasks.swap(tasks_);
                }
                for (auto& task : tasks) {
                    runTask(std::move(task));
                }
                if (stopping_) {
                    return;
                }
            }
            if (socket_ && polled[1].fd == *socket_) {
                if (polled[1].revents & POLLOUT) {
                    flush();
                }
                if (socket_ && (polled[1].revents & (POLLIN | POLLHUP | POLLERR))) {
                    readAll();
                    // A hang-up with nothing left to read.
                    if (socket_ && (polled[1].revents & (POLLHUP | POLLERR)) && !(polled[1].revents & POLLIN)) {
                        gone(true);
                    }
                }
            }
        }
    }

    friend class RemotePage;

    BackendOptions options_;
    const std::string program_;
    int wake_ = -1;
    std::thread thread_;
    std::mutex tasksLock_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;

    // The helpers not yet reaped, shared with the threads that wait for them.
    struct Helpers {
        std::mutex lock;
        std::set<int> pids;
    };
    std::shared_ptr<Helpers> helpers_ = std::make_shared<Helpers>();
    mutable std::mutex errorLock_;
    std::string error_;

    // Engine thread only.
    std::string display_;
    std::optional<int> socket_;
    pid_t pid_ = 0;
    uint64_t generation_ = 0;
    bool helloPending_ = false;
    std::deque<wire::Packet> out_;
    std::map<uint64_t, Entry> pages_;
    std::map<uint64_t, Page::Evaluated> evaluations_;
    std::map<uint64_t, std::function<void()>> clears_;
    uint64_t nextPage_ = 1;
    uint64_t nextCall_ = 1;
    uint64_t sent_ = 0;
    uint64_t syncs_ = 0;
    std::deque<std::pair<uint64_t, std::function<void()>>> awaiting_;
};

RemotePage::RemotePage(HelperBackend& backend, uint64_t id, const PageSettings& settings, EventSink sink)
    : backend_(backend), id_(id), settings_(settings), sink_(std::move(sink)) {
    generation_ = backend_.open(id_, settings_, sink_);
}

RemotePage::~RemotePage() {
    backend_.closePage(id_, generation_);
}

void RemotePage::send(wire::Message message) {
    if (backend_.live(generation_)) {
        message.page = id_;
        backend_.send(message);
    }
}

void RemotePage::revive() {
    if (backend_.live(generation_)) {
        return;
    }
    generation_ = backend_.open(id_, settings_, sink_);
    if (!authority_.empty()) {
        send({.type = wire::Type::TrustAuthority, .text = authority_});
    }
    send({.type = wire::Type::BeginLoad, .id = load_});
}

void RemotePage::evaluate(const std::string& script, Evaluated done) {
    if (!backend_.live(generation_)) {
        done(std::nullopt, std::string());
        return;
    }
    backend_.evaluate(id_, script, std::move(done));
}

} // namespace

std::unique_ptr<Backend> startHelperBackend(const BackendOptions& options, const std::string& program) {
    return std::make_unique<HelperBackend>(options, program);
}

} // namespace web::engine
