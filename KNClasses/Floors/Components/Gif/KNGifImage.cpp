/*
 * Turns picture bytes into a KNGifImage: either one still picture, or a GIF's decoded frames with
 * their display times. A bundle name is resolved to a path, the path to bytes, and imageWithData()
 * does the decoding for both routes. Two numberings live side by side: frameDurations_ counts the
 * frames of the file, while images_ and imageSlots_ count the pictures that decoded, and
 * imageSlots_ leads from the second numbering to the first.
 */
#include "KNClasses/Floors/Components/Gif/KNGifImage.h"

#include "KLBaseLibs/KLBundle.h"
#include "platform/base/AtomicFile.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/ImageProperties.h"
#include "platform/gfx/ImageSource.h"

#include <algorithm>

namespace {

// The single-precision epsilon below 0.02 s: files that ask for 2 centiseconds keep them.
constexpr double kShortestFrame = 0.02 - 1.1920928955078125e-07;
constexpr double kShortFrameReplacement = 0.1;
constexpr double kLongestFrame = 0.3;

double number(const base::Value& dictionary, std::string_view key) {
    const base::Value& v = dictionary.find(key);
    return v.isNumber() ? v.asDouble().value_or(0) : 0;
}

// A positive unclamped delay wins, then the plain delay if there is one. Where neither gives a
// positive time, heldDelay() makes it 0.1 s.
double declaredDelay(const base::Value& frameProperties) {
    if (!frameProperties.isDictionary())
        return 0;
    const base::Value& gif = frameProperties.find(gfx::prop::kGIFDictionary);
    if (!gif.isDictionary())
        return 0;
    const double unclamped = number(gif, gfx::prop::kUnclampedDelayTime);
    if (unclamped > 0)
        return unclamped;
    if (gif.find(gfx::prop::kDelayTime).isNumber())
        return number(gif, gfx::prop::kDelayTime);
    return unclamped;
}

// For example 0.01 gives 0.1, 0.05 stays as it is and 2 gives 0.3.
double heldDelay(double seconds) {
    if (!(seconds >= kShortestFrame)) // NaN too
        return kShortFrameReplacement;
    return std::min(seconds, kLongestFrame);
}

} // namespace

std::shared_ptr<KNGifImage> KNGifImage::imageWithData(std::span<const uint8_t> data,
                                                      const gfx::DecodeOptions& options) {
    auto source = gfx::ImageSource::create(std::vector<uint8_t>(data.begin(), data.end()), options);
    if (source->format() == gfx::ImageFormat::Unknown)
        return nullptr;
    auto image = std::make_shared<KNGifImage>();
    if (source->format() != gfx::ImageFormat::Gif) {
        image->plainImage_ = gfx::ImageDecoder::decode(data);
        return image->plainImage_ ? image : nullptr;
    }
    // Every frame is kept as a full canvas: an animation past the budget is refused before anything decodes.
    if (source->animationError() != gfx::DecodeError::None) {
        return nullptr;
    }
    image->gif_ = true;
    const size_t count = source->count();
    image->frameDurations_.resize(count);
    // A frame that fails to decode keeps its duration but adds no picture and no playing time:
    // with three frames of 0.1 s and the second one broken, frameDurations_ has three entries,
    // imageSlots_ is {0, 2} and totalDuration_ is 0.2.
    for (size_t i = 0; i < count; ++i) {
        const double duration = heldDelay(declaredDelay(source->propertiesAt(i)));
        image->frameDurations_[i] = duration;
        if (auto frame = source->imageAt(i)) {
            image->images_.push_back(std::move(frame));
            image->imageSlots_.push_back(i);
            image->totalDuration_ += duration;
        }
    }
    const base::Value& gif = source->properties().find(gfx::prop::kGIFDictionary);
    // A missing or negative count becomes 0; one too large for unsigned becomes the maximum
    // instead of wrapping round.
    if (gif.isDictionary())
        image->loopCount_ = unsigned(std::clamp<int64_t>(gif.find(gfx::prop::kLoopCount).asInt64().value_or(0), 0,
                                                         std::numeric_limits<unsigned>::max()));
    return image;
}

std::shared_ptr<KNGifImage> KNGifImage::imageWithContentsOfFile(const std::filesystem::path& path) {
    const auto data = base::AtomicFile::read(path);
    return data ? imageWithData(*data) : nullptr;
}

std::shared_ptr<KNGifImage> KNGifImage::imageNamed(std::string_view name) {
    // Without slashes the lookup stays directly in the resource folder; a name such as ".." is a
    // directory and fails the regular file test below.
    if (name.empty() || name.find('/') != std::string_view::npos)
        return nullptr;
    const std::filesystem::path path = KLBundle::resourcePath() / std::string(name);
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return nullptr;
    return imageWithContentsOfFile(path);
}

double KNGifImage::frameDurationWithIndex(size_t index) const {
    return index < frameDurations_.size() ? frameDurations_[index] : 0;
}

// Goes through imageSlots_: with {0, 2}, picture 1 has the duration of file frame 2.
double KNGifImage::imageDuration(size_t index) const {
    return index < imageSlots_.size() ? frameDurations_[imageSlots_[index]] : 0;
}

gfx::Size KNGifImage::size() const {
    if (!images_.empty())
        return images_.front()->size();
    return plainImage_ ? plainImage_->size() : gfx::Size{};
}

gfx::ImagePtr KNGifImage::image() const {
    if (!gif_)
        return plainImage_;
    // A single frame is handed out as an ordinary still picture.
    return images_.size() == 1 ? images_.front() : gfx::Image::animated(images_, totalDuration_);
}
