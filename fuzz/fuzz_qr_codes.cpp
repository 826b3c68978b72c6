// What the scanner reads is outside input: the text of any code gives an own code (a type without "/" and an id
// other than 0) or nothing, and any picture, or any camera buffer with any crop, gives a text or nothing. The
// first byte picks the form: 0 a decoded text, 1 a picture file, 2 a camera buffer (width - 1, height - 1, row
// padding and the crop's x, y, width and height, then pixels, repeated to fill the buffer).
#include "KNClasses/Places/KNMetrixCodeController.h"

#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/QRCode.h"

#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::span<const uint8_t> rest(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0: {
        const auto code =
            KNMetrixOwnCode::parse(std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()));
        if (code && (code->id == 0 || code->type.find('/') != std::string::npos))
            std::abort();
        break;
    }
    case 1:
        if (const auto picture = gfx::ImageDecoder::decode(rest))
            (void)MultiFormatReader().decode(*picture);
        break;
    default: {
        if (rest.size() < 8)
            return 0;
        const int width = rest[0] + 1;
        const int height = rest[1] + 1;
        const size_t bytesPerRow = size_t(width) * 4 + rest[2];
        const gfx::Rect crop(rest[3], rest[4], rest[5], rest[6]);
        const auto pixels = rest.subspan(7);
        std::vector<uint8_t> buffer(bytesPerRow * size_t(height));
        for (size_t i = 0; i < buffer.size(); ++i)
            buffer[i] = pixels[i % pixels.size()];
        (void)MultiFormatReader().decode(gfx::BGRABuffer{buffer.data(), width, height, bytesPerRow}, crop);
        break;
    }
    }
    return 0;
}
