// One page of the photo picker's album grid: 60 square thumbnails (150 x 150) cut from 3264 x 2448 library
// JPEGs. The client reads each photo at a bounded size (the library photo helper: a scaled decode with the cell
// on the photo's short side, turned upright) and cuts the middle square; the bare side does the same with
// libjpeg-turbo's DCT-scaled decode (the smallest scale that keeps 300 pixels on the long side), an
// area-average resample to the cell on the short side and the same middle square. Six distinct photos stand for the page, each read ten times, as a
// page of one album shows photos of one camera.
#include "bench/BenchMain.h"
#include "KNClasses/Floors/ImageEditing/ALAssetImage.h"
#include "platform/gfx/JpegCodec.h"

#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kPhotoWidth = 3264;
constexpr int kPhotoHeight = 2448;
constexpr int kCells = 60;
constexpr int kDistinct = 6;
constexpr int kSide = ALAssetImage::kThumbnailSide;
constexpr int kReadSide = 2 * kSide;

// Camera-like content: soft gradients, edges and grain, different per photo.
Bytes cameraJpeg(int seedBase) {
    auto b = gfx::Bitmap::create(kPhotoWidth, kPhotoHeight, true);
    uint32_t seed = 977u * uint32_t(seedBase + 1);
    for (int y = 0; y < kPhotoHeight; ++y)
        for (int x = 0; x < kPhotoWidth; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int grain = int((seed >> 16) & 15) - 8;
            const double fx = double(x) / kPhotoWidth, fy = double(y) / kPhotoHeight;
            const int r = int(128 + 100 * std::sin(fx * 6.3 + fy * 2 + seedBase)) + grain;
            const int g = int(128 + 90 * std::cos(fy * 5.1 - fx)) + grain;
            const int bl = ((x / 96 + y / 72 + seedBase) % 3 == 0) ? 220 : int(80 + 60 * fx) + grain;
            auto c = [](int v) { return uint32_t(std::clamp(v, 0, 255)); };
            b->row(y)[x] = gfx::pixel::argb(255, c(r), c(g), c(bl));
        }
    return *gfx::JpegCodec::encode(*b, 0.85);
}

const std::vector<Bytes>& photos() {
    static const std::vector<Bytes> files = [] {
        std::vector<Bytes> all;
        for (int i = 0; i < kDistinct; ++i)
            all.push_back(cameraJpeg(i));
        return all;
    }();
    return files;
}

void BM_AlbumGridPage_Client(benchmark::State& state) {
    std::vector<base::Value> assets;
    for (const Bytes& file : photos())
        assets.push_back(ALAssetImage::assetWithData(file));
    for (auto _ : state) {
        for (int cell = 0; cell < kCells; ++cell) {
            gfx::ImagePtr thumbnail = ALAssetImage::thumbnail(assets[size_t(cell % kDistinct)]);
            benchmark::DoNotOptimize(thumbnail.get());
        }
    }
    state.SetItemsProcessed(state.iterations() * kCells);
}

// Each target pixel the mean of the source pixels it covers (at least one).
std::vector<uint8_t> areaResample(const std::vector<uint8_t>& src, int w, int h, int rw, int rh) {
    std::vector<uint8_t> out(size_t(rw) * rh * 4);
    for (int y = 0; y < rh; ++y) {
        const int y0 = y * h / rh, y1 = std::max(y0 + 1, (y + 1) * h / rh);
        for (int x = 0; x < rw; ++x) {
            const int x0 = x * w / rw, x1 = std::max(x0 + 1, (x + 1) * w / rw);
            uint32_t sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx)
                    for (int c = 0; c < 4; ++c)
                        sum[c] += src[(size_t(sy) * w + sx) * 4 + c];
            const uint32_t n = uint32_t((y1 - y0) * (x1 - x0));
            for (int c = 0; c < 4; ++c)
                out[(size_t(y) * rw + x) * 4 + c] = uint8_t(sum[c] / n);
        }
    }
    return out;
}

// The bare side's middle square of one photo: decoded at 1/2^k, averaged down to the cell on the short side.
std::vector<uint8_t> bareThumbnail(const Bytes& file) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), file.size());
    jpeg_read_header(&cinfo, TRUE);
    const int longSide = int(std::max(cinfo.image_width, cinfo.image_height));
    int denom = 1;
    while (denom < 8 && longSide / (denom * 2) >= kReadSide)
        denom *= 2;
    cinfo.scale_num = 1;
    cinfo.scale_denom = unsigned(denom);
    cinfo.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);
    const int w = int(cinfo.output_width), h = int(cinfo.output_height);
    std::vector<uint8_t> decoded(size_t(w) * h * 4);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = decoded.data() + size_t(cinfo.output_scanline) * w * 4;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);

    // Area average to the cell on the short side, then the middle square.
    const double cut = double(kSide) / std::min(w, h);
    const int cw = int(std::lround(w * cut)), ch = int(std::lround(h * cut));
    const std::vector<uint8_t> scaled = areaResample(decoded, w, h, cw, ch);
    const int left = (cw - kSide) / 2, top = (ch - kSide) / 2;
    std::vector<uint8_t> square(size_t(kSide) * kSide * 4);
    for (int y = 0; y < kSide; ++y)
        std::copy_n(&scaled[(size_t(y + top) * cw + left) * 4], size_t(kSide) * 4, &square[size_t(y) * kSide * 4]);
    return square;
}

void BM_AlbumGridPage_Libjpeg(benchmark::State& state) {
    for (auto _ : state) {
        for (int cell = 0; cell < kCells; ++cell) {
            std::vector<uint8_t> square = bareThumbnail(photos()[size_t(cell % kDistinct)]);
            benchmark::DoNotOptimize(square.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kCells);
}

} // namespace

BENCHMARK(BM_AlbumGridPage_Client)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlbumGridPage_Libjpeg)->Unit(benchmark::kMillisecond);

CLIENT_BENCHMARK_MAIN("--benchmark_repetitions=3", "--benchmark_enable_random_interleaving=true",
                      "--benchmark_report_aggregates_only=true");
