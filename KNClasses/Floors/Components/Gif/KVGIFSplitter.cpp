/*
 * Walks the blocks of a GIF and rebuilds each image as a file of its own. decodeGIF reads the
 * screen descriptor and global colour table, then hands each introducer byte to the method for
 * that block, which leaves dataPointer_ just after the block; false from it means the input ran
 * out and ends the walk. All reads go through buffer_, which the next read overwrites, so values
 * needed later are copied out first. A graphic control block opens a record in frames_, and the
 * image that follows fills it.
 */
#include "KNClasses/Floors/Components/Gif/KVGIFSplitter.h"

namespace {
constexpr uint8_t kTrailer = 0x3B;
constexpr uint8_t kExtension = 0x21;
constexpr uint8_t kImageSeparator = 0x2C;
constexpr uint8_t kGraphicControlLabel = 0xF9;
constexpr uint8_t kGraphicControlSize = 0x04;
constexpr size_t kScreenDescriptorSize = 7;
constexpr size_t kImageDescriptorSize = 9;
const uint8_t kSignature[] = {'G', 'I', 'F', '8', '9', 'a'};

void append(base::Bytes& out, std::span<const uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}
} // namespace

bool KVGIFSplitter::GIFGetBytes(size_t n) {
    buffer_.clear();
    // Compares with what is left instead of adding n to the offset, so the sum cannot wrap. The
    // subtraction is sound because dataPointer_ never exceeds the input size.
    if (n > input_.size() - dataPointer_)
        return false;
    buffer_.assign(input_.begin() + dataPointer_, input_.begin() + dataPointer_ + n);
    dataPointer_ += n;
    return true;
}

bool KVGIFSplitter::GIFSkipBytes(size_t n) {
    if (n > input_.size() - dataPointer_)
        return false;
    dataPointer_ += n;
    return true;
}

LoopreelFrameList KVGIFSplitter::decodeGIF(std::span<const uint8_t> data) {
    input_ = data;
    dataPointer_ = 0;
    buffer_.clear();
    screen_.clear();
    global_.clear();
    frames_.clear();

    // The signature is not compared, only passed over. With fewer than 6 bytes nothing is skipped,
    // and the 7-byte read that follows fails as well, so the list comes back empty.
    GIFSkipBytes(sizeof kSignature);
    if (GIFGetBytes(kScreenDescriptorSize)) {
        screen_ = buffer_;
        // For example 0xF7 gives colorF_ 1, sorted_ 0 and colorC_ 7, so colorS_ is 2 << 7 = 256
        // colours and the table takes 768 bytes.
        const uint8_t packed = screen_[4];
        colorF_ = packed >> 7;
        sorted_ = (packed >> 3) & 1;
        colorC_ = packed & 7;
        colorS_ = 2 << colorC_;
        if (colorF_ == 1 && GIFGetBytes(3 * size_t(colorS_)))
            global_ = buffer_;
        while (GIFGetBytes(1)) {
            // Copied because the block readers overwrite buffer_, while the tests below still need
            // the introducer. A byte that is none of the three is stepped over.
            const uint8_t byte = buffer_[0];
            if (byte == kTrailer)
                break;
            if (byte == kExtension && !GIFReadExtensions())
                break;
            if (byte == kImageSeparator && !GIFReadDescriptor())
                break;
        }
    }

    buffer_.clear();
    screen_.clear();
    global_.clear();
    input_ = {};
    // A plain return would copy a member, with the bytes of every frame in it. The next call
    // clears the list before using it.
    return std::move(frames_);
}

bool KVGIFSplitter::GIFCopySubBlocks(base::Bytes* out) {
    while (GIFGetBytes(1)) {
        // Kept in a local because reading the block replaces buffer_. The bytes 02 AA BB 00 are
        // all appended to out, lengths and terminator included.
        const size_t size = buffer_[0];
        if (out)
            out->push_back(uint8_t(size));
        if (size == 0)
            return true;
        if (!GIFGetBytes(size)) {
            // Whatever is left of a block cut short still goes into the frame.
            if (out)
                append(*out, input_.subspan(dataPointer_));
            // Puts the offset at the end, so that every later read of a byte fails and the walk
            // stops.
            dataPointer_ = input_.size();
            return false;
        }
        if (out)
            append(*out, buffer_);
    }
    return false;
}

bool KVGIFSplitter::GIFReadExtensions() {
    if (!GIFGetBytes(1))
        return false;
    const uint8_t label = buffer_[0];
    if (label == kGraphicControlLabel) {
        if (!GIFGetBytes(1))
            return false;
        if (buffer_[0] == kGraphicControlSize) {
            // Packed flags, delay (2 bytes), transparent index, block terminator.
            if (!GIFGetBytes(5))
                return false;
            const base::Bytes b = buffer_;
            LoopreelFrame frame;
            // Flags of 0x09 give (0x09 >> 2) & 7 = 2, the method that clears the rectangle. Delay
            // bytes 2C 01 give 44 + 256 = 300 hundredths, 3 seconds.
            frame.disposalMethod = (b[0] >> 2) & 7;
            frame.delay = b[1] + 256.0 * b[2];
            frame.header = {kExtension, kGraphicControlLabel, kGraphicControlSize, b[0], b[1], b[2], b[3], b[4]};
            // The record exists before its image is read. If no image follows, its data stays
            // empty.
            frames_.push_back(std::move(frame));
            if (b[4] == 0)
                return true;
            // No terminator where one belongs: that byte starts more sub-blocks, skipped.
            dataPointer_ -= 1;
            return GIFCopySubBlocks(nullptr);
        }
        // A control block of another size: its bytes are sub-blocks like any extension's.
        dataPointer_ -= 1;
    }
    // Application, comment and plain-text extensions are passed over block by block, so that their bytes are
    // never taken for introducers.
    return GIFCopySubBlocks(nullptr);
}

bool KVGIFSplitter::GIFReadDescriptor() {
    if (!GIFGetBytes(kImageDescriptorSize))
        return false;
    const base::Bytes d = buffer_;
    // Without a record the image is still read to its end, which keeps the walk on block
    // boundaries, but the file built from it is dropped.
    LoopreelFrame* frame = frames_.empty() ? nullptr : &frames_.back();
    if (frame)
        frame->area = gfx::Rect{double(d[0] + 256 * d[1]), double(d[2] + 256 * d[3]), double(d[4] + 256 * d[5]),
                                double(d[6] + 256 * d[7])};

    const int32_t localF = d[8] >> 7;
    const int32_t code = localF ? (d[8] & 7) : colorC_;
    // The sort flag is bit 5 in an image descriptor but bit 3 in the screen descriptor, where it
    // is written below.
    const int32_t sorted = localF ? ((d[8] >> 5) & 1) : sorted_;
    // The frame's colour table becomes the file's global one.
    base::Bytes screen = screen_;
    // Keeps bits 4 to 6 of the screen's flags and replaces the rest. With 0xF7 and a local table
    // of code 2, unsorted, the result is 0x70 | 0x80 | 2 = 0xF2, and the table is 3 * (2 << 2) =
    // 24 bytes.
    screen[4] = uint8_t((screen[4] & 0x70) | 0x80 | (sorted ? 0x08 : 0) | code);

    base::Bytes file;
    append(file, kSignature);
    append(file, screen);
    bool complete = true;
    if (localF) {
        // A table cut short still goes in with the bytes that were there.
        const size_t want = 3 * (size_t(2) << code);
        if (GIFGetBytes(want)) {
            append(file, buffer_);
        } else {
            append(file, input_.subspan(dataPointer_));
            dataPointer_ = input_.size();
            complete = false;
        }
    } else {
        append(file, global_);
    }
    if (frame)
        append(file, frame->header);
    file.push_back(kImageSeparator);
    append(file, std::span(d).first(8));
    // The local table now stands in the global place, so its flag and size must go: with them a
    // decoder would take image data for colours.
    file.push_back(d[8] & 0x40);
    if (complete && GIFGetBytes(1)) {
        file.push_back(buffer_[0]); // LZW minimum code size
        complete = GIFCopySubBlocks(&file);
    } else {
        complete = false;
    }
    // Closes a frame cut short too, so that a decoder can still try what was read.
    file.push_back(kTrailer);
    if (frame)
        frame->data = std::move(file);
    return complete;
}
