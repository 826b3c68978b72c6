// The client reads every message of its web helper, and the helper every call of the client: no packet may crash
// either, and what one reads must read the same when sent again.
#include "platform/web/engine/HelperProtocol.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace web::engine;

// The first byte: which side reads (bit 0) and whether the last bytes after a split go into a sealed memfd sent
// with the packet (bit 1), the second where the packet ends and the memfd begins.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const auto reader = (data[0] & 1) ? wire::Reader::Client : wire::Reader::Helper;
    const bool withFd = data[0] & 2;
    const size_t rest = size - 2;
    const size_t split = withFd ? std::min(rest, size_t(data[1])) : rest;
    wire::Packet packet;
    packet.bytes.assign(data + 2, data + 2 + split);
    if (withFd) {
        packet.fd = memfd_create("fuzz", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        if (packet.fd < 0 || write(packet.fd, data + 2 + split, rest - split) != ssize_t(rest - split)) {
            return 0;
        }
        if (data[0] & 4) {
            fcntl(packet.fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE);
        }
    }
    const auto message = wire::decode(std::move(packet), reader);
    if (!message) {
        return 0;
    }
    auto again = wire::encode(*message);
    if (!again) {
        std::abort();
    }
    const auto reread = wire::decode(std::move(*again), reader);
    if (!reread || reread->type != message->type || reread->page != message->page || reread->id != message->id ||
        reread->text != message->text || reread->body != message->body || reread->event.uri != message->event.uri) {
        std::abort();
    }
    return 0;
}
