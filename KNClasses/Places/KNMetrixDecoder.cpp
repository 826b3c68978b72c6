#include "KNClasses/Places/KNMetrixDecoder.h"

#include "platform/base/DispatchQueue.h"

std::optional<std::string> MultiFormatReader::decode(const gfx::Image& image) const {
    return gfx::QRCode::read(image);
}

std::optional<std::string> MultiFormatReader::decode(const gfx::BGRABuffer& buffer, const gfx::Rect& crop) const {
    return gfx::QRCode::read(buffer, crop);
}

bool Decoder::decodeImage(const gfx::ImagePtr& image) {
    std::optional<std::string> text;
    for (const auto& reader : readers_) {
        if (image && !text) {
            text = reader->decode(*image);
        }
    }
    return answer(std::move(text));
}

bool Decoder::decodeBuffer(const gfx::BGRABuffer& buffer, const gfx::Rect& crop) {
    std::optional<std::string> text;
    for (const auto& reader : readers_) {
        if (!text) {
            text = reader->decode(buffer, crop);
        }
    }
    return answer(std::move(text));
}

bool Decoder::answer(std::optional<std::string> text) {
    const bool found = text.has_value();
    base::mainQueue().async([self = shared_from_this(), text = std::move(text)] {
        const auto delegate = self->delegate_.lock();
        if (!delegate) {
            return;
        }
        if (text) {
            delegate->decoderDidDecodeImage(*self, TwoDDecoderResult{*text});
        } else {
            delegate->decoderFailedToDecodeImage(*self, "no code found");
        }
    });
    return found;
}
