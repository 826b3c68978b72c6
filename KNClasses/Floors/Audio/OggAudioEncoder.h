#pragma once
// Speex (narrowband, voice activity detection on) in Ogg, for chat voice: a header page, a comment page, then
// one flushed page per encode call holding one packet with all that call's Speex frames, its granule position
// the samples written so far. No page carries end-of-stream, so a file is complete after every call.

#include "KNClasses/Floors/Audio/AudioCoder.h"

#include <memory>

class OggAudioEncoder final : public AudioEncoder {
public:
    OggAudioEncoder();
    ~OggAudioEncoder() override;

    bool setup() override;
    void finish() override;
    int encodeWithData(std::span<const int16_t> data, std::span<const uint8_t>& encoded) override;

    uint32_t compressQuality() const { return compressQuality_; }
    // Kept within 1..10.
    void setCompressQuality(uint32_t quality);

    // Samples in one Speex frame; 0 before setup.
    int frameSize() const;

private:
    struct Internal;
    std::unique_ptr<Internal> impl_;
    uint32_t compressQuality_ = 4;
};
