// The camera's stand-in: no pictures, no camera; frames handed to the receiver's queue one frame duration
// apart, the one due at that moment (frames that fell meanwhile are gone), looped, covering the preset; and the
// profile's frames folder read beside the profile.

#include "platform/device/Camera.h"
#include "platform/device/Device.h"

#include "platform/base/AtomicFile.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/ImageEncoder.h"
#include "tests/support/RunLoopFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

// Remembers the red byte at the centre of each frame and its size.
class FrameRecorder : public device::VideoDataOutputDelegate {
public:
    void captureOutputDidOutputSampleBuffer(device::VideoDataOutput&, device::PixelBuffer& buffer) override {
        buffer.lockBaseAddress();
        const uint8_t* base = buffer.baseAddress();
        std::lock_guard lock(mutex);
        sizes.push_back({buffer.width(), buffer.height()});
        reds.push_back(
            base ? base[buffer.bytesPerRow() * size_t(buffer.height() / 2) + size_t(buffer.width() / 2) * 4 + 2] : -1);
        buffer.unlockBaseAddress();
        lockedAfter = buffer.baseAddress() != nullptr;
    }
    std::mutex mutex;
    std::vector<std::pair<int, int>> sizes;
    std::vector<int> reds;
    bool lockedAfter = false;
};

void writePicture(const std::filesystem::path& file, int width, int height, uint8_t red) {
    const auto context = gfx::Context::createBitmap(width, height, true);
    ASSERT_TRUE(context);
    context->setFillColor(gfx::Color::rgb255(red, 0, 0));
    context->fillRect(gfx::Rect(0, 0, width, height));
    const auto png = gfx::ImageEncoder::png(*context->image());
    ASSERT_TRUE(png);
    ASSERT_TRUE(base::AtomicFile::write(file, std::span<const uint8_t>(*png)).ok());
}

class CameraTest : public testsupport::RunLoopFixture {
protected:
    CameraTest() { device::CaptureDevice::reset(); }
    ~CameraTest() override {
        if (session) {
            session->stopRunning();
        }
        queue.drain();
        device::CaptureDevice::reset();
        device::Device::setProfile({});
    }
    void start() {
        session = device::CaptureSession::create();
        session->setSessionPreset(device::CaptureSession::kPreset640x480);
        session->addInput(device::CaptureDevice::defaultVideoDevice());
        auto output = device::VideoDataOutput::create();
        output->setSampleBufferDelegate(recorder, queue);
        session->addOutput(output);
        session->startRunning();
    }
    void frames(double seconds) {
        advanceBy(seconds);
        queue.drain();
    }

    testsupport::TempDir dir;
    base::DispatchQueue queue = base::DispatchQueue::createSerial("captureQueue");
    std::shared_ptr<FrameRecorder> recorder = std::make_shared<FrameRecorder>();
    std::shared_ptr<device::CaptureSession> session;
};

TEST_F(CameraTest, APhoneWithoutPicturesHasNoCameraAndStartsNothing) {
    EXPECT_EQ(device::CaptureDevice::defaultVideoDevice(), nullptr);
    EXPECT_TRUE(device::CaptureDevice::log().contains("no camera"));
    start();
    EXPECT_FALSE(session->isRunning()) << "no input";
    frames(1);
    EXPECT_TRUE(recorder->reds.empty());
}

TEST_F(CameraTest, FramesComeInTurnAtTheFrameRateLoopedAndLateOnesAreDropped) {
    writePicture(dir / "a.png", 800, 600, 10);
    writePicture(dir / "b.png", 800, 600, 20);
    writePicture(dir / "c.png", 800, 600, 30);
    writePicture(dir / "d_portrait.png", 300, 600, 40);
    device::CaptureDevice::setFramesFolder(dir.path());
    start();
    ASSERT_TRUE(session->isRunning());
    EXPECT_TRUE(device::CaptureDevice::log().contains("camera start 640x480"));
    EXPECT_TRUE(recorder->reds.empty()) << "the first frame comes one frame duration later";
    for (int i = 0; i < 4; ++i) {
        frames(1.0 / 15);
    }
    // While the receiver was busy for two frame durations, the frame due meanwhile (20) went.
    frames(2.0 / 15);
    EXPECT_EQ(recorder->reds, (std::vector<int>{10, 20, 30, 10, 30})) << "portrait pictures are no frames";
    EXPECT_EQ(recorder->sizes.front(), (std::pair{640, 480})) << "covering the preset";
    EXPECT_FALSE(recorder->lockedAfter) << "pixels are readable only while locked";
    ASSERT_TRUE(session->latestFrame());

    session->stopRunning();
    EXPECT_TRUE(device::CaptureDevice::log().contains("camera stop"));
    frames(1);
    EXPECT_EQ(recorder->reds.size(), 5u);
}

TEST_F(CameraTest, TheProfileNamesTheFramesFolderBesideItself) {
    std::filesystem::create_directories(dir / "frames");
    writePicture(dir / "frames" / "a.png", 640, 480, 50);
    ASSERT_TRUE(base::AtomicFile::write(dir / "profile.json", std::string_view(R"({"cameraFrames": "frames"})")).ok());
    ASSERT_TRUE(device::Device::loadProfile(dir / "profile.json"));
    const auto camera = device::CaptureDevice::defaultVideoDevice();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->framesFolder(), dir / "frames");
}

} // namespace
