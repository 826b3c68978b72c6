// Sending nine 8-megapixel camera photos in normal quality through the multi-photo pipeline: every photo
// decoded within the 900-pixel limit, scaled to it, encoded at 0.8, its 150-point square thumbnail encoded at
// 1.0, both files written to the picker cache, and the queue handed to the photo uploads on the main loop.
// Beside it the bare libraries doing the same work: libjpeg-turbo decoding with its DCT scaling, cairo's best
// filter for the scaling and the crop, libjpeg-turbo encoding, durable file writes, one thread per photo.
//
// The network is reported unreachable, so the handed-over uploads never leave the process. Read the ratio of the
// medians.
#include "KNClasses/Floors/ImageEditing/ALAssetImage.h"
#include "KNClasses/Floors/ImageEditing/KNImagePickerCachManager.h"
#include "KNClasses/Floors/PhotosShared/KNPhotosUploadManager.h"
#include "KNClasses/Floors/Publisher/KNPublisherMultiPicsContainerView.h"

#include "KCCommon/KCMainSendQueue.h"

#include "bench/BenchMain.h"
#include "platform/base/FileLocations.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/JpegCodec.h"
#include "platform/net/Reachability.h"
#include "tests/support/ClientReset.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <fcntl.h>
#include <jpeglib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kPhotos = 9;
constexpr int kWidth = 3264;
constexpr int kHeight = 2448;
constexpr int kLimit = 900; // the normal-quality limit of the longer side
constexpr int kThumbSide = 150;

// Photo-like content: soft gradients, edges and grain, different for every photo.
std::shared_ptr<gfx::Bitmap> photo(int seed) {
    auto b = gfx::Bitmap::create(kWidth, kHeight, true);
    uint32_t noise = 12345u + uint32_t(seed);
    for (int y = 0; y < kHeight; ++y) {
        const double fy = double(y) / kHeight;
        for (int x = 0; x < kWidth; ++x) {
            noise = noise * 1103515245u + 12345u;
            const int grain = int((noise >> 16) & 15) - 8;
            const double fx = double(x) / kWidth;
            auto c = [](int v) { return uint32_t(std::clamp(v, 0, 255)); };
            const int r = int(128 + 100 * std::sin(fx * 6.3 + fy * 2 + seed)) + grain;
            const int g = int(128 + 90 * std::cos(fy * 5.1 - fx + seed * 0.5)) + grain;
            const int bl = ((x / 200 + y / 150 + seed) % 3 == 0) ? 220 : int(80 + 60 * fx) + grain;
            b->row(y)[x] = gfx::pixel::argb(255, c(r), c(g), c(bl));
        }
    }
    return b;
}

const std::vector<Bytes>& cameraFiles() {
    static const std::vector<Bytes> files = [] {
        std::vector<Bytes> out;
        for (int i = 0; i < kPhotos; ++i) {
            out.push_back(*gfx::JpegCodec::encode(*photo(i), 0.9));
        }
        return out;
    }();
    return files;
}

// --- The bare libraries

struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgra;
};

// The smallest DCT scaling of libjpeg-turbo whose longer side still reaches `atLeast`.
Pixels decodeAtLeast(const Bytes& file, int atLeast) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), file.size());
    jpeg_read_header(&info, TRUE);
    const int longer = int(std::max(info.image_width, info.image_height));
    info.scale_num = 1;
    info.scale_denom = 1;
    for (unsigned denom : {8u, 4u, 2u}) {
        if (longer / int(denom) >= atLeast) {
            info.scale_denom = denom;
            break;
        }
    }
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    Pixels out{int(info.output_width), int(info.output_height), {}};
    out.bgra.resize(size_t(out.width) * out.height * 4);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out.bgra.data() + size_t(info.output_scanline) * out.width * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return out;
}

// Draws the source scaled by `scale` into a width x height surface, offset by (dx, dy) source-scaled pixels.
Pixels drawScaled(Pixels& source, int width, int height, double scale, double dx, double dy) {
    cairo_surface_t* from = cairo_image_surface_create_for_data(source.bgra.data(), CAIRO_FORMAT_RGB24, source.width,
                                                                source.height, source.width * 4);
    cairo_surface_t* to = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(to);
    cairo_translate(cr, -dx, -dy);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, from, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(to);
    Pixels out{width, height, {}};
    const unsigned char* data = cairo_image_surface_get_data(to);
    const int stride = cairo_image_surface_get_stride(to);
    out.bgra.resize(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        std::copy_n(data + size_t(y) * stride, size_t(width) * 4, out.bgra.data() + size_t(y) * width * 4);
    }
    cairo_surface_destroy(to);
    cairo_surface_destroy(from);
    return out;
}

Bytes encode(const Pixels& pixels, int quality) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = unsigned(pixels.width);
    info.image_height = unsigned(pixels.height);
    info.input_components = 4;
    info.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(pixels.bgra.data()) + size_t(info.next_scanline) * pixels.width * 4;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(buffer, buffer + size);
    free(buffer);
    return out;
}

// As durable as the client's own writes: a temporary file, flushed to the disk, renamed into place.
void writeFile(const std::filesystem::path& path, const Bytes& data) {
    const std::filesystem::path temporary = path.string() + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size()) || ::fsync(fd) != 0) {
        throw std::runtime_error("cannot write " + path.string());
    }
    ::close(fd);
    std::filesystem::rename(temporary, path);
}

void bareOnePhoto(const Bytes& file, const std::filesystem::path& folder, int index) {
    Pixels decoded = decodeAtLeast(file, kLimit);
    const double scale = double(kLimit) / std::max(decoded.width, decoded.height);
    const Pixels scaled = drawScaled(decoded, int(std::lround(decoded.width * scale)),
                                     int(std::lround(decoded.height * scale)), scale, 0, 0);
    writeFile(folder / ("photo" + std::to_string(index) + ".jpg"), encode(scaled, 80));

    Pixels small = decodeAtLeast(file, 2 * kThumbSide);
    // Scaled to cover the square, cut around the centre.
    const double thumbScale = double(kThumbSide) / std::min(small.width, small.height);
    const double cropX = (small.width * thumbScale - kThumbSide) / 2;
    const double cropY = (small.height * thumbScale - kThumbSide) / 2;
    const Pixels thumb = drawScaled(small, kThumbSide, kThumbSide, thumbScale, cropX, cropY);
    writeFile(folder / ("thumb" + std::to_string(index) + ".jpg"), encode(thumb, 100));
}

void BM_PhotoPipeline_BareLibraries(benchmark::State& state) {
    const auto& files = cameraFiles();
    testsupport::TempDir folder;
    for (auto _ : state) {
        std::vector<std::thread> jobs;
        for (int i = 0; i < kPhotos; ++i) {
            jobs.emplace_back([&files, &folder, i] { bareOnePhoto(files[size_t(i)], folder.path(), i); });
        }
        for (auto& job : jobs) {
            job.join();
        }
    }
    state.SetItemsProcessed(state.iterations() * kPhotos);
}

// --- The client

void resetUploads() {
    testsupport::restart<KNPhotosUploadManager, KCMainSendQueue>();
    base::RunLoop::main().runUntilIdle();
}

void BM_PhotoPipeline_Client(benchmark::State& state) {
    testsupport::TempDir root;
    base::FileLocations::setShared(base::FileLocations(root.path()));
    (void)base::FileLocations::sharedInstance().createAll();
    // Nothing leaves the process: no network, and a closed loopback port for an API host.
    setenv("KELVOR_API_HOST", "127.0.0.1:1", 1);
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::NotReachable);

    base::Array assets;
    for (const Bytes& file : cameraFiles()) {
        assets.push_back(ALAssetImage::assetWithData(file));
    }
    base::Value media;
    media.set(std::string(kKNImagePickerControllerALAssets), base::Value(std::move(assets)));
    media.set(std::string(kKNMultiPicsImageQuality), false);
    media.set(std::string(kKNMultiPicsCaption), "周末的海边");

    for (auto _ : state) {
        std::optional<int64_t> queueId;
        KNPublisherMultiPicsContainerView::sendSelectImagesWithMediaInfo(media, [&](int64_t id) { queueId = id; });
        if (!base::RunLoop::main().runUntil([&] { return queueId.has_value(); }, 120) || *queueId == 0) {
            state.SkipWithError("the pipeline handed over no queue");
            break;
        }
        state.PauseTiming();
        resetUploads();
        std::filesystem::remove_all(KNImagePickerCachManager::cacheFolder());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPhotos);
    resetUploads();
    unsetenv("KELVOR_API_HOST");
}

BENCHMARK(BM_PhotoPipeline_BareLibraries)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(BM_PhotoPipeline_Client)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);

} // namespace

// Both sides run many threads at once: interleaved repetitions share the machine's load alike; read the medians.
CLIENT_BENCHMARK_MAIN("--benchmark_repetitions=9", "--benchmark_enable_random_interleaving=true",
                      "--benchmark_report_aggregates_only=true")
