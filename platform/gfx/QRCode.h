#pragma once
// QR codes over the system's barcode library: text to modules (error correction level L, the smallest version
// that holds the text) and the modules drawn N x N black on white, the pixels left over when N is no multiple
// of the module count split as margin; and the text of the first code found in a picture, or in a 32-bit BGRA
// pixel buffer within a crop rectangle (the camera's frames).
//
// Any thread: nothing is shared.

#include "platform/base/Status.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {

// Why a picture gave no text.
enum class QRReadError {
    NoPixels = 1, // an empty picture, crop or buffer, or one too small for its rows
    NoCode,       // the pixels hold no code that reads
    NoReader,     // the barcode module could not be opened
};
constexpr std::string_view statusDomain(QRReadError) {
    return "qr code";
}

struct QRModules {
    int size = 0;           // modules a side
    std::vector<bool> dark; // row by row
    bool at(int x, int y) const { return dark[static_cast<size_t>(y) * size + x]; }
};

// A 32-bit BGRA pixel buffer as a camera hands it over.
struct BGRABuffer {
    const uint8_t* base = nullptr;
    int width = 0;
    int height = 0;
    size_t bytesPerRow = 0;
};

class QRCode {
public:
    // Nothing for an empty text or one too long for any version.
    static std::optional<QRModules> encode(std::string_view text);
    // Nothing when the side is smaller than the modules.
    static std::shared_ptr<Bitmap> render(const QRModules& modules, int side);
    static ImagePtr image(std::string_view text, int side);

    // The first code of the picture's stored pixels, as they are.
    static base::Result<std::string> read(const Image& image);
    static base::Result<std::string> read(const Bitmap& bitmap);
    // Within the crop (clipped to the buffer).
    static base::Result<std::string> read(const BGRABuffer& buffer, const Rect& crop);
};

} // namespace gfx
