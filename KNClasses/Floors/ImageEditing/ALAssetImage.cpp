/*
 * Wraps a photo's encoded bytes in a dictionary value with a name and, for library photos, a url,
 * and derives pictures, sizes and metadata from those bytes. The readers reach the bytes through
 * rawImageData(). Pictures are decoded straight to a bounded size chosen from the file header,
 * then turned upright. Very long photos get limits of their own, so that their short side stays
 * legible.
 */
#include "KNClasses/Floors/ImageEditing/ALAssetImage.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/gfx/ImageOps.h"
#include "platform/gfx/ImageProperties.h"
#include "platform/gfx/ImageSource.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string_view>

base::Value ALAssetImage::assetWithData(base::Bytes data) {
    // Hashed before the bytes are moved away below. The name keeps the low 32 bits as eight hex
    // digits, so equal bytes get equal names within a run; std::hash promises no more than that,
    // and different photos can share a name.
    const size_t hash =
        std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%08zX.JPG", hash & 0xffffffffu);
    base::Value asset;
    asset.set("name", std::string(name));
    asset.set("data", base::Value(std::move(data)));
    return asset;
}

base::Value ALAssetImage::assetOfLibraryPhoto(const device::PhotoAsset& photo) {
    std::optional<base::Bytes> bytes;
    // A photo with this metadata entry is taken from its rendition, encoded anew as JPEG; if that
    // gives no picture, the stored bytes are used. Without either the result is an empty value.
    if (device::PhotoLibrary::metadata(photo).contains("AdjustmentXMP")) {
        if (const auto rendition = device::PhotoLibrary::fullScreenImage(photo)) {
            bytes = gfx::ImageEncoder::jpeg(*rendition, 1.0);
        }
    }
    if (!bytes) {
        if (auto stored = device::PhotoLibrary::data(photo)) {
            bytes = std::move(*stored);
        }
    }
    if (!bytes) {
        return {};
    }
    base::Value asset = assetWithData(std::move(*bytes));
    asset.set("url", device::PhotoLibrary::url(photo));
    return asset;
}

std::string ALAssetImage::fileName(const base::Value& asset) {
    return std::string(asset.find("name").asString().value_or(""));
}

const base::Bytes* ALAssetImage::rawImageData(const base::Value& asset) {
    const base::Value& data = asset.find("data");
    // The pointer leads into the asset and is valid only while the asset lives unchanged.
    return data.isBytes() ? &data.asBytes() : nullptr;
}

gfx::Size ALAssetImage::dimensions(const base::Value& asset) {
    const base::Bytes* data = rawImageData(asset);
    const auto header =
        data ? gfx::ImageDecoder::readHeader(*data) : base::fail(gfx::DecodeError::Unrecognized, "no data");
    return header ? gfx::Size(header->width, header->height) : gfx::Size();
}

// Returns the limit for the longer side. For photos of at least kSuperRatio maxLength is ignored:
// a and b become height and width, at their stored size or shrunk together to the width limit, so
// a photo twice that wide has both halved. The height cap then applies in either case.
int ALAssetImage::decodeLengthFor(gfx::Size stored, int maxLength) {
    const double w = stored.width;
    const double h = stored.height;
    double a = maxLength;
    double b = maxLength;
    const double ratio = kSuperRatio;
    if (w > 0 && h > 0 && (w / h >= ratio || h / w >= ratio)) {
        const double widthLimit = kSuperRatioMaxLength;
        if (w > widthLimit) {
            a = widthLimit * h / w;
            b = widthLimit;
        } else {
            a = h;
            b = w;
        }
    }
    if (a > kLongPhotoMaxLength) {
        a = kLongPhotoMaxLength;
        b = w * kLongPhotoMaxLength / h;
    }
    return int(std::max(a, b));
}

namespace {

// Upright, read from the file with its longer side at most `length` pixels.
gfx::ImagePtr boundedDecode(const base::Value& asset, const std::function<int(gfx::Size)>& length) {
    const base::Bytes* data = ALAssetImage::rawImageData(asset);
    const auto header =
        data ? gfx::ImageDecoder::readHeader(*data) : base::fail(gfx::DecodeError::Unrecognized, "no data");
    if (!header) {
        return nullptr;
    }
    const int side = length(gfx::Size(header->width, header->height));
    // data is not null here, since a null one has already failed the header check. Turning the
    // picture upright may swap its sides but not change the longer one, so the same limit serves
    // before and after.
    const gfx::ImagePtr stored = gfx::ImageDecoder::thumbnail(*data, side);
    if (!stored) {
        return nullptr;
    }
    return gfx::ImageOps::upright(stored->withScale(1.0, gfx::orientationFromExif(header->exifOrientation)), side);
}

} // namespace

gfx::ImagePtr ALAssetImage::fullSizeImage(const base::Value& asset, int maxLongSide) {
    return boundedDecode(asset, [maxLongSide](gfx::Size stored) { return decodeLengthFor(stored, maxLongSide); });
}

gfx::ImagePtr ALAssetImage::thumbnail(const base::Value& asset) {
    // A square cut needs its side on the photo's short side: read that size once (at most twice the side for
    // long photos), so the cut itself scales no more.
    const gfx::ImagePtr image = boundedDecode(asset, [](gfx::Size stored) {
        // A 3:2 photo is decoded at 1.5 times kThumbnailSide, which leaves its short side at
        // exactly one. The floor of 1.0 prevents a division by zero.
        const double shortSide = std::max(1.0, std::min(stored.width, stored.height));
        const double longSide = std::max(stored.width, stored.height);
        return std::min(kThumbnailSide * 2, int(std::ceil(kThumbnailSide * longSide / shortSide)));
    });
    return gfx::ImageOps::centreCrop(image, kThumbnailSide, kThumbnailSide);
}

base::Dictionary ALAssetImage::metadata(const base::Value& asset) {
    const base::Bytes* data = rawImageData(asset);
    if (!data || data->empty()) {
        return {};
    }
    const auto source = gfx::ImageSource::create(*data);
    const base::Value properties = source->propertiesAt(0);
    if (!properties.isDictionary()) {
        return {};
    }
    // Only the file's own metadata counts: a picture without EXIF has none, whatever its pixel facts.
    base::Dictionary result;
    for (const std::string_view key :
         {gfx::prop::kExifDictionary, gfx::prop::kTIFFDictionary, gfx::prop::kGPSDictionary, gfx::prop::kOrientation}) {
        if (properties.contains(key)) {
            result.set(std::string(key), properties.find(key));
        }
    }
    return result;
}

gfx::ImagePtr ALAssetImage::scaledUpright(const gfx::ImagePtr& image, int maxLength) {
    if (!image) {
        return nullptr;
    }
    int side = std::max(maxLength, 1);
    const gfx::Size size = image->size();
    const double longSide = std::max(size.width, size.height);
    const double shortSide = std::min(size.width, size.height);
    // For a long picture the limit applies to the short side instead: if 1:10 counts as long, 300
    // x 3000 with a maxLength of 100 gives 1000, while 80 x 3000 keeps its 3000. Multiplying
    // rather than dividing keeps the test itself free of a zero divisor.
    if (shortSide > 0 && longSide >= double(kSuperRatio) * shortSide) {
        side = shortSide >= side ? int(side * longSide / shortSide) : int(longSide);
    }
    return gfx::ImageOps::upright(image, side);
}
