#include "KLBaseLibs/KLUUID.h"

#include "platform/base/ThreadExit.h"

#include <openssl/rand.h>

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <random>

#include <pthread.h>

namespace {

// The forks that led to this process: a child counts one more than its parent did. Counted by a fork handler and
// read for every id, where asking the kernel for the process id cost a system call each time. Nothing to reset
// between tests: it is a fact of the process.
unsigned forkCount() {
    static std::atomic<unsigned> count{0};
    static std::once_flag watching;
    std::call_once(watching,
                   [] { pthread_atfork(nullptr, nullptr, [] { count.fetch_add(1, std::memory_order_relaxed); }); });
    return count.load(std::memory_order_relaxed);
}

// Random bytes are fetched a few hundred at a time: one call to OpenSSL's generator costs about as much for
// 16 bytes as for 512, and an id is made for every message element received. A forked child fetches its own,
// so that it never hands out the ids its parent holds.
struct RandomStore {
    std::array<unsigned char, 512> bytes{};
    size_t used = bytes.size();
    unsigned forks = 0;

    void take(unsigned char* out, size_t count) {
        if (used + count > bytes.size() || forks != forkCount()) {
            refill();
        }
        std::memcpy(out, bytes.data() + used, count);
        // Bytes handed out are not kept.
        std::memset(bytes.data() + used, 0, count);
        used += count;
    }

    void refill() {
        if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
            std::random_device device; // the system's entropy when OpenSSL has none to give
            for (auto& byte : bytes) {
                byte = static_cast<unsigned char>(device());
            }
        }
        used = 0;
        forks = forkCount();
    }
};

} // namespace

std::string KLUUID::uuidString() {
    constinit thread_local base::ThreadOwned<RandomStore> store;
    std::array<unsigned char, 16> bytes{};
    store.get().take(bytes.data(), bytes.size());
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            out += '-';
        }
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0xF];
    }
    return out;
}
