/*
 * Holds the extra certificate authorities as one immutable, shared set and adds them to the TLS
 * contexts it is given. A set comes either from a file read at once or from a future file, which
 * is read by the first caller that needs the authorities. One mutex guards the awaited future and
 * is also held while the set is replaced or taken away, so the latest setting wins.
 */
#include "platform/net/TrustSettings.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/SharedInstance.h"

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>
#include <mutex>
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

// A file still being written; the first that needs the authorities reads it, under the lock.
struct TrustSettingsAwaited {
    std::mutex mutex;
    std::shared_future<std::filesystem::path> file;
};

TrustSettingsAwaited& trustSettingsAwaited() {
    static base::NoDestructor<TrustSettingsAwaited> awaited;
    static const base::ResetRegistry::Registration reset("net::TrustSettings (awaited)", [] {
        std::lock_guard lock(awaited->mutex);
        awaited->file = {};
    });
    return *awaited;
}

std::shared_ptr<const TrustSettingsAuthorities> trustSettingsRead(const std::filesystem::path& file) {
    const auto bytes = base::AtomicFile::read(file);
    if (!bytes || bytes->empty()) {
        return nullptr;
    }
    auto authorities = std::make_shared<TrustSettingsAuthorities>();
    authorities->file = file;
    // The BIO reads the buffer in place without copying it, so bytes must outlive input; being
    // declared earlier, it is destroyed later.
    std::unique_ptr<BIO, decltype(&BIO_free)> input(BIO_new_mem_buf(bytes->data(), static_cast<int>(bytes->size())),
                                                    &BIO_free);
    // One file may hold several certificates. The loop stops at the first read that yields none,
    // normally the end of the data, and keeps those already read.
    while (input) {
        X509* certificate = PEM_read_bio_X509(input.get(), nullptr, nullptr, nullptr);
        if (!certificate) {
            break;
        }
        authorities->certificates.emplace_back(certificate);
    }
    if (authorities->certificates.empty()) {
        return nullptr;
    }
    return authorities;
}

// The authorities in force, once a file being written is there and read.
std::shared_ptr<const TrustSettingsAuthorities> trustSettingsCurrent() {
    TrustSettingsAwaited& awaited = trustSettingsAwaited();
    std::lock_guard lock(awaited.mutex);
    if (awaited.file.valid()) {
        std::filesystem::path file;
        try {
            // Blocks with the mutex held, so other callers queue behind it and the file is read
            // once. Whoever fulfils the future must not call into these settings first, or both
            // would wait for ever.
            file = awaited.file.get();
        } catch (const std::future_error&) {
            // the writer went away without a file
        }
        awaited.file = {};
        // An empty path or a file without certificates leaves the earlier authorities in force.
        if (auto read = file.empty() ? nullptr : trustSettingsRead(file)) {
            TrustSettingsCurrent::replace(std::move(read));
        }
    }
    return TrustSettingsCurrent::peek();
}

} // namespace

bool TrustSettings::setExtraCaFile(const std::filesystem::path& file) {
    // Read before the lock is taken: a bad file changes nothing, and even a file still awaited
    // stays awaited.
    auto authorities = trustSettingsRead(file);
    if (!authorities) {
        return false;
    }
    TrustSettingsAwaited& awaited = trustSettingsAwaited();
    std::lock_guard lock(awaited.mutex);
    // Drops an older future, which would otherwise be read at the next use and replace the
    // authorities set here.
    awaited.file = {};
    TrustSettingsCurrent::replace(std::move(authorities));
    return true;
}

void TrustSettings::setExtraCaFile(std::shared_future<std::filesystem::path> file) {
    TrustSettingsAwaited& awaited = trustSettingsAwaited();
    std::lock_guard lock(awaited.mutex);
    // Nothing is read yet. The earlier authorities stay until the next use waits for this file,
    // and a future set before it is forgotten.
    awaited.file = std::move(file);
}

void TrustSettings::clearExtraCaFile() {
    TrustSettingsAwaited& awaited = trustSettingsAwaited();
    std::lock_guard lock(awaited.mutex);
    awaited.file = {};
    TrustSettingsCurrent::take();
}

std::optional<std::filesystem::path> TrustSettings::extraCaFile() {
    const auto authorities = trustSettingsCurrent();
    if (!authorities) {
        return std::nullopt;
    }
    return authorities->file;
}

void TrustSettings::addExtraAuthorities(void* sslContext) {
    // May block until an awaited file is there. The reference taken here keeps the certificates
    // alive through the loop even if another thread replaces the set.
    const auto authorities = trustSettingsCurrent();
    if (!authorities || !sslContext) {
        return;
    }
    // The context keeps ownership of its store, so the pointer must not be freed here.
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    if (!store) {
        return;
    }
    // The store takes its own reference to a certificate it accepts, so it stays valid there after
    // this set is gone.
    for (const auto& certificate : authorities->certificates) {
        // A certificate already in the store is refused harmlessly.
        X509_STORE_add_cert(store, certificate.get());
    }
}

} // namespace net
