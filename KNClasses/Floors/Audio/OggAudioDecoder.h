#pragma once
// Reads Speex in Ogg back into 8 kHz mono frames of 160 samples. The first header packet is parsed as the
// Speex header, later header packets are skipped; every audio packet is decoded frame by frame until the
// decoder reports its end, and the frames wait in a queue for decodeWithData to hand out one at a time.

#include "KNClasses/Floors/Audio/AudioCoder.h"

#include <memory>

class OggAudioDecoder final : public AudioDecoder {
public:
    OggAudioDecoder();
    ~OggAudioDecoder() override;

    bool setup() override;
    void finish() override;
    long decodeWithData(std::span<const uint8_t> data, std::span<int16_t> decoded) override;

private:
    struct Internal;
    std::unique_ptr<Internal> impl_;
};
