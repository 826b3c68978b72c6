#pragma once
// A certificate authority made at run time for the stand-in's HTTPS listeners: a fresh key and self-signed CA
// certificate per authority, and server certificates it signs for the names a listener answers to. Nothing is
// read from or kept on disk except the CA certificate that a client is told to trust (writeCaFile).
//
//     server::TlsAuthority authority;
//     auto identity = authority.issue({"127.0.0.1", "localhost"});
//     server::HttpListener web("web-tls", routes, authority.serverFactory(identity), 4);
//     authority.writeCaFile(folder / "ca.pem");      // then net::TrustSettings::setExtraCaFile(...)
//
// Not for: client certificates, revocation.

#include "server/HttpListener.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace server {

class TlsAuthority {
public:
    // A certificate and its private key; shared by every server made from it.
    struct Identity {
        std::shared_ptr<X509> certificate;
        std::shared_ptr<EVP_PKEY> key;
        explicit operator bool() const { return certificate && key; }
    };

    TlsAuthority();
    TlsAuthority(const TlsAuthority&) = delete;
    TlsAuthority& operator=(const TlsAuthority&) = delete;

    // False when OpenSSL could not make the authority; then nothing is issued.
    bool valid() const { return static_cast<bool>(ca_); }

    // A server certificate for the names (IP addresses or DNS names, the first also its common name), valid for
    // a day from now; empty when the authority is not valid or a name is empty.
    Identity issue(const std::vector<std::string>& names) const;

    // A certificate signed by nobody: what a client must refuse.
    static Identity selfSigned(const std::string& name);

    // The CA certificate in PEM.
    std::string caPem() const;
    // Writes caPem() atomically; false on failure.
    bool writeCaFile(const std::filesystem::path& file) const;

    // Makes TLS servers presenting the identity, for HttpListener.
    static HttpListener::ServerFactory serverFactory(Identity identity);
    // The same with the identity asked for at each handshake, which may wait for it to be made: the port listens
    // before its certificate exists. An empty identity fails the handshake.
    static HttpListener::ServerFactory serverFactory(std::function<Identity()> identity);

private:
    Identity ca_;
};

} // namespace server
