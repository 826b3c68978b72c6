#pragma once
// Where the font names of the client meet the installed fonts: the alias table that maps the names the screens
// use to installed families (from the Debian packages fonts-noto-cjk, fonts-wqy-microhei and fonts-dejavu-core),
// and the process-wide switch to the fixed-metrics face for tests that assert geometry.
//
// The table (name -> family list, weight); N = Noto Sans CJK SC, W = WenQuanYi Micro Hei:
//   ".system"            N, W, DejaVu Sans                regular   the system font
//   ".system-bold"       N, W, DejaVu Sans                bold      its bold
//   "STHeitiSC-Light"    N, W, DejaVu Sans                regular
//   "STHeitiSC-Medium"   N, W, DejaVu Sans                bold
//   "Heiti SC"           N, W, DejaVu Sans                regular
//   "Helvetica"          DejaVu Sans, N, W                regular
//   "Helvetica-Bold"     DejaVu Sans, N, W                bold
//   "AmericanTypewriter" DejaVu Sans Mono, N, W           regular
//   plus the installed families under their own names.
// The later families of each list cover what the first lacks (Chinese in a Latin face), and WenQuanYi stands
// in for Noto on a machine without it. Emoji are left to fontconfig's fallback, which finds Noto Color Emoji
// (fonts-noto-color-emoji): a colour font named in a list would be ranked first for every character.

#include <span>
#include <string_view>

namespace gfx {

struct FontAlias {
    std::string_view name;
    std::string_view families;
    bool bold;
};

class FontRegistry {
public:
    static constexpr std::string_view kSystemFontName = ".system";
    static constexpr std::string_view kBoldSystemFontName = ".system-bold";

    // The entry of a name (exact, case-sensitive), or nullptr.
    static const FontAlias* find(std::string_view name);
    static std::span<const FontAlias> aliases();

    // Every font measures and draws with the fixed-metrics face while the switch is on. For tests; set it
    // before the work that should see it (it is read at every measure).
    static void setFixedFaceEverywhere(bool on);
    static bool fixedFaceEverywhere();

    // Turns the switch on for the life of the object and restores the previous state.
    class FixedFaceScope {
    public:
        FixedFaceScope();
        ~FixedFaceScope();
        FixedFaceScope(const FixedFaceScope&) = delete;
        FixedFaceScope& operator=(const FixedFaceScope&) = delete;

    private:
        bool previous_;
    };
};

} // namespace gfx
