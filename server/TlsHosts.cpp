/*
 * Runs three TLS listeners that draw their certificates from one shared Credentials object. The
 * constructor wires each listener to a callback that fetches its identity at handshake time, so no
 * key is made there. The keys come into being once, in made(), reached from a handshake, start(),
 * serve() or authority(). start() does everything in one call; bind() followed by serve() splits
 * it, with the ports taken before the keys exist.
 */
#include "server/TlsHosts.h"

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace server {

namespace {

constexpr size_t kTlsHostsThreads = 4;

} // namespace

// The authority and the hosts' certificates, made together once. Shared with the servers' handshakes.
struct TlsHosts::Credentials {
    explicit Credentials(std::string host) : host(std::move(host)) {}

    // Threads that arrive while the lambda runs block in call_once until it ends, so none of them
    // reads a half-filled identity. If the lambda throws, the flag stays unset and the next caller
    // tries again.
    Credentials& made() {
        std::call_once(once, [this] {
            authority.emplace();
            const std::vector<std::string> names{host, "localhost"};
            web = authority->issue(names);
            image = authority->issue(names);
            imageOtherName = authority->issue({"other.invalid"});
        });
        return *this;
    }

    // Asks for one host's identity at a handshake.
    static std::function<TlsAuthority::Identity()> of(std::shared_ptr<Credentials> credentials,
                                                      TlsAuthority::Identity Credentials::*identity) {
        // The callback owns a share of the credentials, so they outlive this object if a server
        // still holds the callback. The member pointer picks which of the three identities it
        // returns.
        return [credentials = std::move(credentials), identity] { return credentials->made().*identity; };
    }

    const std::string host;
    std::once_flag once;
    std::optional<TlsAuthority> authority;
    TlsAuthority::Identity web;
    TlsAuthority::Identity image;
    TlsAuthority::Identity imageOtherName;
};

// credentials_ is built from host_, which works because the class declares host_ first.
TlsHosts::TlsHosts(std::string host, HttpListener::Routes webRoutes, HttpListener::Routes imageRoutes)
    : host_(std::move(host)), credentials_(std::make_shared<Credentials>(host_)) {
    web_ = std::make_unique<HttpListener>("web-tls", webRoutes,
                                          TlsAuthority::serverFactory(Credentials::of(credentials_, &Credentials::web)),
                                          kTlsHostsThreads);
    image_ = std::make_unique<HttpListener>(
        "image-tls", imageRoutes, TlsAuthority::serverFactory(Credentials::of(credentials_, &Credentials::image)),
        kTlsHostsThreads);
    imageOtherName_ = std::make_unique<HttpListener>(
        "image-tls-other-name", imageRoutes,
        TlsAuthority::serverFactory(Credentials::of(credentials_, &Credentials::imageOtherName)), kTlsHostsThreads);
}

TlsHosts::~TlsHosts() {
    stop();
}

bool TlsHosts::start() {
    credentials_->made();
    // The chain stops at the first listener that fails; stop() then closes those already started,
    // so a false result leaves none listening.
    if (!web_->start(host_, 0) || !image_->start(host_, 0) || !imageOtherName_->start(host_, 0)) {
        stop();
        return false;
    }
    return true;
}

bool TlsHosts::bind(int webPort) {
    if (!web_->bind(host_, webPort) || !image_->bind(host_, 0) || !imageOtherName_->bind(host_, 0)) {
        stop();
        return false;
    }
    return true;
}

bool TlsHosts::serve() {
    credentials_->made();
    return web_->serve() && image_->serve() && imageOtherName_->serve();
}

void TlsHosts::stop() {
    web_->stop();
    image_->stop();
    imageOtherName_->stop();
}

void TlsHosts::setWorkers(size_t threads, bool keepAlive) {
    for (HttpListener* listener : {web_.get(), image_.get(), imageOtherName_.get()}) {
        listener->setWorkers(threads, keepAlive);
    }
}

const TlsAuthority& TlsHosts::authority() const {
    // May make the keys despite being const, because the shared pointer is const and not what it
    // points to.
    return *credentials_->made().authority;
}

bool TlsHosts::listening() const {
    return web_->listening() && image_->listening() && imageOtherName_->listening();
}

bool TlsHosts::waitForHeldRequests(Host host, size_t count, std::chrono::milliseconds timeout) const {
    return listener(host).waitForHeldRequests(count, timeout);
}

HttpListener& TlsHosts::listener(Host host) const {
    switch (host) {
    case Host::Image:
        return *image_;
    case Host::ImageOtherName:
        return *imageOtherName_;
    case Host::Web:
        break;
    }
    // Placed after the switch so that a value outside the enum also gets a listener.
    return *web_;
}

int TlsHosts::port(Host host) const {
    return listener(host).port();
}

std::string TlsHosts::baseUrl(Host host) const {
    const int bound = port(host);
    return bound > 0 ? "https://" + host_ + ":" + std::to_string(bound) : std::string();
}

} // namespace server
