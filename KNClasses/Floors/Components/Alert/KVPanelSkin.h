#pragma once
// The pictures of the dimmed-window panels: the panel backgrounds and the coloured button images, from the
// current skin. A skin that lacks one gets a plain drawn picture of the same kind instead, so that a panel
// never shows invisible buttons.

#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

#include <string>
#include <string_view>

struct KVPanelSkin {
    // "<prefix>-<colour name>-button" ("alert-red-button", "action-gray-button").
    static std::string buttonKey(std::string_view prefix, std::string_view colorName);
    // The button image of that key, else a rounded button in the colour the name stands for.
    static gfx::ImagePtr buttonImage(std::string_view prefix, std::string_view colorName);
    // The panel picture of the key, else a dark translucent rounded panel.
    static gfx::ImagePtr panelImage(std::string_view key);
    // The panel picture with those caps; a picture too short for the top cap (a skin may ship a small one)
    // stretches from its middle instead.
    static gfx::ImagePtr stretchedPanel(const gfx::ImagePtr& image, int leftCap, int topCap);
    // A rounded rectangle of that size and fill at the screen's scale.
    static gfx::ImagePtr drawnImage(gfx::Size size, const gfx::Color& fill, double cornerRadius);
};
