// Arbitrary bytes as styled-text markup (and as plain text with links found), laid out with the fixed face at a
// width taken from the input, hit-tested and drawn. Besides crashes, it stops on broken promises: a negative or
// non-finite size, an empty or non-finite link box, a link box in which no link is found.
#include "platform/gfx/Context.h"
#include "platform/gfx/FontRegistry.h"
#include "platform/gfx/StyledText.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void check(bool promise) {
    if (!promise)
        std::abort();
}

void exercise(gfx::StyledText& text, double width) {
    text.setFont(gfx::Font::fixedFont(15));
    text.setWidth(width);
    const gfx::Size size = text.size();
    check(std::isfinite(size.width) && std::isfinite(size.height) && size.width >= 0 && size.height >= 0);
    for (size_t k = 0; k < text.links().size(); ++k) {
        for (const gfx::Rect& r : text.rectsForLink(k)) {
            check(r.width() > 0 && std::isfinite(r.x()) && std::isfinite(r.y()));
            check(text.linkAt(r.center()).has_value());
        }
    }
    for (double y = 0; y < size.height && y < 200; y += 7)
        text.linkAt({width / 2, y});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const double width = 1 + data[0] % 200;
    const bool flags = data[0] & 1;
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

    if (auto styled = gfx::StyledText::fromXHTML(input, flags, !flags)) {
        exercise(*styled, width);
        if (size < 512) {
            static auto context = gfx::Context::createImage({64, 64}, false, 1);
            styled->draw(*context, {0, 0}, 0);
        }
    }
    gfx::StyledText plain = gfx::StyledText::fromText(input, !flags, true);
    exercise(plain, width);
    return 0;
}
