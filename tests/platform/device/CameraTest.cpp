// The camera's stand-in: no pictures, no camera; frames handed to the receiver's queue one frame duration
// apart, the one due at that moment (frames that fell meanwhile are gone), looped, covering the preset; and the
// profile's frames folder read beside the profile; stills answered as JPEG with the orientation the device
// was held in, the flash mode recorded only when configurable, and the front camera only when set.

#include "platform/device/Camera.h"
#include "platform/device/Device.h"
#include "platform/device/ImagePicker.h"

#include "platform/base/AtomicFile.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/gfx/ImageSource.h"
#include "tests/support/RunLoopFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

namespace {

// Remembers the red byte at the centre of each frame and its size.
class FrameRecorder : public device::VideoDataOutputDelegate {
public:
    // Called on the capture queue. The lock covers the writing side; the tests read the lists
    // without it, which works because frames() drains the queue first.
    void captureOutputDidOutputSampleBuffer(device::VideoDataOutput&, device::PixelBuffer& buffer) override {
        buffer.lockBaseAddress();
        const uint8_t* base = buffer.baseAddress();
        std::lock_guard lock(mutex);
        sizes.push_back({buffer.width(), buffer.height()});
        // Four bytes per pixel with red third. In a 640 by 480 frame that is row 240, then byte
        // 320 * 4 + 2 = 1282 within the row. A frame without readable pixels is noted as -1.
        reds.push_back(
            base ? base[buffer.bytesPerRow() * size_t(buffer.height() / 2) + size_t(buffer.width() / 2) * 4 + 2] : -1);
        buffer.unlockBaseAddress();
        // Asks for the address again after unlocking; a null answer is the expected one.
        lockedAfter = buffer.baseAddress() != nullptr;
    }
    std::mutex mutex;
    std::vector<std::pair<int, int>> sizes;
    std::vector<int> reds;
    bool lockedAfter = false;
};

// Paints one flat colour, so scaling or cropping to a preset leaves the centre unchanged, and the
// red value alone tells which picture a frame came from. PNG is lossless, so that value survives
// the file.
void writePicture(const std::filesystem::path& file, int width, int height, uint8_t red) {
    const auto context = gfx::Context::createBitmap(width, height, true);
    ASSERT_TRUE(context);
    context->setFillColor(gfx::Color::rgb255(red, 0, 0));
    context->fillRect(gfx::Rect(0, 0, width, height));
    const auto png = gfx::ImageEncoder::png(*context->image());
    ASSERT_TRUE(png);
    ASSERT_TRUE(base::AtomicFile::write(file, std::span<const uint8_t>(*png)));
}

class CameraTest : public testsupport::RunLoopFixture {
protected:
    // The camera's settings are shared by the whole process, so each test begins by clearing what
    // another may have set.
    CameraTest() { device::CaptureDevice::reset(); }
    // Stops the session first so no further frames are queued, then drains the queue so that those
    // already handed over are finished before the global state is cleared. The empty profile
    // undoes the one loaded by the profile test.
    ~CameraTest() override {
        if (session) {
            session->stopRunning();
        }
        queue.drain();
        device::CaptureDevice::reset();
        device::Device::setProfile({});
    }
    // Builds the session in the order preset, input, output, start. With no frames folder set the
    // default device is null; the session then has no input and does not run, which the first test
    // relies on. Set the folder before calling this.
    void start() {
        session = device::CaptureSession::create();
        session->setSessionPreset(device::CaptureSession::kPreset640x480);
        session->addInput(device::CaptureDevice::defaultVideoDevice());
        auto output = device::VideoDataOutput::create();
        output->setSampleBufferDelegate(recorder, queue);
        session->addOutput(output);
        session->startRunning();
    }
    // Moves the fixture's clock, which makes frames due, then waits until the receiver's queue has
    // handled them. Without the drain a test could look before the recorder has been called.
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
    // The same setup as in the other tests, differing only in that no folder of pictures was
    // named.
    start();
    EXPECT_FALSE(session->isRunning()) << "no input";
    frames(1);
    EXPECT_TRUE(recorder->reds.empty());
}

TEST_F(CameraTest, FramesComeInTurnAtTheFrameRateLoopedAndLateOnesAreDropped) {
    // The pictures have the 4:3 shape of the preset and a red value each, so the recorded numbers
    // spell out the order of frames.
    writePicture(dir / "a.png", 800, 600, 10);
    writePicture(dir / "b.png", 800, 600, 20);
    writePicture(dir / "c.png", 800, 600, 30);
    // If this one were taken as a frame, 40 would show up fourth, where the loop is expected to be
    // back at 10.
    writePicture(dir / "d_portrait.png", 300, 600, 40);
    device::CaptureDevice::setFramesFolder(dir.path());
    start();
    ASSERT_TRUE(session->isRunning());
    EXPECT_TRUE(device::CaptureDevice::log().contains("camera start 640x480"));
    EXPECT_TRUE(recorder->reds.empty()) << "the first frame comes one frame duration later";
    // One step per frame duration gives 10, 20, 30 and, after wrapping round, 10 again.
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
    // A whole second would be fifteen frames, yet the count stays at the five recorded before the
    // stop.
    frames(1);
    EXPECT_EQ(recorder->reds.size(), 5u);
}

TEST_F(CameraTest, TheProfileNamesTheFramesFolderBesideItself) {
    std::filesystem::create_directories(dir / "frames");
    writePicture(dir / "frames" / "a.png", 640, 480, 50);
    ASSERT_TRUE(base::AtomicFile::write(dir / "profile.json", std::string_view(R"({"cameraFrames": "frames"})")));
    // The profile names the folder by the relative path "frames", which is resolved against the
    // folder of the profile file and not the working directory.
    ASSERT_TRUE(device::Device::loadProfile(dir / "profile.json"));
    const auto camera = device::CaptureDevice::defaultVideoDevice();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->framesFolder(), dir / "frames");
}

// Holds either the JPEG or the error of one capture. Both stay empty when no answer came in time.
struct Still {
    std::optional<base::Bytes> jpeg;
    std::optional<std::string> error;
};

class StillCameraTest : public CameraTest {
protected:
    // Sets up a session with a still output in place of the video output, so no delegate or queue
    // is supplied. As in start(), the frames folder must be set first. The ASSERT macros leave
    // only this helper on failure, so callers check the session for themselves.
    void startStill() {
        session = device::CaptureSession::create();
        ASSERT_TRUE(session->canSetSessionPreset(device::CaptureSession::kPresetPhoto));
        session->setSessionPreset(device::CaptureSession::kPresetPhoto);
        session->addInput(device::CaptureDevice::defaultVideoDevice());
        still = device::StillImageOutput::create();
        // The JPEG codec has to be asked for; the refusal test replaces these settings with empty
        // ones.
        still->setOutputSettings(base::Value(base::Dictionary{
            {std::string(device::StillImageOutput::kCodecKey), base::Value(device::StillImageOutput::kCodecJPEG)}}));
        ASSERT_TRUE(session->canAddOutput(still));
        session->addOutput(still);
        EXPECT_FALSE(session->canAddOutput(device::StillImageOutput::create())) << "one still output";
        session->startRunning();
    }
    // Takes one still and waits for it: finds the video connection, turns it to match how the
    // device is held, starts the capture and runs the loop until the answer is stored. The session
    // need not be running; the error is then what comes back.
    Still capture() {
        struct Shared {
            std::mutex mutex;
            std::optional<Still> still;
        };
        // Shared with the completion handler, so an answer that comes after the wait has given up
        // still writes to live memory and not to a finished stack frame.
        auto result = std::make_shared<Shared>();
        const auto connection = still->connectionWithMediaType(device::StillImageOutput::kMediaTypeVideo);
        if (connection) {
            // Some ways of holding the device, such as lying flat, have no video orientation. The
            // connection then keeps the one set by the previous capture.
            if (const auto video = device::videoOrientationFor(device::deviceOrientation())) {
                connection->setVideoOrientation(*video);
            }
        }
        still->captureStillImageAsynchronously(
            connection, [result](std::optional<base::Bytes> jpeg, std::optional<std::string> error) {
                std::lock_guard lock(result->mutex);
                result->still = Still{std::move(jpeg), std::move(error)};
            });
        // Takes the lock anew for each look and lets it go in between, so the handler can get in
        // to store its answer.
        EXPECT_TRUE(runUntil([&] {
            std::lock_guard lock(result->mutex);
            return result->still.has_value();
        }));
        std::lock_guard lock(result->mutex);
        // Falls back to an empty Still if the wait ended without an answer; the expectation above
        // has then already failed.
        return result->still.value_or(Still{});
    }
    // Decodes the picture and reads the same centre byte as the frame recorder, red being third of
    // four. Data that cannot be decoded gives -1, which no expected colour comes near.
    static int centreRed(const base::Bytes& jpeg) {
        const auto decoded = gfx::ImageDecoder::decodeBitmap(jpeg);
        if (!decoded.bitmap) {
            return -1;
        }
        const auto& bitmap = *decoded.bitmap;
        const auto* row = reinterpret_cast<const uint8_t*>(bitmap.pixels()) + bitmap.bytesPerRow() * (bitmap.height() / 2);
        return row[size_t(bitmap.width() / 2) * 4 + 2];
    }

    std::shared_ptr<device::StillImageOutput> still;
};

TEST_F(StillCameraTest, AStillIsTheFrameDueThenAsJpegCarryingTheOrientationTheDeviceIsHeldIn) {
    writePicture(dir / "a.png", 800, 600, 60);
    writePicture(dir / "b.png", 800, 600, 180);
    device::CaptureDevice::setFramesFolder(dir.path());
    startStill();
    ASSERT_TRUE(session->isRunning()) << "a still output runs the session on its own queue";
    EXPECT_TRUE(device::CaptureDevice::log().contains("camera start 1280x960"));

    // The rows build on each other. With two pictures, the clock at 1, 2, 3 and 4 frame durations
    // shows 60, 180, 60, 180; the last row moves on by two, to the sixth, and so sees 180 again.
    // Its orientation 8 is left over from the upside-down row before it.
    const struct {
        device::DeviceOrientation held;
        int exif;
        double advance;
        int red;
    } cases[] = {
        {device::DeviceOrientation::Portrait, 6, 1.0 / 15, 60},
        {device::DeviceOrientation::LandscapeLeft, 1, 1.0 / 15, 180},
        {device::DeviceOrientation::LandscapeRight, 3, 1.0 / 15, 60},
        {device::DeviceOrientation::PortraitUpsideDown, 8, 1.0 / 15, 180},
        // Lying flat leaves the connection as it was.
        {device::DeviceOrientation::FaceUp, 8, 2.0 / 15, 180},
    };
    for (const auto& c : cases) {
        device::setDeviceOrientation(c.held);
        frames(c.advance);
        const Still shot = capture();
        ASSERT_TRUE(shot.jpeg) << shot.error.value_or("");
        const auto header = gfx::ImageDecoder::readHeader(*shot.jpeg);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->format, gfx::ImageFormat::Jpeg);
        // The size stays 1280 by 960 even when held upright: the pixels are not turned, only the
        // EXIF orientation says how to show them. The 800 by 600 source is enlarged by 1.6 both
        // ways.
        EXPECT_EQ(std::pair(header->width, header->height), std::pair(1280, 960)) << "the sensor's pixels";
        EXPECT_EQ(header->exifOrientation, c.exif) << static_cast<int>(c.held);
        // JPEG is lossy, so the colour may be off by a few steps; 60 and 180 stay far enough apart
        // to tell the pictures.
        EXPECT_NEAR(centreRed(*shot.jpeg), c.red, 6) << "the frame of the clock's moment";
    }
    session->stopRunning();
    // A stopped session still answers the request, with an error in place of a picture, so the
    // waiting caller is not left hanging.
    const Still late = capture();
    EXPECT_FALSE(late.jpeg);
    EXPECT_EQ(late.error, "session not running");
}

// The picker's camera, without a chosen picture, takes a still as the device is held, with the camera's entries.
TEST_F(StillCameraTest, ACameraPickIsAStillTurnedAsTheDeviceIsHeldWithItsMetadata) {
    // The picker has global state of its own, which the fixture's camera reset is not relied on to
    // clear.
    device::ImagePicker::reset();
    EXPECT_FALSE(device::ImagePicker::pick(device::ImagePickerSource::Camera)) << "a phone without a camera";
    writePicture(dir / "a.png", 800, 600, 60);
    device::CaptureDevice::setFramesFolder(dir.path());
    const struct {
        device::DeviceOrientation held;
        int exif;
    } cases[] = {
        {device::DeviceOrientation::Portrait, 6},
        {device::DeviceOrientation::LandscapeLeft, 1},
        {device::DeviceOrientation::PortraitUpsideDown, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.held));
        device::setDeviceOrientation(c.held);
        const auto jpeg = device::ImagePicker::pick(device::ImagePickerSource::Camera);
        ASSERT_TRUE(jpeg);
        const auto header = gfx::ImageDecoder::readHeader(*jpeg);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->format, gfx::ImageFormat::Jpeg);
        EXPECT_EQ(header->exifOrientation, c.exif);
        const auto source = gfx::ImageSource::create(*jpeg);
        ASSERT_TRUE(source);
        const base::Value metadata = source->propertiesAt(0);
        EXPECT_EQ(metadata["{TIFF}"]["Make"].asString(), std::optional<std::string_view>("Stand-in"));
        // The width is that of the unturned sensor picture, the same for all three ways of
        // holding.
        EXPECT_EQ(metadata["{Exif}"]["PixelXDimension"].asInt64(), std::optional<int64_t>(1280));
        EXPECT_NEAR(centreRed(*jpeg), 60, 6);
    }
    const auto asked = device::ImagePicker::log().entries();
    // One pick before there was a camera and three in the loop: failed picks are logged as well.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "pick camera"), 4);
    EXPECT_FALSE(device::CaptureDevice::log().contains("still refused"));

    // A chosen picture still wins over the camera.
    device::ImagePicker::setPickedFile(dir / "a.png");
    // The chosen file comes back byte for byte, so here the result is a PNG and not a JPEG still.
    EXPECT_EQ(device::ImagePicker::pick(device::ImagePickerSource::Camera),
              base::optionalOf(base::AtomicFile::read(dir / "a.png")));
    // The fixture does not reset the picker, so the chosen file would otherwise carry over into
    // later tests.
    device::ImagePicker::reset();
}

TEST_F(StillCameraTest, WithoutTheJpegCodecOrAConnectionAStillIsRefused) {
    writePicture(dir / "a.png", 800, 600, 60);
    device::CaptureDevice::setFramesFolder(dir.path());
    startStill();
    // Takes away the codec set by startStill while the session keeps running, so the settings
    // alone cause the refusal.
    still->setOutputSettings(base::Value(base::Dictionary{}));
    EXPECT_FALSE(capture().jpeg);
    // Belongs to no session, and a connection exists only between an output and the session it was
    // added to.
    auto lone = device::StillImageOutput::create();
    EXPECT_EQ(lone->connectionWithMediaType(device::StillImageOutput::kMediaTypeVideo), nullptr);
    // This output is in a session, but it has a connection for video only, not for another media
    // type.
    EXPECT_EQ(still->connectionWithMediaType("soun"), nullptr);
    EXPECT_TRUE(device::CaptureDevice::log().contains("still refused"));
}

// Width is checked after each setting, refused ones included. The probe keeps its state between
// rows, so a refused preset right after "320x240" shows that the width goes to 640 and does not
// stay at 320. A size must have both numbers, and a well-formed one can still be refused for what
// it asks.
TEST_F(CameraTest, PresetsNamedOrSizedAndOthersRefused) {
    const auto probe = device::CaptureSession::create();
    const struct {
        std::string_view preset;
        bool accepted;
        int width;
    } cases[] = {{"photo", true, 1280}, {"medium", true, 480}, {"320x240", true, 320},
                 {"high", false, 640},  {"12x", false, 640},   {"99999x99999", false, 640}};
    for (const auto& c : cases) {
        EXPECT_EQ(probe->canSetSessionPreset(c.preset), c.accepted) << c.preset;
        probe->setSessionPreset(c.preset);
        EXPECT_EQ(probe->frameWidth(), c.width) << c.preset;
    }
}

TEST_F(CameraTest, FlashModeIsRecordedOnlyWhenLockedAndTheFrontCameraOnlyWhenSet) {
    writePicture(dir / "a.png", 800, 600, 60);
    // Whether the back camera exists depends on the frames folder alone: absent before it is set,
    // present right after.
    EXPECT_FALSE(device::CaptureDevice::isAvailable(device::CaptureDevicePosition::Back));
    device::CaptureDevice::setFramesFolder(dir.path());
    EXPECT_TRUE(device::CaptureDevice::isAvailable(device::CaptureDevicePosition::Back));
    EXPECT_FALSE(device::CaptureDevice::isAvailable(device::CaptureDevicePosition::Front));

    const auto back = device::CaptureDevice::defaultVideoDevice();
    ASSERT_TRUE(back);
    // Without the configuration lock the call is ignored and not reported; the mode just stays
    // Off.
    back->setFlashMode(device::FlashMode::Auto);
    EXPECT_EQ(back->flashMode(), device::FlashMode::Off) << "not locked for configuration";
    ASSERT_TRUE(back->lockForConfiguration());
    back->setFlashMode(device::FlashMode::Auto);
    // The mode set under the lock stays in force after it is released.
    back->unlockForConfiguration();
    EXPECT_EQ(back->flashMode(), device::FlashMode::Auto);
    EXPECT_TRUE(device::CaptureDevice::log().contains("flash auto"));

    // Pictures alone do not bring a front camera; it has to be switched on, and it comes without a
    // flash.
    device::CaptureDevice::setFrontAvailable(true);
    const auto front = device::CaptureDevice::deviceAt(device::CaptureDevicePosition::Front);
    ASSERT_TRUE(front);
    EXPECT_FALSE(front->hasFlash());
    EXPECT_FALSE(front->isFlashModeSupported(device::FlashMode::Auto));

    // Clears the front camera switch, and the device orientation is back to Portrait as well. The
    // still tests change that orientation, so the fixture's reset is what keeps it from leaking
    // between tests.
    device::CaptureDevice::reset();
    EXPECT_FALSE(device::CaptureDevice::isAvailable(device::CaptureDevicePosition::Front));
    EXPECT_EQ(device::deviceOrientation(), device::DeviceOrientation::Portrait);
}

} // namespace
