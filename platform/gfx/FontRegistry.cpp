#include "platform/gfx/FontRegistry.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <array>
#include <atomic>

namespace gfx {

namespace {

// Noto Sans CJK draws Chinese and Latin and WenQuanYi stands in where a machine lacks it. Emoji come from
// fontconfig's fallback (Noto Color Emoji): named in a family list, fontconfig would rank the colour font first
// for every character.
constexpr std::string_view kHei = "Noto Sans CJK SC,WenQuanYi Micro Hei,DejaVu Sans";
constexpr std::string_view kSans = "DejaVu Sans,Noto Sans CJK SC,WenQuanYi Micro Hei";
constexpr std::string_view kMono = "DejaVu Sans Mono,Noto Sans CJK SC,WenQuanYi Micro Hei";

constexpr std::array kAliases{
    FontAlias{FontRegistry::kSystemFontName, kHei, false},
    FontAlias{FontRegistry::kBoldSystemFontName, kHei, true},
    FontAlias{"STHeitiSC-Light", kHei, false},
    FontAlias{"STHeitiSC-Medium", kHei, true},
    FontAlias{"Heiti SC", kHei, false},
    FontAlias{"Helvetica", kSans, false},
    FontAlias{"Helvetica-Bold", kSans, true},
    FontAlias{"AmericanTypewriter", kMono, false},
    FontAlias{"Noto Sans CJK SC", kHei, false},
    FontAlias{"WenQuanYi Micro Hei", "WenQuanYi Micro Hei,DejaVu Sans", false},
    FontAlias{"DejaVu Sans", kSans, false},
    FontAlias{"DejaVu Sans Bold", kSans, true},
    FontAlias{"DejaVu Sans Mono", kMono, false},
};

std::atomic<bool>& fixedEverywhere() {
    static base::NoDestructor<std::atomic<bool>> fixed{false};
    static const base::ResetRegistry::Registration reset("gfx::FontRegistry fixed face", [] { fixed->store(false); });
    return *fixed;
}

} // namespace

const FontAlias* FontRegistry::find(std::string_view name) {
    for (const auto& alias : kAliases) {
        if (alias.name == name)
            return &alias;
    }
    return nullptr;
}

std::span<const FontAlias> FontRegistry::aliases() {
    return kAliases;
}

void FontRegistry::setFixedFaceEverywhere(bool on) {
    fixedEverywhere().store(on, std::memory_order_relaxed);
}

bool FontRegistry::fixedFaceEverywhere() {
    return fixedEverywhere().load(std::memory_order_relaxed);
}

FontRegistry::FixedFaceScope::FixedFaceScope() : previous_(fixedFaceEverywhere()) {
    setFixedFaceEverywhere(true);
}

FontRegistry::FixedFaceScope::~FixedFaceScope() {
    setFixedFaceEverywhere(previous_);
}

} // namespace gfx
