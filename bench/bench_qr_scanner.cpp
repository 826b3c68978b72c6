// The QR scanner's frame path beside the bare ZXing reader on the same frames and crop: 640 x 480 camera frames
// in 32-bit BGRA, one with a member's card code in the square under the viewfinder and one of photo-like content
// without a code. The scanner's side locks the buffer, cuts the square and decodes through its front end (one
// reader, the answer posted to the main loop); the bare side reads the same crop of the same pixels.

// Results carry their text as UTF-8, as the graphics layer reads them.
#ifndef ZX_USE_UTF8
#define ZX_USE_UTF8
#endif

#include "KNClasses/Places/KNMetrixCodeController.h"
#include "bench/BenchMain.h"

#include "platform/base/RunLoop.h"
#include "platform/device/Camera.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/QRCode.h"

#include <ZXing/ReadBarcode.h>
#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

// The square a 320-point-wide scanner decodes, in the frame's landscape coordinates.
const gfx::Rect kClip(56, 80, 320, 320);

std::shared_ptr<const gfx::Bitmap> frame(bool withCode) {
    auto context = gfx::Context::createBitmap(640, 480, true, gfx::Context::Origin::TopLeft);
    uint32_t seed = 12345;
    for (int y = 0; y < 480; y += 8) {
        for (int x = 0; x < 640; x += 8) {
            seed = seed * 1103515245u + 12345u;
            context->setFillColor(gfx::Color::rgb255(uint8_t(seed >> 16), uint8_t(seed >> 8), uint8_t(x / 3)));
            context->fillRect(gfx::Rect(x, y, 8, 8));
        }
    }
    if (withCode) {
        context->drawImage(*gfx::QRCode::image("http://m.kelvor.com/qr/profile/200000002", 260),
                           gfx::Rect(86, 110, 260, 260));
    }
    return context->image()->bitmap();
}

// Whether the front end found a code in the frame, as its delegate hears on the main loop.
class Found final : public DecoderDelegate {
public:
    void decoderDidDecodeImage(Decoder&, const TwoDDecoderResult&) override { found = true; }
    void decoderFailedToDecodeImage(Decoder&, const std::string&) override { found = false; }
    bool found = false;
};

void BM_ScannerFramePath(benchmark::State& state) {
    const bool withCode = state.range(0) != 0;
    const auto pixels = frame(withCode);
    device::PixelBuffer buffer(pixels);
    // Both sides must see the code where there is one, or the figure compares failures.
    const auto found = std::make_shared<Found>();
    if (const auto handed = KNMetrixCodeController::decodeFrame(buffer, kClip, found); !handed) {
        state.SkipWithError(handed.error().toString().c_str());
        return;
    }
    base::RunLoop::main().runUntilIdle();
    if (found->found != withCode) {
        state.SkipWithError("the front end did not read the frame as expected");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(KNMetrixCodeController::decodeFrame(buffer, kClip, {}));
        state.PauseTiming();
        base::RunLoop::main().runUntilIdle();
        state.ResumeTiming();
    }
}

void BM_ScannerBareZXing(benchmark::State& state) {
    const auto pixels = frame(state.range(0) != 0);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryRotate(false);
    const auto read = [&] {
        const ZXing::ImageView view(reinterpret_cast<const uint8_t*>(pixels->pixels()), pixels->width(),
                                    pixels->height(), ZXing::ImageFormat::BGRX, int(pixels->bytesPerRow()));
        return ZXing::ReadBarcode(
            view.cropped(int(kClip.x()), int(kClip.y()), int(kClip.width()), int(kClip.height())), hints);
    };
    if (read().isValid() != (state.range(0) != 0)) {
        state.SkipWithError("the bare reader did not read the frame as expected");
        return;
    }
    for (auto _ : state) {
        const ZXing::ImageView view(reinterpret_cast<const uint8_t*>(pixels->pixels()), pixels->width(),
                                    pixels->height(), ZXing::ImageFormat::BGRX, int(pixels->bytesPerRow()));
        const ZXing::Result result = ZXing::ReadBarcode(
            view.cropped(int(kClip.x()), int(kClip.y()), int(kClip.width()), int(kClip.height())), hints);
        benchmark::DoNotOptimize(result.isValid());
    }
}

} // namespace

BENCHMARK(BM_ScannerFramePath)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScannerBareZXing)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

CLIENT_BENCHMARK_MAIN("--benchmark_repetitions=5", "--benchmark_enable_random_interleaving=true",
                      "--benchmark_report_aggregates_only=true");
