// The upload limits: which photos count as very long, how a photo is scaled upright for upload, and the pixel
// size read from a file's header.

#include "KNClasses/Floors/ImageEditing/ALAssetImage.h"
#include "KNClasses/Floors/ImageEditing/KNImageEditViewController.h"

#include "platform/gfx/ImageEncoder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

gfx::ImagePtr picture(int width, int height, gfx::ImageOrientation orientation = gfx::ImageOrientation::Up) {
    return gfx::Image::create(gfx::Bitmap::create(width, height, true), 1.0, orientation);
}

} // namespace

TEST(ImageEditLimits, ARatioCountsAsVeryLongOnlyAboveTenToThree) {
    struct Case {
        gfx::Size size;
        bool superRatio;
    };
    const Case cases[] = {
        {{1000, 300}, true},   // 3.33.. in double is above the single-precision 10/3
        {{3001, 900}, true},   // 3.3344
        {{900, 3001}, true},   // either way round
        {{3000, 901}, false},  // 3.3296
        {{1000, 1000}, false}, //
        {{0, 500}, false},     // no size is no ratio
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KNImageEditViewController::isSuperRatioImage(c.size), c.superRatio)
            << c.size.width << " x " << c.size.height;
    }
    // Exactly 10:3 as the single-precision ratio is not above it.
    const float ratio = KNImageEditViewController::superRatio();
    EXPECT_FALSE(KNImageEditViewController::isSuperRatioImage({double(ratio) * 300, 300}));
}

TEST(ImageEditLimits, ScalingKeepsTheShortSideOfVeryLongPhotosAndTurnsUpright) {
    struct Case {
        int width, height;
        gfx::ImageOrientation orientation;
        int side;
        int wantWidth, wantHeight;
    };
    const Case cases[] = {
        {2048, 1536, gfx::ImageOrientation::Up, 1024, 1024, 768},
        {3264, 2448, gfx::ImageOrientation::Up, 1024, 1024, 768},
        {6000, 1500, gfx::ImageOrientation::Up, 1024, 4096, 1024}, // ratio 4: the short side ends at 1024
        {3000, 800, gfx::ImageOrientation::Up, 1024, 3000, 800},   // short side already below: left alone
        {640, 480, gfx::ImageOrientation::Up, 1024, 640, 480},
        {2048, 1536, gfx::ImageOrientation::Right, 1024, 768, 1024}, // stored sideways, returned upright
        {1536, 2048, gfx::ImageOrientation::LeftMirrored, 900, 900, 675},
    };
    for (const Case& c : cases) {
        const gfx::ImagePtr scaled =
            KNImageEditViewController::scaleAndRotateImage(picture(c.width, c.height, c.orientation), c.side);
        ASSERT_TRUE(scaled);
        EXPECT_EQ(scaled->orientation(), gfx::ImageOrientation::Up);
        EXPECT_EQ(scaled->pixelWidth(), c.wantWidth) << c.width << " x " << c.height << " at " << c.side;
        EXPECT_EQ(scaled->pixelHeight(), c.wantHeight) << c.width << " x " << c.height << " at " << c.side;
    }
    EXPECT_FALSE(KNImageEditViewController::scaleAndRotateImage(nullptr, 1024));
}

TEST(ImageEditLimits, ThePixelSizeComesFromTheHeaderAndIsZeroForNoPicture) {
    const auto jpeg = gfx::ImageEncoder::jpeg(*picture(123, 45), 0.8);
    ASSERT_TRUE(jpeg);
    const gfx::Size size = KNImageEditViewController::sizeOfImageWithData(base::Bytes(jpeg->begin(), jpeg->end()));
    EXPECT_EQ(size.width, 123);
    EXPECT_EQ(size.height, 45);
    const base::Bytes cut(jpeg->begin(), jpeg->begin() + 10);
    EXPECT_EQ(KNImageEditViewController::sizeOfImageWithData(cut).width, 0);
    EXPECT_EQ(KNImageEditViewController::sizeOfImageWithData({}).height, 0);
}

TEST(ImageEditLimits, LibraryPhotosAreReadAtABoundedSizeThatSparesVeryLongOnes) {
    struct Case {
        int width, height;
        int wantWidth, wantHeight;
    };
    const Case cases[] = {
        {3264, 2448, 1024, 768},  {8000, 2000, 1600, 400},   {640, 4000, 640, 4000},
        {2000, 8000, 1600, 6400}, {1000, 12000, 853, 10240},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ALAssetImage::decodeLengthFor({double(c.width), double(c.height)}, 1024),
                  std::max(c.wantWidth, c.wantHeight))
            << c.width << " x " << c.height;
    }
    // Unreadable sizes are decoded with the plain limit.
    EXPECT_EQ(ALAssetImage::decodeLengthFor({0, 0}, 1024), 1024);

    // Decoded from the file itself, for the two photos the picker meets most.
    for (const Case& c : {cases[0], cases[1]}) {
        const auto jpeg = gfx::ImageEncoder::jpeg(*picture(c.width, c.height), 0.5);
        ASSERT_TRUE(jpeg);
        const gfx::ImagePtr image =
            ALAssetImage::fullSizeImage(ALAssetImage::assetWithData(base::Bytes(jpeg->begin(), jpeg->end())));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), c.wantWidth);
        EXPECT_EQ(image->pixelHeight(), c.wantHeight);
    }
}
