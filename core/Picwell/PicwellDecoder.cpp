/*
 * Forces the decoding of a picture away from the main thread and hands the result back there. The
 * background block moves image, delegate and userInfo on into a main-queue block, which makes the
 * delegate's one call and then lets them go.
 */
#include "core/Picwell/PicwellDecoder.h"

#include "core/Picwell/UIImageForceDecode.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

PicwellDecoder& PicwellDecoder::sharedImageDecoder() {
    static base::NoDestructor<PicwellDecoder> decoder;
    // Holds nothing but its sequence: a fresh one answers on whichever sequence asks first.
    static const base::ResetRegistry::Registration reset("PicwellDecoder", [] { decoder->sequence_.detach(); });
    return *decoder;
}

void PicwellDecoder::decodeImage(gfx::ImagePtr image, std::shared_ptr<PicwellDecoderDelegate> delegate,
                                 base::Value userInfo) {
    sequence_.check();
    if (!delegate) {
        return;
    }
    base::DispatchQueue::global().async(
        [image = std::move(image), delegate = std::move(delegate), userInfo = std::move(userInfo)]() mutable {
            gfx::ImagePtr decoded = UIImageForceDecode::decodedImageWithImage(image);
            // When forced decoding gives nothing, the picture goes back as it came, so the
            // delegate is answered in either case.
            if (!decoded) {
                decoded = std::move(image);
            }
            base::mainQueue().async(
                [decoded = std::move(decoded), delegate = std::move(delegate), userInfo = std::move(userInfo)] {
                    delegate->imageDecoderDidFinishDecodingImage(sharedImageDecoder(), decoded, userInfo);
                });
        });
}
