#pragma once
// One asynchronous TCP connection with tagged reads and writes, each with a time-out. The socket's own work
// runs on a private I/O thread; every event reaches the delegate on the delegate queue given at creation.
//
// Time-outs are measured on base::Clock, like every other delay of the client, not on a wall clock of asio's. A
// read, write or connect that overruns ends the connection with an error; a disconnect() the owner asks for
// ends it without one. Connecting again first drops the current connection (without an error).
//
// Writes are queued in call order while connected or connecting; a write handed over while there is no
// connection is dropped.
//
// Not for: parsing what arrives (the stream parsers do that), reconnecting (the owner decides).

#include "platform/base/DispatchQueue.h"
#include "platform/base/Value.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class KSTcpSocketDelegate {
public:
    virtual ~KSTcpSocketDelegate() = default;
    virtual void socketDidConnect(const std::string& host, uint16_t port) = 0;
    virtual void socketDidRead(const base::Bytes& data, long tag) = 0;
    virtual void socketDidWrite(long tag) = 0;
    // `error` is empty when the owner asked for the disconnection.
    virtual void socketDidDisconnect(const std::optional<std::string>& error) = 0;
};

class KSTcpSocket : public std::enable_shared_from_this<KSTcpSocket> {
    struct Token {
        explicit Token() = default;
    };

public:
    static std::shared_ptr<KSTcpSocket> create(std::weak_ptr<KSTcpSocketDelegate> delegate,
                                               base::DispatchQueue delegateQueue);
    KSTcpSocket(Token, std::weak_ptr<KSTcpSocketDelegate> delegate, base::DispatchQueue delegateQueue);
    ~KSTcpSocket();
    KSTcpSocket(const KSTcpSocket&) = delete;
    KSTcpSocket& operator=(const KSTcpSocket&) = delete;

    // Drops any current connection, then connects; the outcome arrives as an event. False (and nothing
    // started) for an empty host.
    bool connectToHost(const std::string& host, uint16_t port, double timeout);
    void disconnect();
    // Connected: the connect event has happened and no disconnection since.
    bool isConnected() const { return state_.load() == State::Connected; }
    bool isDisconnected() const { return state_.load() == State::Idle; }

    void readData(double timeout, long tag);
    void writeData(base::Bytes data, double timeout, long tag);

    struct Impl;

private:
    enum class State { Idle, Connecting, Connected };
    std::atomic<State> state_{State::Idle};
    std::unique_ptr<Impl> impl_;
};
