#pragma once
// Cuts a GIF file into one stand-alone GIF per frame by walking its block structure, without decompressing
// anything: each frame file gets the logical screen, the frame's colour table as the global one, the frame's
// graphic control block, its image descriptor (only the interlace flag kept) and its data sub-blocks as read.
//
// A frame record is made by each graphic control extension; the image descriptor after it fills the record.
// Input that ends early keeps the frames read so far; a frame cut short is built from what was read. Reads
// never pass the end of the input.
//
// Not for: decoding pixels (the image decoder does that to each frame file; KVGIFComposer puts them together).
// One splitter per thread.

#include "KNClasses/Floors/Components/Gif/LoopreelFrame.h"

#include <span>

class KVGIFSplitter {
public:
    LoopreelFrameList decodeGIF(std::span<const uint8_t> data);

private:
    // The next n bytes into buffer_; false (buffer_ empty, offset unchanged) when the input is shorter.
    bool GIFGetBytes(size_t n);
    bool GIFSkipBytes(size_t n);
    // After the 0x21 introducer. False when the input ended.
    bool GIFReadExtensions();
    // After the 0x2C separator. False when the input ended.
    bool GIFReadDescriptor();
    // Data sub-blocks up to and including the zero-length one, appended to out (when given).
    bool GIFCopySubBlocks(base::Bytes* out);

    std::span<const uint8_t> input_;
    size_t dataPointer_ = 0;
    base::Bytes buffer_;
    base::Bytes screen_;
    base::Bytes global_;
    LoopreelFrameList frames_;
    int32_t colorF_ = 0;
    int32_t sorted_ = 0;
    int32_t colorC_ = 0;
    int32_t colorS_ = 0;
};
