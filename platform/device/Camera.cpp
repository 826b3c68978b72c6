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

std::shared_ptr<CaptureDevice> CaptureDevice::defaultVideoDevice() {
    CameraState& state = cameraState();
    std::optional<std::filesystem::path> folder;
    {
        std::lock_guard lock(state.mutex);
        folder = state.folder;
    }
    if (!folder) {
        folder = Device::profile().cameraFrames;
    }
    if (!folder) {
        state.log.append("no camera");
        return nullptr;
    }
    return std::make_shared<CaptureDevice>(*folder);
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
    }
    state.log.clear();
}

bool CaptureDevice::writeFrame(const std::filesystem::path& file, const std::optional<std::string>& text,
                               const gfx::Rect& square, double turn) {
    if (!text) {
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
        context->translate(square.midX(), square.midY());
        context->rotate(turn);
        context->drawImage(*picture,
                           gfx::Rect(-square.width() / 2, -square.height() / 2, square.width(), square.height()));
    }
    const auto drawn = context->image();
    const auto png = drawn ? gfx::ImageEncoder::png(*drawn) : std::nullopt;
    return png && base::AtomicFile::write(file, std::span<const uint8_t>(*png)).ok();
}

void VideoDataOutput::setSampleBufferDelegate(std::weak_ptr<VideoDataOutputDelegate> delegate,
                                              base::DispatchQueue queue) {
    std::lock_guard lock(mutex_);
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
    std::atomic<bool> running{true};
    std::filesystem::path folder;
    int width = 640;
    int height = 480;
    double started = 0;
    std::shared_ptr<VideoDataOutput> output;
    std::weak_ptr<CaptureSession> session;
    bool loaded = false;
    std::vector<std::shared_ptr<const gfx::Bitmap>> frames;
    mutable std::mutex latestMutex;
    gfx::ImagePtr latest;
};

CaptureSession::~CaptureSession() {
    if (run_) {
        run_->running = false;
    }
}

void CaptureSession::setSessionPreset(std::string_view preset) {
    int width = 0;
    int height = 0;
    const auto x = preset.find('x');
    if (x != std::string_view::npos) {
        std::from_chars(preset.data(), preset.data() + x, width);
        std::from_chars(preset.data() + x + 1, preset.data() + preset.size(), height);
    }
    if (width > 0 && height > 0 && int64_t(width) * height <= gfx::kMaxImagePixels) {
        width_ = width;
        height_ = height;
    } else {
        width_ = 640;
        height_ = 480;
    }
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

void CaptureSession::startRunning() {
    if (isRunning() || inputs_.empty() || outputs_.empty() || !outputs_.front()->sampleBufferCallbackQueue()) {
        return;
    }
    auto run = std::make_shared<Run>();
    run->folder = inputs_.front()->framesFolder();
    run->width = width_;
    run->height = height_;
    run->started = base::Clock::currentNow();
    run->output = outputs_.front();
    run->session = weak_from_this();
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

gfx::ImagePtr CaptureSession::latestFrame() const {
    if (!run_) {
        return nullptr;
    }
    std::lock_guard lock(run_->latestMutex);
    return run_->latest;
}

void CaptureSession::setPreviewHandler(std::function<void(const gfx::ImagePtr&)> handler) {
    previewHandler_ = std::move(handler);
}

void CaptureSession::scheduleNext(const std::shared_ptr<Run>& run) {
    const base::DispatchQueue queue = run->output->sampleBufferCallbackQueue();
    const double duration = run->output->minFrameDuration();
    queue.after(duration, [run, duration] {
        if (!run->running) {
            return;
        }
        if (!run->loaded) {
            run->frames = loadFrames(run->folder, run->width, run->height);
            run->loaded = true;
            if (run->frames.empty()) {
                base::log(base::LogLevel::Warning, "camera: no landscape pictures in " + run->folder.string());
            }
        }
        if (!run->frames.empty()) {
            // The frame due now: frames that fell while the receiver was busy are gone.
            const double elapsed = std::max(0.0, base::Clock::currentNow() - run->started);
            // Times near 1.4e9 s keep about 0.2 us: a tick due now may read a hair early.
            const auto tick = static_cast<int64_t>(std::floor(elapsed / duration + 1e-3));
            const size_t index = static_cast<size_t>(std::max<int64_t>(tick - 1, 0)) % run->frames.size();
            const auto& bitmap = run->frames[index];
            const auto image = gfx::Image::create(bitmap);
            {
                std::lock_guard lock(run->latestMutex);
                run->latest = image;
            }
            base::mainQueue().async([session = run->session, run, image] {
                const auto shown = session.lock();
                if (shown && shown->run_ == run && run->running && shown->previewHandler_) {
                    shown->previewHandler_(image);
                }
            });
            if (const auto receiver = run->output->sampleBufferDelegate()) {
                PixelBuffer buffer(bitmap);
                receiver->captureOutputDidOutputSampleBuffer(*run->output, buffer);
            }
        }
        if (run->running) {
            scheduleNext(run);
        }
    });
}

} // namespace device
