// The camera a run gets without pictures of its own: a room to look at, with no code in it, so that the QR
// scanner opens nothing by itself.

#include "app/DemoCamera.h"

#include "tests/support/TempDir.h"

#include "platform/base/AtomicFile.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/QRCode.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(DemoCameraTest, TheRoomHasDetailButNoCode) {
    testsupport::TempDir dir;
    ASSERT_TRUE(DemoCamera::drawFrames(dir.path() / "camera"));
    int frames = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "camera")) {
        SCOPED_TRACE(entry.path().filename().string());
        const auto bytes = base::AtomicFile::read(entry.path());
        ASSERT_TRUE(bytes);
        const auto frame = gfx::ImageDecoder::decode(*bytes);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->pixelWidth(), DemoCamera::kWidth);
        EXPECT_EQ(frame->pixelHeight(), DemoCamera::kHeight);
        std::set<uint32_t> colours;
        for (int y = 0; y < frame->pixelHeight(); y += 16) {
            for (int x = 0; x < frame->pixelWidth(); x += 16) {
                colours.insert(frame->bitmap()->pixel(x, y));
            }
        }
        EXPECT_GE(colours.size(), 4u) << "a scene, not a blank";
        EXPECT_FALSE(gfx::QRCode::read(*frame)) << "no code for the scanner to read by itself";
        ++frames;
    }
    EXPECT_EQ(frames, DemoCamera::kFrames);
}

} // namespace
