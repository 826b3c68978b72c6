#pragma once
// A picture file opened for reading, as the platform's image source offers it: the format, the number of
// frames, the properties of the file and of each frame (base::Value dictionaries, keys in ImageProperties.h),
// each frame's image, and bounded thumbnails. An incremental source is fed the bytes received so far and
// answers with what they allow: the size as soon as the header has arrived, a partial image after that.
//
// Images from a source are the stored pixels, upright as stored (orientation Up, scale 1); the EXIF
// orientation is in the properties. Thread-safe: every call takes the source's lock.
//
// Callers keep every frame of an animation, so an animation whose frames together pass the options'
// maxAnimationPixels gives no frame at all (animationError() says why); its thumbnail of frame 0 still works.

#include "platform/base/Value.h"
#include "platform/gfx/ImageFormat.h"

#include <memory>
#include <mutex>
#include <vector>

namespace gfx {

class GifCodec;
class WebpCodec;

class ImageSource {
public:
    enum class Status {
        UnknownType,   // the bytes are no picture we read (or too few to tell)
        ReadingHeader, // a picture, but its size is not known yet
        Incomplete,    // the size is known; more data is expected
        Complete,
        InvalidData, // the data is damaged (what came before it may still show)
    };

    // A source over complete data.
    static std::shared_ptr<ImageSource> create(std::vector<uint8_t> data, const DecodeOptions& options = {});
    // An empty source to be fed with update().
    static std::shared_ptr<ImageSource> createIncremental(const DecodeOptions& options = {});

    ImageSource(const DecodeOptions& options);
    ~ImageSource();
    ImageSource(const ImageSource&) = delete;
    ImageSource& operator=(const ImageSource&) = delete;

    // All bytes received so far (not only the new ones); final when nothing more will come.
    void update(std::vector<uint8_t> data, bool final);

    Status status() const;
    ImageFormat format() const;
    // Frames the data holds (a still picture: 1 once its header is readable, else 0).
    size_t count() const;
    // File level: "FileSize", and "{GIF}" / "{WebP}" with LoopCount for animations.
    base::Value properties() const;
    // Frame level: PixelWidth, PixelHeight, HasAlpha, Depth, ColorModel, Orientation and the EXIF
    // dictionaries when present, and for animation frames "{GIF}" or "{WebP}" with DelayTime and
    // UnclampedDelayTime. A null value when the frame does not exist (yet).
    base::Value propertiesAt(size_t index) const;
    // The frame's image; partial while the data is incomplete or damaged; nullptr when nothing decodes.
    ImagePtr imageAt(size_t index) const;
    // TooLarge when the animation passes the budget of its options, else None.
    DecodeError animationError() const;
    // A bounded decode of the frame (longer side at most maxPixelSize pixels), the orientation not applied.
    ImagePtr thumbnailAt(size_t index, int maxPixelSize) const;

private:
    void reparse(); // under the lock
    DecodedBitmap frameLocked(size_t index) const;
    void decodeFirstLocked() const;

    mutable std::mutex mutex_;
    DecodeOptions options_;
    std::vector<uint8_t> data_;
    bool final_ = false;
    ImageFormat format_ = ImageFormat::Unknown;
    std::optional<ImageHeader> header_;
    base::Dictionary exif_;
    size_t count_ = 0;
    bool corrupt_ = false;
    bool overBudget_ = false; // an animation too large to keep
    base::Value fileProperties_;
    std::vector<base::Value> frameExtras_; // per-frame {GIF}/{WebP} entries
    mutable std::unique_ptr<GifCodec> gif_;
    mutable std::unique_ptr<WebpCodec> webp_;
    mutable ImagePtr firstImage_; // the first frame of the current data, decoded once
    mutable bool firstDecoded_ = false;
    mutable DecodeError firstError_ = DecodeError::None;
};

} // namespace gfx
