#pragma once
// What the contexts of the calling thread put down while a recording is open: each picture as it is placed (the
// bitmap drawn, the rectangle, the transforms), each rectangle filled with a colour, and each run of glyphs
// (face, glyphs, font, colour and the transform its glyphs go through). The benchmarks' bare sides read it to draw the
// same pictures and texts at the same sizes with cairo and pango alone.
//
// Not for: replaying a drawing exactly (clips, shadows, masks, paths and strokes are not kept).

#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace gfx {

struct DrawnPicture {
    std::shared_ptr<const Bitmap> bitmap; // the pixels drawn (a halved copy when the context drew from one)
    AffineTransform ctm;                  // user space to device pixels
    Rect dest;                            // user space
    AffineTransform userToPixels;         // user space to the bitmap's pixels
    double alpha = 1;
    int filter = 0; // cairo_filter_t
};

struct DrawnRect {
    AffineTransform ctm; // user space to device pixels
    Rect rect;           // user space
    Color color;
    double alpha = 1;
};

struct DrawnGlyphs {
    uint32_t faceId = 0;          // PangoShaper's face
    std::vector<uint32_t> glyphs; // PangoShaper::kNoGlyph where nothing is drawn (white space)
    std::string family;           // the font the run was set in
    double size = 0;
    bool bold = false;
    Color color;
    double alpha = 1;
    AffineTransform toDevice; // from the run's baseline start, y down, to device pixels
};

class DrawRecording {
public:
    using Entry = std::variant<DrawnPicture, DrawnRect, DrawnGlyphs>;

    // Records from now until it goes away; an inner recording takes what is drawn while it is open.
    DrawRecording() : outer_(current_) { current_ = this; }
    ~DrawRecording() { current_ = outer_; }
    DrawRecording(const DrawRecording&) = delete;
    DrawRecording& operator=(const DrawRecording&) = delete;

    // The open recording of the calling thread, or nullptr.
    static DrawRecording* current() { return current_; }

    void add(Entry entry) { entries_.push_back(std::move(entry)); }
    const std::vector<Entry>& entries() const { return entries_; }
    std::vector<Entry> take() { return std::exchange(entries_, {}); }

private:
    static inline thread_local DrawRecording* current_ = nullptr;
    DrawRecording* outer_;
    std::vector<Entry> entries_;
};

} // namespace gfx
