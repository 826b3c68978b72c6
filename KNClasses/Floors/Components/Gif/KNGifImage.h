#pragma once
// An animated GIF held as all of its frames, decoded once: the frame pictures in file order, each frame's
// display time and the file's loop count. Any other picture data gives a still image (plainImage()), so a
// caller can hand whatever bytes it has to KNGifImageView.
//
// Frame times are held between 0.02 and 0.3 s: a frame declaring less (0 included) is shown for 0.1 s, one
// declaring more for 0.3 s.
//
// Not for: playing (KNGifImageView), or decoding a file a frame at a time (KSGifDecoder). Immutable once made,
// so it may be handed between threads.

#include "platform/base/Value.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageFormat.h"

#include <filesystem>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

class KNGifImage {
public:
    // nullptr when the data is no picture we read, or an animation whose frames together pass the options'
    // maxAnimationPixels. The options bound the decoding of GIFs; other pictures decode as ImageDecoder does.
    static std::shared_ptr<KNGifImage> imageWithData(std::span<const uint8_t> data,
                                                     const gfx::DecodeOptions& options = {});
    // nullptr when the file cannot be read or is no picture.
    static std::shared_ptr<KNGifImage> imageWithContentsOfFile(const std::filesystem::path& path);
    // The file of that name directly in the application bundle's folder; nullptr when there is none.
    static std::shared_ptr<KNGifImage> imageNamed(std::string_view name);

    // A GIF: true even when none of its frames could be decoded.
    bool isGif() const { return gif_; }
    // The decoded frames in file order; empty for a still picture.
    const std::vector<gfx::ImagePtr>& images() const { return images_; }
    // One entry per frame of the file, seconds, including frames that did not decode.
    const std::vector<double>& frameDurations() const { return frameDurations_; }
    // The duration of frame slot `index` of the file; 0 past the end.
    double frameDurationWithIndex(size_t index) const;
    // The duration of images()[index]: a frame that did not decode has no picture, so the two lists can differ.
    double imageDuration(size_t index) const;
    // Sum of the durations of the frames that decoded.
    double duration() const { return totalDuration_; }
    // 0 plays without end.
    unsigned loopCount() const { return loopCount_; }

    // The still picture of non-GIF data; nullptr for a GIF.
    const gfx::ImagePtr& plainImage() const { return plainImage_; }
    // The first frame's size, else the still picture's size.
    gfx::Size size() const;
    // As an ordinary picture: the still one, or an animated image of the frames (nullptr for a GIF without
    // frames).
    gfx::ImagePtr image() const;

private:
    bool gif_ = false;
    std::vector<gfx::ImagePtr> images_;
    std::vector<size_t> imageSlots_; // the file frame each picture came from
    std::vector<double> frameDurations_;
    double totalDuration_ = 0;
    unsigned loopCount_ = 0;
    gfx::ImagePtr plainImage_;
};

using KNGifImagePtr = std::shared_ptr<KNGifImage>;
