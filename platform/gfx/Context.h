#pragma once
// A 2D drawing context over a bitmap: the project's stand-in for the platform's bitmap and image contexts.
// It keeps the platform's model: a graphics state stack (transform, clip, colours, line style, alpha, blend
// mode, shadow, antialiasing, interpolation), one current path built in user space, and operations that fill,
// stroke, clip and draw images. Drawing goes through cairo; the pixels are premultiplied ARGB32 (Image.h).
//
// Two coordinate conventions, because the client uses both:
// - Origin::TopLeft, the image context of the UI layer (y down, one unit = one point at the given scale).
// - Origin::BottomLeft, the plain bitmap context (y up, one unit = one pixel); code written for it does its
//   own flips with translate/scale.
// drawImage() follows the UI layer (the picture stands upright in the current user space, its orientation and
// caps applied); drawBitmap() follows the bitmap context (the stored pixels stand upright in a y-up space, so
// they show upside down under a y-down transform unless the caller flips).
//
// Not for: text shaping (the text half draws through textPainter/cairo()), windows or views.

#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/Path.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

typedef struct _cairo cairo_t;

namespace gfx {

// Numbered as the client numbers them.
enum class BlendMode : int {
    Normal = 0,
    Multiply = 1,
    Screen = 2,
    Overlay = 3,
    Darken = 4,
    Lighten = 5,
    ColorDodge = 6,
    ColorBurn = 7,
    SoftLight = 8,
    HardLight = 9,
    Difference = 10,
    Exclusion = 11,
    Hue = 12,
    Saturation = 13,
    Color = 14,
    Luminosity = 15,
    Clear = 16,
    Copy = 17,
    SourceIn = 18,
    SourceOut = 19,
    SourceAtop = 20,
    DestinationOver = 21,
    DestinationIn = 22,
    DestinationOut = 23,
    DestinationAtop = 24,
    Xor = 25,
    PlusDarker = 26, // drawn as Normal: cairo has no equivalent
    PlusLighter = 27,
};

enum class LineCap : int { Butt = 0, Round = 1, Square = 2 };
enum class LineJoin : int { Miter = 0, Round = 1, Bevel = 2 };
enum class InterpolationQuality : int { Default = 0, None = 1, Low = 2, High = 3, Medium = 4 };
enum class PathDrawingMode : int { Fill = 0, EOFill = 1, Stroke = 2, FillStroke = 3, EOFillStroke = 4 };

// Colour stops of a gradient; locations in 0..1 (evenly spread when empty or of another length).
struct Gradient {
    std::vector<Color> colors;
    std::vector<double> locations;
};

class Context {
public:
    enum class Origin { TopLeft, BottomLeft };

    // The UI layer's image context: size in points, pixels = ceil(size * scale); scale 0 means the main
    // screen's scale. y points down. nullptr for an empty or too large size.
    static std::unique_ptr<Context> createImage(Size size, bool opaque, double scale);
    // A bitmap context of whole pixels with a y-up space (origin bottom left), scale 1.
    static std::unique_ptr<Context> createBitmap(int pixelWidth, int pixelHeight, bool opaque,
                                                 Origin origin = Origin::BottomLeft);
    // Draws into the caller's memory (premultiplied B, G, R, A bytes, as a camera frame), which must outlive
    // the context. nullptr when the buffer is too small.
    static std::unique_ptr<Context> createForData(std::span<uint8_t> data, int pixelWidth, int pixelHeight,
                                                  size_t bytesPerRow, Origin origin = Origin::BottomLeft);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    int pixelWidth() const;
    int pixelHeight() const;
    double scale() const { return scale_; }
    Origin origin() const { return origin_; }
    // Size in user units of the base space (points; pixels for bitmap contexts).
    Size size() const;

    // --- Graphics state ---
    void saveGState();
    void restoreGState(); // an unbalanced restore is ignored
    // Saves now, restores when the returned guard goes away.
    class StateGuard {
    public:
        explicit StateGuard(Context& c) : c_(&c) { c.saveGState(); }
        ~StateGuard() { c_->restoreGState(); }
        StateGuard(const StateGuard&) = delete;
        StateGuard& operator=(const StateGuard&) = delete;

    private:
        Context* c_;
    };

    void translate(double tx, double ty);
    void scaleBy(double sx, double sy);
    void rotate(double radians); // quarter turns are exact
    void concat(const AffineTransform& t);
    // User space to device pixels (y down), the base flip and scale included.
    AffineTransform ctm() const { return state().ctm; }
    // User space to the base space (what translate/scale/rotate/concat have built since creation).
    AffineTransform userTransform() const;

    void setFillColor(const Color& c);
    void setStrokeColor(const Color& c);
    const Color& fillColor() const { return state().fill; }
    const Color& strokeColor() const { return state().stroke; }
    void setAlpha(double alpha);
    double alpha() const { return state().alpha; }
    void setBlendMode(BlendMode mode);
    BlendMode blendMode() const { return state().blend; }
    void setLineWidth(double width);
    void setLineCap(LineCap cap);
    void setLineJoin(LineJoin join);
    void setMiterLimit(double limit);
    // No lengths: solid lines.
    void setLineDash(double phase, std::vector<double> lengths);
    // A shadow under everything drawn afterwards: offset in base-space units (down in a TopLeft context, up
    // in a BottomLeft one, as the platform does), blur radius, colour (default black at 1/3 alpha).
    void setShadow(Size offset, double blur);
    void setShadow(Size offset, double blur, const Color& color);
    void clearShadow();
    void setShouldAntialias(bool antialias);
    bool shouldAntialias() const { return state().antialias; }
    void setInterpolationQuality(InterpolationQuality q);
    InterpolationQuality interpolationQuality() const { return state().interpolation; }

    // Text state kept for the text half (it reads them when it draws).
    void setTextMatrix(const AffineTransform& t) { state().textMatrix = t; }
    AffineTransform textMatrix() const { return state().textMatrix; }
    void setTextPosition(Point p) { state().textPosition = p; }
    Point textPosition() const { return state().textPosition; }

    // --- Current path (user-space coordinates, fixed by the transform at the time each part is added) ---
    void beginPath();
    void moveTo(Point p);
    void lineTo(Point p);
    void quadCurveTo(Point control, Point end);
    void curveTo(Point control1, Point control2, Point end);
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
    void addArcToPoint(Point p1, Point p2, double radius);
    void addRect(const Rect& r);
    void addRects(const std::vector<Rect>& rects);
    void addEllipseInRect(const Rect& r);
    void addRoundedRect(const Rect& r, double radius);
    void addPath(const Path& path);
    void closePath();
    bool isPathEmpty() const { return path_.isEmpty(); }
    // In user space.
    Rect pathBoundingBox() const;

    // --- Painting (each consumes the current path) ---
    void fillPath();
    void eoFillPath();
    void strokePath();
    void drawPath(PathDrawingMode mode);
    void fillRect(const Rect& r);
    void fillRects(const std::vector<Rect>& rects);
    void strokeRect(const Rect& r);
    void strokeRect(const Rect& r, double width);
    // Makes the rectangle transparent, whatever the blend mode.
    void clearRect(const Rect& r);
    void fillEllipseInRect(const Rect& r);
    void strokeEllipseInRect(const Rect& r);
    // Pairs of points, each pair one segment.
    void strokeLineSegments(const std::vector<Point>& points);
    // Fills the whole clip area.
    void paint();

    // --- Clipping ---
    void clip();   // to the current path, nonzero rule; consumes the path
    void eoClip(); // even-odd rule
    void clipToRect(const Rect& r);
    void clipToRects(const std::vector<Rect>& rects);
    void clipToRoundedRect(const Rect& r, double radius);
    void clipToPath(const Path& path);
    // Clips to an image used as a mask placed like drawBitmap(): its alpha where it has alpha, else its
    // brightness (white shows, black hides).
    void clipToMask(const Rect& r, const Image& mask);
    // The clip's bounds in user space.
    Rect clipBoundingBox() const;
    // The clip in user space when it is one rectangle of whole device pixels and no mask, alpha below 1,
    // shadow or blend mode other than normal applies: an opaque picture that covers it hides all that was
    // drawn before, to the last bit. Nothing otherwise.
    std::optional<Rect> wholePixelClip() const;

    // --- Gradients ---
    enum GradientOptions : unsigned { DrawsBeforeStart = 1, DrawsAfterEnd = 2 };
    void drawLinearGradient(const Gradient& g, Point start, Point end, unsigned options = 0);
    void drawRadialGradient(const Gradient& g, Point startCenter, double startRadius, Point endCenter, double endRadius,
                            unsigned options = 0);
    // An axial shading whose colour at position t (0..1 along start -> end) comes from a function.
    void drawAxialShading(Point start, Point end, const std::function<Color(double t)>& function, bool extendStart,
                          bool extendEnd);

    // --- Images ---
    // The picture upright in rect (orientation applied; cap insets honoured: caps kept, middle stretched or
    // tiled).
    void drawImage(const Image& image, const Rect& rect);
    void drawImage(const Image& image, const Rect& rect, BlendMode mode, double alpha);
    // At its size in points.
    void drawImage(const Image& image, Point at);
    // The stored pixels placed in rect of a y-up space (the platform's bitmap drawing call).
    void drawBitmap(const Rect& rect, const Image& image);
    // The picture tiled over rect from the rectangle's origin, each tile at the picture's size in points.
    void drawTiledImage(const Rect& rect, const Image& image);

    // --- Output ---
    // A copy of the pixels as an image with this context's scale, upright.
    ImagePtr image() const;
    // The pixels as an image without a copy; the context draws nothing afterwards. For a context drawing into
    // the caller's memory, a copy as image() gives.
    ImagePtr takeImage();
    // The live pixels (in an opaque context the alpha byte is undefined; image() sets it).
    const uint32_t* pixels() const;
    uint32_t* mutablePixels();
    size_t bytesPerRow() const;
    // Call after writing through mutablePixels() and before drawing again.
    void markDirty();

    // --- Text hook ---
    // The cairo context with the current transform and clip; for the text half.
    cairo_t* cairo();
    // Runs painter with the fill colour as source and the current transform, so that what it draws (glyphs)
    // gets the fill colour, alpha, blend mode, shadow and mask like any other fill.
    void drawWith(const std::function<void(cairo_t*)>& painter);
    // The same for a painter that draws only inside `deviceBounds` (device pixels): a rectangular clip that
    // holds them is not put down for it.
    void drawWith(const Rect& deviceBounds, const std::function<void(cairo_t*)>& painter);

    struct Impl;

private:
    struct State {
        Color fill = Color::blackColor();
        Color stroke = Color::blackColor();
        double alpha = 1.0;
        BlendMode blend = BlendMode::Normal;
        double lineWidth = 1.0;
        LineCap cap = LineCap::Butt;
        LineJoin join = LineJoin::Miter;
        double miterLimit = 10.0;
        double dashPhase = 0;
        std::vector<double> dashes;
        bool hasShadow = false;
        Size shadowOffset;
        double shadowBlur = 0;
        Color shadowColor;
        bool antialias = true;
        InterpolationQuality interpolation = InterpolationQuality::Default;
        AffineTransform textMatrix;
        Point textPosition;
        AffineTransform ctm;
        std::shared_ptr<void> mask; // device-space A8 surface of the combined masks, or none
    };

    Context(std::unique_ptr<Impl> impl, double scale, Origin origin, const AffineTransform& base);
    State& state() { return states_.back(); }
    const State& state() const { return states_.back(); }
    void applyCtm();
    // Adds a user-space path to the current (device-space) path; continues the open subpath when asked.
    void appendUserPath(const Path& user, bool continueSubpath);
    void emitPath(const Path& devicePath);
    // Runs op through the alpha, blend, shadow and mask pipeline; op applies the alpha it is given. `drawn`,
    // the device path op fills when it is known, bounds the picture a shadow or mask is made from, and what
    // of the clip op needs.
    void perform(const std::function<void(double alpha)>& op, const Path* drawn = nullptr);
    // The same for an op that draws only inside deviceBounds (the null rectangle: anywhere).
    void perform(const std::function<void(double alpha)>& op, const Rect& deviceBounds);
    // The pipeline itself, under the clip as it stands.
    void run(const std::function<void(double alpha)>& op, const Path* drawn);
    // Rectangular clips are kept aside and put down only for what could reach past them (see Impl::Level).
    void clipToDeviceRect(const Rect& deviceRect);
    void applyPendingClip();
    // Puts the kept clip down unless it holds `deviceBounds` whole.
    void clipFor(const Rect& deviceBounds);
    void setSourceColor(const Color& c, double alpha);
    void applyStrokeStyle();
    void fillCurrent(bool evenOdd);
    void strokeCurrent();
    void placeImage(const Image& image, const Rect& dest, bool upright, BlendMode mode, double alpha);
    void clipToDevicePath(const Path& devicePath, bool evenOdd);

    std::unique_ptr<Impl> impl_;
    cairo_t* cr_ = nullptr;
    double scale_ = 1.0;
    Origin origin_ = Origin::TopLeft;
    AffineTransform base_; // base space to device pixels
    std::vector<State> states_;
    Path path_; // in device space
};

} // namespace gfx
