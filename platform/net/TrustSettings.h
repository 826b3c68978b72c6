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
// Not for: client certificates, pinning.

#include <filesystem>
#include <optional>

namespace net {

class TrustSettings {
public:
    // Reads the PEM file's certificates and trusts them from now on; false (and the earlier setting kept)
    // when the file cannot be read or holds no certificate.
    static bool setExtraCaFile(const std::filesystem::path& file);
    static void clearExtraCaFile();
    static std::optional<std::filesystem::path> extraCaFile();

    // Adds the extra authorities to an OpenSSL SSL_CTX's store (libcurl's context callback).
    static void addExtraAuthorities(void* sslContext);
};

} // namespace net
