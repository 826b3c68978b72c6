#pragma once
// Something on the chat port that is not a chat server, on 127.0.0.1: every connection gets the same answer,
// as a hotel's login portal answers any request with its error page, and is then closed, or kept open as a
// service that waits for a protocol of its own does. Counts the connections it took and wakes the main run
// loop after each.

#include "server/ParkedThread.h"

#include "platform/base/RunLoop.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

namespace chattest {

class ForeignService {
public:
    enum class After { Close, KeepOpen };

    ForeignService(std::string answer, After after) : answer_(std::move(answer)), after_(after) {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listenFd_, 16) != 0 || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length)) {
            return;
        }
        port_ = ntohs(address.sin_port);
        thread_ = server::ParkedThread("t:foreign", [this] { serve(); });
    }
    ~ForeignService() {
        const uint64_t one = 1;
        (void)!::write(stopFd_, &one, sizeof one);
        if (thread_.joinable()) {
            thread_.join();
        }
        for (int fd : open_) {
            ::close(fd);
        }
        ::close(listenFd_);
        ::close(stopFd_);
    }
    ForeignService(const ForeignService&) = delete;
    ForeignService& operator=(const ForeignService&) = delete;

    // 0 when no port could be bound.
    uint16_t port() const { return port_; }
    int accepted() const { return accepted_.load(); }

private:
    void serve() {
        for (;;) {
            pollfd ready[2] = {{listenFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
            if (::poll(ready, 2, -1) < 0 || (ready[1].revents & POLLIN)) {
                return;
            }
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                continue;
            }
            if (after_ == After::Close) {
                // What the client says first (a request, to a portal), so that the close is a plain one.
                pollfd request{fd, POLLIN, 0};
                char buffer[4096];
                if (::poll(&request, 1, 5000) > 0) {
                    (void)!::recv(fd, buffer, sizeof buffer, 0);
                }
            }
            (void)!::send(fd, answer_.data(), answer_.size(), MSG_NOSIGNAL);
            if (after_ == After::Close) {
                ::shutdown(fd, SHUT_RDWR);
                ::close(fd);
            } else {
                open_.push_back(fd);
            }
            ++accepted_;
            base::RunLoop::main().wakeUp();
        }
    }

    const std::string answer_;
    const After after_;
    int listenFd_ = -1;
    int stopFd_ = ::eventfd(0, EFD_CLOEXEC);
    uint16_t port_ = 0;
    std::atomic<int> accepted_{0};
    std::vector<int> open_; // the service's thread alone, until it is joined
    server::ParkedThread thread_;
};

} // namespace chattest
