#pragma once
// The state of the voice effect engine: a SoundTouch time-stretch and pitch processor set up for 44,100 Hz
// mono, fixed-point work buffers, a 128-point twiddle table and Hamming window, and the 128-point Q15
// transforms. Nothing in the client feeds audio through it; it is built once, on first use, and kept.
//
// The transforms are portable saturating C++ with the vector unit's arithmetic: Q15 products doubled and
// saturated to 32 bits, rounded and saturated to 16.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

struct KelvorTouch;

// Frees a time-stretch processor of the module that made it.
struct KelvorTouchDeleter {
    void operator()(KelvorTouch* touch) const;
};

struct config_list {
    uint16_t sampleRate = 0;
    uint16_t channels = 0;
    float settings[3] = {0, 0, 0};
};

struct aq_complex16 {
    int16_t re = 0;
    int16_t im = 0;
    bool operator==(const aq_complex16&) const = default;
};

struct aq_inside_ram {
    std::vector<uint8_t> tempsi;      // 64 bytes
    std::vector<uint8_t> tempsf;      // 128 bytes
    std::vector<uint8_t> queue;       // 0.8 s of 16-bit mono at 44,100 Hz
    std::vector<aq_complex16> win;    // twiddle factors
    std::vector<int32_t> hamming_win; // Hamming window, Q15
    int16_t mode = 4;
};

struct aq_effecter_ram {
    aq_effecter_ram();
    ~aq_effecter_ram();
    std::unique_ptr<config_list> current_config;
    std::unique_ptr<KelvorTouch, KelvorTouchDeleter> processor;
    std::unique_ptr<aq_inside_ram> ainside_ram;
};

// Nothing when memory runs out (with a message on the error stream).
std::unique_ptr<aq_effecter_ram> aq_effecter_ram_create();
// In place on 128 complex Q15 values. The forward result is the transform divided by 128.
void aq_fft128(std::array<aq_complex16, 128>& data, const std::vector<aq_complex16>& win);
void aq_ifft128(std::array<aq_complex16, 128>& data, const std::vector<aq_complex16>& win);

class EffecterRam {
public:
    static const EffecterRam& getEffecterRam();
    // Not owned by callers; none when the engine could not be made.
    aq_effecter_ram* aRam() const { return aRam_.get(); }

private:
    explicit EffecterRam(std::unique_ptr<aq_effecter_ram> ram) : aRam_(std::move(ram)) {}
    std::unique_ptr<aq_effecter_ram> aRam_;
};
