#pragma once
// Where the font names of the client meet the installed fonts: the alias table that maps the names the screens
// use to installed families (from the Debian packages fonts-wqy-microhei and fonts-dejavu-core), and the
// process-wide switch to the fixed-metrics face for tests that assert geometry.
//
// The table (name -> family list, weight):
//   ".system"            WenQuanYi Micro Hei, DejaVu Sans        regular   the system font
//   ".system-bold"       WenQuanYi Micro Hei, DejaVu Sans        bold      its bold (synthesised: the face has
//                                                                          no bold cut)
//   "STHeitiSC-Light"    WenQuanYi Micro Hei, DejaVu Sans        regular
//   "STHeitiSC-Medium"   WenQuanYi Micro Hei, DejaVu Sans        bold
//   "Heiti SC"           WenQuanYi Micro Hei, DejaVu Sans        regular
//   "Helvetica"          DejaVu Sans, WenQuanYi Micro Hei        regular
//   "Helvetica-Bold"     DejaVu Sans, WenQuanYi Micro Hei        bold
//   "AmericanTypewriter" DejaVu Sans Mono, WenQuanYi Micro Hei   regular
//   plus the installed families under their own names.
// The second family of each list covers what the first lacks (Chinese in a Latin face, symbols in the Chinese
// face), so fallback does not depend on which other fonts a machine has.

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
