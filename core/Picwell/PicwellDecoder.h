#pragma once
// Forced decoding of downloaded pictures on the global queue, answered on the main thread, so that the main
// thread only draws. One decoder for the process.

#include "platform/base/Value.h"
#include "platform/gfx/Image.h"
#include "platform/base/SequenceChecker.h"

#include <memory>

class PicwellDecoder;

class PicwellDecoderDelegate {
public:
    virtual ~PicwellDecoderDelegate() = default;
    // `image` is nullptr when there was none to decode; `userInfo` is the object given with the request.
    virtual void imageDecoderDidFinishDecodingImage(PicwellDecoder& decoder, const gfx::ImagePtr& image,
                                                    const base::Value& userInfo) = 0;
};

class PicwellDecoder {
public:
    static PicwellDecoder& sharedImageDecoder();

    // Queues one decoding; the delegate is kept until it has its answer, on the main thread.
    void decodeImage(gfx::ImagePtr image, std::shared_ptr<PicwellDecoderDelegate> delegate, base::Value userInfo);

private:
    base::SequenceChecker sequence_;
};
