#pragma once
// A GIF file as KSGifDecoder delivers it: the frames decoded so far (the list grows while decoding runs), the
// number of frames in the file and its loop count. KSGifPlayer plays it and keeps it in its cache.
//
// Main thread only: the decoder adds frames there.

#include "platform/gfx/Image.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One decoded frame and how long it stays.
class KSGifFrame {
public:
    KSGifFrame(gfx::ImagePtr frameImage, float delayTime) : frameImage_(std::move(frameImage)), delayTime_(delayTime) {}

    const gfx::ImagePtr& frameImage() const { return frameImage_; }
    float delayTime() const { return delayTime_; }
    // "<KSGifFrame: 0x...>,delayTime:0.100000"
    std::string description() const;

private:
    gfx::ImagePtr frameImage_;
    float delayTime_ = 0;
};

using KSGifFramePtr = std::shared_ptr<const KSGifFrame>;

class KSGifImage {
public:
    const std::vector<KSGifFramePtr>& frames() const { return frames_; }
    void addFrame(KSGifFramePtr frame);
    // 0 when the file gives none: plays without end.
    int32_t loopCount() const { return loopCount_; }
    void setLoopCount(int32_t count) { loopCount_ = count; }
    // Frames in the file; frames() catches up while decoding runs.
    int32_t frameCount() const { return frameCount_; }
    void setFrameCount(int32_t count) { frameCount_ = count; }

private:
    std::vector<KSGifFramePtr> frames_;
    int32_t loopCount_ = 0;
    int32_t frameCount_ = 0;
};

using KSGifImagePtr = std::shared_ptr<KSGifImage>;
