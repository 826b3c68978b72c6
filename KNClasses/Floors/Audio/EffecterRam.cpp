/*
 * Builds the state of the voice effect engine and runs the 128-point fixed-point transforms.
 * Creation goes in a set order: the settings, the SoundTouch processor from a module loaded at run
 * time, then the work buffers and tables; a step that fails gives up the whole engine and returns
 * null. The first getEffecterRam call does this and keeps the outcome. Both transforms go through
 * one routine, which takes its twiddle table from the caller and otherwise works only on the array
 * it is given.
 */
#include "KNClasses/Floors/Audio/EffecterRam.h"

#include "KNClasses/Floors/Audio/touch/TouchModule.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/SharedLibrary.h"

#include <soundtouch/SoundTouch.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <numbers>

namespace {

constexpr std::size_t kPoints = 128;

int32_t saturate32(int64_t v) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int16_t saturate16(int32_t v) {
    return static_cast<int16_t>(
        std::clamp<int32_t>(v, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

// round((x*y + sign*u*v) / 2^15), each product doubled with saturation as the vector unit does.
int16_t q15(int16_t x, int16_t y, int16_t u, int16_t v, int sign) {
    // Two factors of -32768 are the case that needs the saturation: their doubled product is 2^31,
    // one more than int32_t holds.
    const int32_t p = saturate32(2LL * x * y);
    const int32_t q = saturate32(2LL * u * v);
    const int32_t sum = saturate32(static_cast<int64_t>(p) + sign * static_cast<int64_t>(q));
    // The rounding constant is added in 64 bits because a sum near the 32-bit maximum would
    // overflow. With 16384 * 16384 (0.5 * 0.5) and no second product, p is 2^29 and the result
    // 8192, or 0.25. A full-scale sum rounds to 32768 and is then held at 32767.
    return saturate16(static_cast<int32_t>((static_cast<int64_t>(sum) + (1 << 15)) >> 16));
}

// Reverses the low seven bits, enough for indexes 0 to 127: 1 becomes 64 and 3 becomes 96.
unsigned reverse7(unsigned i) {
    unsigned r = 0;
    for (int b = 0; b < 7; ++b) {
        r = (r << 1) | ((i >> b) & 1);
    }
    return r;
}

// Radix-2 transform in place: reorder by reversed index, then seven stages with m = 1, 2, 4 up to
// 64. win must hold at least 64 entries, since the highest index read is 63.
void transform(std::array<aq_complex16, 128>& d, const std::vector<aq_complex16>& win, bool forward) {
    for (unsigned i = 0; i < kPoints; ++i) {
        const unsigned r = reverse7(i);
        // Reversal is its own inverse, so each pair turns up twice in this loop. Swapping only
        // when i is the smaller keeps the second meeting from undoing the first.
        if (i < r) {
            std::swap(d[i], d[r]);
        }
    }
    for (std::size_t m = 1; m < kPoints; m *= 2) {
        for (std::size_t block = 0; block < kPoints; block += 2 * m) {
            for (std::size_t k = 0; k < m; ++k) {
                // A stage of half-size m steps through half a circle in m steps, and the table has
                // 64 entries for that half. With m = 4 and k = 3 the index is 48.
                const aq_complex16 w = win[k * 64 / m];
                aq_complex16& a = d[block + k];
                aq_complex16& b = d[block + k + m];
                aq_complex16 t;
                if (forward) {
                    t.re = q15(b.re, w.re, b.im, w.im, -1);
                    t.im = q15(b.re, w.im, b.im, w.re, +1);
                } else {
                    // The inverse multiplies by the conjugate of the twiddle, so the same table
                    // serves both directions and only the signs change.
                    t.re = q15(b.re, w.re, b.im, w.im, +1);
                    t.im = q15(b.im, w.re, b.re, w.im, -1);
                }
                // Sum and difference are both taken before a is overwritten, as each needs its old
                // value. The additions are done in int, so they cannot wrap before being
                // saturated.
                const aq_complex16 sum{saturate16(a.re + t.re), saturate16(a.im + t.im)};
                const aq_complex16 diff{saturate16(a.re - t.re), saturate16(a.im - t.im)};
                a = sum;
                b = diff;
            }
        }
        // Halving after each of the seven stages gives the division by 128 and leaves headroom for
        // the next stage's additions. The inverse does not scale, so a forward and an inverse pass
        // give back roughly the input level.
        if (forward) {
            for (auto& v : d) {
                v.re = static_cast<int16_t>(v.re >> 1);
                v.im = static_cast<int16_t>(v.im >> 1);
            }
        }
    }
}

// The functions are named here only inside decltype, which takes their types from the header
// without making the program link to the module. The addresses are bound by name when it is
// opened.
struct TouchModuleLibrary : base::OpenedLibrary<TouchModuleLibrary> {
    decltype(&::kelvor_touch_new) make = nullptr;
    decltype(&::kelvor_touch_delete) free = nullptr;
    decltype(&::kelvor_touch_set_setting) setSetting = nullptr;
    decltype(&::kelvor_touch_set_sample_rate) setSampleRate = nullptr;
    decltype(&::kelvor_touch_set_channels) setChannels = nullptr;
    static base::Result<TouchModuleLibrary> open() {
        // The module this build made, beside the program's other helpers.
        return base::SharedLibrary::load<TouchModuleLibrary>(
            CLIENT_TOUCH_MODULE, "libsoundtouch1", [](base::SharedLibrary& library, TouchModuleLibrary& table) {
                library.bind(table.make, "kelvor_touch_new");
                library.bind(table.free, "kelvor_touch_delete");
                library.bind(table.setSetting, "kelvor_touch_set_setting");
                library.bind(table.setSampleRate, "kelvor_touch_set_sample_rate");
                library.bind(table.setChannels, "kelvor_touch_set_channels");
            });
    }
    static constexpr const char* kWithout = "voice effects: none made";
};

// Only running out of memory becomes false; another exception from make passes through to the
// caller.
template <class F> bool allocate(F&& make, const char* message) {
    try {
        make();
        return true;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s\n", message);
        return false;
    }
}

} // namespace

// unique_ptr does not call its deleter for a null pointer, so an engine abandoned before its
// processor was made never reaches this.
void KelvorTouchDeleter::operator()(KelvorTouch* touch) const {
    // A processor exists only where the module was opened.
    TouchModuleLibrary::get()->free(touch);
}

aq_effecter_ram::aq_effecter_ram() = default;
aq_effecter_ram::~aq_effecter_ram() = default;

std::unique_ptr<aq_effecter_ram> aq_effecter_ram_create() {
    std::unique_ptr<aq_effecter_ram> ram;
    if (!allocate([&] { ram = std::make_unique<aq_effecter_ram>(); }, "Error: aram malloc error!")) {
        return nullptr;
    }
    if (!allocate([&] { ram->current_config = std::make_unique<config_list>(); },
                  "Error: aram -> current_config malloc error!")) {
        return nullptr;
    }
    config_list& config = *ram->current_config;
    config.sampleRate = 44100;
    config.channels = 1;
    config.settings[0] = 0.5f;
    config.settings[1] = 0.8f;
    config.settings[2] = 0.91f;

    // Returning here, as at the other failures, lets ram free whatever was already built.
    const TouchModuleLibrary* touch = TouchModuleLibrary::get();
    if (!touch) {
        return nullptr;
    }
    ram->processor.reset(touch->make());
    if (!ram->processor) {
        std::fprintf(stderr, "Error: aram -> processor malloc error!\n");
        return nullptr;
    }
    KelvorTouch* processor = ram->processor.get();
    touch->setSetting(processor, SETTING_USE_AA_FILTER, 1);
    touch->setSetting(processor, SETTING_AA_FILTER_LENGTH, 32);
    touch->setSetting(processor, SETTING_SEQUENCE_MS, 40);
    touch->setSetting(processor, SETTING_SEEKWINDOW_MS, 15);
    touch->setSetting(processor, SETTING_OVERLAP_MS, 8);
    touch->setSampleRate(processor, config.sampleRate);
    touch->setChannels(processor, config.channels);

    if (!allocate([&] { ram->ainside_ram = std::make_unique<aq_inside_ram>(); }, "Error: ainside_ram malloc error!")) {
        return nullptr;
    }
    aq_inside_ram& inside = *ram->ainside_ram;
    inside.mode = 4;
    // The chain stops at the first failed allocation, so one message is printed and later buffers
    // are not tried.
    const bool made =
        allocate([&] { inside.tempsi.assign(64, 0); }, "Error: ainside_ram -> tempsi malloc error!") &&
        allocate([&] { inside.tempsf.assign(128, 0); }, "Error: ainside_ram -> tempsf malloc error!") &&
        allocate([&] { inside.queue.assign(70560, 0); }, "Error: ainside_ram -> queue malloc error!") &&
        allocate([&] { inside.win.assign(kPoints, {}); }, "Error: ainside_ram -> win malloc error!") &&
        allocate([&] { inside.hamming_win.assign(kPoints, 0); }, "Error: ainside_ram -> hamming_win malloc error!");
    if (!made) {
        return nullptr;
    }
    for (std::size_t k = 0; k < kPoints; ++k) {
        const double angle = 2 * std::numbers::pi * static_cast<double>(k) / kPoints;
        // Scaling by 32767 keeps 1.0 within int16_t, and the cast cuts toward zero. For k = 16, an
        // eighth of a circle, the entry is {23169, -23169}.
        inside.win[k] = {static_cast<int16_t>(std::cos(angle) * 32767), static_cast<int16_t>(-std::sin(angle) * 32767)};
        // The divisor is 127, not 128, so that the window is symmetric: the first and the last
        // entry are both 2621, about 0.08 in Q15.
        inside.hamming_win[k] =
            static_cast<int32_t>((0.54 - 0.46 * std::cos(2 * std::numbers::pi * static_cast<double>(k) / 127)) * 32767);
    }
    return ram;
}

void aq_fft128(std::array<aq_complex16, 128>& data, const std::vector<aq_complex16>& win) {
    transform(data, win, true);
}

void aq_ifft128(std::array<aq_complex16, 128>& data, const std::vector<aq_complex16>& win) {
    transform(data, win, false);
}

const EffecterRam& EffecterRam::getEffecterRam() {
    // Made once with its tables and never changed after.
    static base::NoDestructor<const EffecterRam> instance{EffecterRam(aq_effecter_ram_create())};
    return *instance;
}
