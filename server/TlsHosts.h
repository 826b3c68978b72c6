#pragma once
// The stand-in's HTTPS listeners, all signed by one authority made when first needed: the web host's pages
// (the sign-in and authorise pages a client reaches over TLS), the image host with its voices, and the same
// image host under a certificate that names another host, which a client must refuse. A client trusts them
// once it is given caPem() (net::TrustSettings). The ports listen before the authority is made (its keys are a
// good part of a client's start): it is made by the first handshake, serve() or authority(), whichever comes first.
//
//     server.tls().start();
//     server.tls().authority().writeCaFile(folder / "ca.pem");
//     ... server.tls().baseUrl(server::TlsHosts::Host::Web) ...   // "https://127.0.0.1:<port>"
//
// Not for: what the hosts answer (their plain listeners' routes serve here too).

#include "server/HttpListener.h"
#include "server/TlsAuthority.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

namespace server {

class TlsHosts {
public:
    enum class Host {
        Web,            // certificate for 127.0.0.1 and localhost
        Image,          // certificate for 127.0.0.1 and localhost
        ImageOtherName, // the image host, its certificate naming only "other.invalid"
    };

    TlsHosts(std::string host, HttpListener::Routes webRoutes, HttpListener::Routes imageRoutes);
    ~TlsHosts();
    TlsHosts(const TlsHosts&) = delete;
    TlsHosts& operator=(const TlsHosts&) = delete;

    // Listens on free ports with the authority made; false, with nothing listening, on failure.
    bool start();
    // start() in two steps, as HttpListener's: requests wait between them. bind() makes no keys; serve() makes
    // the authority if nothing has yet. webPort 0: a free port.
    bool bind(int webPort = 0);
    bool serve();
    void stop();
    // Before start(): see HttpListener::setWorkers.
    void setWorkers(size_t threads, bool keepAlive);
    bool listening() const;
    // See HttpListener::waitForHeldRequests.
    bool waitForHeldRequests(Host host, size_t count, std::chrono::milliseconds timeout) const;

    // Made on first use; waits while another thread makes it.
    const TlsAuthority& authority() const;
    int port(Host host) const;
    // "https://127.0.0.1:<port>"; empty while not listening.
    std::string baseUrl(Host host) const;

private:
    struct Credentials;

    HttpListener& listener(Host host) const;

    const std::string host_;
    const std::shared_ptr<Credentials> credentials_;
    std::unique_ptr<HttpListener> web_;
    std::unique_ptr<HttpListener> image_;
    std::unique_ptr<HttpListener> imageOtherName_;
};

} // namespace server
