#include "platform/device/ImagePicker.h"

#include "platform/device/Camera.h"
#include "platform/device/PhotoLibrary.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace device {

namespace {

struct PickerState {
    std::mutex mutex;
    bool camera = true;
    bool library = true;
    std::optional<std::filesystem::path> picked;
    StandInLog log;
};

PickerState& pickerState() {
    static base::NoDestructor<PickerState> state;
    static const base::ResetRegistry::Registration reset("device::ImagePicker", [] { ImagePicker::reset(); });
    return *state;
}

// A still of the back camera at this moment, turned as the device is held: a JPEG with its EXIF orientation and
// the camera's entries. Nothing on a phone without a camera or when the still fails.
std::optional<base::Bytes> cameraStill() {
    const auto camera = CaptureDevice::defaultVideoDevice();
    if (!camera) {
        return std::nullopt;
    }
    const auto session = CaptureSession::create();
    session->setSessionPreset(CaptureSession::kPresetPhoto);
    session->addInput(camera);
    const auto still = StillImageOutput::create();
    still->setOutputSettings(base::Value(base::Dictionary{
        {std::string(StillImageOutput::kCodecKey), base::Value(StillImageOutput::kCodecJPEG)}}));
    if (!session->canAddOutput(still)) {
        return std::nullopt;
    }
    session->addOutput(still);
    session->startRunning();
    const auto connection = still->connectionWithMediaType(StillImageOutput::kMediaTypeVideo);
    if (const auto held = videoOrientationFor(deviceOrientation()); connection && held) {
        connection->setVideoOrientation(*held);
    }
    struct Shot {
        std::mutex mutex;
        std::condition_variable done;
        bool ended = false;
        std::optional<base::Bytes> jpeg;
    };
    const auto shot = std::make_shared<Shot>();
    still->captureStillImageAsynchronously(connection, [shot](std::optional<base::Bytes> jpeg, std::optional<std::string>) {
        std::lock_guard lock(shot->mutex);
        shot->jpeg = std::move(jpeg);
        shot->ended = true;
        shot->done.notify_all();
    });
    std::optional<base::Bytes> jpeg;
    {
        // The still is one encode on the session's queue; the bound only keeps a stuck queue from hanging the pick.
        std::unique_lock lock(shot->mutex);
        shot->done.wait_for(lock, std::chrono::seconds(10), [&shot] { return shot->ended; });
        jpeg = std::move(shot->jpeg);
    }
    session->stopRunning();
    return jpeg;
}

} // namespace

bool ImagePicker::isSourceTypeAvailable(ImagePickerSource source) {
    PickerState& state = pickerState();
    std::lock_guard lock(state.mutex);
    return source == ImagePickerSource::Camera ? state.camera : state.library;
}

void ImagePicker::setSourceTypeAvailable(ImagePickerSource source, bool available) {
    PickerState& state = pickerState();
    std::lock_guard lock(state.mutex);
    (source == ImagePickerSource::Camera ? state.camera : state.library) = available;
}

void ImagePicker::setPickedFile(std::optional<std::filesystem::path> file) {
    PickerState& state = pickerState();
    std::lock_guard lock(state.mutex);
    state.picked = std::move(file);
}

std::optional<base::Bytes> ImagePicker::pick(ImagePickerSource source) {
    PickerState& state = pickerState();
    std::optional<std::filesystem::path> file;
    {
        std::lock_guard lock(state.mutex);
        const bool camera = source == ImagePickerSource::Camera;
        state.log.append(camera ? "pick camera" : "pick library");
        if (!(camera ? state.camera : state.library)) {
            return std::nullopt;
        }
        file = state.picked;
    }
    if (file) {
        return base::optionalOf(base::AtomicFile::read(*file));
    }
    // Without a chosen file the camera takes a still, and a library pick takes the newest photo of the library's
    // first album, if any.
    if (source == ImagePickerSource::Camera) {
        return cameraStill();
    }
    if (source == ImagePickerSource::PhotoLibrary) {
        for (const auto& album : PhotoLibrary::albums()) {
            if (const auto photos = PhotoLibrary::assets(album); !photos.empty()) {
                return base::optionalOf(PhotoLibrary::data(photos.front()));
            }
        }
    }
    return std::nullopt;
}

StandInLog& ImagePicker::log() {
    return pickerState().log;
}

void ImagePicker::reset() {
    PickerState& state = pickerState();
    std::lock_guard lock(state.mutex);
    state.camera = true;
    state.library = true;
    state.picked.reset();
    state.log.clear();
}

} // namespace device
