// Results carry their text as UTF-8.
#ifndef ZX_USE_UTF8
#define ZX_USE_UTF8
#endif

#include "platform/gfx/QRCode.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/Error.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cmath>

namespace gfx {

namespace {

// The writer's levels run 0 to 8; 1 is the lowest error correction, L.
constexpr int kEccLevelL = 1;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

ZXing::DecodeHints qrHints() {
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    // The caller turns pictures itself when it wants other orientations.
    hints.setTryRotate(false);
    return hints;
}

base::Result<std::string> readView(const ZXing::ImageView& view) {
    try {
        const ZXing::Result result = ZXing::ReadBarcode(view, qrHints());
        if (!result.isValid()) {
            return base::fail(QRReadError::NoCode, result.error() ? ZXing::ToString(result.error()) : "no code found");
        }
        return result.text();
    } catch (const std::exception& e) {
        return base::fail(QRReadError::NoCode, e.what());
    }
}

} // namespace

std::optional<QRModules> QRCode::encode(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    ZXing::BitMatrix matrix;
    try {
        // Asked for no size, the writer gives one pixel a module, the smallest version that fits.
        matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                     .setEncoding(ZXing::CharacterSet::UTF8)
                     .setEccLevel(kEccLevelL)
                     .setMargin(0)
                     .encode(std::string(text), 0, 0);
    } catch (...) {
        return std::nullopt;
    }
    if (matrix.width() <= 0 || matrix.width() != matrix.height()) {
        return std::nullopt;
    }
    QRModules modules;
    modules.size = matrix.width();
    modules.dark.resize(static_cast<size_t>(modules.size) * modules.size);
    for (int y = 0; y < modules.size; ++y) {
        for (int x = 0; x < modules.size; ++x) {
            modules.dark[static_cast<size_t>(y) * modules.size + x] = matrix.get(x, y);
        }
    }
    return modules;
}

std::shared_ptr<Bitmap> QRCode::render(const QRModules& modules, int side) {
    if (modules.size <= 0 || side < modules.size) {
        return nullptr;
    }
    auto bitmap = Bitmap::create(side, side, true);
    if (!bitmap) {
        return nullptr;
    }
    const int scale = side / modules.size;
    const int margin = (side - scale * modules.size) / 2;
    for (int y = 0; y < side; ++y) {
        uint32_t* row = bitmap->row(y);
        const int my = (y - margin) / scale;
        const bool insideY = y >= margin && my < modules.size;
        for (int x = 0; x < side; ++x) {
            const int mx = (x - margin) / scale;
            const bool inside = insideY && x >= margin && mx < modules.size;
            row[x] = inside && modules.at(mx, my) ? kBlack : kWhite;
        }
    }
    return bitmap;
}

ImagePtr QRCode::image(std::string_view text, int side) {
    const auto modules = encode(text);
    if (!modules) {
        return nullptr;
    }
    auto bitmap = render(*modules, side);
    return bitmap ? Image::create(std::move(bitmap)) : nullptr;
}

base::Result<std::string> QRCode::read(const Bitmap& bitmap) {
    if (bitmap.width() <= 0 || bitmap.height() <= 0) {
        return base::fail(QRReadError::NoPixels, "an empty picture");
    }
    // Premultiplied 32-bit pixels, blue first in memory.
    return readView(ZXing::ImageView(reinterpret_cast<const uint8_t*>(bitmap.pixels()), bitmap.width(), bitmap.height(),
                                     ZXing::ImageFormat::BGRX, static_cast<int>(bitmap.bytesPerRow())));
}

base::Result<std::string> QRCode::read(const Image& image) {
    const auto& bitmap = image.bitmap();
    if (!bitmap) {
        return base::fail(QRReadError::NoPixels, "a picture without pixels");
    }
    return read(*bitmap);
}

base::Result<std::string> QRCode::read(const BGRABuffer& buffer, const Rect& crop) {
    if (!buffer.base || buffer.width <= 0 || buffer.height <= 0 ||
        buffer.bytesPerRow < static_cast<size_t>(buffer.width) * 4) {
        return base::fail(QRReadError::NoPixels, "a buffer without pixels or too small for its rows");
    }
    const int left = std::clamp(static_cast<int>(std::floor(crop.x())), 0, buffer.width);
    const int top = std::clamp(static_cast<int>(std::floor(crop.y())), 0, buffer.height);
    const int right = std::clamp(static_cast<int>(std::ceil(crop.x() + crop.width())), left, buffer.width);
    const int bottom = std::clamp(static_cast<int>(std::ceil(crop.y() + crop.height())), top, buffer.height);
    if (right <= left || bottom <= top) {
        return base::fail(QRReadError::NoPixels, "an empty crop");
    }
    const ZXing::ImageView whole(buffer.base, buffer.width, buffer.height, ZXing::ImageFormat::BGRX,
                                 static_cast<int>(buffer.bytesPerRow));
    return readView(whole.cropped(left, top, right - left, bottom - top));
}

} // namespace gfx
