#pragma once
// Colours: straight (not premultiplied) RGBA components in 0..1, or a pattern made from an image that is
// tiled when the colour fills an area. A colour is a small value; a pattern shares its image.

#include <cstdint>
#include <memory>

namespace gfx {

class Image;

struct Hsb {
    double hue = 0; // 0..1, a full turn
    double saturation = 0;
    double brightness = 0;
    double alpha = 1;
};

class Color {
public:
    // Opaque black.
    Color() = default;
    Color(double r, double g, double b, double a = 1.0);

    static Color rgba(double r, double g, double b, double a = 1.0) { return {r, g, b, a}; }
    // 0..255 components, alpha 0..1 (the form skin files use).
    static Color rgb255(int r, int g, int b, double a = 1.0);
    static Color white(double white, double alpha = 1.0) { return {white, white, white, alpha}; }
    static Color hsb(double hue, double saturation, double brightness, double alpha = 1.0);
    static Color hsb(const Hsb& v) { return hsb(v.hue, v.saturation, v.brightness, v.alpha); }
    // A colour that paints the image tiled from the origin of the space it fills, at the image's scale.
    // A null image gives clear.
    static Color patternImage(std::shared_ptr<const Image> image);

    static Color clearColor() { return {0, 0, 0, 0}; }
    static Color blackColor() { return {0, 0, 0, 1}; }
    static Color whiteColor() { return {1, 1, 1, 1}; }
    static Color redColor() { return {1, 0, 0, 1}; }
    static Color greenColor() { return {0, 1, 0, 1}; }
    static Color blueColor() { return {0, 0, 1, 1}; }
    static Color grayColor() { return {0.5, 0.5, 0.5, 1}; }
    static Color lightGrayColor() { return {2.0 / 3, 2.0 / 3, 2.0 / 3, 1}; }
    static Color darkGrayColor() { return {1.0 / 3, 1.0 / 3, 1.0 / 3, 1}; }

    double r() const { return r_; }
    double g() const { return g_; }
    double b() const { return b_; }
    double a() const { return a_; }

    Color withAlpha(double alpha) const;
    // Hue, saturation and brightness of an RGB colour (hue 0 for greys).
    Hsb toHsb() const;

    bool isPattern() const { return pattern_ != nullptr; }
    const std::shared_ptr<const Image>& pattern() const { return pattern_; }

    // Premultiplied 0xAARRGGBB, the pixel word of a drawing context.
    uint32_t premultipliedArgb() const;
    // 0xRRGGBBAA straight, rounded.
    uint32_t rgba8() const;

    bool operator==(const Color& o) const {
        return r_ == o.r_ && g_ == o.g_ && b_ == o.b_ && a_ == o.a_ && pattern_ == o.pattern_;
    }

private:
    double r_ = 0, g_ = 0, b_ = 0, a_ = 1;
    std::shared_ptr<const Image> pattern_;
};

} // namespace gfx
