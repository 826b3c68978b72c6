// One photo effect of the editor's list over a 1024 x 768 photo (its three textures read from their PNG files,
// a multiply, an overlay and a tone map), beside libpng and pixman doing the same: the textures decoded by
// libpng, stretched over the photo and blended by pixman's multiply and overlay, the tone map a table lookup.
#include "KNClasses/Floors/ImageEditing/KVFacefilter.h"

#include "KLBaseLibs/KLBundle.h"
#include "bench/BenchMain.h"
#include "platform/base/AtomicFile.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>
#include <pixman.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
// The look of multiply, overlay and tone map.
constexpr int kHudsonType = 5;

std::filesystem::path resources() {
    return testsupport::sourcePath("resources");
}

// A photo with some structure: gradients in each channel.
gfx::ImagePtr photo() {
    static const gfx::ImagePtr picture = [] {
        auto bitmap = gfx::Bitmap::create(kWidth, kHeight, true);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const auto r = static_cast<uint32_t>(x * 255 / kWidth);
                const auto g = static_cast<uint32_t>(y * 255 / kHeight);
                const auto b = static_cast<uint32_t>((x + y) % 256);
                bitmap->pixels()[y * kWidth + x] = 0xff000000u | (r << 16) | (g << 8) | b;
            }
        }
        return gfx::Image::create(bitmap);
    }();
    return picture;
}

void BM_EffectLayer(benchmark::State& state) {
    KLBundle::setResourcePath(resources());
    const auto picture = photo();
    for (auto _ : state) {
        const auto result = KVFacefilter::photoFilterWithType(picture, 0, kHudsonType);
        if (!result) {
            state.SkipWithError("the effect's textures are missing");
            return;
        }
        benchmark::DoNotOptimize(result.get());
    }
}
BENCHMARK(BM_EffectLayer)->Unit(benchmark::kMillisecond);

// --- libpng and pixman

struct PixmanImageDeleter {
    void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using PixmanImage = std::unique_ptr<pixman_image_t, PixmanImageDeleter>;

// A texture decoded by libpng into premultiplied ARGB (its pixels are opaque).
struct Texture {
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
};

bool decodePng(const std::string& name, Texture& texture) {
    const auto bytes = base::AtomicFile::read(resources() / (name + ".png"));
    if (!bytes) {
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes->data(), bytes->size())) {
        return false;
    }
    image.format = PNG_FORMAT_BGRA;
    texture.width = static_cast<int>(image.width);
    texture.height = static_cast<int>(image.height);
    texture.pixels.resize(static_cast<size_t>(texture.width) * static_cast<size_t>(texture.height));
    return png_image_finish_read(&image, nullptr, texture.pixels.data(), 0, nullptr) != 0;
}

// The texture stretched over the whole photo, nearest pixel, blended in with the operator.
void blendStretched(pixman_op_t op, Texture& texture, pixman_image_t* target) {
    PixmanImage source(pixman_image_create_bits(PIXMAN_a8r8g8b8, texture.width, texture.height, texture.pixels.data(),
                                                texture.width * 4));
    pixman_transform_t scale;
    pixman_transform_init_scale(&scale, pixman_int_to_fixed(texture.width) / kWidth,
                                pixman_int_to_fixed(texture.height) / kHeight);
    pixman_image_set_transform(source.get(), &scale);
    pixman_image_set_filter(source.get(), PIXMAN_FILTER_NEAREST, nullptr, 0);
    pixman_image_composite32(op, source.get(), nullptr, target, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
}

void BM_EffectLibpngPixman(benchmark::State& state) {
    const auto picture = photo();
    std::vector<uint32_t> result(static_cast<size_t>(kWidth) * kHeight);
    for (auto _ : state) {
        Texture background;
        Texture overlay;
        Texture map;
        if (!decodePng("hudsonBackground", background) || !decodePng("overlayMap", overlay) ||
            !decodePng("hudsonMap", map) || map.width < 256) {
            state.SkipWithError("the effect's textures are missing");
            return;
        }
        std::copy(picture->bitmap()->pixels(), picture->bitmap()->pixels() + result.size(), result.begin());
        PixmanImage target(pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, result.data(), kWidth * 4));
        blendStretched(PIXMAN_OP_MULTIPLY, background, target.get());
        blendStretched(PIXMAN_OP_OVERLAY, overlay, target.get());
        // The tone map: each channel's value picks that channel in the map's first row.
        const uint32_t* row = map.pixels.data();
        for (uint32_t& pixel : result) {
            const uint32_t r = (row[(pixel >> 16) & 0xff] >> 16) & 0xff;
            const uint32_t g = (row[(pixel >> 8) & 0xff] >> 8) & 0xff;
            const uint32_t b = row[pixel & 0xff] & 0xff;
            pixel = 0xff000000u | (r << 16) | (g << 8) | b;
        }
        benchmark::DoNotOptimize(result.data());
    }
    // Both sides draw the same picture (rounding apart): the largest channel difference.
    KLBundle::setResourcePath(resources());
    if (const auto layer = KVFacefilter::photoFilterWithType(picture, 0, kHudsonType)) {
        int largest = 0;
        for (size_t i = 0; i < result.size(); ++i) {
            const uint32_t a = result[i];
            const uint32_t b = layer->bitmap()->pixels()[i];
            for (int shift = 0; shift < 24; shift += 8) {
                largest = std::max(largest, std::abs(static_cast<int>((a >> shift) & 0xff) -
                                                     static_cast<int>((b >> shift) & 0xff)));
            }
        }
        state.counters["largest_difference"] = largest;
    }
}
BENCHMARK(BM_EffectLibpngPixman)->Unit(benchmark::kMillisecond);

} // namespace

// Rounds of the two sides alternate in random order; the medians are the figures to compare.
CLIENT_BENCHMARK_MAIN("--benchmark_repetitions=5", "--benchmark_enable_random_interleaving=true",
                      "--benchmark_report_aggregates_only=true");
