/*
 * Turns a source number into a picker call, decodes the bytes that come back and posts the outcome
 * to the delegate from the main queue.
 */
#include "KNClasses/Photos/Shared/KNPickPhotoHelper.h"

#include "platform/base/DispatchQueue.h"
#include "platform/device/ImagePicker.h"
#include "platform/gfx/ImageDecoder.h"

void KNPickPhotoHelper::pickPhotoWithSoureType(int32_t sourceType) {
    const auto source =
        sourceType == kSourceCamera ? device::ImagePickerSource::Camera : device::ImagePickerSource::PhotoLibrary;
    const auto bytes = device::ImagePicker::pick(source);
    // No bytes from the picker and bytes that decode to null end alike: image is null and the
    // delegate hears pickPhotoCanceled.
    gfx::ImagePtr image = bytes ? gfx::ImageDecoder::decode(*bytes) : nullptr;
    // The picker answers once the member has finished with it.
    base::mainQueue().async([weak = delegate_, image = std::move(image)] {
        const auto delegate = weak.lock();
        if (!delegate) {
            return;
        }
        if (image) {
            delegate->pickPhotoFinished(image, base::Value(base::Dictionary{}));
        } else {
            delegate->pickPhotoCanceled();
        }
    });
}
