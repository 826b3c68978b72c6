#pragma once
// The pango side of text: font selection with fallback (itemizing), shaping with harfbuzz, font metrics and
// the cairo fonts that draw the glyphs. Pango contexts and font maps are not safe to use from two threads at
// once, and each font map maps the font files once more: the main thread has a shaper of its own, and the other
// threads (feed and chat parsers measuring on their workers) share a few, one call at a time, so that they
// never wait for the main thread.
//
// A face that shaping picked is named by a process-wide id (the pango description of the face, size
// included), so that a line shaped on a worker thread can be drawn on the main thread with that thread's own
// copy of the face.
//
// Not for: line breaking, layout or anything about the fixed-metrics face (Typesetter).

#include "platform/gfx/Font.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

typedef struct _cairo_scaled_font cairo_scaled_font_t;

namespace base {
template <class T> class ThreadOwned;
}

namespace gfx {

struct ShapedGlyph {
    uint32_t glyph = 0;     // glyph id in the face; kNoGlyph for nothing to draw
    double advance = 0;     // points
    double xOffset = 0;     // points, relative to the pen position
    double yOffset = 0;     // points, downwards
    uint32_t byteIndex = 0; // start of the glyph's cluster in the shaped text
};

struct ShapedItem {
    uint32_t faceId = 0;
    uint32_t byteStart = 0;
    uint32_t byteEnd = 0;
    std::vector<ShapedGlyph> glyphs; // logical order
};

class PangoShaper {
public:
    static constexpr uint32_t kNoGlyph = 0xFFFFFFFF;

    // The shaper of the calling thread.
    static PangoShaper& current();
    // Starts the font library's one-time set-up (its configuration and the list of installed fonts: tens of
    // milliseconds that the first shaper waits for) on a worker, without making a shaper. For a program that
    // will draw text soon; the set-up's caches then live as long as the process.
    static void readAhead();

    // Shapes well-formed UTF-8 in the font (which must not use the fixed face). Items cover the text in order;
    // each glyph's byteIndex points into the text.
    std::vector<ShapedItem> shape(std::string_view utf8, const Font& font);

    // Metrics of the font's first family at its size.
    FontMetrics metrics(const Font& font);
    // Metrics of a face that shaping picked (at its own size).
    static FontMetrics faceMetrics(uint32_t faceId);

    // The cairo font of a face for drawing on this thread; nullptr when it cannot be loaded. Owned by the
    // shaper: the main thread's may drop it at a later call, a shared one keeps it.
    cairo_scaled_font_t* scaledFont(uint32_t faceId);

    ~PangoShaper();
    PangoShaper(const PangoShaper&) = delete;
    PangoShaper& operator=(const PangoShaper&) = delete;

private:
    friend class base::ThreadOwned<PangoShaper>; // the main thread's own
    PangoShaper();
    // Every use goes through here: a shared shaper's lock, or the check that the main thread's own is used there.
    std::unique_lock<std::mutex> lockIfShared();
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace gfx
