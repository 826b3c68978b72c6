#pragma once
// The process-wide extra certificate authority that HTTPS transfers trust beside the system's own: the
// stand-in's hosts sign their certificates with an authority made at run time, and the client must reach them
// with verification on. Verification of the peer and of its host name never turns off; an authority set here
// only adds to what is trusted.
//
//     net::TrustSettings::setExtraCaFile(dataDir / "stand-in-ca.pem");
//
// Any thread. Transfers started after the call see the change. Tests: the setting ends with the test
// (base::ResetRegistry).
//
// An authority still being made (the stand-in makes its keys once the client's first frame shows) is set as a
// future file: a transfer that sets up TLS meanwhile waits for it on its own thread.
// Not for: client certificates, pinning.

#include <filesystem>
#include <future>
#include <optional>

namespace net {

class TrustSettings {
public:
    // Reads the PEM file's certificates and trusts them from now on; false (and the earlier setting kept)
    // when the file cannot be read or holds no certificate.
    static bool setExtraCaFile(const std::filesystem::path& file);
    // Trusts the file once it is written, as above; an empty path, or a writer that gave up, sets nothing.
    static void setExtraCaFile(std::shared_future<std::filesystem::path> file);
    static void clearExtraCaFile();
    // Waits for a file still being written.
    static std::optional<std::filesystem::path> extraCaFile();

    // Adds the extra authorities to an OpenSSL SSL_CTX's store (libcurl's context callback).
    static void addExtraAuthorities(void* sslContext);
};

} // namespace net
