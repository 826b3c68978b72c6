/*
 * Picks a code point's advance in em from its Unicode properties, looked up through ICU, and gets
 * the vertical metrics by scaling fixed fractions by the size; neither keeps state.
 */
#include "platform/gfx/FixedFace.h"

#include "platform/gfx/Font.h"

#include <unicode/uchar.h>

namespace gfx {

double FixedFace::advance(char32_t c) {
    const auto cp = static_cast<UChar32>(c);
    const auto category = static_cast<UCharCategory>(u_charType(cp));
    // Tested before the width, since some combining marks are also East Asian Wide: U+3099 would
    // otherwise advance 1 em instead of 0.
    switch (category) {
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_FORMAT_CHAR:
    case U_CONTROL_CHAR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
        return 0;
    default:
        break;
    }
    const auto width = static_cast<UEastAsianWidth>(u_getIntPropertyValue(cp, UCHAR_EAST_ASIAN_WIDTH));
    // Ambiguous and halfwidth characters, such as U+FF71, fall through to 1/2 em.
    if (width == U_EA_WIDE || width == U_EA_FULLWIDTH)
        return kWideAdvance;
    return kNarrowAdvance;
}

FontMetrics FixedFace::metrics(double size) {
    FontMetrics m;
    m.ascent = kAscent * size;
    m.descent = kDescent * size;
    m.leading = kLeading * size;
    // Positive is below the baseline: size 16 gives position 2, thickness 1.
    m.underlinePosition = size / 8;
    m.underlineThickness = size / 16;
    return m;
}

} // namespace gfx
