#pragma once
// What the phone's camera looks at when the device profile names no pictures: a few frames of a quiet room (a
// window, a desk, a mug), the view shifting a little from frame to frame, with no code anywhere in it, so that
// the QR scanner waits for a person to show it one or to pick a photo from the album.

#include <filesystem>

struct DemoCamera {
    static constexpr int kFrames = 6;
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;
    // Writes the frames as PNG files into the folder (made when missing); false when one cannot be written.
    static bool drawFrames(const std::filesystem::path& folder);
};
