/*
 * Runs a picture or a cropped camera frame through the readers in order until one finds text, then
 * hands the outcome to one shared step that both returns it and posts it to the delegate.
 */
#include "KNClasses/Places/KNMetrixDecoder.h"

#include "platform/base/DispatchQueue.h"

base::Result<std::string> MultiFormatReader::decode(const gfx::Image& image) const {
    return gfx::QRCode::read(image);
}

base::Result<std::string> MultiFormatReader::decode(const gfx::BGRABuffer& buffer, const gfx::Rect& crop) const {
    return gfx::QRCode::read(buffer, crop);
}

base::Result<std::string> Decoder::decodeImage(const gfx::ImagePtr& image) {
    // Starting as a failure lets the loop begin, and it is what comes back for a null image or an
    // empty reader list.
    base::Result<std::string> text = base::fail(gfx::QRReadError::NoPixels, "no picture");
    for (const auto& reader : readers_) {
        if (image && !text) {
            text = reader->decode(*image);
        }
    }
    return answer(std::move(text));
}

base::Result<std::string> Decoder::decodeBuffer(const gfx::BGRABuffer& buffer, const gfx::Rect& crop) {
    base::Result<std::string> text = base::fail(gfx::QRReadError::NoCode, "no reader");
    for (const auto& reader : readers_) {
        // With two readers, a success from the first skips the second, while a failure is
        // overwritten by the second's outcome.
        if (!text) {
            text = reader->decode(buffer, crop);
        }
    }
    return answer(std::move(text));
}

base::Result<std::string> Decoder::answer(base::Result<std::string> text) {
    // Capturing self keeps the decoder alive until the block runs, so the decoder must be owned by
    // a shared_ptr; text is copied because it is also returned below.
    base::mainQueue().async([self = shared_from_this(), text] {
        const auto delegate = self->delegate_.lock();
        if (!delegate) {
            return;
        }
        if (text) {
            delegate->decoderDidDecodeImage(*self, TwoDDecoderResult{*text});
        } else {
            delegate->decoderFailedToDecodeImage(*self, text.error().message());
        }
    });
    return text;
}
