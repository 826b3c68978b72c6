#include "platform/device/ImagePicker.h"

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
    return file ? base::AtomicFile::read(*file) : std::nullopt;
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
