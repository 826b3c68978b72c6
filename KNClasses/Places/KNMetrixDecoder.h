#pragma once
// The scanner's decoding front end: a decoder tries its readers on a picture (or on a camera frame within a
// crop) and answers its delegate on the main run loop, after the call has returned, with the text found or
// with the failure. The call itself says whether a code was found, for callers that decode synchronously.
//
// A decoder may be made and called on any thread; its delegate hears on the main thread.

#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/QRCode.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// Reads QR codes (the one format the client's codes use).
class MultiFormatReader {
public:
    std::optional<std::string> decode(const gfx::Image& image) const;
    std::optional<std::string> decode(const gfx::BGRABuffer& buffer, const gfx::Rect& crop) const;
};

struct TwoDDecoderResult {
    std::string text;
};

class Decoder;

class DecoderDelegate {
public:
    virtual ~DecoderDelegate() = default;
    virtual void decoderDidDecodeImage(Decoder& decoder, const TwoDDecoderResult& result) = 0;
    virtual void decoderFailedToDecodeImage(Decoder& decoder, const std::string& reason) = 0;
};

class Decoder : public std::enable_shared_from_this<Decoder> {
public:
    static std::shared_ptr<Decoder> create() { return std::make_shared<Decoder>(); }

    void setReaders(std::vector<std::shared_ptr<MultiFormatReader>> readers) { readers_ = std::move(readers); }
    void setDelegate(std::weak_ptr<DecoderDelegate> delegate) { delegate_ = std::move(delegate); }

    // True when a reader found a code; the delegate hears later on the main loop.
    bool decodeImage(const gfx::ImagePtr& image);
    bool decodeBuffer(const gfx::BGRABuffer& buffer, const gfx::Rect& crop);

private:
    bool answer(std::optional<std::string> text);

    std::vector<std::shared_ptr<MultiFormatReader>> readers_;
    std::weak_ptr<DecoderDelegate> delegate_;
};
