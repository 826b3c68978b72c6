// Results carry their text as UTF-8.
#ifndef ZX_USE_UTF8
#define ZX_USE_UTF8
#endif

#include "platform/gfx/qr/QRModule.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/Error.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

#include <string>

// The writer's levels run 0 to 8; 1 is the lowest error correction, L.
constexpr int kEccLevelL = 1;

// Encodes into a local matrix first and copies only once the size is known good, so a failed call
// leaves modules untouched. The catch-all is needed because this is a C entry point: a caller that
// looked it up by name gets 0, not an exception.
extern "C" int kelvor_qr_encode(const char* text, size_t length, uint8_t* modules) {
    ZXing::BitMatrix matrix;
    try {
        // Asked for no size, the writer gives one pixel a module, the smallest version that fits.
        matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                     .setEncoding(ZXing::CharacterSet::UTF8)
                     .setEccLevel(kEccLevelL)
                     .setMargin(0)
                     .encode(std::string(text, length), 0, 0);
    } catch (...) {
        return 0;
    }
    const int side = matrix.width();
    // This check must come before the copy: the caller's buffer has room for 177 * 177 modules,
    // and a larger side would write past it.
    if (side <= 0 || side != matrix.height() || side > kKelvorQRMaxSide) {
        return 0;
    }
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Rows are packed by the actual side, not by kKelvorQRMaxSide: with a side of 21, the
            // module at x 2, y 1 lands at index 23.
            modules[static_cast<size_t>(y) * side + x] = matrix.get(x, y) ? 1 : 0;
        }
    }
    return side;
}

// Exactly one callback runs when a scan ends normally, before this function returns.
extern "C" bool kelvor_qr_read(const uint8_t* pixels, int width, int height, int bytesPerRow,
                               void (*found)(void* context, const char* text, size_t length),
                               void (*failed)(void* context, const char* why, size_t length), void* context) {
    const auto fail = [&](const std::string& why) {
        failed(context, why.data(), why.size());
        return false;
    };
    try {
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::QRCode);
        // The caller turns pictures itself when it wants other orientations.
        hints.setTryRotate(false);
        const ZXing::Result result =
            ZXing::ReadBarcode(ZXing::ImageView(pixels, width, height, ZXing::ImageFormat::BGRX, bytesPerRow), hints);
        if (!result.isValid()) {
            // A result can be invalid with no error set, which means that nothing was detected.
            return fail(result.error() ? ZXing::ToString(result.error()) : "no code found");
        }
        // The pointer handed to found belongs to this local string, so the receiver must copy the
        // text if it needs it after the callback.
        const std::string text = result.text();
        found(context, text.data(), text.size());
        return true;
    } catch (const std::exception& e) {
        return fail(e.what());
    } catch (...) {
        return fail("the barcode library failed");
    }
}
