#pragma once
// The scanner's decoding front end: a decoder tries its readers on a picture (or on a camera frame within a
// crop) and answers its delegate on the main run loop, after the call has returned, with the text found or
// with the failure. The call itself answers the text or why there is none, for callers that decode
// synchronously.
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
    base::Result<std::string> decode(const gfx::Image& image) const;
    base::Result<std::string> decode(const gfx::BGRABuffer& buffer, const gfx::Rect& crop) const;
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

    // The first reader's text, or the last one's failure; the delegate hears later on the main loop.
    base::Result<std::string> decodeImage(const gfx::ImagePtr& image);
    base::Result<std::string> decodeBuffer(const gfx::BGRABuffer& buffer, const gfx::Rect& crop);

private:
    base::Result<std::string> answer(base::Result<std::string> text);

    std::vector<std::shared_ptr<MultiFormatReader>> readers_;
    std::weak_ptr<DecoderDelegate> delegate_;
};
