#include "platform/web/engine/HelperProtocol.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace web::engine::wire {

namespace {

// The first byte of a packet: the message follows, or its size and the message is in the packet's memfd.
constexpr uint8_t kInlineForm = 0;
constexpr uint8_t kMemfdForm = 1;
constexpr uint32_t kMaxHeaders = 256;

class Out {
public:
    void u8(uint8_t v) { bytes.push_back(v); }
    void flag(bool v) { u8(v ? 1 : 0); }
    void u32(uint32_t v) { raw(&v, sizeof v); }
    void u64(uint64_t v) { raw(&v, sizeof v); }
    void i32(int32_t v) { raw(&v, sizeof v); }
    void f64(double v) { raw(&v, sizeof v); }
    void text(std::string_view v) {
        u32(uint32_t(std::min(v.size(), size_t(UINT32_MAX))));
        raw(v.data(), v.size());
    }
    void raw(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
    std::vector<uint8_t> bytes;
};

class In {
public:
    explicit In(std::span<const uint8_t> data) : data_(data) {}
    bool ok() const { return ok_; }
    bool atEnd() const { return pos_ == data_.size(); }
    uint8_t u8() {
        uint8_t v = 0;
        raw(&v, 1);
        return v;
    }
    bool flag() {
        const uint8_t v = u8();
        if (v > 1) {
            ok_ = false;
        }
        return v == 1;
    }
    uint32_t u32() { return get<uint32_t>(); }
    uint64_t u64() { return get<uint64_t>(); }
    int32_t i32() { return get<int32_t>(); }
    double f64() {
        const double v = get<double>();
        if (!std::isfinite(v)) {
            ok_ = false;
            return 0;
        }
        return v;
    }
    std::string text() {
        const uint32_t size = u32();
        if (!ok_ || size > data_.size() - pos_) {
            ok_ = false;
            return {};
        }
        std::string v(reinterpret_cast<const char*>(data_.data() + pos_), size);
        pos_ += size;
        return v;
    }
    std::vector<uint8_t> bytes() {
        const std::string v = text();
        return std::vector<uint8_t>(v.begin(), v.end());
    }

private:
    template <typename T> T get() {
        T v{};
        raw(&v, sizeof v);
        return v;
    }
    void raw(void* out, size_t size) {
        if (!ok_ || size > data_.size() - pos_) {
            ok_ = false;
            return;
        }
        std::memcpy(out, data_.data() + pos_, size);
        pos_ += size;
    }

    std::span<const uint8_t> data_;
    size_t pos_ = 0;
    bool ok_ = true;
};

bool fromHelper(Type type) {
    return uint16_t(type) >= uint16_t(Type::Hello);
}

bool known(uint16_t type) {
    return (type >= uint16_t(Type::Start) && type <= uint16_t(Type::Sync)) ||
           (type >= uint16_t(Type::Hello) && type <= uint16_t(Type::Synced));
}

size_t stripBytes(const PageEvent& event) {
    return size_t(event.pixelWidth) * 4 * size_t(event.pixelHeight);
}

void writeEvent(Out& w, const PageEvent& e) {
    w.u8(uint8_t(e.kind));
    w.u64(e.load);
    w.u64(e.id);
    w.text(e.uri);
    w.text(e.method);
    w.i32(e.navigationType);
    w.flag(e.redirect);
    w.flag(e.newWindow);
    w.flag(e.userGesture);
    w.text(e.errorDomain);
    w.i32(e.errorCode);
    w.text(e.errorMessage);
    w.text(e.title);
    w.flag(e.canGoBack);
    w.flag(e.canGoForward);
    w.f64(e.top);
    w.f64(e.height);
    w.i32(e.pixelWidth);
    w.i32(e.pixelHeight);
    w.flag(e.editing);
}

bool readEvent(In& r, PageEvent& e) {
    const uint8_t kind = r.u8();
    if (kind > uint8_t(PageEvent::Kind::Movie)) {
        return false;
    }
    e.kind = PageEvent::Kind(kind);
    e.load = r.u64();
    e.id = r.u64();
    e.uri = r.text();
    e.method = r.text();
    e.navigationType = r.i32();
    e.redirect = r.flag();
    e.newWindow = r.flag();
    e.userGesture = r.flag();
    e.errorDomain = r.text();
    e.errorCode = r.i32();
    e.errorMessage = r.text();
    e.title = r.text();
    e.canGoBack = r.flag();
    e.canGoForward = r.flag();
    e.top = r.f64();
    e.height = r.f64();
    e.pixelWidth = r.i32();
    e.pixelHeight = r.i32();
    e.editing = r.flag();
    if (!r.ok()) {
        return false;
    }
    if (e.kind == PageEvent::Kind::Strip) {
        return e.pixelWidth > 0 && e.pixelWidth <= kMaxStripSide && e.pixelHeight > 0 &&
               e.pixelHeight <= kMaxStripSide && e.top >= 0 && e.height > 0;
    }
    return e.pixelWidth == 0 && e.pixelHeight == 0;
}

std::vector<uint8_t> serialise(const Message& m) {
    Out w;
    w.u8(uint8_t(uint16_t(m.type) & 0xff));
    w.u8(uint8_t(uint16_t(m.type) >> 8));
    switch (m.type) {
    case Type::Start: // scale, page size, extensions folder, whether the client serves a cache
        w.f64(m.scale);
        w.f64(m.x);
        w.f64(m.y);
        w.text(m.text);
        w.flag(m.flag);
        break;
    case Type::CreatePage: // page, agent, size
        w.u64(m.page);
        w.text(m.text);
        w.f64(m.x);
        w.f64(m.y);
        break;
    case Type::DestroyPage:
    case Type::Stop:
    case Type::Reload:
    case Type::GoBack:
    case Type::GoForward:
    case Type::Terminate:
        w.u64(m.page);
        break;
    case Type::BeginLoad:
        w.u64(m.page);
        w.u64(m.id);
        break;
    case Type::LoadUri:
        w.u64(m.page);
        w.text(m.text);
        w.u32(uint32_t(m.headers.size()));
        for (const auto& [name, value] : m.headers) {
            w.text(name);
            w.text(value);
        }
        break;
    case Type::LoadBytes: // page, data, mime type, encoding, base address
        w.u64(m.page);
        w.text(m.text);
        w.text(m.text2);
        w.text(m.text3);
        w.text(m.text4);
        break;
    case Type::Evaluate: // page, call, script
        w.u64(m.page);
        w.u64(m.id);
        w.text(m.text);
        break;
    case Type::Decide:
        w.u64(m.page);
        w.u64(m.id);
        w.flag(m.flag);
        break;
    case Type::Resize:
        w.u64(m.page);
        w.f64(m.x);
        w.f64(m.y);
        break;
    case Type::Pointer:
        w.u64(m.page);
        w.u8(uint8_t(m.pointer));
        w.f64(m.x);
        w.f64(m.y);
        break;
    case Type::Key:
    case Type::CommitText:
    case Type::SetUserAgent:
    case Type::TrustAuthority:
        w.u64(m.page);
        w.text(m.text);
        break;
    case Type::CacheAnswer: // request, answered, mime type, encoding, body
        w.u64(m.id);
        w.flag(m.flag);
        w.text(m.text2);
        w.text(m.text3);
        w.text(std::string_view(reinterpret_cast<const char*>(m.body.data()), m.body.size()));
        break;
    case Type::Prewarm:
        break;
    case Type::ClearSiteData:
    case Type::SiteDataCleared:
    case Type::Sync:
    case Type::Synced:
        w.u64(m.id);
        break;
    case Type::Hello: // the start error, empty when the engine runs
        w.text(m.text);
        break;
    case Type::Event:
        w.u64(m.page);
        writeEvent(w, m.event);
        break;
    case Type::Running:
        w.u64(m.page);
        w.flag(m.flag);
        break;
    case Type::Evaluated: // call, answered, value, document address
        w.u64(m.id);
        w.flag(m.flag);
        w.text(m.text);
        w.text(m.text2);
        break;
    case Type::CacheRequest:
        w.u64(m.id);
        w.text(m.text);
        break;
    }
    return std::move(w.bytes);
}

bool parse(std::span<const uint8_t> bytes, Message& m) {
    In r(bytes);
    const uint16_t type = uint16_t(r.u8() | (r.u8() << 8));
    if (!r.ok() || !known(type)) {
        return false;
    }
    m.type = Type(type);
    switch (m.type) {
    case Type::Start:
        m.scale = r.f64();
        m.x = r.f64();
        m.y = r.f64();
        m.text = r.text();
        m.flag = r.flag();
        break;
    case Type::CreatePage:
        m.page = r.u64();
        m.text = r.text();
        m.x = r.f64();
        m.y = r.f64();
        break;
    case Type::DestroyPage:
    case Type::Stop:
    case Type::Reload:
    case Type::GoBack:
    case Type::GoForward:
    case Type::Terminate:
        m.page = r.u64();
        break;
    case Type::BeginLoad:
        m.page = r.u64();
        m.id = r.u64();
        break;
    case Type::LoadUri: {
        m.page = r.u64();
        m.text = r.text();
        const uint32_t count = r.u32();
        if (count > kMaxHeaders) {
            return false;
        }
        for (uint32_t i = 0; i < count && r.ok(); ++i) {
            std::string name = r.text();
            std::string value = r.text();
            m.headers.emplace_back(std::move(name), std::move(value));
        }
        break;
    }
    case Type::LoadBytes:
        m.page = r.u64();
        m.text = r.text();
        m.text2 = r.text();
        m.text3 = r.text();
        m.text4 = r.text();
        break;
    case Type::Evaluate:
        m.page = r.u64();
        m.id = r.u64();
        m.text = r.text();
        break;
    case Type::Decide:
        m.page = r.u64();
        m.id = r.u64();
        m.flag = r.flag();
        break;
    case Type::Resize:
        m.page = r.u64();
        m.x = r.f64();
        m.y = r.f64();
        break;
    case Type::Pointer:
        m.page = r.u64();
        m.pointer = r.u8();
        m.x = r.f64();
        m.y = r.f64();
        if (m.pointer > int(Page::Pointer::Motion)) {
            return false;
        }
        break;
    case Type::Key:
    case Type::CommitText:
    case Type::SetUserAgent:
    case Type::TrustAuthority:
        m.page = r.u64();
        m.text = r.text();
        break;
    case Type::CacheAnswer:
        m.id = r.u64();
        m.flag = r.flag();
        m.text2 = r.text();
        m.text3 = r.text();
        m.body = r.bytes();
        break;
    case Type::Prewarm:
        break;
    case Type::ClearSiteData:
    case Type::SiteDataCleared:
    case Type::Sync:
    case Type::Synced:
        m.id = r.u64();
        break;
    case Type::Hello:
        m.text = r.text();
        break;
    case Type::Event:
        m.page = r.u64();
        if (!readEvent(r, m.event)) {
            return false;
        }
        break;
    case Type::Running:
        m.page = r.u64();
        m.flag = r.flag();
        break;
    case Type::Evaluated:
        m.id = r.u64();
        m.flag = r.flag();
        m.text = r.text();
        m.text2 = r.text();
        break;
    case Type::CacheRequest:
        m.id = r.u64();
        m.text = r.text();
        break;
    }
    return r.ok() && r.atEnd();
}

// A memfd holding the bytes, sealed so that neither side can change its size once it is sent.
int sealedMemfd(const void* data, size_t size) {
    const int fd = memfd_create("kelvor-web", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) {
        return -1;
    }
    const auto* p = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, p + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            close(fd);
            return -1;
        }
        done += size_t(n);
    }
    if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The memfd's bytes, when it is sealed against shrinking and exactly `size` long.
std::optional<std::vector<uint8_t>> readMemfd(int fd, size_t size) {
    struct stat info {};
    const int seals = fcntl(fd, F_GET_SEALS);
    if (seals < 0 || !(seals & F_SEAL_SHRINK) || fstat(fd, &info) != 0 || info.st_size < 0 ||
        size_t(info.st_size) != size) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(size);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pread(fd, bytes.data() + done, size - done, off_t(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return std::nullopt;
        }
        done += size_t(n);
    }
    return bytes;
}

} // namespace

Packet::Packet(Packet&& other) noexcept : bytes(std::move(other.bytes)), fd(std::exchange(other.fd, -1)) {}

Packet& Packet::operator=(Packet&& other) noexcept {
    if (this != &other) {
        if (fd >= 0) {
            close(fd);
        }
        bytes = std::move(other.bytes);
        fd = std::exchange(other.fd, -1);
    }
    return *this;
}

Packet::~Packet() {
    if (fd >= 0) {
        close(fd);
    }
}

std::optional<Packet> encode(const Message& message) {
    std::vector<uint8_t> body = serialise(message);
    Packet packet;
    const bool strip = message.type == Type::Event && message.event.kind == PageEvent::Kind::Strip;
    if (strip) {
        if (!message.event.pixels || message.event.pixels->size() != stripBytes(message.event) ||
            body.size() + 1 > kInline) {
            return std::nullopt;
        }
        packet.fd = sealedMemfd(message.event.pixels->data(), message.event.pixels->size());
        if (packet.fd < 0) {
            return std::nullopt;
        }
    }
    if (body.size() + 1 <= kInline) {
        packet.bytes.reserve(body.size() + 1);
        packet.bytes.push_back(kInlineForm);
        packet.bytes.insert(packet.bytes.end(), body.begin(), body.end());
        return packet;
    }
    if (body.size() > kMaxMessage) {
        return std::nullopt;
    }
    packet.fd = sealedMemfd(body.data(), body.size());
    if (packet.fd < 0) {
        return std::nullopt;
    }
    Out w;
    w.u8(kMemfdForm);
    w.u32(uint32_t(body.size()));
    packet.bytes = std::move(w.bytes);
    return packet;
}

std::optional<Message> decode(Packet packet, Reader reader) {
    if (packet.bytes.empty()) {
        return std::nullopt;
    }
    Message message;
    const std::span<const uint8_t> rest(packet.bytes.data() + 1, packet.bytes.size() - 1);
    if (packet.bytes[0] == kMemfdForm) {
        if (rest.size() != 4 || packet.fd < 0) {
            return std::nullopt;
        }
        uint32_t size = 0;
        std::memcpy(&size, rest.data(), 4);
        // A message that would have fitted a packet has no business in a memfd.
        if (size + 1 <= kInline || size > kMaxMessage) {
            return std::nullopt;
        }
        const auto body = readMemfd(packet.fd, size);
        if (!body || !parse(*body, message) ||
            (message.type == Type::Event && message.event.kind == PageEvent::Kind::Strip)) {
            return std::nullopt;
        }
    } else if (packet.bytes[0] == kInlineForm) {
        if (!parse(rest, message)) {
            return std::nullopt;
        }
        const bool strip = message.type == Type::Event && message.event.kind == PageEvent::Kind::Strip;
        if (strip != (packet.fd >= 0)) {
            return std::nullopt;
        }
        if (strip) {
            auto pixels = readMemfd(packet.fd, stripBytes(message.event));
            if (!pixels) {
                return std::nullopt;
            }
            message.event.pixels = std::make_shared<std::vector<uint8_t>>(std::move(*pixels));
        }
    } else {
        return std::nullopt;
    }
    if (fromHelper(message.type) != (reader == Reader::Client)) {
        return std::nullopt;
    }
    return message;
}

Io send(int socket, const Packet& packet) {
    iovec part{const_cast<uint8_t*>(packet.bytes.data()), packet.bytes.size()};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (packet.fd >= 0) {
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        cmsghdr* item = CMSG_FIRSTHDR(&header);
        item->cmsg_level = SOL_SOCKET;
        item->cmsg_type = SCM_RIGHTS;
        item->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(item), &packet.fd, sizeof(int));
    }
    while (true) {
        const ssize_t sent = sendmsg(socket, &header, MSG_NOSIGNAL);
        if (sent >= 0) {
            return Io::Done;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return Io::Again;
        }
        return errno == EPIPE || errno == ECONNRESET ? Io::Closed : Io::Failed;
    }
}

Io receive(int socket, Packet& packet) {
    packet = Packet();
    packet.bytes.resize(kInline);
    iovec part{packet.bytes.data(), packet.bytes.size()};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    ssize_t got = -1;
    do {
        got = recvmsg(socket, &header, MSG_CMSG_CLOEXEC);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        return errno == EAGAIN || errno == EWOULDBLOCK ? Io::Again : errno == ECONNRESET ? Io::Closed : Io::Failed;
    }
    // Whatever descriptors came are the packet's, so that they are closed with it.
    for (cmsghdr* item = CMSG_FIRSTHDR(&header); item; item = CMSG_NXTHDR(&header, item)) {
        if (item->cmsg_level != SOL_SOCKET || item->cmsg_type != SCM_RIGHTS) {
            continue;
        }
        const size_t count = (item->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count; ++i) {
            int fd = -1;
            std::memcpy(&fd, CMSG_DATA(item) + i * sizeof(int), sizeof(int));
            if (packet.fd < 0) {
                packet.fd = fd;
            } else {
                close(fd);
                header.msg_flags |= MSG_CTRUNC;
            }
        }
    }
    if (got == 0) {
        return Io::Closed;
    }
    if (header.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) {
        return Io::Failed;
    }
    packet.bytes.resize(size_t(got));
    return Io::Done;
}

} // namespace web::engine::wire
