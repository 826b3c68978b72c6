/*
 * Builds small font values from a row of the alias table, a checked size and a fixed-face flag,
 * and answers every query from those three. The factories look the row up once and the accessors
 * then read it through the stored pointer. The metrics source is picked anew at each call, so
 * turning the process-wide switch changes what existing fonts report.
 */
#include "platform/gfx/Font.h"

#include "platform/gfx/FixedFace.h"
#include "platform/gfx/FontRegistry.h"
#include "platform/gfx/PangoShaper.h"

#include <cmath>

namespace gfx {

FontMetrics FontMetrics::scaled(double factor) const {
    return {ascent * factor, descent * factor, leading * factor, underlinePosition * factor,
            underlineThickness * factor};
}

Font::Font(const FontAlias* alias, double size, bool fixed)
    : alias_(alias), size_(sanitizedSize(size)), fixed_(fixed) {}

double Font::sanitizedSize(double size) {
    // Both comparisons are false for NaN, so isfinite() has to reject it. A rejected size becomes
    // 0, which isValid() reports as invalid: 4096 stays 4096, 4097 gives 0.
    if (!std::isfinite(size) || size <= 0 || size > kMaxPointSize)
        return 0;
    return size;
}

Font Font::systemFont(double pointSize) {
    // Both system names have rows in kAliases, so the pointer is not null; the accessors
    // dereference it unchecked.
    return Font(FontRegistry::find(FontRegistry::kSystemFontName), pointSize, false);
}

Font Font::boldSystemFont(double pointSize) {
    return Font(FontRegistry::find(FontRegistry::kBoldSystemFontName), pointSize, false);
}

std::optional<Font> Font::fontWithName(std::string_view name, double pointSize) {
    const FontAlias* alias = FontRegistry::find(name);
    if (!alias)
        return std::nullopt;
    return Font(alias, pointSize, false);
}

Font Font::fixedFont(double pointSize, bool bold) {
    return Font(FontRegistry::find(bold ? FontRegistry::kBoldSystemFontName : FontRegistry::kSystemFontName), pointSize,
                true);
}

std::string_view Font::fontName() const {
    return alias_->name;
}

std::string_view Font::familyName() const {
    return alias_->families;
}

bool Font::isBold() const {
    return alias_->bold;
}

bool Font::usesFixedFace() const {
    return fixed_ || FontRegistry::fixedFaceEverywhere();
}

Font Font::withSize(double pointSize) const {
    return Font(alias_, pointSize, fixed_);
}

FontMetrics Font::metrics() const {
    if (!isValid())
        return {};
    if (usesFixedFace())
        return FixedFace::metrics(size_);
    return PangoShaper::current().metrics(*this);
}

} // namespace gfx
