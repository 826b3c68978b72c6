/*
 * Paints each frame from nothing, back to front, then encodes it and writes it under its number.
 * The offsets depend on the frame number alone, so every run draws the same pictures. The first
 * failure ends the run and leaves the frames already written in place.
 */
#include "app/DemoCamera.h"

#include "platform/base/AtomicFile.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/ImageEncoder.h"

#include <string>
#include <system_error>

bool DemoCamera::drawFrames(const std::filesystem::path& folder) {
    std::error_code error;
    // This form reports through the error code instead of throwing; a folder that could not be
    // made shows up as a failed write below.
    std::filesystem::create_directories(folder, error);
    for (int frame = 0; frame < kFrames; ++frame) {
        auto context = gfx::Context::createBitmap(kWidth, kHeight, true, gfx::Context::Origin::TopLeft);
        if (!context) {
            return false;
        }
        // A hand holds the phone: the room drifts a few pixels from frame to frame.
        const double dx = (frame % 3) * 6.0 - 6;
        // dx runs through -6, 0, 6 and dy through -2, 2, so six frames give six different pairs:
        // frame 4 gets dx 0 and dy -2.
        const double dy = (frame % 2) * 4.0 - 2;
        context->setFillColor(gfx::Color(0.86, 0.83, 0.78, 1));
        context->fillRect({0, 0, double(kWidth), double(kHeight)});
        // The window and its sky.
        context->setFillColor(gfx::Color(0.55, 0.72, 0.9, 1));
        context->fillRect({70 + dx, 40 + dy, 230, 170});
        context->setFillColor(gfx::Color(0.95, 0.95, 0.93, 1));
        context->fillRect({180 + dx, 40 + dy, 10, 170});
        context->fillRect({70 + dx, 120 + dy, 230, 8});
        // The desk, a book and a mug.
        context->setFillColor(gfx::Color(0.52, 0.36, 0.22, 1));
        // The desk spans the full width and so ignores dx. Its height gives back what dy adds,
        // keeping the lower edge at 480: with dy 2 it is 302 + 178.
        context->fillRect({0, 300 + dy, double(kWidth), double(kHeight) - 300 - dy});
        context->setFillColor(gfx::Color(0.75, 0.2, 0.18, 1));
        context->fillRect({380 + dx, 270 + dy, 150, 34});
        context->setFillColor(gfx::Color(0.95, 0.94, 0.9, 1));
        context->fillRect({120 + dx, 250 + dy, 60, 60});
        context->setFillColor(gfx::Color(0.3, 0.22, 0.15, 1));
        context->fillEllipseInRect({124 + dx, 244 + dy, 52, 14});
        const auto png = gfx::ImageEncoder::png(*context->image());
        const std::string name = "frame_" + std::to_string(frame) + ".png";
        if (!png || !base::AtomicFile::write(folder / name, *png)) {
            return false;
        }
    }
    return true;
}
