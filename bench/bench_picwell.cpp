// Showing 200 cached feed pictures: from the image cache's files into 200 image views through the view
// binding (the memory part emptied first, so every picture is read and decoded from disk on the cache's
// reading queue and handed to the main loop), beside reading the same files and decoding them with bare
// libjpeg-turbo into the same premultiplied B, G, R, A rows, one after the other on one thread. Both keep
// their 200 pictures until the next round, as views showing them do.
//
// The allocator is held at fixed thresholds for both (no mmap for picture-sized blocks, no trimming): with
// glibc's adaptive ones, whether a round's 200 fresh bitmaps fault in new pages depends on what the process did
// before, and on a virtual machine those faults alone can double either side's time.
#include "core/Picwell/PWImageCache.h"
#include "core/Picwell/PicwellManager.h"
#include "core/Picwell/UIImageViewWebCache.h"

#include "bench/BenchMain.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/JpegCodec.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kPictures = 200;
constexpr int kSide = 240;

// Photo-like content: soft gradients, edges and grain, different for every picture.
std::shared_ptr<gfx::Bitmap> photo(int seed) {
    auto b = gfx::Bitmap::create(kSide, kSide, true);
    uint32_t noise = 12345u + uint32_t(seed);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            noise = noise * 1103515245u + 12345u;
            const int grain = int((noise >> 16) & 15) - 8;
            const double fx = double(x) / kSide, fy = double(y) / kSide;
            auto c = [](int v) { return uint32_t(std::clamp(v, 0, 255)); };
            const int r = int(128 + 100 * std::sin(fx * 6.3 + fy * 2 + seed)) + grain;
            const int g = int(128 + 90 * std::cos(fy * 5.1 - fx + seed * 0.5)) + grain;
            const int bl = ((x / 40 + y / 30 + seed) % 3 == 0) ? 220 : int(80 + 60 * fx) + grain;
            b->row(y)[x] = gfx::pixel::argb(255, c(r), c(g), c(bl));
        }
    }
    return b;
}

struct Pictures {
    testsupport::TempDir folder;
    std::shared_ptr<PWImageCache> cache;
    std::vector<std::string> urls;
    std::vector<std::filesystem::path> files;

    Pictures() {
        cache = PWImageCache::create(folder / "tesselCache");
        for (int i = 0; i < kPictures; ++i) {
            urls.push_back("http://img.kelvor.test/feed/" + std::to_string(1000 + i) + "_main.jpg");
            files.push_back(cache->cachePathForKey(urls.back()));
            const auto jpeg = gfx::JpegCodec::encode(*photo(i), 0.8).value();
            if (const auto written = base::AtomicFile::write(files.back(), std::span<const uint8_t>(jpeg)); !written)
                throw std::runtime_error("bench_picwell: " + written.error().toString());
        }
    }
};

Pictures& pictures() {
    static Pictures shared;
    return shared;
}

[[maybe_unused]] const bool allocatorFixed = [] {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    return true;
}();

// CPU seconds of every thread of the process, user and system, and the page faults taken: the work done,
// which a busy machine does not inflate the way it inflates wall time for work handed between threads.
struct Usage {
    double cpuSeconds = 0;
    double pageFaults = 0;

    static Usage now() {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
        return {seconds(usage.ru_utime) + seconds(usage.ru_stime), double(usage.ru_minflt + usage.ru_majflt)};
    }
};

// Reports the process CPU milliseconds and the page faults per round beside the timings.
class ProcessUsage {
public:
    explicit ProcessUsage(benchmark::State& state) : state_(state), start_(Usage::now()) {}
    ~ProcessUsage() {
        const Usage end = Usage::now();
        state_.counters["process_cpu_ms"] =
            benchmark::Counter((end.cpuSeconds - start_.cpuSeconds) * 1000, benchmark::Counter::kAvgIterations);
        state_.counters["page_faults"] =
            benchmark::Counter(end.pageFaults - start_.pageFaults, benchmark::Counter::kAvgIterations);
    }

private:
    benchmark::State& state_;
    Usage start_;
};

void BM_PicwellCachedPicturesIntoViews(benchmark::State& state) {
    Pictures& set = pictures();
    auto manager = PicwellManager::create(set.cache);
    PicwellManager::setSharedManager(manager);
    const gfx::ImagePtr placeholder = gfx::Image::create(gfx::Bitmap::create(1, 1, true));
    std::vector<std::shared_ptr<ui::ImageView>> views;
    for (int i = 0; i < kPictures; ++i) {
        views.push_back(ui::ImageView::create(gfx::Rect{0, 0, 80, 80}));
    }
    ProcessUsage usage(state);
    for (auto _ : state) {
        set.cache->clearMemory();
        int shown = 0;
        for (int i = 0; i < kPictures; ++i) {
            UIImageViewWebCache::setImageWithURL(
                views[size_t(i)], set.urls[size_t(i)], placeholder, [&shown](const gfx::ImagePtr&) { ++shown; },
                nullptr);
        }
        base::RunLoop::main().runUntil([&] { return shown == kPictures; }, 60);
        if (shown != kPictures) {
            state.SkipWithError("not every picture arrived");
            break;
        }
    }
    PicwellManager::setSharedManager(nullptr);
}

void BM_BareLibjpegFromFiles(benchmark::State& state) {
    Pictures& set = pictures();
    std::vector<std::vector<uint8_t>> shown(set.files.size());
    ProcessUsage usage(state);
    for (auto _ : state) {
        for (size_t index = 0; index < set.files.size(); ++index) {
            const auto& path = set.files[index];
            std::FILE* file = std::fopen(path.c_str(), "rb");
            std::fseek(file, 0, SEEK_END);
            std::vector<uint8_t> bytes(size_t(std::ftell(file)));
            std::fseek(file, 0, SEEK_SET);
            const size_t read = std::fread(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);

            jpeg_decompress_struct cinfo;
            jpeg_error_mgr err;
            cinfo.err = jpeg_std_error(&err);
            jpeg_create_decompress(&cinfo);
            jpeg_mem_src(&cinfo, bytes.data(), read);
            jpeg_read_header(&cinfo, TRUE);
            cinfo.out_color_space = JCS_EXT_BGRA;
            cinfo.dct_method = JDCT_ISLOW; // the accurate transform, as the graphics layer decodes
            jpeg_start_decompress(&cinfo);
            std::vector<uint8_t> pixels(size_t(cinfo.output_width) * cinfo.output_height * 4);
            while (cinfo.output_scanline < cinfo.output_height) {
                JSAMPROW row = pixels.data() + size_t(cinfo.output_scanline) * cinfo.output_width * 4;
                jpeg_read_scanlines(&cinfo, &row, 1);
            }
            jpeg_finish_decompress(&cinfo);
            jpeg_destroy_decompress(&cinfo);
            benchmark::DoNotOptimize(pixels.data());
            shown[index] = std::move(pixels);
        }
    }
}

} // namespace

// A shared machine only ever slows a round down, so the fastest of many rounds is the figure to compare; the
// rounds of the two benchmarks alternate in random order, so that neither gets the quiet moments or the cold
// start alone.
double fastest(const std::vector<double>& rounds) {
    return rounds.empty() ? 0 : *std::min_element(rounds.begin(), rounds.end());
}

BENCHMARK(BM_PicwellCachedPicturesIntoViews)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(15)
    ->ReportAggregatesOnly()
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_BareLibjpegFromFiles)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(15)
    ->ReportAggregatesOnly()
    ->ComputeStatistics("min", fastest);

CLIENT_BENCHMARK_MAIN("--benchmark_enable_random_interleaving=true");
