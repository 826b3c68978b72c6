#include "platform/net/TrustSettings.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/SharedInstance.h"

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>
#include <vector>

namespace net {

namespace {

struct TrustSettingsX509Deleter {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using TrustSettingsCertificate = std::unique_ptr<X509, TrustSettingsX509Deleter>;

struct TrustSettingsAuthorities {
    std::filesystem::path file;
    std::vector<TrustSettingsCertificate> certificates;
};

// Replaced whole, never changed in place: a transfer holds its own reference while it adds them.
using TrustSettingsCurrent = base::SharedInstance<const TrustSettingsAuthorities>;

} // namespace

bool TrustSettings::setExtraCaFile(const std::filesystem::path& file) {
    const auto bytes = base::AtomicFile::read(file);
    if (!bytes || bytes->empty()) {
        return false;
    }
    auto authorities = std::make_shared<TrustSettingsAuthorities>();
    authorities->file = file;
    std::unique_ptr<BIO, decltype(&BIO_free)> input(BIO_new_mem_buf(bytes->data(), static_cast<int>(bytes->size())),
                                                    &BIO_free);
    while (input) {
        X509* certificate = PEM_read_bio_X509(input.get(), nullptr, nullptr, nullptr);
        if (!certificate) {
            break;
        }
        authorities->certificates.emplace_back(certificate);
    }
    if (authorities->certificates.empty()) {
        return false;
    }
    TrustSettingsCurrent::replace(std::move(authorities));
    return true;
}

void TrustSettings::clearExtraCaFile() {
    TrustSettingsCurrent::take();
}

std::optional<std::filesystem::path> TrustSettings::extraCaFile() {
    const auto authorities = TrustSettingsCurrent::peek();
    if (!authorities) {
        return std::nullopt;
    }
    return authorities->file;
}

void TrustSettings::addExtraAuthorities(void* sslContext) {
    const auto authorities = TrustSettingsCurrent::peek();
    if (!authorities || !sslContext) {
        return;
    }
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    if (!store) {
        return;
    }
    for (const auto& certificate : authorities->certificates) {
        // A certificate already in the store is refused harmlessly.
        X509_STORE_add_cert(store, certificate.get());
    }
}

} // namespace net
