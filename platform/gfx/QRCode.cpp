/*
 * Turns text into a grid of modules and pixels, and pixels back into text, through two functions
 * of a barcode module opened at run time. encode asks the module for the grid, render scales it by
 * a whole number, and image chains the two; the read overloads check their source and end in
 * readPixels. When the module cannot be opened, encode gives nothing and reading fails with
 * NoReader.
 */
#include "platform/gfx/QRCode.h"

#include "platform/base/SharedLibrary.h"
#include "platform/gfx/qr/QRModule.h"

#include <algorithm>
#include <cmath>

namespace gfx {

namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// The module's two functions, typed from its header so that pointers and declarations cannot drift
// apart.
struct QRModuleLibrary : base::OpenedLibrary<QRModuleLibrary> {
    decltype(&::kelvor_qr_encode) encode = nullptr;
    decltype(&::kelvor_qr_read) read = nullptr;
    static base::Result<QRModuleLibrary> open() {
        // The module this build made, beside the program's other helpers.
        return base::SharedLibrary::load<QRModuleLibrary>(CLIENT_QR_MODULE, "libzxing2",
                                                          [](base::SharedLibrary& library, QRModuleLibrary& table) {
                                                              library.bind(table.encode, "kelvor_qr_encode");
                                                              library.bind(table.read, "kelvor_qr_read");
                                                          });
    }
    static constexpr const char* kWithout = "QR codes: none made or read";
};

base::Result<std::string> readPixels(const uint8_t* pixels, int width, int height, size_t bytesPerRow) {
    const QRModuleLibrary* qr = QRModuleLibrary::get();
    if (!qr) {
        return base::fail(QRReadError::NoReader, QRModuleLibrary::kWithout);
    }
    // The text when a code reads, else why none did.
    std::string told;
    // Serves both as the text and as the reason callback; the result of read tells which of them
    // told holds. It captures nothing: told travels as the context pointer.
    const auto tell = [](void* context, const char* bytes, size_t length) {
        static_cast<std::string*>(context)->assign(bytes, length);
    };
    if (!qr->read(pixels, width, height, static_cast<int>(bytesPerRow), tell, tell, &told)) {
        return base::fail(QRReadError::NoCode, told.empty() ? "no code found" : told);
    }
    return told;
}

} // namespace

std::optional<QRModules> QRCode::encode(std::string_view text) {
    const QRModuleLibrary* qr = text.empty() ? nullptr : QRModuleLibrary::get();
    if (!qr) {
        return std::nullopt;
    }
    // Room for the largest code; the grid is taken from the first side x side entries.
    std::vector<uint8_t> dark(static_cast<size_t>(kKelvorQRMaxSide) * kKelvorQRMaxSide);
    const int side = qr->encode(text.data(), text.size(), dark.data());
    if (side <= 0) {
        return std::nullopt;
    }
    QRModules modules;
    modules.size = side;
    modules.dark.assign(dark.begin(), dark.begin() + static_cast<ptrdiff_t>(side) * side);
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
    // Whole pixels a module: 21 modules in 100 pixels give scale 4 and margin (100 - 84) / 2 = 8.
    // An odd remainder leaves its extra pixel at the right and bottom.
    const int scale = side / modules.size;
    const int margin = (side - scale * modules.size) / 2;
    for (int y = 0; y < side; ++y) {
        uint32_t* row = bitmap->row(y);
        const int my = (y - margin) / scale;
        // Division rounds towards zero, so y = 7 with margin 8 and scale 4 gives row 0 instead of
        // a negative; hence the separate test against the margin.
        const bool insideY = y >= margin && my < modules.size;
        for (int x = 0; x < side; ++x) {
            const int mx = (x - margin) / scale;
            const bool inside = insideY && x >= margin && mx < modules.size;
            // inside is tested first, as at() does no bounds check.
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
    return readPixels(reinterpret_cast<const uint8_t*>(bitmap.pixels()), bitmap.width(), bitmap.height(),
                      bitmap.bytesPerRow());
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
    // Widened to whole pixels, then clamped: x 10.4 with width 5.2 covers 10 to 16. left and top
    // are the lower limits of right and bottom, so a crop outside the buffer or of negative width
    // comes out empty.
    const int left = std::clamp(static_cast<int>(std::floor(crop.x())), 0, buffer.width);
    const int top = std::clamp(static_cast<int>(std::floor(crop.y())), 0, buffer.height);
    const int right = std::clamp(static_cast<int>(std::ceil(crop.x() + crop.width())), left, buffer.width);
    const int bottom = std::clamp(static_cast<int>(std::ceil(crop.y() + crop.height())), top, buffer.height);
    if (right <= left || bottom <= top) {
        return base::fail(QRReadError::NoPixels, "an empty crop");
    }
    // Rows keep the whole buffer's stride, so the crop is passed on in place without a copy.
    return readPixels(buffer.base + static_cast<size_t>(top) * buffer.bytesPerRow + static_cast<size_t>(left) * 4,
                      right - left, bottom - top, buffer.bytesPerRow);
}

} // namespace gfx
