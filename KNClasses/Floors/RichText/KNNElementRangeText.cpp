/*
 * Chooses the font for measuring and for drawing; both layouts store the parameters' key, even an
 * empty one, for drawingFont() to resolve later.
 */
#include "KNClasses/Floors/RichText/KNNElementRangeText.h"

std::optional<gfx::Font> KNNElementRangeText::firstLayoutFont(const KNNLayoutParams& params) {
    textFontKey_ = params.fontKey;
    // With a key, skinFont() is asked directly, so params.font cannot override it as it would in
    // resolveFont().
    return params.fontKey ? params.skinFont() : params.resolveFont();
}

std::optional<gfx::Font> KNNElementRangeText::relayoutFont(const KNNLayoutParams& params) {
    textFontKey_ = params.fontKey;
    return params.resolveFont();
}

std::optional<gfx::Font> KNNElementRangeText::drawingFont() const {
    KNNLayoutParams params;
    params.fontKey = textFontKey_;
    params.fontName = fontName_;
    params.fontSize = fontSize_;
    params.boldFont = boldFont_;
    return params.resolveFont();
}
