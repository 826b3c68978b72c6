/*
 * Turns MPEG audio bytes into mono 16-bit samples through libmpg123 and, separately, cuts a byte
 * stream into frames by reading headers alone. The packet decoder feeds one mpg123 handle and
 * drains it on each call; decoding a whole file is one such call on a fresh decoder. The stream
 * parser holds bytes back until a frame is complete, locks onto the first frame that a matching
 * one follows, then reports packets and their offsets. Durations of MP3 files come from the same
 * parser, so they need no decoder library; Ogg and WAV files are measured from their own
 * containers.
 */
#include "platform/media/Mp3.h"

#include "platform/base/SharedLibrary.h"

#include <mpg123.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>

namespace media {

namespace {

// One MPEG audio frame header, decoded.
struct FrameHeader {
    int version = 0; // 1: MPEG-1, 2: MPEG-2, 3: MPEG-2.5
    int layer = 0;
    int bitRate = 0; // bits per second
    int sampleRate = 0;
    int channels = 0;
    // Whole frame in bytes, header and padding included, so a frame's start plus this is where the
    // next header should be.
    uint32_t length = 0;
    uint32_t samples = 0;

    // Bit rate and channels are left out because they may change between frames, as in variable
    // bit rate files. The three compared fields fix the samples per frame and the rate, which the
    // duration arithmetic takes as constant.
    bool sameStream(const FrameHeader& o) const {
        return version == o.version && layer == o.layer && sampleRate == o.sampleRate;
    }
};

// Needs four readable bytes at p; callers check that first. Nothing is returned for a missing sync
// pattern, for reserved field values, or for bit rate index 0, which gives no rate to compute a
// length from.
std::optional<FrameHeader> parseHeader(const uint8_t* p) {
    if (p[0] != 0xff || (p[1] & 0xe0) != 0xe0) {
        return std::nullopt;
    }
    // The tables hold kbit/s by the four-bit index. Their zero entries at both ends are not read,
    // as indexes 0 and 15 are rejected before the lookup.
    static constexpr std::array<int, 16> kV1L1 = {0,   32,  64,  96,  128, 160, 192, 224,
                                                  256, 288, 320, 352, 384, 416, 448, 0};
    static constexpr std::array<int, 16> kV1L2 = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0};
    static constexpr std::array<int, 16> kV1L3 = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static constexpr std::array<int, 16> kV2L1 = {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0};
    static constexpr std::array<int, 16> kV2L23 = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    static constexpr std::array<int, 3> kRates = {44100, 48000, 32000};
    const int versionBits = (p[1] >> 3) & 3;
    const int layerBits = (p[1] >> 1) & 3;
    const int rateIndex = (p[2] >> 2) & 3;
    const int bitIndex = p[2] >> 4;
    // Turning away rate index 3 also keeps the lookup in kRates, which has three entries, within
    // bounds.
    if (versionBits == 1 || layerBits == 0 || rateIndex == 3 || bitIndex == 0 || bitIndex == 15) {
        return std::nullopt;
    }
    FrameHeader h;
    h.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 3;
    h.layer = 4 - layerBits;
    // Each lower version halves the rate: index 0 is 44100 Hz for MPEG-1, 22050 for MPEG-2 and
    // 11025 for MPEG-2.5.
    h.sampleRate = kRates[static_cast<std::size_t>(rateIndex)] >> (h.version - 1);
    const auto b = static_cast<std::size_t>(bitIndex);
    int kbps = 0;
    if (h.version == 1) {
        kbps = h.layer == 1 ? kV1L1[b] : h.layer == 2 ? kV1L2[b] : kV1L3[b];
    } else {
        kbps = h.layer == 1 ? kV2L1[b] : kV2L23[b];
    }
    h.bitRate = kbps * 1000;
    const int padding = (p[2] >> 1) & 1;
    h.channels = (p[3] >> 6) == 3 ? 1 : 2;
    if (h.layer == 1) {
        h.samples = 384;
        h.length = static_cast<uint32_t>((12 * h.bitRate / h.sampleRate + padding) * 4);
    } else {
        h.samples = (h.layer == 3 && h.version != 1) ? 576 : 1152;
        // Samples over 8 turns bits per second into bytes per frame. For 1152 samples the factor
        // is 144, so 128 kbit/s at 44100 Hz gives 417 bytes, or 418 with padding.
        const int factor = static_cast<int>(h.samples) / 8;
        h.length = static_cast<uint32_t>(factor * h.bitRate / h.sampleRate + padding);
    }
    if (h.length < 4) {
        return std::nullopt;
    }
    return h;
}

// libmpg123, opened by the first MP3 decoded rather than by the loader at every start.
struct Mpg123Library : base::OpenedLibrary<Mpg123Library> {
    // The entry points are filled in by open(). Two names end in an underscore because new and
    // delete are C++ keywords.
    decltype(&::mpg123_new) new_ = nullptr;
    decltype(&::mpg123_delete) delete_ = nullptr;
    decltype(&::mpg123_param2) param = nullptr;
    decltype(&::mpg123_format_none) format_none = nullptr;
    decltype(&::mpg123_format) format = nullptr;
    decltype(&::mpg123_open_feed) open_feed = nullptr;
    decltype(&::mpg123_decode) decode = nullptr;
    decltype(&::mpg123_getformat) getformat = nullptr;
    decltype(&::mpg123_close) close = nullptr;

    static base::Result<Mpg123Library> open() {
        decltype(&::mpg123_init) init = nullptr;
        auto mpg123 = base::SharedLibrary::load<Mpg123Library>(
            "libmpg123.so.0", "libmpg123-dev", [&](base::SharedLibrary& lib, Mpg123Library& table) {
                lib.bind(init, "mpg123_init");
                lib.bind(table.new_, "mpg123_new");
                lib.bind(table.delete_, "mpg123_delete");
                lib.bind(table.param, "mpg123_param2");
                lib.bind(table.format_none, "mpg123_format_none");
                lib.bind(table.format, "mpg123_format");
                lib.bind(table.open_feed, "mpg123_open_feed");
                lib.bind(table.decode, "mpg123_decode");
                lib.bind(table.getformat, "mpg123_getformat");
                lib.bind(table.close, "mpg123_close");
            });
        // The order of the test matters: init may still be null after a failed load, and that
        // failure is returned as it is.
        if (mpg123 && init() != MPG123_OK) {
            return base::fail(base::kLibraryDomain, 0, "libmpg123 did not start");
        }
        return mpg123;
    }
    static constexpr const char* kWithout = "MP3 sounds: none decoded";
};

// The decoder's functions, where a decoder exists (so the library was opened).
const Mpg123Library& mpg123() {
    return *Mpg123Library::get();
}

struct HandleDeleter {
    void operator()(mpg123_handle* h) const {
        mpg123().close(h);
        mpg123().delete_(h);
    }
};

// Null when the library does not open, no handle can be made or feeding cannot begin. A decoder
// holding null returns no samples and keeps the rate 0.
std::unique_ptr<mpg123_handle, HandleDeleter> openFeed() {
    if (!Mpg123Library::get()) {
        return nullptr;
    }
    int error = 0;
    std::unique_ptr<mpg123_handle, HandleDeleter> handle(mpg123().new_(nullptr, &error));
    if (!handle) {
        return nullptr;
    }
    mpg123().param(handle.get(), MPG123_ADD_FLAGS, MPG123_FORCE_MONO | MPG123_QUIET, 0);
    // Clears the accepted output formats so that only those added below remain. They are all mono
    // and 16-bit, which lets decode() read the output bytes as int16_t, and their rates are the
    // nine that parseHeader() can produce, so audio keeps its own rate.
    mpg123().format_none(handle.get());
    for (long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L}) {
        mpg123().format(handle.get(), rate, MPG123_MONO, MPG123_ENC_SIGNED_16);
    }
    if (mpg123().open_feed(handle.get()) != MPG123_OK) {
        return nullptr;
    }
    return handle;
}

// A file that cannot be opened and an empty one both give an empty vector.
std::vector<uint8_t> readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return {};
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Goes from the last byte to the first, so p[7] becomes the most significant whatever the host's
// byte order. Needs eight readable bytes.
uint64_t le64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) {
        v = v << 8 | p[i];
    }
    return v;
}

// Speex in Ogg: the last page's granule position over the header's rate.
std::optional<double> oggSpeexDuration(std::span<const uint8_t> bytes) {
    std::size_t at = 0;
    int64_t lastGranule = -1;
    int rate = 0;
    bool first = true;
    // A page is 27 fixed bytes, a table of segment lengths and the body those lengths add up to.
    // Two segments of 255 and 45 bytes make a body of 300, so the next page begins 27 + 2 + 300 =
    // 329 bytes on. A page cut short ends the walk, and the pages before it still count.
    while (at + 27 <= bytes.size() && std::memcmp(bytes.data() + at, "OggS", 4) == 0) {
        const std::size_t segments = bytes[at + 26];
        if (at + 27 + segments > bytes.size()) {
            break;
        }
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i) {
            body += bytes[at + 27 + i];
        }
        const std::size_t start = at + 27 + segments;
        if (start + body > bytes.size()) {
            break;
        }
        if (first) {
            // The rate sits in bytes 36 to 39 of the Speex header, low byte first, hence the
            // minimum of 40. Ogg files with another codec are refused here.
            if (body < 40 || std::memcmp(bytes.data() + start, "Speex   ", 8) != 0) {
                return std::nullopt;
            }
            rate = static_cast<int>(bytes[start + 36] | bytes[start + 37] << 8 | bytes[start + 38] << 16 |
                                    bytes[start + 39] << 24);
            first = false;
        }
        const auto granule = static_cast<int64_t>(le64(bytes.data() + at + 6));
        // Header pages carry position 0 and a page on which no packet ends carries -1; neither may
        // replace the last real position.
        if (granule > 0) {
            lastGranule = granule;
        }
        at = start + body;
    }
    if (first || rate <= 0) {
        return std::nullopt;
    }
    // A position of 160000 at 16000 Hz is 10 seconds. A file with headers but no audio position
    // counts as 0 seconds, not as unreadable.
    return lastGranule > 0 ? static_cast<double>(lastGranule) / rate : 0.0;
}

} // namespace

struct Mp3PacketDecoder::Impl {
    std::unique_ptr<mpg123_handle, HandleDeleter> handle = openFeed();
    // Stays 0 until the library reports a format, which Mp3::decode() uses to tell that nothing
    // was decoded.
    int rate = 0;
};

Mp3PacketDecoder::Mp3PacketDecoder() : impl_(std::make_unique<Impl>()) {}
Mp3PacketDecoder::~Mp3PacketDecoder() = default;

// Decoding state lives in the handle between calls, so a frame split over two calls comes out with
// the second. The order of the bytes must therefore be that of the stream.
std::vector<int16_t> Mp3PacketDecoder::decode(std::span<const uint8_t> bytes) {
    std::vector<int16_t> out;
    if (!impl_->handle) {
        return out;
    }
    mpg123_handle* h = impl_->handle.get();
    const unsigned char* in = bytes.empty() ? nullptr : bytes.data();
    std::size_t inSize = bytes.size();
    std::array<unsigned char, 16384> chunk{};
    for (;;) {
        std::size_t done = 0;
        // Input is passed in the first round only; later rounds pass none and drain what the
        // handle holds. Passing it again would feed the same bytes twice. Output larger than the
        // chunk arrives over several rounds.
        const int result = mpg123().decode(h, in, inSize, chunk.data(), chunk.size(), &done);
        in = nullptr;
        inSize = 0;
        if (done > 0) {
            const auto* samples = reinterpret_cast<const int16_t*>(chunk.data());
            out.insert(out.end(), samples, samples + done / 2);
        }
        // The report of a new format is not the end of the output, so the loop goes on. If the
        // format changes midway, the latest rate is the one kept.
        if (result == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0;
            int encoding = 0;
            mpg123().getformat(h, &rate, &channels, &encoding);
            impl_->rate = static_cast<int>(rate);
            continue;
        }
        if (result == MPG123_OK) {
            continue;
        }
        break; // NEED_MORE, DONE or an error: what was decoded stands
    }
    return out;
}

int Mp3PacketDecoder::sampleRate() const {
    return impl_->rate;
}

base::Result<PcmAudio> Mp3::decode(std::span<const uint8_t> bytes) {
    Mp3PacketDecoder decoder;
    PcmAudio audio;
    audio.channels = 1;
    audio.samples = decoder.decode(bytes);
    audio.sampleRate = decoder.sampleRate();
    if (audio.sampleRate <= 0) {
        return base::fail(base::kFormatDomain, 0, "MP3: no frame that decodes");
    }
    return audio;
}

struct Mp3StreamParser::Impl {
    Callbacks callbacks;
    // The tail that could not be cut into packets yet, kept for the next call.
    std::vector<uint8_t> pending;
    int64_t pendingStart = 0; // stream offset of pending[0]
    std::optional<int64_t> dataOffset;
    // The frame the parser locked onto. Later frames must match it, and format(), bitRate() and
    // the estimates are answered from it.
    std::optional<FrameHeader> first;
    std::vector<int64_t> packetOffsets; // relative to the data offset
    bool id3Checked = false;
    // Tag bytes still to be dropped; a long tag can take several calls.
    std::size_t id3Skip = 0;
};

Mp3StreamParser::Mp3StreamParser(Callbacks callbacks) : impl_(std::make_unique<Impl>()) {
    impl_->callbacks = std::move(callbacks);
}

Mp3StreamParser::~Mp3StreamParser() = default;

void Mp3StreamParser::parse(std::span<const uint8_t> bytes, bool discontinuous) {
    Impl& d = *impl_;
    if (discontinuous) {
        d.pending.clear();
        d.pendingStart = -1; // offsets of frames after a jump are not known
        // A tag is looked for at the start of the stream only. The format and the packet offsets
        // already known survive the jump.
        d.id3Checked = true;
    }
    d.pending.insert(d.pending.end(), bytes.begin(), bytes.end());
    if (!d.id3Checked) {
        // An ID3v2 header is ten bytes long; with fewer, the bytes wait for the next call.
        if (d.pending.size() < 10) {
            return;
        }
        d.id3Checked = true;
        if (std::memcmp(d.pending.data(), "ID3", 3) == 0) {
            // The tag size is four digits of seven bits each: bytes 0, 0, 2, 1 mean 2 * 128 + 1 =
            // 257, so 267 bytes are skipped with the header. The flag 0x10 announces a footer of
            // ten more.
            const std::size_t size = static_cast<std::size_t>(d.pending[6] & 0x7f) << 21 |
                                     static_cast<std::size_t>(d.pending[7] & 0x7f) << 14 |
                                     static_cast<std::size_t>(d.pending[8] & 0x7f) << 7 | (d.pending[9] & 0x7f);
            d.id3Skip = 10 + size + ((d.pending[5] & 0x10) ? 10 : 0);
        }
    }
    if (d.id3Skip > 0) {
        const std::size_t drop = std::min(d.id3Skip, d.pending.size());
        d.pending.erase(d.pending.begin(), d.pending.begin() + static_cast<std::ptrdiff_t>(drop));
        d.pendingStart += static_cast<int64_t>(drop);
        d.id3Skip -= drop;
        if (d.id3Skip > 0) {
            return;
        }
    }
    std::vector<uint8_t> out;
    std::vector<PacketDescription> packets;
    std::size_t at = 0;
    while (at + 4 <= d.pending.size()) {
        auto header = parseHeader(d.pending.data() + at);
        // Once locked, a header of another version, layer or rate counts as junk too. The search
        // moves one byte at a time because a frame can begin at any offset.
        if (!header || (d.first && !header->sameStream(*d.first))) {
            ++at; // junk between frames
            continue;
        }
        // The frame is incomplete: everything from here on stays pending and is looked at again
        // when more bytes arrive.
        if (at + header->length > d.pending.size()) {
            break;
        }
        if (!d.first) {
            // A lone sync word in junk is not a stream: the next frame must follow.
            if (at + header->length + 4 > d.pending.size()) {
                break;
            }
            auto next = parseHeader(d.pending.data() + at + header->length);
            if (!next || !next->sameStream(*header)) {
                ++at;
                continue;
            }
            d.first = header;
            d.dataOffset = d.pendingStart + static_cast<int64_t>(at);
            // Called after the first frame and the data offset are stored, so a handler can
            // already ask for both, and before any packet is delivered.
            if (d.callbacks.property) {
                d.callbacks.property(0x646f6666); // 'doff'
                d.callbacks.property(0x64666d74); // 'dfmt'
                d.callbacks.property(0x72656479); // 'redy'
            }
        }
        if (d.pendingStart >= 0 && d.dataOffset) {
            d.packetOffsets.push_back(d.pendingStart + static_cast<int64_t>(at) - *d.dataOffset);
        }
        // The offset is taken before the frame is appended, so it points at the frame's first byte
        // in out, where frames lie end to end without the junk between them.
        packets.push_back({static_cast<int64_t>(out.size()), 0, header->length});
        out.insert(out.end(), d.pending.begin() + static_cast<std::ptrdiff_t>(at),
                   d.pending.begin() + static_cast<std::ptrdiff_t>(at + header->length));
        at += header->length;
    }
    d.pending.erase(d.pending.begin(), d.pending.begin() + static_cast<std::ptrdiff_t>(at));
    if (d.pendingStart >= 0) {
        d.pendingStart += static_cast<int64_t>(at);
    }
    // Both spans view local vectors, so a receiver that needs the bytes after the callback must
    // copy them.
    if (!packets.empty() && d.callbacks.packets) {
        d.callbacks.packets(out, packets);
    }
}

std::optional<StreamFormat> Mp3StreamParser::format() const {
    if (!impl_->first) {
        return std::nullopt;
    }
    return StreamFormat{static_cast<double>(impl_->first->sampleRate), static_cast<uint32_t>(impl_->first->channels),
                        impl_->first->samples};
}

std::optional<int64_t> Mp3StreamParser::dataOffset() const {
    return impl_->dataOffset;
}

std::optional<uint32_t> Mp3StreamParser::bitRate() const {
    if (!impl_->first) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(impl_->first->bitRate);
}

uint32_t Mp3StreamParser::packetSizeUpperBound() const {
    if (!impl_->first) {
        return 0;
    }
    const FrameHeader& f = *impl_->first;
    const uint32_t factor = f.layer == 1 ? 48 : f.samples / 8;
    const uint32_t maxRate = f.version == 1 ? 320000 : 160000;
    // The four extra bytes leave room for padding: MPEG-1 Layer III at 44100 Hz gives 144 * 320000
    // / 44100 = 1044, so 1048.
    return factor * maxRate / static_cast<uint32_t>(f.sampleRate) + 4;
}

std::optional<int64_t> Mp3StreamParser::byteOffsetForPacket(int64_t packet, bool& exact) const {
    exact = false;
    if (packet < 0 || !impl_->first) {
        return std::nullopt;
    }
    // Packets parsed after a jump are not in this table, so theirs are estimates as well.
    if (packet < static_cast<int64_t>(impl_->packetOffsets.size())) {
        exact = true;
        return impl_->packetOffsets[static_cast<std::size_t>(packet)];
    }
    const FrameHeader& f = *impl_->first;
    // Time of the packet multiplied by the first frame's bytes per second: packet 100 at 1152
    // samples, 44100 Hz and 128 kbit/s starts at about 2.61 s, or byte 41795. With a variable bit
    // rate this is only approximate.
    return static_cast<int64_t>(static_cast<double>(packet) * f.samples / f.sampleRate * f.bitRate / 8);
}

std::optional<double> estimatedDuration(const std::filesystem::path& file) {
    const std::vector<uint8_t> bytes = readAll(file);
    if (bytes.size() < 4) {
        return std::nullopt;
    }
    if (std::memcmp(bytes.data(), "OggS", 4) == 0) {
        return oggSpeexDuration(bytes);
    }
    if (std::memcmp(bytes.data(), "RIFF", 4) == 0) {
        auto wav = Wav::read(bytes);
        return wav ? std::optional<double>(wav->duration()) : std::nullopt;
    }
    double seconds = 0;
    bool any = false;
    Mp3StreamParser parser({nullptr, [&](std::span<const uint8_t>, std::span<const PacketDescription> packets) {
                                any = true;
                                // Counts packets for now; the return statement turns the count
                                // into seconds.
                                seconds += static_cast<double>(packets.size());
                            }});
    parser.parse(bytes);
    if (!any) {
        return std::nullopt;
    }
    // Holds a value here, since packets are delivered only after the first frame is stored. A
    // thousand packets of 1152 samples at 44100 Hz make about 26.1 seconds.
    const auto format = parser.format();
    return seconds * format->framesPerPacket / format->sampleRate;
}

} // namespace media
