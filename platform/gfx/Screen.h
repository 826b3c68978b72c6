#pragma once
// The logical main screen: its size in points and its scale (pixels per point). The client is laid out for a
// 320 x 568 point screen at scale 2 unless a run chooses otherwise (320 x 480, scales 1 to 3); image scale
// rules and image contexts with scale 0 read it from here. Set it once at start-up, before drawing; reads
// are safe from any thread.

#include "platform/gfx/Geometry.h"

namespace gfx {

class Screen {
public:
    static constexpr Size kDefaultSize{320, 568};
    static constexpr double kDefaultScale = 2.0;

    // The main screen's bounds in points (origin 0, 0).
    static Rect bounds();
    static Size size();
    static double scale();

    // Sets the main screen. A size that is not positive or a scale outside 1..3 is ignored (returns false).
    static bool setMain(Size size, double scale);
    // Back to 320 x 568 at scale 2.
    static void reset();
};

} // namespace gfx
