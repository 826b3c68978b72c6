/*
 * Reads and decodes a GIF on a background queue and posts each result to the main queue as it
 * comes. decode() takes a snapshot of the four blocks, and run() works from that snapshot and the
 * path alone. A run ends with either the error block or the completed block, and on the way to
 * completion a GIF reports its start and then its frames. Blocks that were not set are skipped.
 */
#include "KNClasses/Floors/Components/Gif/KSGifDecoder.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/DispatchQueue.h"
#include "platform/gfx/ImageProperties.h"
#include "platform/gfx/ImageSource.h"

#include <algorithm>
#include <limits>

namespace {
constexpr float kDelayWithoutProperties = 0.05f;
constexpr float kShortestDelay = 0.01f;

// Limits instead of wrapping: 3000000000 becomes 2147483647, not a negative count.
int32_t toInt32(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
} // namespace

// One constant copy of the blocks, shared by all the posted tasks, so setting a block after
// decode() does not touch a run in progress.
struct KSGifDecoder::Callbacks {
    StartBlock start;
    NewFrameBlock newFrame;
    CompletedBlock completed;
    ErrorBlock error;
};

std::shared_ptr<KSGifDecoder> KSGifDecoder::initWithGifFile(std::string path) {
    return std::make_shared<KSGifDecoder>(std::move(path));
}

// Needs a decoder owned by a shared_ptr, as initWithGifFile() gives; shared_from_this() throws
// without one.
void KSGifDecoder::decode() {
    sequence_.check();
    auto callbacks =
        std::make_shared<const Callbacks>(Callbacks{startBlock_, newFrameBlock_, completedBlock_, errorBlock_});
    base::DispatchQueue::global().async([self = shared_from_this(), callbacks]() mutable {
        run(self->gifFilePath_, callbacks);
        // The blocks may hold the last reference to a player or a view, which must end on the main thread.
        base::mainQueue().async([self = std::move(self), callbacks = std::move(callbacks)] {});
    });
}

void KSGifDecoder::run(const std::string& path, const std::shared_ptr<const Callbacks>& callbacks) {
    const auto& main = base::mainQueue();
    auto data = base::AtomicFile::read(path);
    std::shared_ptr<gfx::ImageSource> source;
    // An empty file leaves source null and so ends in the error block, like an unreadable one.
    if (data && !data->empty())
        source = gfx::ImageSource::create(std::move(*data));
    // An animation too large to keep is an error, not a GIF without frames.
    if (!source || source->format() == gfx::ImageFormat::Unknown ||
        source->animationError() != gfx::DecodeError::None) {
        main.async([callbacks] {
            if (callbacks->error)
                callbacks->error();
        });
        return;
    }

    const size_t count = source->count();
    const base::Value& gif = source->properties().find(gfx::prop::kGIFDictionary);
    if (gif.isDictionary()) {
        const int32_t loopCount = toInt32(gif.find(gfx::prop::kLoopCount).asInt64().value_or(0));
        // Posted ahead of the frames so that the receiver knows the counts before the first
        // picture. The count covers the frames of the file, including ones that turn out not to
        // decode.
        main.async([callbacks, count, loopCount] {
            if (callbacks->start)
                callbacks->start(toInt32(int64_t(count)), loopCount);
        });
        for (size_t i = 0; i < count; ++i) {
            auto image = source->imageAt(i);
            if (!image)
                continue;
            const base::Value properties = source->propertiesAt(i);
            const base::Value& frameGif =
                properties.isDictionary() ? properties.find(gfx::prop::kGIFDictionary) : base::Value::null();
            const float delay = frameGif.isDictionary()
                                    ? float(frameGif.find(gfx::prop::kDelayTime).asDouble().value_or(0))
                                    : kDelayWithoutProperties;
            // A declared delay of 0 becomes 0.01 s, while 0.1 s stays. The frame is constant
            // because it passes from this thread to the main one.
            auto frame = std::make_shared<const KSGifFrame>(std::move(image), std::max(kShortestDelay, delay));
            main.async([callbacks, frame] {
                if (callbacks->newFrame)
                    callbacks->newFrame(frame);
            });
        }
    }
    main.async([callbacks] {
        if (callbacks->completed)
            callbacks->completed();
    });
}
