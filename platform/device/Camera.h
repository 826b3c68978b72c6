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
// A session is made, configured, started and stopped on the main thread; the receiver runs on its queue.

#include "platform/base/DispatchQueue.h"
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
    const std::filesystem::path& framesFolder() const { return folder_; }

    // --- The stand-in, process-wide
    static void setFramesFolder(std::optional<std::filesystem::path> folder);
    static StandInLog& log();
    // No frames folder beyond the profile's, an empty log.
    static void reset();
    // A picture for the frames folder: 640 x 480, white, with the QR code of the text (none: blank) drawn into
    // the square and turned about its centre by `turn` radians. False when it cannot be drawn or written.
    static bool writeFrame(const std::filesystem::path& file, const std::optional<std::string>& text,
                           const gfx::Rect& square, double turn = 0);
    // The same with a picture (a code drawn elsewhere) in the square.
    static bool writeFrame(const std::filesystem::path& file, const gfx::ImagePtr& picture, const gfx::Rect& square,
                           double turn = 0);

    explicit CaptureDevice(std::filesystem::path folder) : folder_(std::move(folder)) {}

private:
    std::filesystem::path folder_;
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

class CaptureSession : public std::enable_shared_from_this<CaptureSession> {
public:
    static constexpr std::string_view kPreset640x480 = "640x480";

    static std::shared_ptr<CaptureSession> create() { return std::make_shared<CaptureSession>(); }
    ~CaptureSession();

    // "WIDTHxHEIGHT" of the landscape picture; another text keeps 640 x 480.
    void setSessionPreset(std::string_view preset);
    int frameWidth() const { return width_; }
    int frameHeight() const { return height_; }
    void addInput(std::shared_ptr<CaptureDevice> device);
    void addOutput(std::shared_ptr<VideoDataOutput> output);
    const std::vector<std::shared_ptr<CaptureDevice>>& inputs() const { return inputs_; }
    const std::vector<std::shared_ptr<VideoDataOutput>>& outputs() const { return outputs_; }
    void removeInput(const std::shared_ptr<CaptureDevice>& device);
    void removeOutput(const std::shared_ptr<VideoDataOutput>& output);

    // Needs an input and an output with a receiver; loads the input's pictures and delivers the first frame one
    // frame duration later.
    void startRunning();
    void stopRunning();
    bool isRunning() const;

    // The last frame handed out (for previews), or nullptr before the first.
    gfx::ImagePtr latestFrame() const;
    // Called on the main loop with each frame handed out.
    void setPreviewHandler(std::function<void(const gfx::ImagePtr&)> handler);

private:
    struct Run;
    static void scheduleNext(const std::shared_ptr<Run>& run);

    int width_ = 640;
    int height_ = 480;
    std::vector<std::shared_ptr<CaptureDevice>> inputs_;
    std::vector<std::shared_ptr<VideoDataOutput>> outputs_;
    std::shared_ptr<Run> run_;
    std::function<void(const gfx::ImagePtr&)> previewHandler_;
};

} // namespace device
