#pragma once
// A plain TCP connection to a stand-in port on 127.0.0.1, for tests that speak a protocol by hand or hold a
// connection open. Every read has a guard of real time, so a silent server fails the test instead of hanging it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace servertest {

class RawConnection {
public:
    explicit RawConnection(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawConnection() { ::close(fd_); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return connected_; }
    // The connection's own port, which the server sees as its peer's.
    int localPort() const {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        return ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0 ? ntohs(address.sin_port) : 0;
    }
    bool send(const std::string& text) {
        return connected_ && ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
    }
    // What arrived up to and including the mark; nothing when the peer closes or is silent for 10 s first.
    std::optional<std::string> readUntil(const std::string& mark) {
        for (;;) {
            if (size_t end = buffer_.find(mark); end != std::string::npos) {
                std::string read = buffer_.substr(0, end + mark.size());
                buffer_.erase(0, end + mark.size());
                return read;
            }
            if (!readMore())
                return std::nullopt;
        }
    }
    // Whether the peer closed its side with nothing more to read.
    bool closedByPeer() {
        while (readMore()) {
        }
        return closed_ && buffer_.empty();
    }

private:
    bool readMore() {
        pollfd ready{fd_, POLLIN, 0};
        char chunk[512];
        ssize_t n = 0;
        if (::poll(&ready, 1, 10000) <= 0)
            return false;
        if ((n = ::recv(fd_, chunk, sizeof chunk, 0)) <= 0) {
            closed_ = true;
            return false;
        }
        buffer_.append(chunk, static_cast<size_t>(n));
        return true;
    }

    int fd_;
    bool connected_ = false;
    bool closed_ = false;
    std::string buffer_;
};

} // namespace servertest
