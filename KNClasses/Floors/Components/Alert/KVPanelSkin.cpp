/*
 * Looks a picture up in the current skin and, when the skin has none, paints a small rounded
 * rectangle in its place. Buttons and panels differ in key, size, fill and corner radius but share
 * drawnImage as their fallback. stretchedPanel is a separate later step that makes a panel picture
 * stretchable. A null picture comes out when no image context can be made, and stretchedPanel
 * passes it on as null.
 */
#include "KNClasses/Floors/Components/Alert/KVPanelSkin.h"

#include "KNClasses/Floors/Components/Alert/KVButtonTriple.h"

#include "core/Skin/KCResManager.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Screen.h"

namespace {

constexpr gfx::Size kDrawnButtonSize{21, 30};
constexpr gfx::Size kDrawnPanelSize{20, 20};

gfx::Color fillForColorName(std::string_view name) {
    if (name == kKVButtonColorBlack) {
        return gfx::Color::white(0.2);
    }
    if (name == kKVButtonColorRed) {
        return gfx::Color::rgb255(200, 40, 30);
    }
    // Gray and names not listed above share this light fill, so a button with an unknown colour
    // name is still drawn.
    return gfx::Color::white(0.6);
}

} // namespace

std::string KVPanelSkin::buttonKey(std::string_view prefix, std::string_view colorName) {
    std::string key(prefix);
    key += '-';
    key += colorName;
    key += "-button";
    return key;
}

gfx::ImagePtr KVPanelSkin::buttonImage(std::string_view prefix, std::string_view colorName) {
    if (auto image = KCResManager::sharedInstance()->imageForKey(buttonKey(prefix, colorName))) {
        return image;
    }
    return drawnImage(kDrawnButtonSize, fillForColorName(colorName), 6);
}

gfx::ImagePtr KVPanelSkin::panelImage(std::string_view key) {
    if (auto image = KCResManager::sharedInstance()->imageForKey(key)) {
        return image;
    }
    return drawnImage(kDrawnPanelSize, gfx::Color::white(0.1, 0.85), 8);
}

gfx::ImagePtr KVPanelSkin::stretchedPanel(const gfx::ImagePtr& image, int leftCap, int topCap) {
    if (!image) {
        return nullptr;
    }
    const gfx::Size size = image->size();
    if (size.height > topCap) {
        return image->stretchable(leftCap, topCap);
    }
    // With a topCap of 30 the drawn 20 x 20 panel fails the test above and gets caps of 10 and 10.
    // Only the height decides, and leftCap is dropped together with topCap.
    return image->stretchable(int(size.width / 2), int(size.height / 2));
}

gfx::ImagePtr KVPanelSkin::drawnImage(gfx::Size size, const gfx::Color& fill, double cornerRadius) {
    auto context = gfx::Context::createImage(size, false, gfx::Screen::scale());
    if (!context) {
        return nullptr;
    }
    context->setFillColor(fill);
    context->addRoundedRect({{0, 0}, size}, cornerRadius);
    context->fillPath();
    return context->image();
}
