#include "server/TlsHosts.h"

namespace server {

namespace {

constexpr size_t kTlsHostsThreads = 4;

} // namespace

TlsHosts::TlsHosts(std::string host, HttpListener::Routes webRoutes, HttpListener::Routes imageRoutes)
    : host_(std::move(host)) {
    const std::vector<std::string> names{host_, "localhost"};
    web_ = std::make_unique<HttpListener>("web-tls", webRoutes, TlsAuthority::serverFactory(authority_.issue(names)),
                                          kTlsHostsThreads);
    image_ = std::make_unique<HttpListener>("image-tls", imageRoutes,
                                            TlsAuthority::serverFactory(authority_.issue(names)), kTlsHostsThreads);
    imageOtherName_ = std::make_unique<HttpListener>("image-tls-other-name", imageRoutes,
                                                     TlsAuthority::serverFactory(authority_.issue({"other.invalid"})),
                                                     kTlsHostsThreads);
}

TlsHosts::~TlsHosts() {
    stop();
}

bool TlsHosts::start() {
    if (!web_->start(host_, 0) || !image_->start(host_, 0) || !imageOtherName_->start(host_, 0)) {
        stop();
        return false;
    }
    return true;
}

bool TlsHosts::bind() {
    if (!web_->bind(host_, 0) || !image_->bind(host_, 0) || !imageOtherName_->bind(host_, 0)) {
        stop();
        return false;
    }
    return true;
}

bool TlsHosts::serve() {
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

bool TlsHosts::listening() const {
    return web_->listening() && image_->listening() && imageOtherName_->listening();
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
