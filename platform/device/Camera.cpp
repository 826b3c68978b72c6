/*
 * Stands in for a camera by playing the pictures of a folder as video frames and stills.
 * startRunning() gathers a session's settings into a Run, and scheduleNext() then ticks on the
 * run's queue, handing the due frame to latestFrame(), to the preview handler on the main queue
 * and to the video delegate. StillImageOutput captures on that same queue from the same loaded
 * pictures. Ticks hold the Run and reach the session only weakly, so stopping or destroying the
 * session ends them by clearing the run's flag. Folder, front camera and device orientation live
 * in one state behind a mutex.
 */
#include "platform/device/Camera.h"

#include "platform/device/Device.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/gfx/ImageOps.h"
#include "platform/gfx/QRCode.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>

namespace device {

namespace {

struct CameraState {
    std::mutex mutex;
    std::optional<std::filesystem::path> folder;
    bool front = false;
    DeviceOrientation orientation = DeviceOrientation::Portrait;
    StandInLog log;
};

CameraState& cameraState() {
    static base::NoDestructor<CameraState> state;
    static const base::ResetRegistry::Registration reset("device::Camera", [] { CaptureDevice::reset(); });
    return *state;
}

bool isPicture(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".png" || extension == ".jpg" || extension == ".jpeg" || extension == ".bmp" ||
           extension == ".gif" || extension == ".webp";
}

// The folder's landscape pictures by name, each covering the frame size; pictures that do not decode are left out.
std::vector<std::shared_ptr<const gfx::Bitmap>> loadFrames(const std::filesystem::path& folder, int width, int height) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_regular_file(error) && isPicture(entry.path())) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    std::vector<std::shared_ptr<const gfx::Bitmap>> frames;
    for (const auto& file : files) {
        const auto bytes = base::AtomicFile::read(file);
        const auto image = bytes ? gfx::ImageOps::upright(gfx::ImageDecoder::decode(*bytes)) : nullptr;
        // Tested after the picture is turned upright, so a phone photo stored sideways counts by
        // the way it is seen. A square picture passes.
        if (!image || image->size().width < image->size().height) {
            continue;
        }
        if (const auto frame = gfx::ImageOps::centreCrop(image, width, height); frame && frame->bitmap()) {
            frames.push_back(frame->bitmap());
        }
    }
    return frames;
}

} // namespace

DeviceOrientation deviceOrientation() {
    CameraState& state = cameraState();
    std::lock_guard lock(state.mutex);
    return state.orientation;
}

void setDeviceOrientation(DeviceOrientation orientation) {
    CameraState& state = cameraState();
    std::lock_guard lock(state.mutex);
    state.orientation = orientation;
}

std::optional<VideoOrientation> videoOrientationFor(DeviceOrientation orientation) {
    switch (orientation) {
    case DeviceOrientation::Portrait:
        return VideoOrientation::Portrait;
    case DeviceOrientation::PortraitUpsideDown:
        return VideoOrientation::PortraitUpsideDown;
    // The two enums name landscape from opposite sides of the phone, so left and right change
    // places.
    case DeviceOrientation::LandscapeLeft:
        return VideoOrientation::LandscapeRight;
    case DeviceOrientation::LandscapeRight:
        return VideoOrientation::LandscapeLeft;
    default:
        return std::nullopt;
    }
}

// Frames are landscape as they come, so LandscapeRight needs no turn (1) and the opposite side a
// half turn (3); portrait needs a quarter turn one way or the other.
int exifOrientationFor(VideoOrientation orientation) {
    switch (orientation) {
    case VideoOrientation::Portrait:
        return 6; // turned a quarter clockwise to stand upright
    case VideoOrientation::PortraitUpsideDown:
        return 8;
    case VideoOrientation::LandscapeRight:
        return 1;
    case VideoOrientation::LandscapeLeft:
        return 3;
    }
    return 1;
}

std::shared_ptr<CaptureDevice> CaptureDevice::deviceAt(CaptureDevicePosition position) {
    CameraState& state = cameraState();
    std::optional<std::filesystem::path> folder;
    bool front = false;
    {
        std::lock_guard lock(state.mutex);
        folder = state.folder;
        front = state.front;
    }
    // A folder set by setFramesFolder() goes before the profile's; with neither, there is no
    // camera. The back camera needs just the folder, the front one also setFrontAvailable(true).
    if (!folder) {
        folder = Device::profile().cameraFrames;
    }
    if (!folder || (position == CaptureDevicePosition::Front && !front)) {
        return nullptr;
    }
    // Each call makes a new device, so the flash mode and configuration lock are not shared
    // between calls, and removeInput() needs the same pointer that was added.
    return std::make_shared<CaptureDevice>(*folder, position);
}

std::shared_ptr<CaptureDevice> CaptureDevice::defaultVideoDevice() {
    auto device = deviceAt(CaptureDevicePosition::Back);
    if (!device) {
        log().append("no camera");
    }
    return device;
}

bool CaptureDevice::lockForConfiguration() {
    locked_ = true;
    return true;
}

void CaptureDevice::unlockForConfiguration() {
    locked_ = false;
}

void CaptureDevice::setFlashMode(FlashMode mode) {
    // Without the configuration lock, or for an unsupported mode, the call changes and logs
    // nothing.
    if (!locked_ || !isFlashModeSupported(mode)) {
        return;
    }
    flashMode_ = mode;
    static constexpr const char* kNames[] = {"off", "on", "auto"};
    log().append(std::string("flash ") + kNames[static_cast<int>(mode)]);
}

void CaptureDevice::setFrontAvailable(bool available) {
    CameraState& state = cameraState();
    std::lock_guard lock(state.mutex);
    state.front = available;
}

void CaptureDevice::setFramesFolder(std::optional<std::filesystem::path> folder) {
    CameraState& state = cameraState();
    std::lock_guard lock(state.mutex);
    state.folder = std::move(folder);
}

StandInLog& CaptureDevice::log() {
    return cameraState().log;
}

void CaptureDevice::reset() {
    CameraState& state = cameraState();
    {
        std::lock_guard lock(state.mutex);
        state.folder.reset();
        state.front = false;
        state.orientation = DeviceOrientation::Portrait;
    }
    state.log.clear();
}

bool CaptureDevice::writeFrame(const std::filesystem::path& file, const std::optional<std::string>& text,
                               const gfx::Rect& square, double turn) {
    if (!text) {
        // The typed null picks the picture overload, which then leaves the frame blank white.
        return writeFrame(file, gfx::ImagePtr(), square, turn);
    }
    const auto code = gfx::QRCode::image(*text, static_cast<int>(square.width()));
    return code && writeFrame(file, code, square, turn);
}

bool CaptureDevice::writeFrame(const std::filesystem::path& file, const gfx::ImagePtr& picture, const gfx::Rect& square,
                               double turn) {
    const auto context = gfx::Context::createBitmap(640, 480, true, gfx::Context::Origin::TopLeft);
    if (!context) {
        return false;
    }
    context->setFillColor(gfx::Color::whiteColor());
    context->fillRect(gfx::Rect(0, 0, 640, 480));
    if (picture) {
        // Moving the origin to the middle of the square makes the turn go about that point: a
        // square at (220, 140) of 200 by 200 turns about (320, 240) and is drawn from (-100,
        // -100).
        context->translate(square.midX(), square.midY());
        context->rotate(turn);
        context->drawImage(*picture,
                           gfx::Rect(-square.width() / 2, -square.height() / 2, square.width(), square.height()));
    }
    const auto drawn = context->image();
    const auto png = drawn ? gfx::ImageEncoder::png(*drawn) : std::nullopt;
    return png && base::AtomicFile::write(file, std::span<const uint8_t>(*png)).has_value();
}

void VideoDataOutput::setSampleBufferDelegate(std::weak_ptr<VideoDataOutputDelegate> delegate,
                                              base::DispatchQueue queue) {
    std::lock_guard lock(mutex_);
    // Held weakly, so the output does not keep its receiver alive; a receiver that has gone simply
    // gets no more frames.
    delegate_ = std::move(delegate);
    queue_ = std::move(queue);
}

std::shared_ptr<VideoDataOutputDelegate> VideoDataOutput::sampleBufferDelegate() const {
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

base::DispatchQueue VideoDataOutput::sampleBufferCallbackQueue() const {
    std::lock_guard lock(mutex_);
    return queue_;
}

// One start of a session: the frames are read on the receiver's queue at the first tick.
struct CaptureSession::Run {
    // Cleared on the caller's thread and read on the queue, hence atomic; it goes from true to
    // false once, and a restart makes a new Run.
    std::atomic<bool> running{true};
    std::filesystem::path folder;
    int width = 640;
    int height = 480;
    double started = 0;
    double duration = 1.0 / 15;
    base::DispatchQueue queue;
    std::shared_ptr<VideoDataOutput> output;
    std::weak_ptr<CaptureSession> session;
    // Touched only on the run's queue, by ticks and stills, so it and the frames have no lock;
    // this relies on that queue being serial.
    bool loaded = false;
    std::vector<std::shared_ptr<const gfx::Bitmap>> frames;
    mutable std::mutex latestMutex;
    gfx::ImagePtr latest;
};

CaptureSession::~CaptureSession() {
    if (run_) {
        // The pending tick holds the Run by itself, so without this it would go on rescheduling
        // after the session is gone.
        run_->running = false;
    }
}

namespace {

std::optional<std::pair<int, int>> presetSize(std::string_view preset) {
    if (preset == CaptureSession::kPresetPhoto) {
        return std::pair{1280, 960};
    }
    if (preset == CaptureSession::kPresetMedium) {
        return std::pair{480, 360};
    }
    int width = 0;
    int height = 0;
    const auto x = preset.find('x');
    if (x != std::string_view::npos) {
        const auto w = std::from_chars(preset.data(), preset.data() + x, width);
        const auto h = std::from_chars(preset.data() + x + 1, preset.data() + preset.size(), height);
        // Both numbers must use up their whole part, so "640x480p" is refused. A missing or
        // overflowing number passes here but leaves its 0, which the size check below refuses.
        if (w.ptr != preset.data() + x || h.ptr != preset.data() + preset.size()) {
            return std::nullopt;
        }
    }
    // Widened before multiplying, because 65536x65536 would overflow an int.
    if (width > 0 && height > 0 && int64_t(width) * height <= gfx::kMaxImagePixels) {
        return std::pair{width, height};
    }
    return std::nullopt;
}

} // namespace

bool CaptureSession::canSetSessionPreset(std::string_view preset) const {
    return presetSize(preset).has_value();
}

void CaptureSession::setSessionPreset(std::string_view preset) {
    // An unknown preset sets 640 by 480 and does not keep the size before it. The Run copies the
    // size, so a change takes effect at the next start.
    std::tie(width_, height_) = presetSize(preset).value_or(std::pair{640, 480});
}

void CaptureSession::addInput(std::shared_ptr<CaptureDevice> device) {
    if (device) {
        inputs_.push_back(std::move(device));
    }
}

void CaptureSession::addOutput(std::shared_ptr<VideoDataOutput> output) {
    if (output) {
        outputs_.push_back(std::move(output));
    }
}

void CaptureSession::removeInput(const std::shared_ptr<CaptureDevice>& device) {
    std::erase(inputs_, device);
}

void CaptureSession::removeOutput(const std::shared_ptr<VideoDataOutput>& output) {
    std::erase(outputs_, output);
}

bool CaptureSession::canAddOutput(const std::shared_ptr<StillImageOutput>& output) const {
    return output && !stillOutput_ && !output->session_.lock();
}

void CaptureSession::addOutput(std::shared_ptr<StillImageOutput> output) {
    if (!canAddOutput(output)) {
        return;
    }
    // Needs the session to be owned by a shared_ptr; otherwise the link is empty and captures are
    // refused.
    output->session_ = weak_from_this();
    output->connection_ = std::make_shared<CaptureConnection>();
    stillOutput_ = std::move(output);
}

void CaptureSession::removeOutput(const std::shared_ptr<StillImageOutput>& output) {
    if (output && output == stillOutput_) {
        stillOutput_->session_.reset();
        stillOutput_->connection_.reset();
        stillOutput_.reset();
    }
}

void CaptureSession::startRunning() {
    // Only the first video output and the first input are used. Without a callback queue the video
    // output counts as missing, and the session can run for a still output alone.
    const bool video = !outputs_.empty() && outputs_.front()->sampleBufferCallbackQueue();
    if (isRunning() || inputs_.empty() || (!video && !stillOutput_)) {
        return;
    }
    auto run = std::make_shared<Run>();
    run->folder = inputs_.front()->framesFolder();
    run->width = width_;
    run->height = height_;
    run->started = base::Clock::currentNow();
    if (video) {
        run->output = outputs_.front();
        run->queue = run->output->sampleBufferCallbackQueue();
        run->duration = run->output->minFrameDuration();
    } else {
        if (!ownQueue_) {
            ownQueue_ = base::DispatchQueue::createSerial("cameraSession");
        }
        run->queue = ownQueue_;
    }
    run->session = weak_from_this();
    // Set before the first tick, since preview blocks compare it with their own run.
    run_ = run;
    CaptureDevice::log().append("camera start " + std::to_string(width_) + "x" + std::to_string(height_));
    scheduleNext(run);
}

void CaptureSession::stopRunning() {
    if (!isRunning()) {
        return;
    }
    run_->running = false;
    CaptureDevice::log().append("camera stop");
}

bool CaptureSession::isRunning() const {
    return run_ && run_->running;
}

// Null until a tick has delivered a frame; after a stop it still gives the last one, until the
// next start.
gfx::ImagePtr CaptureSession::latestFrame() const {
    if (!run_) {
        return nullptr;
    }
    std::lock_guard lock(run_->latestMutex);
    return run_->latest;
}

void CaptureSession::setPreviewHandler(std::function<void(const gfx::ImagePtr&)> handler) {
    // The handler has no lock and is read on the main queue, so set it from there.
    previewHandler_ = std::move(handler);
}

void CaptureSession::loadOnce(Run& run) {
    if (run.loaded) {
        return;
    }
    run.frames = loadFrames(run.folder, run.width, run.height);
    // Set even when nothing was found, so an empty folder is read and warned about once per run.
    run.loaded = true;
    if (run.frames.empty()) {
        base::log(base::LogLevel::Warning, "camera: no landscape pictures in " + run.folder.string());
    }
}

namespace {

// The frame due now: frames that fell while the receiver was busy are gone.
size_t frameDue(double started, double duration, size_t count) {
    const double elapsed = std::max(0.0, base::Clock::currentNow() - started);
    // Times near 1.4e9 s keep about 0.2 us: a tick due now may read a hair early.
    const auto tick = static_cast<int64_t>(std::floor(elapsed / duration + 1e-3));
    // Tick 1 shows picture 0: with three pictures, tick 5 gives 4 % 3 = 1. A still taken before
    // the first tick has tick 0 and is held at picture 0. The count must not be 0.
    return static_cast<size_t>(std::max<int64_t>(tick - 1, 0)) % count;
}

} // namespace

void CaptureSession::scheduleNext(const std::shared_ptr<Run>& run) {
    const double duration = run->duration;
    // Each tick sets up the next only once its own work is done, so a slow receiver delays the
    // ticks but does not pile them up.
    run->queue.after(duration, [run, duration] {
        if (!run->running) {
            return;
        }
        loadOnce(*run);
        if (!run->frames.empty()) {
            const auto& bitmap = run->frames[frameDue(run->started, duration, run->frames.size())];
            const auto image = gfx::Image::create(bitmap);
            {
                std::lock_guard lock(run->latestMutex);
                run->latest = image;
            }
            base::mainQueue().async([session = run->session, run, image] {
                const auto shown = session.lock();
                // The run may have been stopped or replaced while the block waited; its late image
                // is then dropped.
                if (shown && shown->run_ == run && run->running && shown->previewHandler_) {
                    shown->previewHandler_(image);
                }
            });
            // Asked for at every tick, so a delegate set later is picked up, while the queue stays
            // the one from the start.
            if (const auto receiver = run->output ? run->output->sampleBufferDelegate() : nullptr) {
                PixelBuffer buffer(bitmap);
                receiver->captureOutputDidOutputSampleBuffer(*run->output, buffer);
            }
        }
        // The receiver may have stopped the session during its call.
        if (run->running) {
            scheduleNext(run);
        }
    });
}

std::shared_ptr<CaptureConnection> StillImageOutput::connectionWithMediaType(std::string_view mediaType) const {
    const auto session = session_.lock();
    return session && !session->inputs().empty() && mediaType == kMediaTypeVideo ? connection_ : nullptr;
}

void StillImageOutput::captureStillImageAsynchronously(const std::shared_ptr<CaptureConnection>& connection,
                                                       Handler handler) {
    const auto session = session_.lock();
    const std::shared_ptr<CaptureSession::Run> run = session && session->isRunning() ? session->run_ : nullptr;
    const bool jpeg = settings_.find(kCodecKey).asString() == std::optional<std::string_view>(kCodecJPEG);
    // A connection from before the output was removed and added again no longer matches and is
    // refused. This answer comes at once on the caller's thread, the others on the run's queue.
    if (!run || !connection || connection != connection_ || !jpeg) {
        CaptureDevice::log().append("still refused");
        handler(std::nullopt, std::string(!run ? "session not running" : "no jpeg connection"));
        return;
    }
    // Read now, so a change to the connection after the request does not affect this still.
    const VideoOrientation orientation = connection->videoOrientation();
    CaptureDevice::log().append("still " + std::to_string(exifOrientationFor(orientation)));
    run->queue.async([run, orientation, handler = std::move(handler)] {
        // A still may come before the first tick and then loads the pictures itself.
        CaptureSession::loadOnce(*run);
        if (run->frames.empty()) {
            handler(std::nullopt, std::string("no picture"));
            return;
        }
        const auto& bitmap = run->frames[frameDue(run->started, run->duration, run->frames.size())];
        const int exif = exifOrientationFor(orientation);
        // The turn is passed on as an orientation, and the sizes in the properties are the
        // bitmap's own: a portrait still at 640 by 480 says 640 wide, with orientation 6.
        const auto image = gfx::Image::create(bitmap, 1.0, gfx::orientationFromExif(exif));
        const base::Value properties(base::Dictionary{
            {"{TIFF}", base::Value(base::Dictionary{{"Orientation", base::Value(int64_t{exif})},
                                                    {"Make", base::Value("Stand-in")}})},
            {"{Exif}", base::Value(base::Dictionary{{"PixelXDimension", base::Value(int64_t{bitmap->width()})},
                                                    {"PixelYDimension", base::Value(int64_t{bitmap->height()})}})}});
        auto bytes = image ? gfx::ImageEncoder::jpeg(*image, 0.9, properties) : std::nullopt;
        if (!bytes) {
            handler(std::nullopt, std::string("not encoded"));
            return;
        }
        handler(base::Bytes(std::move(*bytes)), std::nullopt);
    });
}

} // namespace device
