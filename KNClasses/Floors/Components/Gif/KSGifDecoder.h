#pragma once
// Decodes a GIF file on the global queue and reports on the main thread: start (frame count, loop count), each
// frame the moment it is decoded, then completion, or an error when the file cannot be read, is no picture, or
// is an animation whose frames together pass gfx::kMaxAnimationPixels.
// Data that is a picture but no GIF completes without start or frames. A frame that does not decode is
// skipped. Frame delays: the file's (as the image source gives them) but at least 0.01 s; 0.05 s for a frame
// without GIF properties.
//
// The callbacks are taken when decode() is called; the decoder stays alive until it has reported.

#include "KNClasses/Floors/Components/Gif/KSGifImage.h"
#include "platform/base/SequenceChecker.h"

#include <functional>
#include <memory>
#include <string>

class KSGifDecoder : public std::enable_shared_from_this<KSGifDecoder> {
public:
    using StartBlock = std::function<void(int32_t frameCount, int32_t loopCount)>;
    using NewFrameBlock = std::function<void(const KSGifFramePtr& frame)>;
    using CompletedBlock = std::function<void()>;
    using ErrorBlock = std::function<void()>;

    static std::shared_ptr<KSGifDecoder> initWithGifFile(std::string path);
    explicit KSGifDecoder(std::string path) : gifFilePath_(std::move(path)) {}

    const std::string& gifFilePath() const { return gifFilePath_; }
    void setStartBlock(StartBlock block) { startBlock_ = std::move(block); }
    void setNewFrameBlock(NewFrameBlock block) { newFrameBlock_ = std::move(block); }
    void setCompletedBlock(CompletedBlock block) { completedBlock_ = std::move(block); }
    void setErrorBlock(ErrorBlock block) { errorBlock_ = std::move(block); }

    // Starts the work and returns at once.
    void decode();
    // Decoding runs to its end once started.
    void cancel() {}

private:
    struct Callbacks;
    static void run(const std::string& path, const std::shared_ptr<const Callbacks>& callbacks);

    std::string gifFilePath_;
    StartBlock startBlock_;
    NewFrameBlock newFrameBlock_;
    CompletedBlock completedBlock_;
    ErrorBlock errorBlock_;
    base::SequenceChecker sequence_;
};
