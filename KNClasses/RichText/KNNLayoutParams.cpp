/*
 * Settles the font of a text layout: a font set directly wins, then a skin key, then a font name,
 * then the system font at fontSize, bold or regular.
 */
#include "KNClasses/RichText/KNNLayoutParams.h"

#include "core/Skin/KCResManager.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/MainThread.h"

void KNNLayoutParams::runOnMainThread(const std::function<void()>& work) {
    if (base::isMainThread()) {
        work();
    } else {
        // Waiting here keeps work, and what it captures by reference, alive until it has run. On
        // the main thread the same wait would block the very thread that has to run it.
        base::mainQueue().sync([&work] { work(); });
    }
}

std::optional<gfx::Font> KNNLayoutParams::skinFont() const {
    if (!fontKey) {
        return std::nullopt;
    }
    std::optional<gfx::Font> found;
    // The skin manager is made on the main thread and its table changes there.
    runOnMainThread([&] {
        const auto skin = KCResManager::getInstance();
        found = boldFont ? skin->boldFontForKey(*fontKey) : skin->fontForKey(*fontKey);
    });
    return found;
}

std::optional<gfx::Font> KNNLayoutParams::resolveFont() const {
    if (font) {
        return font;
    }
    if (fontKey) {
        return skinFont();
    }
    if (fontName) {
        return gfx::Font::fontWithName(*fontName, fontSize);
    }
    return boldFont ? gfx::Font::boldSystemFont(fontSize) : gfx::Font::systemFont(fontSize);
}
