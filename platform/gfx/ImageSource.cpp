/*
 * Holds the bytes of one picture and answers questions about them: facts are parsed at once,
 * pixels are decoded on demand. Each update() replaces the bytes and runs reparse(), which drops
 * cached pixels and codecs and rebuilds format, header, EXIF, frame count and per-frame delay
 * entries. Images come from frameLocked(), except the thumbnail of frame 0, and
 * decodeFirstLocked() caches the first frame for imageAt() and status(). Public queries take the
 * mutex, which is not recursive, so the private helpers expect it held and must not call public
 * methods.
 */
#include "platform/gfx/ImageSource.h"

#include "platform/gfx/Exif.h"
#include "platform/gfx/GifCodec.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/ImageProperties.h"
#include "platform/gfx/JpegCodec.h"
#include "platform/gfx/PngCodec.h"
#include "platform/gfx/WebpCodec.h"

namespace gfx {

namespace {
base::Value delayEntry(double unclamped, double clamped) {
    base::Dictionary d;
    d.set(std::string(prop::kUnclampedDelayTime), base::Value(unclamped));
    d.set(std::string(prop::kDelayTime), base::Value(clamped));
    return base::Value(std::move(d));
}
} // namespace

std::shared_ptr<ImageSource> ImageSource::create(std::vector<uint8_t> data, const DecodeOptions& options) {
    auto source = std::make_shared<ImageSource>(options);
    source->update(std::move(data), true);
    return source;
}

std::shared_ptr<ImageSource> ImageSource::createIncremental(const DecodeOptions& options) {
    return std::make_shared<ImageSource>(options);
}

ImageSource::ImageSource(const DecodeOptions& options) : options_(options) {}
ImageSource::~ImageSource() = default;

void ImageSource::update(std::vector<uint8_t> data, bool final) {
    std::lock_guard lock(mutex_);
    data_ = std::move(data);
    final_ = final;
    reparse();
}

void ImageSource::reparse() {
    // Cursors point into the old bytes; they go with them.
    gif_.reset();
    webp_.reset();
    firstImage_.reset();
    firstDecoded_ = false;
    firstError_ = DecodeError::None;
    frameExtras_.clear();
    exif_ = {};
    count_ = 0;
    corrupt_ = false;
    overBudget_ = false;
    format_ = sniffImageFormat(data_);
    header_ = base::optionalOf(ImageDecoder::readHeader(data_));
    base::Dictionary file;
    file.set("FileSize", base::Value(int64_t(data_.size())));
    if (format_ == ImageFormat::Gif) {
        if (const auto g = GifCodec::scan(data_)) {
            count_ = g->frames.size();
            corrupt_ = g->corrupt;
            // The budget applies from two frames up; a single picture is never refused here.
            overBudget_ = count_ > 1 && !animationFits(g->width, g->height, count_, options_.maxAnimationPixels);
            base::Dictionary gif;
            gif.set(std::string(prop::kHasGlobalColorMap), base::Value(g->hasGlobalColorMap));
            // A negative loopCount leaves the key out, so a reader sees no LoopCount at all rather
            // than 0, which means endless.
            if (g->loopCount >= 0)
                gif.set(std::string(prop::kLoopCount), base::Value(g->loopCount));
            file.set(std::string(prop::kGIFDictionary), base::Value(std::move(gif)));
            // One entry per frame keeps the indexes in step with g->frames: a frame without
            // control data still gets a null value, which propertiesAt() skips.
            for (const GifFrameInfo& f : g->frames)
                frameExtras_.push_back(f.hasControl ? delayEntry(GifInfo::unclampedDelay(f), GifInfo::clampedDelay(f))
                                                    : base::Value());
        }
    } else if (format_ == ImageFormat::WebP) {
        if (const auto w = WebpCodec::readInfo(data_)) {
            count_ = w->animated ? w->frameDurationsMs.size() : 1;
            overBudget_ = count_ > 1 && !animationFits(w->width, w->height, count_, options_.maxAnimationPixels);
            if (!w->exif.empty())
                exif_ = Exif::read(w->exif);
            if (w->animated) {
                base::Dictionary webp;
                webp.set(std::string(prop::kLoopCount), base::Value(w->loopCount));
                file.set(std::string(prop::kWebPDictionary), base::Value(std::move(webp)));
                for (int ms : w->frameDurationsMs) {
                    const double d = ms / 1000.0;
                    // Delays under 11 ms are reported as 0.1 s: a stored 10 ms gives
                    // UnclampedDelayTime 0.01 and DelayTime 0.1, while 20 ms gives 0.02 for both.
                    frameExtras_.push_back(delayEntry(d, d < 0.011 ? 0.1 : d));
                }
            }
        }
    } else if (header_) {
        count_ = 1;
        if (format_ == ImageFormat::Jpeg) {
            if (const auto j = JpegCodec::readHeader(data_); j && !j->exif.empty())
                exif_ = Exif::read(j->exif);
        } else if (format_ == ImageFormat::Png) {
            if (const auto p = PngCodec::readHeader(data_); p && !p->exif.empty())
                exif_ = Exif::read(p->exif);
        }
    }
    fileProperties_ = base::Value(std::move(file));
}

ImageSource::Status ImageSource::status() const {
    std::lock_guard lock(mutex_);
    if (format_ == ImageFormat::Unknown)
        return Status::UnknownType;
    // A known format without a readable header is a matter of waiting while bytes may still come,
    // and damage once they are final.
    if (!header_)
        return final_ ? Status::InvalidData : Status::ReadingHeader;
    if (corrupt_)
        return Status::InvalidData;
    if (!final_)
        return Status::Incomplete;
    // Complete data still has to decode to the end.
    decodeFirstLocked();
    // Final data that stops early counts as Incomplete; any other error, TooLarge for an animation
    // over budget included, counts as InvalidData.
    if (firstError_ != DecodeError::None)
        return firstError_ == DecodeError::Truncated ? Status::Incomplete : Status::InvalidData;
    return Status::Complete;
}

ImageFormat ImageSource::format() const {
    std::lock_guard lock(mutex_);
    return format_;
}

size_t ImageSource::count() const {
    std::lock_guard lock(mutex_);
    return count_;
}

base::Value ImageSource::properties() const {
    std::lock_guard lock(mutex_);
    return fileProperties_;
}

base::Value ImageSource::propertiesAt(size_t index) const {
    std::lock_guard lock(mutex_);
    // Index 0 is answered as soon as the header is readable, even while no frame is counted: with
    // count_ 0 the bound is max(0, 1) = 1, so 0 passes and 1 gives a null value.
    if (!header_ || index >= std::max<size_t>(count_, 1) || (count_ == 0 && index > 0))
        return base::Value();
    base::Dictionary d = exif_;
    d.set(std::string(prop::kPixelWidth), base::Value(header_->width));
    d.set(std::string(prop::kPixelHeight), base::Value(header_->height));
    d.set(std::string(prop::kHasAlpha), base::Value(header_->hasAlpha));
    d.set(std::string(prop::kDepth), base::Value(8));
    bool gray = false;
    if (format_ == ImageFormat::Jpeg)
        if (const auto j = JpegCodec::readHeader(data_))
            gray = j->components == 1;
    d.set(std::string(prop::kColorModel), base::Value(gray ? "Gray" : "RGB"));
    if (index < frameExtras_.size() && !frameExtras_[index].isNull())
        d.set(std::string(format_ == ImageFormat::Gif ? prop::kGIFDictionary : prop::kWebPDictionary),
              frameExtras_[index]);
    return base::Value(std::move(d));
}

DecodeError ImageSource::animationError() const {
    std::lock_guard lock(mutex_);
    return overBudget_ ? DecodeError::TooLarge : DecodeError::None;
}

// Decodes one frame; the caller holds mutex_. The GIF and WebP codecs are built on first use and
// kept for later frames until reparse() drops them. An index past the last frame gives an empty
// result.
DecodedBitmap ImageSource::frameLocked(size_t index) const {
    if (overBudget_)
        return {nullptr, DecodeError::TooLarge};
    const bool animated =
        (format_ == ImageFormat::Gif || (format_ == ImageFormat::WebP && header_ && header_->animated));
    if (!animated || index == 0) {
        if (index > 0)
            return {};
        if (format_ == ImageFormat::Gif) {
            if (!gif_)
                gif_ = std::make_unique<GifCodec>(data_, options_);
            return gif_->frame(0);
        }
        // Still pictures end up here, and so does frame 0 of an animated WebP, which therefore
        // needs no WebpCodec.
        return ImageDecoder::decodeBitmap(data_, options_);
    }
    if (index >= count_)
        return {};
    if (format_ == ImageFormat::Gif) {
        if (!gif_)
            gif_ = std::make_unique<GifCodec>(data_, options_);
        return gif_->frame(index);
    }
    if (!webp_)
        webp_ = std::make_unique<WebpCodec>(data_, options_);
    return webp_->frame(index);
}

// Decodes frame 0 at most once per update(); the flag is set on failure too, so a bad file is not
// decoded again by later status() or imageAt(0) calls. A partial picture can leave both
// firstImage_ and firstError_ set.
void ImageSource::decodeFirstLocked() const {
    if (firstDecoded_)
        return;
    DecodedBitmap d = frameLocked(0);
    firstDecoded_ = true;
    firstError_ = d.error;
    if (d.bitmap)
        firstImage_ = Image::create(std::move(d.bitmap));
}

ImagePtr ImageSource::imageAt(size_t index) const {
    std::lock_guard lock(mutex_);
    if (index == 0) {
        decodeFirstLocked();
        return firstImage_;
    }
    DecodedBitmap d = frameLocked(index);
    return d.bitmap ? Image::create(std::move(d.bitmap)) : nullptr;
}

ImagePtr ImageSource::thumbnailAt(size_t index, int maxPixelSize) const {
    std::lock_guard lock(mutex_);
    if (index == 0) {
        // Frame 0 skips frameLocked() and with it the budget check, so an animation too large to
        // keep still has a thumbnail. The limit goes into a copy of the options, which leaves
        // full-size decodes unaffected.
        DecodeOptions options = options_;
        options.maxPixelSize = maxPixelSize;
        DecodedBitmap d = ImageDecoder::decodeBitmap(data_, options);
        return d.bitmap ? Image::create(std::move(d.bitmap)) : nullptr;
    }
    DecodedBitmap d = frameLocked(index);
    if (!d.bitmap)
        return nullptr;
    const PixelSize size = boundedPixelSize(d.bitmap->width(), d.bitmap->height(), maxPixelSize);
    if (size.width != d.bitmap->width() || size.height != d.bitmap->height())
        d.bitmap = ImageDecoder::resample(std::move(d.bitmap), size.width, size.height);
    return d.bitmap ? Image::create(std::move(d.bitmap)) : nullptr;
}

} // namespace gfx
