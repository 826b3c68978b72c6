#include "platform/device/ImagePicker.h"

#include "platform/device/PhotoLibrary.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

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
        return base::AtomicFile::read(*file);
    }
    // Without a chosen file, a library pick takes the newest photo of the library's first album, if any.
    if (source == ImagePickerSource::PhotoLibrary) {
        for (const auto& album : PhotoLibrary::albums()) {
            if (const auto photos = PhotoLibrary::assets(album); !photos.empty()) {
                return PhotoLibrary::data(photos.front());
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
