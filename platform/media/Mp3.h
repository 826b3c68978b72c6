#pragma once
// MP3 through libmpg123: whole-file decoding for the file player, and the push parser of the stream player,
// which cuts arriving bytes into MP3 frames ("packets") without decoding them and decodes packets on demand.
//
// Not for: seeking inside a decoder (the stream player re-reads from a byte offset instead).

#include "platform/media/Wav.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace media {

struct Mp3 {
    // Mono 16-bit audio at the file's rate; nothing when the bytes hold no MP3 frame.
    static base::Result<PcmAudio> decode(std::span<const uint8_t> bytes);
};

struct PacketDescription {
    int64_t startOffset = 0; // within the bytes handed to the packets callback
    uint32_t variableFrames = 0;
    uint32_t byteSize = 0;
};

struct StreamFormat {
    double sampleRate = 0;
    uint32_t channels = 0;
    uint32_t framesPerPacket = 0;
};

// The audio file stream parser for MP3: bytes in, packets out. Properties become known as the first frame
// arrives: the format, the data offset (after any ID3v2 tag), the bit rate of the first frame and the packet
// size bound. Byte offsets of packets are known for the packets seen so far, or estimated from the bit rate.
class Mp3StreamParser {
public:
    struct Callbacks {
        // A property became known: 'dfmt', 'doff', 'redy'.
        std::function<void(uint32_t property)> property;
        std::function<void(std::span<const uint8_t> bytes, std::span<const PacketDescription> packets)> packets;
    };

    explicit Mp3StreamParser(Callbacks callbacks);
    ~Mp3StreamParser();
    Mp3StreamParser(const Mp3StreamParser&) = delete;
    Mp3StreamParser& operator=(const Mp3StreamParser&) = delete;

    // Junk between frames is skipped, so no bytes make the parser give up. `discontinuous`: the bytes do not
    // follow the previous ones (after a seek); partial data held from before is dropped.
    void parse(std::span<const uint8_t> bytes, bool discontinuous = false);

    std::optional<StreamFormat> format() const;
    std::optional<int64_t> dataOffset() const;
    // Bits per second of the first frame; nothing before it.
    std::optional<uint32_t> bitRate() const;
    // The largest MP3 frame the format allows (1441 bytes at 32 kHz, 320 kbit/s), 0 before the format.
    uint32_t packetSizeUpperBound() const;
    // Byte offset of a packet from the data offset; `exact` when the packet was seen.
    std::optional<int64_t> byteOffsetForPacket(int64_t packet, bool& exact) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Decodes MP3 packets one after another to 16-bit mono samples.
class Mp3PacketDecoder {
public:
    Mp3PacketDecoder();
    ~Mp3PacketDecoder();
    Mp3PacketDecoder(const Mp3PacketDecoder&) = delete;
    Mp3PacketDecoder& operator=(const Mp3PacketDecoder&) = delete;
    // Samples decoded so far from these and earlier bytes; empty while the decoder needs more.
    std::vector<int16_t> decode(std::span<const uint8_t> bytes);
    int sampleRate() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// What the platform's audio file service estimates as a file's duration ('edur'): MP3 by its frames, Speex in
// Ogg by the last granule position and the header's rate, WAV by its data. Nothing when unreadable.
std::optional<double> estimatedDuration(const std::filesystem::path& file);

} // namespace media
