// Decoding downloaded pictures through the graphics layer beside the bare libraries doing the same work:
// a 1024 x 768 JPEG (libjpeg-turbo straight into premultiplied B, G, R, A rows) and a 640 x 640 WebP
// (libwebp into the same layout, threads on as the layer asks).
#include "bench/BenchMain.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/JpegCodec.h"

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <webp/decode.h>
#include <webp/encode.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Photo-like content: soft gradients, a few edges and some grain, so that the encoders work as on photos.
std::shared_ptr<gfx::Bitmap> photo(int w, int h) {
    // The noise starts from a fixed seed, so a given size always yields the same picture. The
    // unsigned arithmetic wraps around, which is well defined.
    auto b = gfx::Bitmap::create(w, h, true);
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            // Bits 16 to 19 give 0 to 15, shifted to -8 to 7. The low bits of such a generator
            // repeat after very few steps and would show as a pattern.
            const int grain = int((seed >> 16) & 15) - 8;
            const double fx = double(x) / w, fy = double(y) / h;
            int r = int(128 + 100 * std::sin(fx * 6.3 + fy * 2)) + grain;
            int g = int(128 + 90 * std::cos(fy * 5.1 - fx)) + grain;
            // Blocks of 64 x 48 pixels form diagonal bands: block (0, 0) is a flat 220 without
            // grain, while its right neighbour follows the gradient from about 83 in the 1024-wide
            // picture. Their borders are the hard edges.
            int bl = ((x / 64 + y / 48) % 3 == 0) ? 220 : int(80 + 60 * fx) + grain;
            // Clamped before the conversion to unsigned, since a negative value would otherwise
            // become a huge one.
            auto c = [](int v) { return uint32_t(std::clamp(v, 0, 255)); };
            b->row(y)[x] = gfx::pixel::argb(255, c(r), c(g), c(bl));
        }
    return b;
}

const Bytes& jpegFile() {
    static const Bytes bytes = *gfx::JpegCodec::encode(*photo(1024, 768), 0.8);
    return bytes;
}

const Bytes& webpFile() {
    static const Bytes bytes = [] {
        auto b = photo(640, 640);
        Bytes rgb;
        rgb.reserve(640 * 640 * 3);
        for (int y = 0; y < 640; ++y)
            for (int x = 0; x < 640; ++x) {
                const uint32_t p = b->row(y)[x];
                // The packed pixel has red in bits 16 to 23, while the encoder wants the bytes in
                // the order R, G, B. Alpha can be dropped, as every pixel is opaque.
                rgb.insert(rgb.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
            }
        uint8_t* out = nullptr;
        // The rows are 1,920 bytes apart. libwebp allocates the output itself, so it is copied
        // into the vector and then released with WebPFree.
        const size_t size = WebPEncodeRGB(rgb.data(), 640, 640, 640 * 3, 80, &out);
        Bytes file(out, out + size);
        WebPFree(out);
        return file;
    }();
    return bytes;
}

void BM_JpegDecodeLayer(benchmark::State& state) {
    for (auto _ : state) {
        gfx::DecodedBitmap d = gfx::ImageDecoder::decodeBitmap(jpegFile());
        benchmark::DoNotOptimize(d.bitmap->pixels());
    }
}

void BM_JpegDecodeLibjpeg(benchmark::State& state) {
    const Bytes& file = jpegFile();
    for (auto _ : state) {
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        // The error handler must be in place before the decompressor is created, because creation
        // itself reports errors through it.
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        // The bytes are not copied, so they must outlive the decoding; the static vector does.
        jpeg_mem_src(&cinfo, file.data(), file.size());
        jpeg_read_header(&cinfo, TRUE);
        // Set between reading the header, which resets these choices to defaults, and starting,
        // which fixes them. The fourth byte comes out as 255, so the pixels count as premultiplied
        // without further work.
        cinfo.out_color_space = JCS_EXT_BGRA;
        cinfo.dct_method = JDCT_ISLOW;
        jpeg_start_decompress(&cinfo);
        // The output size is known only after the start; here it makes 1024 x 768 x 4 = 3,145,728
        // bytes.
        std::vector<uint8_t> pixels(size_t(cinfo.output_width) * cinfo.output_height * 4);
        // The library advances output_scanline itself, so each row's address follows from it: row
        // 2 starts at byte 8,192.
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = pixels.data() + size_t(cinfo.output_scanline) * cinfo.output_width * 4;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void BM_WebpDecodeLayer(benchmark::State& state) {
    for (auto _ : state) {
        gfx::DecodedBitmap d = gfx::ImageDecoder::decodeBitmap(webpFile());
        benchmark::DoNotOptimize(d.bitmap->pixels());
    }
}

void BM_WebpDecodeLibwebp(benchmark::State& state) {
    const Bytes& file = webpFile();
    for (auto _ : state) {
        WebPDecoderConfig config;
        WebPInitDecoderConfig(&config);
        // Fills in the width and height that size the buffer, so it has to come before the
        // allocation.
        WebPGetFeatures(file.data(), file.size(), &config.input);
        std::vector<uint8_t> pixels(size_t(config.input.width) * config.input.height * 4);
        config.output.colorspace = MODE_bgrA;
        // libwebp writes straight into the vector, which stays the owner, so there is no output
        // buffer of the library's to free.
        config.output.is_external_memory = 1;
        config.output.u.RGBA.rgba = pixels.data();
        // Bytes from one row to the next: 640 x 4 = 2,560.
        config.output.u.RGBA.stride = config.input.width * 4;
        config.output.u.RGBA.size = pixels.size();
        config.options.use_threads = 1;
        WebPDecode(file.data(), file.size(), &config);
        benchmark::DoNotOptimize(pixels.data());
    }
}

} // namespace

// The unit changes only how the times are printed.
BENCHMARK(BM_JpegDecodeLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecodeLibjpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WebpDecodeLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WebpDecodeLibwebp)->Unit(benchmark::kMillisecond);

// Rounds of the two sides alternate in random order; the medians are the figures to compare.
CLIENT_BENCHMARK_MAIN("--benchmark_repetitions=5", "--benchmark_enable_random_interleaving=true",
                      "--benchmark_report_aggregates_only=true");
