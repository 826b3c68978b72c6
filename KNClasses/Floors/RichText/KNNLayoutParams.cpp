/*
 * Resolves the settings to one font, where the first setting present decides alone.
 */
#include "KNClasses/Floors/RichText/KNNLayoutParams.h"

#include "core/Skin/KCResManager.h"

std::optional<gfx::Font> KNNLayoutParams::skinFont() const {
    if (!fontKey) {
        return std::nullopt;
    }
    const auto skin = KCResManager::sharedInstance();
    return boldFont ? skin->boldFontForKey(*fontKey) : skin->fontForKey(*fontKey);
}

std::optional<gfx::Font> KNNLayoutParams::resolveFont() const {
    if (font) {
        return font;
    }
    // Once a key is set its answer is final: a key the skin lacks gives nothing and does not fall
    // through to fontName.
    if (fontKey) {
        return skinFont();
    }
    if (fontName) {
        return gfx::Font::fontWithName(*fontName, fontSize);
    }
    return boldFont ? gfx::Font::boldSystemFont(fontSize) : gfx::Font::systemFont(fontSize);
}
