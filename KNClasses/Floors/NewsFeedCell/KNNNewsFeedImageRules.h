#pragma once
// How feed cells ask the image host for reduced copies of a picture (a "p/" directory and a size piece put in
// front of the file name), and how they fit a picture that arrived into the frame they show it in. Pure class
// operations; KNNNewsFeedCell offers them to the cells.

#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

#include <cstdint>
#include <string>
#include <string_view>

// Which dimension decides the scale: the width, the height, or the picture's shape (its shorter side).
enum class KNNDeterminateLine : int32_t { Width = 0, Height = 1, Shape = 2 };

// The pictures of one photo of a feed, as a multi-photo grid chooses among them.
struct KNNPhotoUrls {
    std::string mainUrl;
    std::string url;
    std::string largeUrl;
    int32_t bigWidth = 0;
    int32_t bigHeight = 0;
};

struct KNNNewsFeedImageRules {
    static std::string buildCompressUrlWithUrl(std::string_view url, int32_t length) {
        (void)length;
        return std::string(url);
    }
    // The URL of the copy whose deciding side is `length` points (pixels at the screen's scale); the URL itself
    // when it cannot be rewritten or needs no reduction. `line` is a KNNDeterminateLine value.
    static std::string buildCompressUrlWithUrl(std::string_view url, int32_t line, int32_t length,
                                               gfx::Size initialSize);
    // The thumbnail of a multi-photo grid: a 200 by 200 cut of the large picture for very long or wide photos.
    static std::string getMultiblePhotoCompressUrl(const KNNPhotoUrls& photo);
    static std::string multibleRealTimeCompressUrl(std::string_view url);
    static bool isCompressedUrl(std::string_view url);
    static std::string buildWebPUrl(std::string_view url);

    // The image scaled up so that its deciding side reaches the target; itself when it is large enough.
    static gfx::ImagePtr stretchImageForImage(const gfx::ImagePtr& image, int32_t line, gfx::Size size);
    // The image fitted to the target: scaled and cut to the centred target rectangle.
    static gfx::ImagePtr zoomImageWithImage(const gfx::ImagePtr& image, int32_t line, gfx::Size size);
};
