#pragma once
// The bare sides' font: the client's family list at the client's size in pixels (an absolute size, as the
// client's shaper asks for), so that both sides shape and draw text of the same size.

#include "platform/gfx/Font.h"

#include <pango/pango.h>

#include <cmath>
#include <memory>
#include <string>

namespace benchsupport {

struct PangoFontDescriptionFree {
    void operator()(PangoFontDescription* description) const { pango_font_description_free(description); }
};
using PangoFontDescriptionPtr = std::unique_ptr<PangoFontDescription, PangoFontDescriptionFree>;

inline PangoFontDescriptionPtr bareFont(double pixelSize) {
    const gfx::Font font = gfx::Font::systemFont(pixelSize);
    PangoFontDescriptionPtr description(pango_font_description_new());
    pango_font_description_set_family(description.get(), std::string(font.familyName()).c_str());
    pango_font_description_set_absolute_size(description.get(), std::round(pixelSize * PANGO_SCALE));
    return description;
}

} // namespace benchsupport
