// The voice effect engine's tables and its Q15 transforms.

#include "KNClasses/Floors/Audio/EffecterRam.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(EffecterRamTest, TablesAndConfiguration) {
    aq_effecter_ram* ram = EffecterRam::getEffecterRam().aRam();
    ASSERT_NE(ram, nullptr);
    EXPECT_EQ(ram, EffecterRam::getEffecterRam().aRam()); // made once
    const auto& inside = *ram->ainside_ram;
    EXPECT_EQ(inside.win[0], (aq_complex16{32767, 0}));
    EXPECT_EQ(inside.win[32], (aq_complex16{0, -32767}));
    EXPECT_EQ(inside.win[64].re, -32767);
    EXPECT_EQ(inside.hamming_win[0], 2621);
    EXPECT_EQ(inside.hamming_win[127], 2621);
    EXPECT_EQ(inside.queue.size(), 70560u);
    EXPECT_EQ(inside.mode, 4);
    EXPECT_EQ(ram->current_config->sampleRate, 44100);
    EXPECT_FLOAT_EQ(ram->current_config->settings[2], 0.91f);
    ASSERT_TRUE(ram->processor);
}

TEST(EffecterRamTest, TransformsRoundTripAndSaturate) {
    const auto& win = EffecterRam::getEffecterRam().aRam()->ainside_ram->win;
    std::array<aq_complex16, 128> data;
    data.fill({1000, 0});
    aq_fft128(data, win);
    EXPECT_NEAR(data[0].re, 1000, 2);
    for (std::size_t k = 1; k < 128; ++k) {
        EXPECT_LE(std::abs(data[k].re) + std::abs(data[k].im), 2) << k;
    }
    aq_ifft128(data, win);
    for (const auto& v : data) {
        EXPECT_NEAR(v.re, 1000, 3);
        EXPECT_NEAR(v.im, 0, 3);
    }

    // A tone lands in its bin, scaled by 1/128 of the sum: amplitude/2 for a real cosine.
    for (std::size_t n = 0; n < 128; ++n) {
        data[n] = {static_cast<int16_t>(16000 * std::cos(2 * M_PI * 5 * static_cast<double>(n) / 128)), 0};
    }
    aq_fft128(data, win);
    EXPECT_NEAR(data[5].re, 8000, 8);
    EXPECT_NEAR(data[123].re, 8000, 8);

    // Full scale saturates instead of wrapping: the inverse of a full-scale bin clips at the 16-bit bounds.
    data.fill({0, 0});
    data[0] = {32767, 0};
    data[1] = {32767, 0};
    aq_ifft128(data, win);
    EXPECT_EQ(data[0].re, 32767);
    for (const auto& v : data) {
        EXPECT_GE(v.re, 0) << "a wrapped sum would turn negative";
    }
}

} // namespace
