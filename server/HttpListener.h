#pragma once
// One listening HTTP port of the stand-in on 127.0.0.1, served by cpp-httplib on its own threads. start()
// returns once the port listens; stop() closes it and every open connection and joins all threads, so a test
// can start and stop servers freely. pause() and resume() close and reopen the same port, which is how the
// stand-in refuses connections. start() is bind() and serve(): between them the port takes connections and
// reads their requests, but each request waits to be answered until the routes are in place.
//
// Not for: what the routes answer (the services that fill the routes do that).

#include "server/ParkedThread.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace server {

// The page of a path that serves nothing.
inline constexpr const char kNotFoundPage[] =
    "<html><head><title>404 Not Found</title></head><body><h1>404 Not Found</h1></body></html>";

class HttpListener {
public:
    using Routes = std::function<void(httplib::Server&)>;
    // Makes the server at each start (a TLS one, say); null: the port is not opened.
    using ServerFactory = std::function<std::unique_ptr<httplib::Server>()>;

    HttpListener(std::string name, Routes routes, size_t threads = 16);
    HttpListener(std::string name, Routes routes, ServerFactory factory, size_t threads = 16);
    ~HttpListener();
    HttpListener(const HttpListener&) = delete;
    HttpListener& operator=(const HttpListener&) = delete;

    // port 0: a free port, chosen by the system. False when the port cannot be bound.
    bool start(const std::string& host, int port);
    // Listens on the port without routes: requests that arrive wait for serve(). False when the port cannot be
    // bound.
    bool bind(const std::string& host, int port);
    // Puts the routes in place on the bound port and answers what waited; false when nothing is bound.
    bool serve();
    // Whether `count` requests wait for serve() within the time.
    bool waitForHeldRequests(size_t count, std::chrono::milliseconds timeout) const;
    // Waits for the listener's threads: a stalled request must have been released (FaultSwitch::setStopping).
    void stop();

    // Stops listening on the port but remembers it; connection attempts are refused until resume().
    void pause();
    bool resume();

    // Before start(): at most `threads` workers, and with keepAlive false every connection closes after its reply,
    // so that a connection a client keeps open holds no worker (how the stand-in inside the client runs).
    void setWorkers(size_t threads, bool keepAlive);

    const std::string& name() const { return name_; }
    const Routes& routes() const { return routes_; }
    int port() const;
    bool listening() const;

    // Closes the connection that carries the request without a reply: whatever the handler answers is lost.
    static void dropConnection(const httplib::Request& request);

private:
    // Holds requests until the routes are in place.
    class Gate {
    public:
        void wait();
        void open();
        bool waitForHeld(size_t count, std::chrono::milliseconds timeout);

    private:
        std::mutex mutex_;
        std::condition_variable changed_;
        bool open_ = false;
        size_t held_ = 0;
    };
    struct Running {
        std::unique_ptr<httplib::Server> server;
        ParkedThread thread;
        std::shared_ptr<Gate> gate; // null once the routes are in place
        std::shared_ptr<std::atomic<bool>> ended; // the loop returned (or never ran)
    };
    // With mutex_ held.
    bool listen(const std::string& host, int port, bool withRoutes);
    // Stops listening and closes the open connections, without waiting for the threads (a request may be
    // stalled in one of them). With mutex_ held.
    void closePort();

    const std::string name_;
    const Routes routes_;
    const ServerFactory factory_;
    size_t threads_;
    bool keepAlive_ = true;

    mutable std::mutex mutex_;
    std::optional<Running> running_;
    std::vector<Running> closed_; // joined by stop()
    std::string host_;
    int port_ = 0;
};

} // namespace server
