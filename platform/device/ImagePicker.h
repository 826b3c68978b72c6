#pragma once
// The stand-in of the platform's image picker: which sources the device has (the camera, the photo library),
// and what the member picks. A run (or test) names the picture file of the next picks, or makes them
// cancelled; by default a library pick takes the newest photo of the photo library's first album
// (PhotoLibrary), and a camera pick a still of the back camera (CaptureDevice) as JPEG with the EXIF
// orientation of the device's injected orientation, cancelled on a phone without a camera. Every pick is
// logged ("pick camera", "pick library").
// Thread-safe.

#include "platform/base/Value.h"
#include "platform/device/StandInLog.h"

#include <filesystem>
#include <optional>

namespace device {

enum class ImagePickerSource { PhotoLibrary = 0, Camera = 1 };

class ImagePicker {
public:
    static bool isSourceTypeAvailable(ImagePickerSource source);
    static void setSourceTypeAvailable(ImagePickerSource source, bool available);
    // The picture the next picks choose; nothing: the library's newest photo or the camera's still.
    static void setPickedFile(std::optional<std::filesystem::path> file);
    // The bytes of the chosen picture, or nothing when the member cancelled (or the source is missing).
    static std::optional<base::Bytes> pick(ImagePickerSource source);

    static StandInLog& log();
    // Both sources, no chosen picture, an empty log.
    static void reset();
};

} // namespace device
