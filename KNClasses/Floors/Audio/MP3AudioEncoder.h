#pragma once
// MP3 through LAME, for voice statuses and voice comments. The input rate and channel count come from the
// recorder; every other setting keeps LAME's default. An encode call without samples flushes the last frames.

#include "KNClasses/Floors/Audio/AudioCoder.h"

#include <vector>

struct lame_global_struct;

class MP3AudioEncoder final : public AudioEncoder {
public:
    MP3AudioEncoder();
    ~MP3AudioEncoder() override;

    bool setup() override;
    void finish() override;
    int encodeWithData(std::span<const int16_t> data, std::span<const uint8_t>& encoded) override;

private:
    lame_global_struct* lame_ = nullptr;
    std::vector<uint8_t> buffer_;
};
