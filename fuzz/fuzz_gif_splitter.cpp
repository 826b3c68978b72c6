// GIF bytes reach the frame splitter from the bundle and from any URL the loader is given. The splitter walks
// the block structure itself, so every input, whole and cut short, must split without reading past its end,
// and every frame file must stay within what the input can supply. Every split is composed too, whatever its
// screen and frame count, under a budget smaller than the client's so that runs stay fast: the pictures kept
// never pass it.
#include "KNClasses/Floors/Components/Gif/KVGIFComposer.h"
#include "KNClasses/Floors/Components/Gif/KVGIFSplitter.h"

#include <cstdlib>
#include <vector>

namespace {

// Signature, screen descriptor, the largest colour table, control block, separator and descriptor, the code
// size byte and the trailer: what a frame file may hold besides the input's bytes.
constexpr size_t kFrameOverhead = 6 + 7 + 3 * 256 + 8 + 1 + 9 + 1 + 1;
constexpr int64_t kBudget = int64_t(1) << 18;

void check(std::span<const uint8_t> bytes) {
    const LoopreelFrameList frames = KVGIFSplitter().decodeGIF(bytes);
    for (const LoopreelFrame& f : frames) {
        if (f.header.size() != 8 || f.disposalMethod < 0 || f.disposalMethod > 7 || f.delay < 0 || f.delay > 65535)
            std::abort();
        if (f.data.size() > bytes.size() + kFrameOverhead)
            std::abort();
    }
    const KVGIFAnimation animation = KVGIFComposer::compose(frames, kBudget);
    if (animation.images.size() > frames.size() || animation.duration < 0)
        std::abort();
    if (animation.error != gfx::DecodeError::None && !animation.images.empty())
        std::abort();
    int64_t kept = 0;
    for (const auto& image : animation.images)
        kept += int64_t(image->pixelWidth()) * image->pixelHeight();
    if (kept > kBudget)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Exact-size copies, so that the address sanitizer sees a read past the end.
    const std::vector<uint8_t> whole(data, data + size);
    check(whole);
    const std::vector<uint8_t> half(data, data + size / 2);
    check(half);
    return 0;
}
