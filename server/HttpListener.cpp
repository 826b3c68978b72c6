#include "server/HttpListener.h"

#include "platform/base/Log.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <list>
#include <mutex>
#include <optional>
#include <thread>

namespace server {

namespace {

// How long a connection that sends nothing waits to be taken (the request's own read time-out).
constexpr int kFirstRequestSeconds = 30;

std::optional<int> portOf(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return std::nullopt;
}

// httplib hands its handlers no socket, so the server's side of a connection is found by its ports among the
// process's descriptors. shutdown() leaves the descriptor to httplib, which closes it as usual.
void shutdownServerSockets(int localPort, std::optional<int> peerPort) {
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return;
    int listFd = dirfd(dir);
    while (dirent* entry = readdir(dir)) {
        char* end = nullptr;
        long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == listFd)
            continue;
        sockaddr_storage local{};
        sockaddr_storage peer{};
        socklen_t localLength = sizeof local;
        socklen_t peerLength = sizeof peer;
        if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
            portOf(local) != localPort)
            continue;
        if (getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0)
            continue; // the listening socket itself
        if (peerPort && portOf(peer) != *peerPort)
            continue;
        shutdown(static_cast<int>(fd), SHUT_RDWR);
    }
    closedir(dir);
}

// Workers made as connections come, at most `limit` at once, each ending after a quiet spell: a listener
// nobody talks to holds only its listening thread, where a fixed pool would hold `limit` threads for good.
class OnDemandPool : public httplib::TaskQueue {
public:
    OnDemandPool(std::string threadName, size_t limit)
        : threadName_(std::move(threadName)), limit_(std::max<size_t>(1, limit)) {}
    ~OnDemandPool() override { shutdown(); }

    void enqueue(std::function<void()> job) override {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        reapEnded();
        if (jobs_.size() > idle_ && live_ < limit_) {
            ++live_;
            Worker& worker = workers_.emplace_back();
            worker.thread = ParkedThread(threadName_, [this, &worker] { work(worker); });
        }
        wake_.notify_one();
    }

    void shutdown() override {
        std::list<Worker> workers;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            wake_.notify_all();
            workers.swap(workers_);
        }
        for (Worker& w : workers) {
            if (w.thread.joinable())
                w.thread.join();
        }
    }

private:
    static constexpr std::chrono::seconds kQuietSpell{10};
    struct Worker {
        ParkedThread thread;
        bool ended = false;
    };

    void work(Worker& self) {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (jobs_.empty() && !stopping_) {
                ++idle_;
                const bool woken = wake_.wait_for(lock, kQuietSpell, [this] { return !jobs_.empty() || stopping_; });
                --idle_;
                if (!woken)
                    break;
            }
            if (jobs_.empty())
                break; // stopping, and every job done
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
        --live_;
        self.ended = true;
    }

    // Joins workers that ended on their own; they have left their loop, so each join is short.
    void reapEnded() {
        for (auto it = workers_.begin(); it != workers_.end();) {
            if (it->ended) {
                it->thread.join();
                it = workers_.erase(it);
            } else {
                ++it;
            }
        }
    }

    const std::string threadName_;
    const size_t limit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::list<Worker> workers_;
    size_t live_ = 0;
    size_t idle_ = 0;
    bool stopping_ = false;
};

} // namespace

HttpListener::HttpListener(std::string name, Routes routes, size_t threads)
    : name_(std::move(name)), routes_(std::move(routes)), threads_(threads) {}

HttpListener::HttpListener(std::string name, Routes routes, ServerFactory factory, size_t threads)
    : name_(std::move(name)), routes_(std::move(routes)), factory_(std::move(factory)), threads_(threads) {}

HttpListener::~HttpListener() {
    stop();
}

void HttpListener::setWorkers(size_t threads, bool keepAlive) {
    std::lock_guard lock(mutex_);
    threads_ = threads;
    keepAlive_ = keepAlive;
}

void HttpListener::Gate::wait() {
    std::unique_lock lock(mutex_);
    ++held_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
    --held_;
}

void HttpListener::Gate::open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
}

bool HttpListener::Gate::waitForHeld(size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return held_ >= count; });
}

bool HttpListener::start(const std::string& host, int port) {
    std::lock_guard lock(mutex_);
    return running_ || listen(host, port, true);
}

bool HttpListener::bind(const std::string& host, int port) {
    std::lock_guard lock(mutex_);
    return running_ || listen(host, port, false);
}

bool HttpListener::serve() {
    std::lock_guard lock(mutex_);
    if (!running_)
        return false;
    if (running_->gate) {
        // The workers read the routes only once the gate lets them through.
        routes_(*running_->server);
        running_->gate->open();
        running_->gate.reset();
    }
    return true;
}

bool HttpListener::waitForHeldRequests(size_t count, std::chrono::milliseconds timeout) const {
    std::shared_ptr<Gate> gate;
    {
        std::lock_guard lock(mutex_);
        if (running_)
            gate = running_->gate;
    }
    return gate && gate->waitForHeld(count, timeout);
}

bool HttpListener::listen(const std::string& host, int port, bool withRoutes) {
    auto server = factory_ ? factory_() : std::make_unique<httplib::Server>();
    if (!server) {
        base::log(base::LogLevel::Error, "stand-in " + name_ + ": no server to listen with");
        return false;
    }
    size_t threads = threads_;
    // httplib owns the queue it is given and deletes it when its listen loop ends.
    server->new_task_queue = [threads, name = "si:" + name_ + ".w"] {
        return std::make_unique<OnDemandPool>(name, threads).release();
    };
    server->set_payload_max_length(64 * 1024 * 1024);
    server->set_keep_alive_max_count(keepAlive_ ? 100 : 1);
    // cpp-httplib wakes the worker of an idle kept-alive connection every 11 ms until this runs out: over a test
    // suite those wake-ups cost a tenth of the CPU time of the tests that talk to the stand-in. A client that
    // finds the connection closed opens another one.
    server->set_keep_alive_timeout(1);
    // A loaded machine (a sanitizer build on two busy cores) can take seconds over a TLS handshake or a request
    // head; the default five seconds then close a client's connection in the middle of a test.
    server->set_read_timeout(30, 0);
    server->set_write_timeout(30, 0);
    // The head and the body of a reply are separate writes: without this, Nagle's algorithm holds the body
    // back until the client's delayed acknowledgement, some 40 ms per reply.
    server->set_tcp_nodelay(true);
    // httplib's default shares the port (SO_REUSEPORT), so a port asked for by number could be bound beside
    // another stand-in that listens there already, and the two would split its connections. Only a port left
    // in TIME_WAIT may be taken again.
    server->set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // A connection reaches a worker only once its request has come: httplib closes a connection whose first
        // request has not come within the keep-alive second, and a busy client (its network thread setting up
        // other connections first) can write it later than that.
        int wait = kFirstRequestSeconds;
        ::setsockopt(sock, IPPROTO_TCP, TCP_DEFER_ACCEPT, &wait, sizeof wait);
    });
    std::shared_ptr<Gate> gate;
    if (withRoutes) {
        routes_(*server);
    } else {
        gate = std::make_shared<Gate>();
        server->set_pre_routing_handler([gate](const httplib::Request&, httplib::Response&) {
            gate->wait();
            return httplib::Server::HandlerResponse::Unhandled;
        });
    }

    int bound = port == 0 ? server->bind_to_any_port(host) : (server->bind_to_port(host, port) ? port : -1);
    if (bound <= 0) {
        base::log(base::LogLevel::Error,
                  "stand-in " + name_ + ": cannot listen on " + host + ":" + std::to_string(port));
        return false;
    }
    auto ended = std::make_shared<std::atomic<bool>>(false);
    httplib::Server* raw = server.get();
    ParkedThread thread("si:" + name_, [raw, ended] {
        raw->listen_after_bind();
        ended->store(true);
    });
    // The port listens already: connections wait in its backlog until the loop takes them.
    running_ = Running{std::move(server), std::move(thread), std::move(gate), std::move(ended)};
    host_ = host;
    port_ = bound;
    return true;
}

void HttpListener::closePort() {
    if (!running_)
        return;
    // stop() is lost on a server whose loop has not begun; by now it has, bar a thread not yet scheduled.
    while (!running_->server->is_running() && !running_->ended->load())
        std::this_thread::yield();
    running_->server->stop();
    if (running_->gate) {
        // Requests that waited for routes end with none, so that the workers can be joined.
        running_->gate->open();
    }
    // Idle keep-alive connections would hold their threads for seconds, and a pooled connection would still
    // reach a closed port: close them all.
    shutdownServerSockets(port_, std::nullopt);
    closed_.push_back(std::move(*running_));
    running_.reset();
}

void HttpListener::stop() {
    std::vector<Running> closed;
    {
        std::lock_guard lock(mutex_);
        closePort();
        closed.swap(closed_);
        port_ = 0;
    }
    for (auto& listener : closed)
        listener.thread.join();
}

void HttpListener::pause() {
    std::lock_guard lock(mutex_);
    closePort();
}

bool HttpListener::resume() {
    std::string host;
    int port;
    {
        std::lock_guard lock(mutex_);
        if (running_ || port_ == 0)
            return running_.has_value();
        host = host_;
        port = port_;
    }
    return start(host, port);
}

int HttpListener::port() const {
    std::lock_guard lock(mutex_);
    return port_;
}

bool HttpListener::listening() const {
    std::lock_guard lock(mutex_);
    return running_.has_value();
}

void HttpListener::dropConnection(const httplib::Request& request) {
    shutdownServerSockets(request.local_port, request.remote_port);
}

} // namespace server
