/*
 * Rewrites picture URLs so that they name a reduced copy, and fits a loaded picture to the frame
 * it is shown in. The URL half only cuts and joins strings around the last slash, and a URL it
 * cannot rewrite comes back unchanged. The image half compares in pixels, so it first multiplies
 * the target's points by the screen scale. zoomImageWithImage sends a picture that is too small on
 * both sides through stretchImageForImage before it cuts. No state is kept between calls.
 */
#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedImageRules.h"

#include "core/Skin/UIImageKNAdditions.h"

#include "platform/gfx/Screen.h"

#include <algorithm>
#include <cmath>

namespace {

bool endsWith(std::string_view text, std::string_view tail) {
    // The size test must come first: the unsigned subtraction would wrap for a short text and
    // substr would throw.
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

} // namespace

std::string KNNNewsFeedImageRules::buildCompressUrlWithUrl(std::string_view url, int32_t line, int32_t length,
                                                           gfx::Size initialSize) {
    if (url.empty() || length <= 1) {
        return std::string(url);
    }
    const double scale = gfx::Screen::scale();
    int64_t n = length;
    if (scale > 1) {
        // The product is cut, not rounded: 99 points at scale 1.5 give 148.
        n = static_cast<int64_t>(length * scale);
    }
    const size_t slash = url.rfind('/');
    if (slash == std::string_view::npos || slash == 0) {
        return std::string(url);
    }
    const std::string byWidth = "w" + std::to_string(n) + "h";
    const std::string byHeight = "wh" + std::to_string(n);
    std::string piece;
    switch (line) {
    case static_cast<int32_t>(KNNDeterminateLine::Width):
        piece = byWidth;
        break;
    case static_cast<int32_t>(KNNDeterminateLine::Height):
        piece = byHeight;
        break;
    // Shape limits the shorter side. With n at 200, an 800 by 600 picture gets wh200, a 600 by 800
    // one gets w200h, and an 800 by 150 one keeps its URL because its shorter side already fits.
    case static_cast<int32_t>(KNNDeterminateLine::Shape): {
        const double w = initialSize.width;
        const double h = initialSize.height;
        // Without a known size the shorter side cannot be told, so the width decides.
        if (w <= 0 || h <= 0) {
            piece = byWidth;
        } else if (w >= h && h > n) {
            piece = byHeight;
        } else if (w < h && w > n) {
            piece = byWidth;
        } else {
            return std::string(url);
        }
        break;
    }
    default:
        return std::string(url);
    }
    // For a width of 100 points at scale 2, a/b.jpg becomes a/p/m2w200hq85lt_b.jpg.
    return std::string(url.substr(0, slash + 1)) + "p/m2" + piece + "q85lt_" + std::string(url.substr(slash + 1));
}

std::string KNNNewsFeedImageRules::getMultiblePhotoCompressUrl(const KNNPhotoUrls& photo) {
    const std::string& candidate = photo.mainUrl.empty() ? photo.url : photo.mainUrl;
    // Both sides must be at least 1, which also keeps the division below from dividing by zero. A
    // 1000 by 250 photo has the ratio 0.25 and takes the cut of its large picture.
    if (photo.bigWidth >= 1 && photo.bigHeight >= 1 && !photo.largeUrl.empty()) {
        const float ratio = static_cast<float>(std::min(photo.bigWidth, photo.bigHeight)) /
                            static_cast<float>(std::max(photo.bigWidth, photo.bigHeight));
        if (ratio < 0.3f) {
            return multibleRealTimeCompressUrl(photo.largeUrl);
        }
    }
    return candidate;
}

std::string KNNNewsFeedImageRules::multibleRealTimeCompressUrl(std::string_view url) {
    const size_t slash = url.rfind('/');
    if (url.empty() || slash == std::string_view::npos) {
        return std::string(url);
    }
    return std::string(url.substr(0, slash)) + "/p/m3w200h200q70lt_" + std::string(url.substr(slash + 1));
}

bool KNNNewsFeedImageRules::isCompressedUrl(std::string_view url) {
    const size_t slash = url.rfind('/');
    if (url.empty() || slash == std::string_view::npos) {
        return false;
    }
    const std::string_view name = url.substr(slash + 1);
    // The prefix m2w matches the width form (m2w200h) and the height form (m2wh200) alike; m3w is
    // the fixed 200 by 200 cut.
    const bool resizedName = name.rfind("m2w", 0) == 0 || name.rfind("m3w", 0) == 0;
    return resizedName && endsWith(url.substr(0, slash), "/p");
}

std::string KNNNewsFeedImageRules::buildWebPUrl(std::string_view url) {
    if (url.empty() || endsWith(url, ".webp") || endsWith(url, ".gif") || endsWith(url, ".png")) {
        return std::string(url);
    }
    return std::string(url) + ".webp";
}

gfx::ImagePtr KNNNewsFeedImageRules::stretchImageForImage(const gfx::ImagePtr& image, int32_t line, gfx::Size size) {
    if (!image) {
        return nullptr;
    }
    const double s = gfx::Screen::scale();
    const double iw = image->size().width;
    const double ih = image->size().height;
    const double tw = size.width * s;
    const double th = size.height * s;
    if (iw >= tw && ih >= th) {
        return image;
    }
    double factor = 1;
    // For Width and Height one side that already reaches the target is enough to leave the factor
    // at 1.
    const bool smaller = iw < tw && ih < th;
    if (line == static_cast<int32_t>(KNNDeterminateLine::Width) && smaller) {
        factor = tw / iw;
    } else if (line == static_cast<int32_t>(KNNDeterminateLine::Height) && smaller) {
        factor = th / ih;
    } else if (line == static_cast<int32_t>(KNNDeterminateLine::Shape)) {
        // Here Shape goes by the longer side: a 100 by 50 picture for a 200 by 200 pixel target is
        // doubled to 200 by 100.
        if (iw >= ih && iw < tw) {
            factor = tw / iw;
        } else if (iw < ih && ih < th) {
            factor = th / ih;
        }
    }
    return UIImageKNAdditions::scaleImage(image, factor);
}

gfx::ImagePtr KNNNewsFeedImageRules::zoomImageWithImage(const gfx::ImagePtr& image, int32_t line, gfx::Size size) {
    if (size.width <= 0 || size.height <= 0) {
        return image;
    }
    if (!image) {
        return nullptr;
    }
    const double s = gfx::Screen::scale();
    const double tw = size.width * s;
    const double th = size.height * s;
    gfx::ImagePtr fitted = image;
    double iw = fitted->size().width;
    double ih = fitted->size().height;
    if (iw < tw && ih < th) {
        auto stretched = stretchImageForImage(fitted, line, size);
        if (!stretched) {
            return nullptr;
        }
        const double sw = stretched->size().width;
        const double sh = stretched->size().height;
        // Stretching one side may push the other past the target: 100 by 150 stretched by Width to
        // 200 becomes 200 by 300. The second call then skips this branch, since one side is no
        // longer smaller, and so the recursion ends there.
        if (sw > tw || sh > th) {
            return zoomImageWithImage(stretched, line, size);
        }
        return UIImageKNAdditions::getSubImage(stretched, s, {0, 0, sw, sh});
    }
    if (iw > tw && ih > th) {
        // The smaller ratio keeps both sides covering the target. For 800 by 600 into 200 by 200
        // the ratios are 4 and 3, so dividing by 3 leaves about 267 by 200 and only the width is
        // cut.
        const double r = std::min(iw / tw, ih / th);
        fitted = UIImageKNAdditions::scaleImageForImage(fitted, 1 / r);
        if (!fitted) {
            return nullptr;
        }
        iw = fitted->size().width;
        ih = fitted->size().height;
    }
    // A side shorter than the target is kept whole from offset 0; a longer one loses the same
    // amount at both ends.
    const gfx::Rect cut(std::max(0.0, (iw - tw) / 2), std::max(0.0, (ih - th) / 2), iw > tw ? tw : iw,
                        ih > th ? th : ih);
    return UIImageKNAdditions::getSubImage(fitted, s, cut);
}
