#pragma once
// The effect dispatcher: type 2 is the own skin smoothing and whitening, the other eleven of types 0..11 are
// ready-made looks that blend the photo with one to five textures of the bundle (read anew for every call).
// A type outside 0..11, a missing or unreadable texture or a photo too large for memory gives nullptr: the
// editor then keeps the unfiltered photo.

#include "platform/gfx/Image.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class KVFacefilter {
public:
    static gfx::ImagePtr photoFilterWithType(const gfx::ImagePtr& photo, int degree, int type);
    static gfx::ImagePtr photoFilterWithTypeAndMax(const gfx::ImagePtr& photo, int max, int type);
    static gfx::ImagePtr scaleAndRotateImage(const gfx::ImagePtr& photo, int max);

    // The textures a type reads, in input order; empty for type 2 and for types outside 0..11.
    static std::vector<std::string> texturesForType(int type);

    // Where textures come from: the bundle's "<name>.png" unless a test sets its own (nullptr restores it).
    using TextureLoader = std::function<gfx::ImagePtr(std::string_view name)>;
    static void setTextureLoader(TextureLoader loader);
};
