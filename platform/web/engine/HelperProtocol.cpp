/*
 * Turns messages between the client and the helper into packets and back, and moves packets over a
 * socket with at most one descriptor each. Sending goes through encode, which lists a message's
 * fields as bytes and puts a large body, or a strip's pixels, in a sealed memfd, and then through
 * send. Receiving runs the other way: receive fills a Packet, and decode checks its form, size,
 * seals, fields and direction before handing out a Message. Both ways share one field list, so
 * writer and reader agree on order. A Packet owns its descriptor throughout, so a failure at any
 * step still closes it.
 */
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
// The most header pairs In accepts; a larger count fails the message before any pair is read.
constexpr uint32_t kMaxHeaders = 256;

// Writes the fields of a message; In reads them back through the same list (fields() below).
class Out {
public:
    // Numbers travel as their bytes in memory, with no byte order fixed, which works because both
    // ends run on one machine.
    void field(uint64_t v) { raw(&v, sizeof v); }
    void field(double v) { raw(&v, sizeof v); }
    void field(int v) {
        const int32_t fixed = v;
        raw(&fixed, sizeof fixed);
    }
    void field(bool v) { bytes.push_back(v ? 1 : 0); }
    void field(PageEvent::Kind v) { bytes.push_back(uint8_t(v)); }
    // The length goes first as 8 bytes, then the characters with no terminator: "ab" takes 10
    // bytes.
    void field(std::string_view v) {
        field(uint64_t(v.size()));
        raw(v.data(), v.size());
    }
    void field(const std::vector<uint8_t>& v) {
        field(std::string_view(reinterpret_cast<const char*>(v.data()), v.size()));
    }
    void field(const Headers& v) {
        field(uint64_t(v.size()));
        for (const auto& [name, value] : v) {
            field(std::string_view(name));
            field(std::string_view(value));
        }
    }
    void type(Type v) { field(uint64_t(v)); }
    void raw(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
    std::vector<uint8_t> bytes;
};

// Reads what Out wrote. The first failed check clears ok_ for good, and later reads then copy
// nothing, so a caller can run a whole field list and ask ok() once at the end. Values read before
// or after a failure must not be used.
class In {
public:
    explicit In(std::span<const uint8_t> data) : data_(data) {}
    bool ok() const { return ok_; }
    bool atEnd() const { return pos_ == data_.size(); }
    void field(uint64_t& v) { raw(&v, sizeof v); }
    void field(double& v) {
        raw(&v, sizeof v);
        // Infinity and NaN are refused here, so code that uses a decoded message need not expect
        // them.
        check(std::isfinite(v));
    }
    void field(int& v) {
        int32_t fixed = 0;
        raw(&fixed, sizeof fixed);
        v = fixed;
    }
    void field(bool& v) {
        // Read as a number first: a bool holding a byte other than 0 or 1 would be undefined
        // behaviour.
        uint8_t byte = 0;
        raw(&byte, 1);
        check(byte <= 1);
        v = byte == 1;
    }
    void field(PageEvent::Kind& v) {
        uint8_t byte = 0;
        raw(&byte, 1);
        // Movie is the upper bound, so a kind numbered after it is refused until this line
        // changes.
        check(byte <= uint8_t(PageEvent::Kind::Movie));
        v = PageEvent::Kind(byte);
    }
    void field(std::string& v) {
        // The size is checked against the bytes left before anything is allocated, so a false
        // length cannot ask for a huge string.
        const auto size = length();
        if (ok_) {
            v.assign(reinterpret_cast<const char*>(data_.data() + pos_), size);
            pos_ += size;
        }
    }
    void field(std::vector<uint8_t>& v) {
        const auto size = length();
        if (ok_) {
            v.assign(data_.data() + pos_, data_.data() + pos_ + size);
            pos_ += size;
        }
    }
    void field(Headers& v) {
        uint64_t count = 0;
        field(count);
        check(count <= kMaxHeaders);
        // Testing ok_ ends the loop at once on a refused count or a pair cut short; otherwise a
        // huge count would go on adding empty pairs.
        for (uint64_t i = 0; i < count && ok_; ++i) {
            std::pair<std::string, std::string> header;
            field(header.first);
            field(header.second);
            v.push_back(std::move(header));
        }
    }
    void check(bool good) { ok_ = ok_ && good; }

private:
    // A length that the bytes left can hold.
    size_t length() {
        uint64_t size = 0;
        field(size);
        // pos_ never passes the end, so the subtraction cannot wrap, whereas pos_ + size could.
        // With 10 bytes left, a size of 11 fails and 0 is returned.
        check(size <= data_.size() - pos_);
        return ok_ ? size_t(size) : 0;
    }
    void raw(void* out, size_t size) {
        check(size <= data_.size() - pos_);
        if (ok_) {
            std::memcpy(out, data_.data() + pos_, size);
            pos_ += size;
        }
    }

    std::span<const uint8_t> data_;
    size_t pos_ = 0;
    bool ok_ = true;
};

bool fromHelper(Type type) {
    // Relies on the enum's order: the helper's types are numbered from Hello up, the client's
    // below it.
    return uint16_t(type) >= uint16_t(Type::Hello);
}

bool known(uint64_t type) {
    // Two ranges, one for each direction; a new type must fall inside one of them. The full 64-bit
    // number is tested before parse casts it to Type, so a value too large is refused, not cut
    // down to a known one.
    return (type >= uint16_t(Type::Start) && type <= uint16_t(Type::Sync)) ||
           (type >= uint16_t(Type::Hello) && type <= uint16_t(Type::Synced));
}

size_t stripBytes(const PageEvent& event) {
    // Four bytes a pixel with no padding between rows: 100 by 50 gives 20000. Widening before the
    // multiplication keeps a large product from overflowing int.
    return size_t(event.pixelWidth) * 4 * size_t(event.pixelHeight);
}

// The fields of each type of message, in the order they travel; M is Message to read, const Message to write.
template <typename IO, typename M> void fields(IO& io, M& m) {
    // m.type must be set before the call, since it picks the list. Fields that a type does not
    // list are not sent and keep their defaults at the reader. Changing an order here changes it
    // for both ends at once.
    auto& e = m.event;
    switch (m.type) {
    case Type::Start: // scale, page size, extensions folder, whether the client serves a cache
        io.field(m.scale), io.field(m.x), io.field(m.y), io.field(m.text), io.field(m.flag);
        break;
    case Type::CreatePage: // page, agent, size
        io.field(m.page), io.field(m.text), io.field(m.x), io.field(m.y);
        break;
    case Type::DestroyPage:
    case Type::Stop:
    case Type::Reload:
    case Type::GoBack:
    case Type::GoForward:
    case Type::Terminate:
        io.field(m.page);
        break;
    case Type::BeginLoad:
        io.field(m.page), io.field(m.id);
        break;
    case Type::LoadUri:
        io.field(m.page), io.field(m.text), io.field(m.headers);
        break;
    case Type::LoadBytes: // page, data, mime type, encoding, base address
        io.field(m.page), io.field(m.text), io.field(m.text2), io.field(m.text3), io.field(m.text4);
        break;
    case Type::Evaluate:     // page, call, script
    case Type::CacheRequest: // request, address (page unused)
        io.field(m.page), io.field(m.id), io.field(m.text);
        break;
    case Type::Decide:  // page, decision, allow
    case Type::Running: // page, (id unused), running
        io.field(m.page), io.field(m.id), io.field(m.flag);
        break;
    case Type::Resize:
    case Type::Pointer:
        // Resize shares the list with Pointer, so it carries a pointer value that the helper does
        // not look at.
        io.field(m.page), io.field(m.pointer), io.field(m.x), io.field(m.y);
        break;
    case Type::Key:
    case Type::CommitText:
    case Type::SetUserAgent:
    case Type::TrustAuthority:
    case Type::Hello: // (page unused), the start error: empty when the engine runs
        io.field(m.page), io.field(m.text);
        break;
    case Type::CacheAnswer: // request, answered, mime type, encoding, body
    case Type::Evaluated:   // call, answered, value, document address (in text2)
        // The helper takes a CacheAnswer from text2, text3 and body, and fills text and text2 of
        // an Evaluated; the rest travels empty.
        io.field(m.id), io.field(m.flag), io.field(m.text), io.field(m.text2), io.field(m.text3), io.field(m.body);
        break;
    case Type::Prewarm:
        break;
    case Type::ClearSiteData:
    case Type::SiteDataCleared:
    case Type::Sync:
    case Type::Synced:
        io.field(m.id);
        break;
    case Type::Event:
        // Every kind of event sends all of these. The pixels are not among them: they travel in
        // the packet's memfd.
        io.field(m.page), io.field(e.kind), io.field(e.load), io.field(e.id), io.field(e.uri), io.field(e.method);
        io.field(e.navigationType), io.field(e.redirect), io.field(e.newWindow), io.field(e.userGesture);
        io.field(e.errorDomain), io.field(e.errorCode), io.field(e.errorMessage), io.field(e.title);
        io.field(e.canGoBack), io.field(e.canGoForward), io.field(e.top), io.field(e.height);
        io.field(e.pixelWidth), io.field(e.pixelHeight), io.field(e.editing), io.field(e.mainFrame);
        break;
    }
}

std::vector<uint8_t> serialise(const Message& m) {
    Out w;
    w.type(m.type);
    fields(w, m);
    // The move is spelled out because a member of a local is not moved on return by itself.
    return std::move(w.bytes);
}

// What the fields alone cannot say: values in range, a strip of a sensible size.
bool sensible(const Message& m) {
    // The helper casts this number straight to Page::Pointer, so its range has to be settled here.
    if (m.type == Type::Pointer && (m.pointer < 0 || m.pointer > int(Page::Pointer::Motion))) {
        return false;
    }
    if (m.type != Type::Event) {
        return true;
    }
    const PageEvent& e = m.event;
    if (e.kind == PageEvent::Kind::Strip) {
        // Bounding both sides above zero also keeps stripBytes meaningful, as decode uses its
        // result for the size to map.
        return e.pixelWidth > 0 && e.pixelWidth <= kMaxStripSide && e.pixelHeight > 0 &&
               e.pixelHeight <= kMaxStripSide && e.top >= 0 && e.height > 0;
    }
    return e.pixelWidth == 0 && e.pixelHeight == 0;
}

// Expects a fresh message, as headers are appended to what is there. Bytes left over after the
// last field fail it just as missing ones do.
bool parse(std::span<const uint8_t> bytes, Message& m) {
    In r(bytes);
    uint64_t type = 0;
    r.field(type);
    if (!r.ok() || !known(type)) {
        return false;
    }
    m.type = Type(type);
    fields(r, m);
    return r.ok() && r.atEnd() && sensible(m);
}

// A memfd holding the bytes, sealed so that neither side can change them once they are sent.
int sealedMemfd(const void* data, size_t size) {
    // Without MFD_ALLOW_SEALING the seals below would be refused; MFD_CLOEXEC keeps the descriptor
    // out of programs started meanwhile.
    const int fd = memfd_create("kelvor-web", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) {
        return -1;
    }
    const auto* p = static_cast<const uint8_t*>(data);
    size_t done = 0;
    // write may take only part of the data, so each round goes on from done; a result of 0 counts
    // as failure, or the loop could spin.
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
    // Sealed only after the last write, since F_SEAL_WRITE stops further ones. F_SEAL_SEAL then
    // fixes the set of seals itself.
    if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The memfd's bytes, when it is sealed against shrinking and exactly `size` long.
std::optional<std::vector<uint8_t>> readMemfd(int fd, size_t size) {
    struct stat info {};
    const int seals = fcntl(fd, F_GET_SEALS);
    // F_GET_SEALS fails on a descriptor that does not support seals, which refuses it too. A write
    // seal is not asked for, because the bytes are copied out before they are parsed.
    if (seals < 0 || !(seals & F_SEAL_SHRINK) || fstat(fd, &info) != 0 || info.st_size < 0 ||
        size_t(info.st_size) != size) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(size);
    size_t done = 0;
    while (done < size) {
        // pread names its own offset: the descriptor shares its file position with the sender's,
        // which writing left at the end, so a plain read would find nothing.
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

// The memfd mapped for reading, when it is sealed (so that it can neither shrink under the reader, which would
// fault, nor change) and exactly `size` long.
std::shared_ptr<const uint8_t> mapMemfd(int fd, size_t size) {
    struct stat info {};
    const int seals = fcntl(fd, F_GET_SEALS);
    // Both seals must be set, hence the comparison with the whole mask; a test for non-zero would
    // accept either alone. Size 0 is refused because mmap cannot map nothing.
    if (size == 0 || seals < 0 || (seals & (F_SEAL_SHRINK | F_SEAL_WRITE)) != (F_SEAL_SHRINK | F_SEAL_WRITE) ||
        fstat(fd, &info) != 0 || info.st_size < 0 || size_t(info.st_size) != size) {
        return nullptr;
    }
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) {
        return nullptr;
    }
    // The mapping outlasts the descriptor, so the packet may close its fd while the pixels are in
    // use; the last owner unmaps them.
    return std::shared_ptr<const uint8_t>(static_cast<const uint8_t*>(mapped),
                                          [size](const uint8_t* at) { munmap(const_cast<uint8_t*>(at), size); });
}

} // namespace

// The source is left with -1, meaning no descriptor, so exactly one packet closes it.
Packet::Packet(Packet&& other) noexcept : bytes(std::move(other.bytes)), fd(std::exchange(other.fd, -1)) {}

Packet& Packet::operator=(Packet&& other) noexcept {
    // Without this test, assigning a packet to itself would close the descriptor it is meant to
    // keep.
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

// Gives nothing when a strip's pixels do not match its stated size, when a body is too large or
// when the memfd cannot be made.
std::optional<Packet> encode(const Message& message) {
    std::vector<uint8_t> body = serialise(message);
    Packet packet;
    const bool strip = message.type == Type::Event && message.event.kind == PageEvent::Kind::Strip;
    if (strip) {
        // A packet carries one descriptor and a strip needs it for the pixels, so its fields must
        // fit inline. The 1 added is the form byte.
        if (message.event.pixels.size() != stripBytes(message.event) || body.size() + 1 > kInline) {
            return std::nullopt;
        }
        packet.fd = sealedMemfd(message.event.pixels.data(), message.event.pixels.size());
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
    w.bytes.push_back(kMemfdForm);
    // The packet itself is then 9 bytes: the form and the body's size, which the reader compares
    // with the memfd's.
    w.field(uint64_t(body.size()));
    packet.bytes = std::move(w.bytes);
    return packet;
}

// Takes the packet by value, so its descriptor is closed on every return.
base::Result<Message> decode(Packet packet, Reader reader) {
    if (packet.bytes.empty()) {
        return base::fail(base::kFormatDomain, 0, "helper message: an empty packet");
    }
    Message message;
    const std::span<const uint8_t> rest(packet.bytes.data() + 1, packet.bytes.size() - 1);
    if (packet.bytes[0] == kMemfdForm) {
        uint64_t size = 0;
        // Only the size may follow the form byte. The largest 64-bit size wraps to 0 when 1 is
        // added and so is refused as too small.
        In r(rest);
        r.field(size);
        // A message that would have fitted a packet has no business in a memfd.
        if (!r.ok() || !r.atEnd() || packet.fd < 0 || size + 1 <= kInline || size > kMaxMessage) {
            return base::fail(base::kFormatDomain, 0, "helper message: a memfd form out of bounds or without its fd");
        }
        const auto body = readMemfd(packet.fd, size);
        if (!body) {
            return base::fail(base::kFormatDomain, 0, "helper message: a memfd unsealed or of another size");
        }
        // A strip cannot come this way, as the one descriptor holds the body and leaves no place
        // for pixels.
        if (!parse(*body, message) || (message.type == Type::Event && message.event.kind == PageEvent::Kind::Strip)) {
            return base::fail(base::kFormatDomain, 0, "helper message: a memfd body that does not read");
        }
    } else if (packet.bytes[0] == kInlineForm) {
        if (!parse(rest, message)) {
            return base::fail(base::kFormatDomain, 0, "helper message: a body that does not read");
        }
        const bool strip = message.type == Type::Event && message.event.kind == PageEvent::Kind::Strip;
        // An fd must be there exactly when the message is a strip; either one alone is refused.
        if (strip != (packet.fd >= 0)) {
            return base::fail(base::kFormatDomain, 0,
                              "helper message: a strip without its pixels, or an fd without a strip");
        }
        if (strip) {
            const size_t size = stripBytes(message.event);
            auto pixels = mapMemfd(packet.fd, size);
            if (!pixels) {
                return base::fail(base::kFormatDomain, 0, "helper message: strip pixels unsealed or too few");
            }
            // The span only points into the mapping, and pixelsHeld keeps that alive, so a copy of
            // the span must not outlive it. The span is made first because the move empties
            // pixels.
            message.event.pixels = std::span<const uint8_t>(pixels.get(), size);
            message.event.pixelsHeld = std::move(pixels);
        }
    } else {
        return base::fail(base::kFormatDomain, 0, "helper message: an unknown form");
    }
    // The client may read only the helper's types and the helper only the client's: a Hello that
    // reaches the helper fails here.
    if (fromHelper(message.type) != (reader == Reader::Client)) {
        return base::fail(base::kFormatDomain, 0, "helper message: of the wrong direction");
    }
    return message;
}

// Leaves the packet unchanged and still owner of its fd, as the receiver gets a descriptor of its
// own. After Io::Again the same packet can be sent again.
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
        // cmsg_len leaves out the trailing padding that msg_controllen includes.
        item->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(item), &packet.fd, sizeof(int));
    }
    while (true) {
        // MSG_NOSIGNAL turns a closed peer into EPIPE, reported as Closed, instead of a SIGPIPE
        // that could end the process.
        const ssize_t sent = sendmsg(socket, &header, MSG_NOSIGNAL);
        // The count is not compared with the packet's size: this relies on a socket that keeps
        // message boundaries, as receive does in taking one read for one packet.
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
    // Closes any descriptor the caller's packet still holds before it is reused.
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
        // Close-on-exec is set as the descriptor arrives, leaving no moment in which another
        // thread could start a program that inherits it.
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
        // The length less its header, in ints. The aligned buffer can have room for more than one:
        // on 64-bit Linux, 24 - 16 = 8 bytes make two.
        const size_t count = (item->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count; ++i) {
            int fd = -1;
            std::memcpy(&fd, CMSG_DATA(item) + i * sizeof(int), sizeof(int));
            if (packet.fd < 0) {
                packet.fd = fd;
            } else {
                close(fd);
                // A second descriptor breaks the rule of one a packet; setting this flag makes the
                // check below fail the whole packet.
                header.msg_flags |= MSG_CTRUNC;
            }
        }
    }
    // An end of stream reads as 0 bytes. A real packet is never empty, since encode puts a form
    // byte first.
    if (got == 0) {
        return Io::Closed;
    }
    // Data or descriptors were cut off, so what did arrive cannot be read as a whole message.
    if (header.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) {
        return Io::Failed;
    }
    packet.bytes.resize(size_t(got));
    return Io::Done;
}

} // namespace web::engine::wire
