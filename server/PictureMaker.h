#pragma once
// The pictures of the image host, drawn and encoded on demand with the system's own encoders (libjpeg,
// libpng, giflib, libwebp), so that the client decodes files that other programs wrote. The same name and
// size always give the same bytes.
//
// Not for: serving them (ImageHost), or anything the client's own codecs do.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

class PictureMaker {
public:
    enum class Kind {
        Jpeg,
        Png,
        Gif,
        AnimatedGif,
        WebpLossy,    // "RIFF....WEBPVP8 ": the simple layout
        WebpLossless, // "RIFF....WEBPVP8L"
        WebpExtended, // "RIFF....WEBPVP8X" with an alpha chunk before the lossy data
        WebpAnimated, // "RIFF....WEBPVP8X" with animation frames
    };

    // A picture of the size, its pattern and colours chosen by `seed` (a hash of the picture's name).
    // Nothing when the size is not positive or an encoder fails.
    static std::optional<std::vector<uint8_t>> make(Kind kind, int width, int height, uint32_t seed);

    // A member's head photo: a light silhouette of head and shoulders on a soft colour chosen by `seed`. Kinds
    // with frames fall back to make().
    static std::optional<std::vector<uint8_t>> makePortrait(Kind kind, int width, int height, uint32_t seed);

    // A photo as members post them: a landscape (sky, sun, two ranges of hills) in a light chosen by `seed`.
    // Kinds with frames fall back to make().
    static std::optional<std::vector<uint8_t>> makeScene(Kind kind, int width, int height, uint32_t seed);

    // An application icon or a badge: a glyph of the icon font (its code point) in `glyphRgba`, centred on a
    // rounded square of `backgroundRgba` (alpha 0 leaves the corners and ground clear). Kinds with frames fall
    // back to make().
    static std::optional<std::vector<uint8_t>> makeIcon(Kind kind, int width, int height, uint32_t glyph,
                                                        uint32_t backgroundRgba, uint32_t glyphRgba);

    // A verification picture that shows the code's characters; still kinds only, nothing for an empty code.
    static std::optional<std::vector<uint8_t>> makeCaptcha(Kind kind, int width, int height, std::string_view code);

    // Width and height of a JPEG from its header; nothing when the bytes are no JPEG.
    static std::optional<std::pair<int, int>> jpegSize(const std::vector<uint8_t>& bytes);

    // The seed of a name: FNV-1a of its bytes.
    static uint32_t seedOf(std::string_view name);
    // The QR code of the text (level L, the smallest version), black on white, `side` pixels square with a
    // four-module quiet zone; PNG or JPEG only.
    static std::optional<std::vector<uint8_t>> makeCode(Kind kind, int side, std::string_view text);
};

} // namespace server
