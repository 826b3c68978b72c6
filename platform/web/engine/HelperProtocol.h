#pragma once
// What the client and its web helper process say to each other over their socket pair (SOCK_SEQPACKET): the
// calls of engine::Backend and engine::Page one way, the pages' events and answers the other. A packet is one
// message of at most kInline bytes; a longer one (a page's text, a cached picture) travels in a sealed memfd
// sent with it, and so do a strip's pixels. Every message is checked as it is read: a length, a count or a
// value out of range, a message of the wrong direction or bytes left over make the whole stream unreadable.
//
// Plain POSIX and the standard library only: the helper links this and GTK, the client this and no GTK.

#include "platform/base/Status.h"
#include "platform/web/engine/WebBackend.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace web::engine::wire {

// The largest packet, and the largest message (in its memfd) either side takes.
inline constexpr size_t kInline = 48 * 1024;
inline constexpr size_t kMaxMessage = 64 * 1024 * 1024;
// The widest and tallest strip, in pixels.
inline constexpr int kMaxStripSide = 16384;

enum class Type : uint16_t {
    // Client to helper. Start comes first and once.
    Start = 1,
    CreatePage,
    DestroyPage,
    BeginLoad,
    LoadUri,
    LoadBytes,
    Stop,
    Reload,
    GoBack,
    GoForward,
    Evaluate,
    Decide,
    Terminate,
    Resize,
    Pointer,
    Key,
    CommitText,
    SetUserAgent,
    TrustAuthority,
    CacheAnswer,
    Prewarm,
    ClearSiteData,
    // Answered by Synced once the helper has run every call before it.
    Sync,
    // Helper to client. Hello answers Start.
    Hello = 100,
    Event,
    Running,
    Evaluated,
    CacheRequest,
    SiteDataCleared,
    Synced,
};

// Who reads a stream: each side takes only the other's messages.
enum class Reader { Helper, Client };

// One message; each type uses the fields its comment in the encoder names.
struct Message {
    Type type = Type::Hello;
    uint64_t page = 0;
    // A load, a decision, a call or a cache request.
    uint64_t id = 0;
    // Decide: allow; Running: running; Evaluated, CacheAnswer: has a value; Start: serves a cache.
    bool flag = false;
    double x = 0;
    double y = 0;
    double scale = 0;
    int pointer = 0;
    // Uri, script, key, text, agent, authority, error; LoadBytes: data, mime type, encoding, base.
    std::string text;
    std::string text2;
    std::string text3;
    std::string text4;
    std::vector<uint8_t> body;
    Headers headers;
    PageEvent event;
};

// A packet as it travels: its bytes and the memfd sent with it (-1: none), owned by the packet.
struct Packet {
    Packet() = default;
    Packet(Packet&& other) noexcept;
    Packet& operator=(Packet&& other) noexcept;
    ~Packet();
    std::vector<uint8_t> bytes;
    int fd = -1;
};

// The packet of a message; nothing when a memfd cannot be made or the message is over kMaxMessage.
std::optional<Packet> encode(const Message& message);
// The message of a packet; fails (kFormatDomain) when it is malformed or of the wrong direction.
base::Result<Message> decode(Packet packet, Reader reader);

enum class Io { Done, Again, Closed, Failed };
// Sends one packet; Again: the socket is full (non-blocking), nothing was sent.
Io send(int socket, const Packet& packet);
// Reads one packet; Failed also for one that was cut short or carried more than one descriptor.
Io receive(int socket, Packet& packet);

} // namespace web::engine::wire
