#pragma once
// Sizing a picture for a chat background: a small picture (under half the screen below the status bar in both
// directions) is tiled as it is; any other is scaled, keeping its shape, to cover the screen below the status
// bar.

#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

struct UIImageBackground {
    static gfx::ImagePtr imageForChatBackgroud(const gfx::ImagePtr& image);
    // The same for a given screen size.
    static gfx::ImagePtr imageForChatBackgroud(const gfx::ImagePtr& image, gfx::Size screen);
};
