#pragma once
// The stand-in of the phone's camera as a video source: a capture session with a preset, the default video
// device as its input and a video data output that hands 32-bit BGRA pixel buffers to a receiver on the
// receiver's serial queue. The device's pictures are the landscape images of a folder (the device profile's
// "cameraFrames", or setFramesFolder), scaled to cover the preset and cut around their centre, shown in turn
// and looped; without a folder the phone has no camera and nothing starts.
//
// Frames follow base::Clock: one every minimum frame duration (1/15 s unless set), the one due at that moment,
// so frames that fall while the receiver is still busy with the last are dropped. Starting, stopping and asking
// a phone without a camera are logged ("camera start 640x480", "camera stop", "no camera").
//
// A still-image output answers the frame due at that moment as JPEG, its EXIF orientation following the
// connection's video orientation (the sensor stands in landscape with the home button to the right); the
// client sets that from the device's orientation, which tests and runs inject. The back camera has a flash
// whose mode is recorded ("flash auto"); the front camera exists only when set so.
//
// A session is made, configured, started and stopped on the main thread; the receiver runs on its queue.

#include "platform/base/DispatchQueue.h"
#include "platform/base/Value.h"
#include "platform/device/StandInLog.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace device {

// One camera frame. Its pixels are readable between lockBaseAddress and unlockBaseAddress.
class PixelBuffer {
public:
    explicit PixelBuffer(std::shared_ptr<const gfx::Bitmap> bitmap) : bitmap_(std::move(bitmap)) {}

    void lockBaseAddress() { locked_ = true; }
    void unlockBaseAddress() { locked_ = false; }
    // Null while unlocked.
    const uint8_t* baseAddress() const {
        return locked_ && bitmap_ ? reinterpret_cast<const uint8_t*>(bitmap_->pixels()) : nullptr;
    }
    int width() const { return bitmap_ ? bitmap_->width() : 0; }
    int height() const { return bitmap_ ? bitmap_->height() : 0; }
    size_t bytesPerRow() const { return bitmap_ ? bitmap_->bytesPerRow() : 0; }
    const std::shared_ptr<const gfx::Bitmap>& bitmap() const { return bitmap_; }

private:
    std::shared_ptr<const gfx::Bitmap> bitmap_;
    bool locked_ = false;
};

class VideoDataOutput;
class StillImageOutput;
class CaptureSession;

enum class CaptureDevicePosition { Back, Front };
enum class FlashMode { Off = 0, On = 1, Auto = 2 };
// The values of the platform's device orientation.
enum class DeviceOrientation { Unknown = 0, Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, FaceUp, FaceDown };
// The values of the platform's capture orientation (LandscapeRight is the device's LandscapeLeft).
enum class VideoOrientation { Portrait = 1, PortraitUpsideDown, LandscapeRight, LandscapeLeft };

// How the device is held; Portrait unless set. Reset with the camera.
DeviceOrientation deviceOrientation();
void setDeviceOrientation(DeviceOrientation orientation);
// The capture orientation of a held device; nothing when it lies flat or is unknown.
std::optional<VideoOrientation> videoOrientationFor(DeviceOrientation orientation);
// The EXIF orientation of a still taken at that capture orientation.
int exifOrientationFor(VideoOrientation orientation);

class VideoDataOutputDelegate {
public:
    virtual ~VideoDataOutputDelegate() = default;
    // On the queue the receiver was given.
    virtual void captureOutputDidOutputSampleBuffer(VideoDataOutput& output, PixelBuffer& buffer) = 0;
};

class CaptureDevice {
public:
    // The back camera, or nothing on a phone without one (no frames folder).
    static std::shared_ptr<CaptureDevice> defaultVideoDevice();
    // The camera at that position, or nothing; asking is not logged.
    static std::shared_ptr<CaptureDevice> deviceAt(CaptureDevicePosition position);
    static bool isAvailable(CaptureDevicePosition position) { return deviceAt(position) != nullptr; }
    const std::filesystem::path& framesFolder() const { return folder_; }
    CaptureDevicePosition position() const { return position_; }

    // The back camera has a flash supporting every mode; the front one none.
    bool hasFlash() const { return position_ == CaptureDevicePosition::Back; }
    bool isFlashModeSupported(FlashMode mode) const { return hasFlash() || mode == FlashMode::Off; }
    bool lockForConfiguration();
    void unlockForConfiguration();
    // Only while locked and supported; logged ("flash auto").
    void setFlashMode(FlashMode mode);
    FlashMode flashMode() const { return flashMode_; }

    // --- The stand-in, process-wide
    static void setFramesFolder(std::optional<std::filesystem::path> folder);
    static StandInLog& log();
    // The front camera (with the same pictures) or none; the back one needs a frames folder.
    static void setFrontAvailable(bool available);
    // No frames folder beyond the profile's, no front camera, held upright, an empty log.
    static void reset();
    // A picture for the frames folder: 640 x 480, white, with the QR code of the text (none: blank) drawn into
    // the square and turned about its centre by `turn` radians. False when it cannot be drawn or written.
    static bool writeFrame(const std::filesystem::path& file, const std::optional<std::string>& text,
                           const gfx::Rect& square, double turn = 0);
    // The same with a picture (a code drawn elsewhere) in the square.
    static bool writeFrame(const std::filesystem::path& file, const gfx::ImagePtr& picture, const gfx::Rect& square,
                           double turn = 0);

    explicit CaptureDevice(std::filesystem::path folder, CaptureDevicePosition position = CaptureDevicePosition::Back)
        : folder_(std::move(folder)), position_(position) {}

private:
    std::filesystem::path folder_;
    CaptureDevicePosition position_ = CaptureDevicePosition::Back;
    FlashMode flashMode_ = FlashMode::Off;
    bool locked_ = false;
};

class VideoDataOutput : public std::enable_shared_from_this<VideoDataOutput> {
public:
    static std::shared_ptr<VideoDataOutput> create() { return std::make_shared<VideoDataOutput>(); }

    bool alwaysDiscardsLateVideoFrames() const { return discardsLate_; }
    void setAlwaysDiscardsLateVideoFrames(bool discards) { discardsLate_ = discards; }
    double minFrameDuration() const { return minFrameDuration_; }
    void setMinFrameDuration(double seconds) { minFrameDuration_ = seconds > 0 ? seconds : 1.0 / 15; }
    void setSampleBufferDelegate(std::weak_ptr<VideoDataOutputDelegate> delegate, base::DispatchQueue queue);
    std::shared_ptr<VideoDataOutputDelegate> sampleBufferDelegate() const;
    base::DispatchQueue sampleBufferCallbackQueue() const;

private:
    mutable std::mutex mutex_;
    bool discardsLate_ = true;
    double minFrameDuration_ = 1.0 / 15;
    std::weak_ptr<VideoDataOutputDelegate> delegate_;
    base::DispatchQueue queue_;
};

// The link of a still output to its session's camera.
class CaptureConnection {
public:
    bool isVideoOrientationSupported() const { return true; }
    void setVideoOrientation(VideoOrientation orientation) { orientation_ = orientation; }
    VideoOrientation videoOrientation() const { return orientation_; }

private:
    VideoOrientation orientation_ = VideoOrientation::Portrait;
};

class StillImageOutput : public std::enable_shared_from_this<StillImageOutput> {
public:
    static constexpr std::string_view kMediaTypeVideo = "vide";
    static constexpr std::string_view kCodecKey = "AVVideoCodecKey";
    static constexpr std::string_view kCodecJPEG = "jpeg";
    // The JPEG and nothing, or nothing and why.
    using Handler = std::function<void(std::optional<base::Bytes> jpeg, std::optional<std::string> error)>;

    static std::shared_ptr<StillImageOutput> create() { return std::make_shared<StillImageOutput>(); }

    void setOutputSettings(base::Value settings) { settings_ = std::move(settings); }
    const base::Value& outputSettings() const { return settings_; }
    // The connection of that media type once the output is in a session with a camera; nothing otherwise.
    std::shared_ptr<CaptureConnection> connectionWithMediaType(std::string_view mediaType) const;
    // On the session's queue, the frame due then as JPEG (quality 0.9) with its EXIF: the handler runs there.
    // A session that is not running, or an output without the JPEG codec, answers an error.
    void captureStillImageAsynchronously(const std::shared_ptr<CaptureConnection>& connection, Handler handler);

private:
    friend class CaptureSession;
    base::Value settings_;
    std::weak_ptr<CaptureSession> session_;
    std::shared_ptr<CaptureConnection> connection_;
};

class CaptureSession : public std::enable_shared_from_this<CaptureSession> {
public:
    static constexpr std::string_view kPreset640x480 = "640x480";
    // The sizes of the named presets.
    static constexpr std::string_view kPresetPhoto = "photo";   // 1280 x 960
    static constexpr std::string_view kPresetMedium = "medium"; // 480 x 360

    static std::shared_ptr<CaptureSession> create() { return std::make_shared<CaptureSession>(); }
    ~CaptureSession();

    // A named preset or "WIDTHxHEIGHT" of the landscape picture within the picture limit.
    bool canSetSessionPreset(std::string_view preset) const;
    // Another text keeps 640 x 480.
    void setSessionPreset(std::string_view preset);
    int frameWidth() const { return width_; }
    int frameHeight() const { return height_; }
    void addInput(std::shared_ptr<CaptureDevice> device);
    void addOutput(std::shared_ptr<VideoDataOutput> output);
    // One still output a session; a second is not accepted.
    bool canAddOutput(const std::shared_ptr<StillImageOutput>& output) const;
    void addOutput(std::shared_ptr<StillImageOutput> output);
    void removeOutput(const std::shared_ptr<StillImageOutput>& output);
    const std::vector<std::shared_ptr<CaptureDevice>>& inputs() const { return inputs_; }
    const std::vector<std::shared_ptr<VideoDataOutput>>& outputs() const { return outputs_; }
    void removeInput(const std::shared_ptr<CaptureDevice>& device);
    void removeOutput(const std::shared_ptr<VideoDataOutput>& output);

    // Needs an input and an output with a receiver, or a still output (whose frames run on the session's own
    // queue); loads the input's pictures and delivers the first frame one frame duration later.
    void startRunning();
    void stopRunning();
    bool isRunning() const;

    // The last frame handed out (for previews), or nullptr before the first.
    gfx::ImagePtr latestFrame() const;
    // Called on the main loop with each frame handed out.
    void setPreviewHandler(std::function<void(const gfx::ImagePtr&)> handler);

private:
    friend class StillImageOutput;
    struct Run;
    static void scheduleNext(const std::shared_ptr<Run>& run);
    static void loadOnce(Run& run);

    int width_ = 640;
    int height_ = 480;
    std::vector<std::shared_ptr<CaptureDevice>> inputs_;
    std::vector<std::shared_ptr<VideoDataOutput>> outputs_;
    std::shared_ptr<StillImageOutput> stillOutput_;
    base::DispatchQueue ownQueue_;
    std::shared_ptr<Run> run_;
    std::function<void(const gfx::ImagePtr&)> previewHandler_;
};

} // namespace device
