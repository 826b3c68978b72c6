#pragma once
// The codec family of the voice files: a recorder holds encoders and a file player holds decoders, each picked
// by the file extension it serves ("spx", "mp3"). Encoders take 16-bit samples and return encoded bytes that
// the caller writes straight to the file; decoders take encoded bytes and return one frame of samples at a time.
//
// One owner each; no locks.

#include <cstdint>
#include <span>
#include <string>

class AudioCoder {
public:
    virtual ~AudioCoder() = default;
    virtual bool setup() { return true; }
    virtual void finish() {}
    const std::string& format() const { return format_; }

protected:
    explicit AudioCoder(std::string format) : format_(std::move(format)) {}

private:
    std::string format_;
};

class AudioEncoder : public AudioCoder {
public:
    uint32_t rate() const { return rate_; }
    void setRate(uint32_t rate) { rate_ = rate; }
    uint32_t channels() const { return channels_; }
    void setChannels(uint32_t channels) { channels_ = channels; }
    uint32_t bitsPerChannel() const { return bitsPerChannel_; }
    void setBitsPerChannel(uint32_t bits) { bitsPerChannel_ = bits; }

    // 0 on success, -1 on failure. `encoded` stays owned by the encoder, valid until its next call; it may be
    // empty on success.
    virtual int encodeWithData(std::span<const int16_t> data, std::span<const uint8_t>& encoded) {
        (void)data;
        encoded = {};
        return -1;
    }

protected:
    using AudioCoder::AudioCoder;

private:
    uint32_t rate_ = 0;
    uint32_t channels_ = 0;
    uint32_t bitsPerChannel_ = 0;
};

class AudioDecoder : public AudioCoder {
public:
    // The samples of one decoded frame written to `decoded` (at most its size), 0 when more input is needed,
    // -1 at the end. `data` may be empty.
    virtual long decodeWithData(std::span<const uint8_t> data, std::span<int16_t> decoded) {
        (void)data;
        (void)decoded;
        return -1;
    }

protected:
    using AudioCoder::AudioCoder;
};
