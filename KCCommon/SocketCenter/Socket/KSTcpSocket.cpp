#include "KCCommon/SocketCenter/Socket/KSTcpSocket.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/Log.h"
#include "platform/base/ThreadName.h"

#include <asio.hpp>

#include <algorithm>
#include <array>
#include <deque>
#include <mutex>
#include <thread>

namespace {

struct Write {
    base::Bytes data;
    long tag = 0;
    uint64_t op = 0;
};

// One connection attempt and what it carries. Handlers of an old connection find it is no longer current and
// do nothing.
struct Connection {
    explicit Connection(asio::io_context& io) : socket(io) {}
    asio::ip::tcp::socket socket;
    std::string host;
    uint16_t port = 0;
    bool connected = false;
    std::deque<Write> writes;
    bool writing = false;
    uint64_t connectOp = 0;
    uint64_t readOp = 0; // the read in progress, 0 when none
    std::array<uint8_t, 8192> buffer{};
};

} // namespace

struct KSTcpSocket::Impl {
    Impl(KSTcpSocket& owner, std::weak_ptr<KSTcpSocketDelegate> delegate, base::DispatchQueue delegateQueue)
        : owner(owner), delegate(std::move(delegate)), delegateQueue(std::move(delegateQueue)),
          work(asio::make_work_guard(io)) {}
    ~Impl() {
        work.reset();
        io.stop();
        if (thread.joinable()) {
            thread.join();
        }
    }

    // Any thread: queues work for the I/O thread, started by the first work. A socket made during the launch
    // and not used yet keeps no thread (and its start does not wait for another thread's library load).
    template <class F> void post(F&& f) {
        std::call_once(started, [this] {
            thread = std::thread([this] {
                base::nameCurrentThread("chat.socket");
                io.run();
            });
        });
        asio::post(io, std::forward<F>(f));
    }

    KSTcpSocket& owner;
    std::weak_ptr<KSTcpSocket> self;
    std::weak_ptr<KSTcpSocketDelegate> delegate;
    base::DispatchQueue delegateQueue;
    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> work;
    std::once_flag started;
    std::thread thread;
    // The I/O thread's own: the current connection.
    std::shared_ptr<Connection> current;
    std::atomic<uint64_t> nextOp{1};

    template <class F> void deliver(F&& f) {
        delegateQueue.async([weak = delegate, f = std::forward<F>(f)] {
            if (auto d = weak.lock()) {
                f(*d);
            }
        });
    }

    // On the I/O thread: ends the current connection and reports it.
    void close(const std::shared_ptr<Connection>& conn, std::optional<std::string> error) {
        if (!conn || conn != current) {
            return;
        }
        asio::error_code ignored;
        conn->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        conn->socket.close(ignored);
        current.reset();
        owner.state_ = State::Idle;
        if (error) {
            base::log(base::LogLevel::Info, "chat socket closed: " + *error);
        }
        deliver([error = std::move(error)](KSTcpSocketDelegate& d) { d.socketDidDisconnect(error); });
    }

    // Any thread: `seconds` from now on base::Clock (measured from the call, so that a test that has seen the
    // call return can move its clock past the deadline), ends the current connection when `stillPending`
    // holds for it on the I/O thread.
    template <class Pending> void armTimeout(double seconds, std::string what, Pending stillPending) {
        if (seconds <= 0) {
            return;
        }
        delegateQueue.after(seconds, [weakSelf = self, what = std::move(what), stillPending] {
            auto socket = weakSelf.lock();
            if (!socket) {
                return;
            }
            socket->impl_->post([impl = socket->impl_.get(), what, stillPending] {
                auto c = impl->current;
                if (c && stillPending(*c)) {
                    impl->close(c, what + " timed out");
                }
            });
        });
    }

    void writeNext(const std::shared_ptr<Connection>& conn) {
        if (conn->writing || conn->writes.empty() || !conn->connected) {
            return;
        }
        conn->writing = true;
        const Write& front = conn->writes.front();
        asio::async_write(conn->socket, asio::buffer(front.data), [this, conn](asio::error_code ec, size_t) {
            if (conn != current) {
                return;
            }
            conn->writing = false;
            if (ec) {
                close(conn, "write failed: " + ec.message());
                return;
            }
            const long tag = conn->writes.front().tag;
            conn->writes.pop_front();
            deliver([tag](KSTcpSocketDelegate& d) { d.socketDidWrite(tag); });
            writeNext(conn);
        });
    }
};

std::shared_ptr<KSTcpSocket> KSTcpSocket::create(std::weak_ptr<KSTcpSocketDelegate> delegate,
                                                 base::DispatchQueue delegateQueue) {
    auto socket = std::make_shared<KSTcpSocket>(Token(), std::move(delegate), std::move(delegateQueue));
    socket->impl_->self = socket;
    return socket;
}

KSTcpSocket::KSTcpSocket(Token, std::weak_ptr<KSTcpSocketDelegate> delegate, base::DispatchQueue delegateQueue)
    : impl_(std::make_unique<Impl>(*this, std::move(delegate), std::move(delegateQueue))) {}

KSTcpSocket::~KSTcpSocket() {
    // Stops the I/O thread first, so that no handler runs while the connection goes.
    impl_.reset();
}

bool KSTcpSocket::connectToHost(const std::string& host, uint16_t port, double timeout) {
    if (host.empty()) {
        return false;
    }
    state_ = State::Connecting;
    const uint64_t op = impl_->nextOp++;
    impl_->armTimeout(timeout, "connect", [op](const Connection& c) { return c.connectOp == op && !c.connected; });
    impl_->post([impl = impl_.get(), host, port, op] {
        impl->close(impl->current, std::nullopt);
        auto conn = std::make_shared<Connection>(impl->io);
        conn->host = host;
        conn->port = port;
        conn->connectOp = op;
        impl->current = conn;
        impl->owner.state_ = State::Connecting;
        // The name is looked up on the worker pool: asio's own lookup would keep a thread of its own for as long
        // as the socket lives. The worker holds nothing of the I/O thread's, which may be gone when it is done.
        base::DispatchQueue::global().async([weakSelf = impl->self, host, port, op] {
            asio::io_context lookups; // a blocking lookup runs on the calling thread alone
            asio::ip::tcp::resolver resolver(lookups);
            asio::error_code lookupError;
            auto found = resolver.resolve(host, std::to_string(port), lookupError);
            const auto socket = weakSelf.lock();
            if (!socket) {
                return;
            }
            socket->impl_->post([impl = socket->impl_.get(), op, ec = lookupError, results = std::move(found)] {
                const auto conn = impl->current;
                if (!conn || conn->connectOp != op) {
                    return;
                }
                if (ec) {
                    impl->close(conn, "cannot resolve " + conn->host + ": " + ec.message());
                    return;
                }
                asio::async_connect(conn->socket, results, [impl, conn](asio::error_code ec2, const auto&) {
                    if (conn != impl->current) {
                        return;
                    }
                    if (ec2) {
                        impl->close(conn, "cannot connect: " + ec2.message());
                        return;
                    }
                    asio::error_code ignored;
                    conn->socket.set_option(asio::ip::tcp::no_delay(true), ignored);
                    conn->connected = true;
                    impl->owner.state_ = State::Connected;
                    impl->deliver([host = conn->host, port = conn->port](KSTcpSocketDelegate& d) {
                        d.socketDidConnect(host, port);
                    });
                    impl->writeNext(conn);
                });
            });
        });
    });
    return true;
}

void KSTcpSocket::disconnect() {
    impl_->post([impl = impl_.get()] { impl->close(impl->current, std::nullopt); });
}

void KSTcpSocket::readData(double timeout, long tag) {
    const uint64_t op = impl_->nextOp++;
    impl_->armTimeout(timeout, "read", [op](const Connection& c) { return c.readOp == op; });
    impl_->post([impl = impl_.get(), tag, op] {
        auto conn = impl->current;
        if (!conn || !conn->connected || conn->readOp != 0) {
            return;
        }
        conn->readOp = op;
        conn->socket.async_read_some(asio::buffer(conn->buffer), [impl, conn, tag](asio::error_code ec, size_t n) {
            if (conn != impl->current) {
                return;
            }
            conn->readOp = 0;
            if (ec) {
                impl->close(conn, ec == asio::error::eof ? std::string("closed by the peer")
                                                         : "read failed: " + ec.message());
                return;
            }
            base::Bytes data(conn->buffer.begin(), conn->buffer.begin() + static_cast<std::ptrdiff_t>(n));
            impl->deliver([data = std::move(data), tag](KSTcpSocketDelegate& d) { d.socketDidRead(data, tag); });
        });
    });
}

void KSTcpSocket::writeData(base::Bytes data, double timeout, long tag) {
    const uint64_t op = impl_->nextOp++;
    impl_->armTimeout(timeout, "write", [op](const Connection& c) {
        return std::any_of(c.writes.begin(), c.writes.end(), [op](const Write& w) { return w.op == op; });
    });
    impl_->post([impl = impl_.get(), data = std::move(data), tag, op]() mutable {
        auto conn = impl->current;
        if (!conn) {
            base::log(base::LogLevel::Info, "chat socket: a write without a connection is dropped");
            return;
        }
        conn->writes.push_back(Write{std::move(data), tag, op});
        impl->writeNext(conn);
    });
}
