/*
 * Makes short-lived certificates in memory and serves HTTPS with them. The constructor builds a
 * self-signed authority in ca_; issue() signs server certificates with its key, and caPem() and
 * writeCaFile() hand out its certificate so that a client can verify them. selfSigned() makes a
 * pair outside that chain. serverFactory() wraps a pair, or a function that supplies one, into a
 * maker of servers that ask for their certificate at each handshake. Failures come back as empty
 * identities, strings or null servers, not as exceptions.
 */
#include "server/TlsAuthority.h"

#include "platform/base/AtomicFile.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>

#include <atomic>

namespace server {

namespace {

// In seconds, as X509_gmtime_adj takes it: one day, 86400.
constexpr long kTlsAuthorityLifetime = 24 * 3600;

std::shared_ptr<EVP_PKEY> tlsAuthorityNewKey() {
    // P-256: fast to make, so every stand-in start can have its own authority.
    return std::shared_ptr<EVP_PKEY>(EVP_EC_gen("P-256"), &EVP_PKEY_free);
}

// Both certificates must already hold what the value refers to: "hash" is computed from the
// certificate's public key, and "keyid" is copied from the issuer's subject key identifier. For a
// self-signed certificate the two are the same object.
bool tlsAuthorityAddExtension(X509* certificate, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX context;
    // The context starts uninitialised, so its configuration database is set to null before the
    // extension parser can look at it.
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    if (!extension) {
        return false;
    }
    // X509_add_ext stores a copy, so the extension is freed here whether or not it was added; -1
    // appends it.
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

bool tlsAuthorityIsAddress(const std::string& name) {
    // Sixteen bytes hold the larger of the two results, an IPv6 address; the bytes themselves are
    // not used.
    unsigned char address[16];
    return inet_pton(AF_INET, name.c_str(), address) == 1 || inet_pton(AF_INET6, name.c_str(), address) == 1;
}

// A certificate for `key` named `commonName`, not yet signed.
std::shared_ptr<X509> tlsAuthorityNewCertificate(EVP_PKEY* key, const std::string& commonName) {
    // Shared by every authority in the process, so certificates with the same issuer name get
    // different serials within a run.
    static std::atomic<long> serial = 1;
    std::shared_ptr<X509> certificate(X509_new(), &X509_free);
    if (!certificate || !key) {
        return nullptr;
    }
    X509* raw = certificate.get();
    // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(raw, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(raw), serial++);
    // Starts a minute in the past, so a peer whose clock is slightly behind does not find the
    // certificate not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(raw), -60);
    X509_gmtime_adj(X509_getm_notAfter(raw), kTlsAuthorityLifetime);
    X509_set_pubkey(raw, key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(raw), "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    return certificate;
}

// An HTTPS server that takes its certificate at each handshake rather than when it is made.
class TlsAuthorityServer final : public httplib::SSLServer {
public:
    explicit TlsAuthorityServer(std::function<TlsAuthority::Identity()> identity)
        : httplib::SSLServer([this](SSL_CTX& context) { return setUp(context, this); }),
          identity_(std::move(identity)) {}

private:
    // Runs inside the base's constructor, so it only keeps the address: identity_ is read at handshakes.
    static bool setUp(SSL_CTX& context, TlsAuthorityServer* self) {
        // As httplib's own servers are set up.
        SSL_CTX_set_options(&context, SSL_OP_NO_COMPRESSION | SSL_OP_NO_SESSION_RESUMPTION_ON_RENEGOTIATION);
        SSL_CTX_set_min_proto_version(&context, TLS1_1_VERSION);
        // The context keeps the raw pointer, so the server must stay at this address while
        // handshakes can run.
        SSL_CTX_set_cert_cb(&context, &TlsAuthorityServer::presentIdentity, self);
        return true;
    }

    // Returning 0 makes the handshake fail, so an empty identity costs that connection and not the
    // server. The certificate goes in before the key because OpenSSL checks the key against it.
    // OpenSSL takes its own references, so the local copy may go at return.
    static int presentIdentity(SSL* connection, void* self) {
        const TlsAuthority::Identity identity = static_cast<TlsAuthorityServer*>(self)->identity_();
        return identity && SSL_use_certificate(connection, identity.certificate.get()) == 1 &&
                       SSL_use_PrivateKey(connection, identity.key.get()) == 1
                   ? 1
                   : 0;
    }

    const std::function<TlsAuthority::Identity()> identity_;
};

} // namespace

TlsAuthority::TlsAuthority() {
    auto key = tlsAuthorityNewKey();
    auto certificate = tlsAuthorityNewCertificate(key.get(), "Kelvor stand-in authority");
    if (!certificate) {
        return;
    }
    X509* raw = certificate.get();
    X509_set_issuer_name(raw, X509_get_subject_name(raw));
    if (!tlsAuthorityAddExtension(raw, raw, NID_basic_constraints, "critical,CA:TRUE") ||
        !tlsAuthorityAddExtension(raw, raw, NID_key_usage, "critical,keyCertSign,cRLSign") ||
        !tlsAuthorityAddExtension(raw, raw, NID_subject_key_identifier, "hash") ||
        X509_sign(raw, key.get(), EVP_sha256()) <= 0) {
        return;
    }
    // Reached only after signing succeeded; otherwise ca_ stays empty, and issue() and caPem()
    // return empty results.
    ca_ = Identity{std::move(certificate), std::move(key)};
}

TlsAuthority::Identity TlsAuthority::issue(const std::vector<std::string>& names) const {
    if (!ca_ || names.empty()) {
        return {};
    }
    std::string alternatives;
    for (const auto& name : names) {
        // The names are joined into a comma-separated list, where a comma inside a name would
        // start another entry.
        if (name.empty() || name.find(',') != std::string::npos) {
            return {};
        }
        alternatives +=
            (alternatives.empty() ? "" : ",") + std::string(tlsAuthorityIsAddress(name) ? "IP:" : "DNS:") + name;
    }
    auto key = tlsAuthorityNewKey();
    auto certificate = tlsAuthorityNewCertificate(key.get(), names.front());
    if (!certificate) {
        return {};
    }
    X509* raw = certificate.get();
    // Must equal the authority's subject, by which a client finds the issuer.
    X509_set_issuer_name(raw, X509_get_subject_name(ca_.certificate.get()));
    // Signing comes last because the signature covers the extensions; X509_sign returns the
    // signature's length, so zero or less is failure.
    if (!tlsAuthorityAddExtension(raw, ca_.certificate.get(), NID_basic_constraints, "critical,CA:FALSE") ||
        !tlsAuthorityAddExtension(raw, ca_.certificate.get(), NID_ext_key_usage, "serverAuth") ||
        !tlsAuthorityAddExtension(raw, ca_.certificate.get(), NID_authority_key_identifier, "keyid") ||
        !tlsAuthorityAddExtension(raw, ca_.certificate.get(), NID_subject_alt_name, alternatives) ||
        X509_sign(raw, ca_.key.get(), EVP_sha256()) <= 0) {
        return {};
    }
    return Identity{std::move(certificate), std::move(key)};
}

// Does not use ca_, so a client that accepts only the authority from caPem() rejects this
// certificate.
TlsAuthority::Identity TlsAuthority::selfSigned(const std::string& name) {
    auto key = tlsAuthorityNewKey();
    auto certificate = tlsAuthorityNewCertificate(key.get(), name);
    if (!certificate) {
        return {};
    }
    X509* raw = certificate.get();
    X509_set_issuer_name(raw, X509_get_subject_name(raw));
    const std::string alternative = (tlsAuthorityIsAddress(name) ? "IP:" : "DNS:") + name;
    if (!tlsAuthorityAddExtension(raw, raw, NID_subject_alt_name, alternative) ||
        X509_sign(raw, key.get(), EVP_sha256()) <= 0) {
        return {};
    }
    return Identity{std::move(certificate), std::move(key)};
}

std::string TlsAuthority::caPem() const {
    if (!ca_) {
        return {};
    }
    std::unique_ptr<BIO, decltype(&BIO_free)> output(BIO_new(BIO_s_mem()), &BIO_free);
    if (!output || PEM_write_bio_X509(output.get(), ca_.certificate.get()) != 1) {
        return {};
    }
    char* data = nullptr;
    const long length = BIO_get_mem_data(output.get(), &data);
    // The data belongs to the BIO and has no terminating null, so it is copied by length before
    // the BIO is freed.
    return std::string(data, static_cast<size_t>(length));
}

bool TlsAuthority::writeCaFile(const std::filesystem::path& file) const {
    const std::string pem = caPem();
    if (pem.empty()) {
        return false;
    }
    return static_cast<bool>(base::AtomicFile::write(file, std::string_view(pem)));
}

HttpListener::ServerFactory TlsAuthority::serverFactory(Identity identity) {
    if (!identity) {
        // An empty identity gives a factory that makes no server, instead of one whose every
        // handshake fails.
        return [] { return nullptr; };
    }
    return serverFactory(std::function<Identity()>([identity = std::move(identity)] { return identity; }));
}

// Each call of the factory makes a new server with its own copy of the function. The function is
// not tried here, and it must allow concurrent calls, since httplib handles connections on several
// threads.
HttpListener::ServerFactory TlsAuthority::serverFactory(std::function<Identity()> identity) {
    return [identity = std::move(identity)]() -> std::unique_ptr<httplib::Server> {
        auto server = std::make_unique<TlsAuthorityServer>(identity);
        if (!server->is_valid()) {
            return nullptr;
        }
        return server;
    };
}

} // namespace server
