// Arbitrary bytes as a marked-up text built into the markup engine's rich text. Besides crashes, it stops on
// broken promises: a link range outside the final text, a placeholder without a run delegate, a count of
// placeholders other than the pictures recorded, and a measured height that is negative.
#include "KNClasses/Floors/RichText/KLRichText.h"

#include "platform/gfx/FontRegistry.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void check(bool promise) {
    if (!promise)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        gfx::FontRegistry::setFixedFaceEverywhere(true);
        return true;
    }();
    (void)ready;
    KLRichText rich;
    rich.buildWithOriginString(std::string_view(reinterpret_cast<const char*>(data), size));
    check(rich.text().has_value());
    const auto& text = *rich.text();
    for (const auto& link : rich.linkLocations()) {
        check(link.range.end() <= text.length());
    }
    size_t placeholders = 0;
    for (size_t i = 0; i < text.length(); ++i) {
        if (text.string()[i] == gfx::AttributedString::kObjectReplacementCharacter &&
            text.attributesAt(i).runDelegate) {
            ++placeholders;
        }
    }
    check(placeholders == rich.images().size());
    check(rich.sizeFit({120, 400}) >= 0);
    check(rich.totalLines() >= 0);
    return 0;
}
