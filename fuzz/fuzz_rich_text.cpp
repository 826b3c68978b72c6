// Arbitrary bytes as a feed text with markup, parsed and laid out with the fixed face under settings taken
// from the first bytes (markup and actionable masks, width, start, line or height limit, end padding), then
// laid out again for another width. Besides crashes, it stops on broken promises: an element text or line
// that is not valid UTF-8, a line piece that is not finite or has no height, text lost or changed when laying
// out again, and a frame that is not finite.
#include "KNClasses/Floors/RichText/KNNCustomRichText.h"
#include "KNClasses/Floors/RichText/KNNPieceElement.h"

#include "platform/base/Text.h"
#include "platform/gfx/FontRegistry.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void check(bool promise) {
    if (!promise)
        std::abort();
}

void checkElements(const KNNElementArray& elements) {
    for (const auto& element : elements) {
        check(base::text::isValidUtf8(element->text()));
        if (const auto* pieces = dynamic_cast<const KNNPieceElement*>(element.get())) {
            for (const auto& piece : pieces->textEleArray()) {
                check(base::text::isValidUtf8(piece.text));
                check(std::isfinite(piece.frame.x()) && std::isfinite(piece.frame.y()) &&
                      std::isfinite(piece.frame.width()) && piece.frame.height() > 0);
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6)
        return 0;
    static gfx::FontRegistry::FixedFaceScope fixedFace;
    KNNCustomRichText rich;
    rich.setParseType(data[0]);
    rich.setSkipType(data[1]);
    const double width = 20 + data[2] % 300;
    rich.setOriginalPnt({std::fmod(data[3], width), 0});
    rich.setLineSpace(data[4] % 8);
    rich.setClipType(data[5] % 3);
    rich.setClipValue(rich.clipType() == 1 ? 1 + data[5] % 4 : 20.0 * (data[5] % 6));
    rich.setLastLinePadding(data[5] % 40);
    const std::string_view text(reinterpret_cast<const char*>(data + 6), size - 6);

    rich.setRichText(text, width);
    if (!rich.richData())
        return 0;
    const KNNElementArray& elements = *rich.richData();
    checkElements(elements);
    const std::string before = rich.richText();
    rich.layoutWithWidth(20 + data[4] % 200);
    checkElements(elements);
    check(rich.richText() == before);
    check(std::isfinite(rich.width()) && std::isfinite(rich.height()) && rich.height() >= 0);
    return 0;
}
