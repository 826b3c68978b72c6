// GIF bytes reach the frame splitter from the bundle and from any URL the loader is given. The splitter walks
// the block structure itself, so every input, whole and cut short, must split without reading past its end,
// and every frame file must stay within what the input can supply. Small screens are also composed.
#include "KNClasses/Components/Gif/KVGIFComposer.h"
#include "KNClasses/Components/Gif/KVGIFSplitter.h"

#include <cstdlib>
#include <vector>

namespace {

// Signature, screen descriptor, the largest colour table, control block, separator and descriptor, the code
// size byte and the trailer: what a frame file may hold besides the input's bytes.
constexpr size_t kFrameOverhead = 6 + 7 + 3 * 256 + 8 + 1 + 9 + 1 + 1;
constexpr int64_t kComposedScreenLimit = int64_t(1) << 16;

void check(std::span<const uint8_t> bytes) {
    const LoopreelFrameList frames = KVGIFSplitter().decodeGIF(bytes);
    for (const LoopreelFrame& f : frames) {
        if (f.header.size() != 8 || f.disposalMethod < 0 || f.disposalMethod > 7 || f.delay < 0 || f.delay > 65535)
            std::abort();
        if (f.data.size() > bytes.size() + kFrameOverhead)
            std::abort();
    }
    if (frames.empty() || frames.front().data.size() < 10)
        return;
    const auto& d = frames.front().data;
    const int64_t screen = int64_t(d[6] | d[7] << 8) * int64_t(d[8] | d[9] << 8);
    if (screen > kComposedScreenLimit || frames.size() > 32)
        return;
    const KVGIFAnimation animation = KVGIFComposer::compose(frames);
    if (animation.images.size() > frames.size() || animation.duration < 0)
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
