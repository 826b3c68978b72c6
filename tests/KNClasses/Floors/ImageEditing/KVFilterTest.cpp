// The photo effects: the whitening's golden pixels, the smoothing over a whole photo, the dispatcher's
// textures per type and its refusals, the tone looks at the centre and in a corner, and the effect list with
// its names and its one-at-a-time processing.

#include "KNClasses/Floors/ImageEditing/KVFilter.h"
#include "KNClasses/Floors/ImageEditing/KNFilter.h"
#include "KNClasses/Floors/ImageEditing/KVFacefilter.h"
#include "KNClasses/Floors/ImageEditing/KVToneFilters.h"

#include "KLBaseLibs/KLBundle.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

namespace {

// Rows are packed without gaps, four bytes to a pixel, and the alpha is full. The tests use such
// images both as photos and as textures; a tone map is one 256 pixels wide and 1 high.
gfx::ImagePtr solidPhoto(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < width * height; ++i) {
        bytes.insert(bytes.end(), {r, g, b, 255});
    }
    return gfx::Image::fromPixels(bytes, width, height, static_cast<size_t>(width) * 4, gfx::PixelLayout::RgbaStraight);
}

// The bitmap keeps a pixel as one number with red in bits 16 to 23, green in 8 to 15 and blue in 0
// to 7. The channels are returned as int so that they can be subtracted without wrapping.
std::array<int, 3> rgbAt(const gfx::Image& image, int x, int y) {
    const uint32_t pixel = image.bitmap()->pixel(x, y);
    return {static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
            static_cast<int>(pixel & 0xFF)};
}

class KVFilterTest : public ::testing::Test {
protected:
    KVFilterTest() { KLBundle::setResourcePath(testsupport::sourcePath("resources")); }
    // The loader is shared by the whole program, and the tests install lambdas that refer to their
    // own local variables. It has to be dropped before another test could call one.
    ~KVFilterTest() override { KVFacefilter::setTextureLoader(nullptr); }
};

TEST_F(KVFilterTest, WhiteningGivesItsGoldenPixels) {
    struct Case {
        std::array<uint8_t, 3> in;
        std::array<uint8_t, 3> screened; // after the three self-screen steps
        std::array<uint8_t, 3> out;
    };
    // A grey leaves the whitening exactly as the screen steps made it. With unequal channels the
    // last stage spreads them: from 248, 233, 217 the highest goes up to 255, the lowest down to
    // 209, and the middle stays. Black and white don't move.
    const Case cases[] = {
        {{100, 100, 100}, {168, 168, 168}, {168, 168, 168}},
        {{200, 150, 120}, {248, 233, 217}, {255, 233, 209}},
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}},
    };
    for (const Case& c : cases) {
        std::array<uint8_t, 3> pixel = c.in;
        KVFilter::selfScreen(pixel.data(), 0.8);
        KVFilter::selfScreen(pixel.data(), 0.8);
        KVFilter::selfScreen(pixel.data(), 0.7);
        EXPECT_EQ(pixel, c.screened) << int(c.in[0]) << "," << int(c.in[1]) << "," << int(c.in[2]);
        // selfScreen changes the pixel in place, so the input is put back before the whole
        // whitening is tried on it.
        pixel = c.in;
        KVFilter::whitenPixel(pixel.data());
        EXPECT_EQ(pixel, c.out) << int(c.in[0]) << "," << int(c.in[1]) << "," << int(c.in[2]);
    }
    // The grey's three steps one by one.
    std::array<uint8_t, 3> grey{100, 100, 100};
    // 100 becomes 119 and then 143; the third step, at 0.7, would lead to the 168 in the table
    // above.
    for (const uint8_t expected : {119, 143}) {
        KVFilter::selfScreen(grey.data(), 0.8);
        EXPECT_EQ(grey[0], expected);
    }
}

TEST_F(KVFilterTest, HsiRoundTripsColoursAndGreys) {
    // The least channel is red, green and blue in different samples, so the conversion is tried in
    // different parts of the hue circle. The grey has no hue and must still come back.
    for (const auto& [x, y, z] :
         std::vector<std::array<int, 3>>{{10, 200, 90}, {250, 20, 120}, {70, 70, 70}, {30, 60, 220}, {200, 180, 10}}) {
        const auto back = KVHsi::fromChannels(x, y, z).toChannels();
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(back[i], (std::array<int, 3>{x, y, z})[i], 1) << x << "," << y << "," << z;
        }
    }
}

TEST_F(KVFilterTest, SmoothingAnEvenPhotoChangesNothingBeyondRoundingAndKeepsItsSize) {
    auto buffer = KVPixelBuffer::fromImage(*solidPhoto(9, 7, 90, 140, 200));
    ASSERT_TRUE(buffer);
    // Both filters write into the buffer, so a copy is needed to compare with. With no edges in
    // the photo, smoothing and sharpening have nothing to act on but rounding.
    const auto before = buffer->rgba;
    KVFilter::bilateralFilter(*buffer, 0.03, 0.08);
    KVFilter::sharpenLightness(*buffer);
    for (size_t i = 0; i < before.size(); i += 4) {
        for (size_t c = 0; c < 3; ++c) {
            ASSERT_NEAR(buffer->rgba[i + c], before[i + c], 1) << i / 4;
        }
    }

    // Whitened 168 and brightened 107 meet at 0.4 and 0.6; an even photo stays even.
    const auto smoothed = KVFilter::photoSmoothAndWhitenFilter(solidPhoto(8, 6, 100, 100, 100), 0);
    ASSERT_TRUE(smoothed);
    EXPECT_EQ(smoothed->pixelWidth(), 8);
    EXPECT_EQ(smoothed->pixelHeight(), 6);
    // Two opposite corners and the middle are sampled, because at the border a pixel has fewer
    // neighbours to average.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {4, 3}, {7, 5}}) {
        for (const int channel : rgbAt(*smoothed, x, y)) {
            EXPECT_NEAR(channel, 131, 1) << x << "," << y;
        }
    }
    // Too small to sharpen, still smoothed.
    const auto tiny = KVFilter::photoSmoothAndWhitenFilter(solidPhoto(2, 2, 100, 100, 100), 0);
    ASSERT_TRUE(tiny);
    EXPECT_NEAR(rgbAt(*tiny, 1, 1)[0], 131, 1);
    EXPECT_FALSE(KVFilter::photoSmoothAndWhitenFilter(nullptr, 0));
}

TEST_F(KVFilterTest, ScalingUprightKeepsTheLongestSide) {
    // The longest side goes from 400 to 200, a factor of 0.5, so the 100 becomes 50.
    const auto wide = KVFilter::scaleAndRotateImage(solidPhoto(400, 100, 1, 2, 3), 200);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->pixelWidth(), 200);
    EXPECT_EQ(wide->pixelHeight(), 50);
    const auto small = solidPhoto(40, 30, 1, 2, 3);
    // The limit only shrinks: a longest side of 40 is below 200 and stays as it is.
    EXPECT_EQ(KVFilter::scaleAndRotateImage(small, 200)->pixelWidth(), 40);
    // A photo stored sideways comes back standing, its sides exchanged.
    const auto turned = gfx::Image::create(solidPhoto(400, 100, 1, 2, 3)->bitmap(), 1.0, gfx::ImageOrientation::Right);
    const auto upright = KVFilter::scaleAndRotateImage(turned, 200);
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->pixelWidth(), 50);
    EXPECT_EQ(upright->pixelHeight(), 200);
    EXPECT_EQ(upright->orientation(), gfx::ImageOrientation::Up);
}

TEST_F(KVFilterTest, EachTypeReadsItsTexturesInOrder) {
    // The position in this list is the type number. Type 2 works without textures, and its empty
    // list must still give a filtered photo.
    const std::vector<std::vector<std::string>> expected{
        {"nashvilleMap"},
        {"blackboard1024", "overlayMap", "riseMap"},
        {},
        {"waldenMap", "vignetteMap"},
        {"edgeBurn", "hefeMap", "hefeGradientMap", "hefeSoftLight", "hefeMetal"},
        {"hudsonBackground", "overlayMap", "hudsonMap"},
        {"blackboard1024", "overlayMap", "amaroMap"},
        {"xproMap", "vignetteMap"},
        {"toasterMetal", "toasterSoftLight", "toasterCurves", "toasterOverlayMapWarm", "toasterColorShift"},
        {"1977map", "1977blowout"},
        {"earlyBirdCurves", "earlybirdOverlayMap", "vignetteMap", "earlybirdBlowout", "earlybirdMap"},
        {"inkwellMap"},
    };
    std::vector<std::string> asked;
    std::mutex lock;
    KVFacefilter::setTextureLoader([&](std::string_view name) {
        std::lock_guard hold(lock);
        asked.emplace_back(name);
        // Names of tone maps get a strip 256 pixels wide, the rest a small white frame. So
        // "1977map" gets a strip by its lower-case "map", while "1977blowout" gets the frame.
        return name.find("Map") != std::string_view::npos || name.find("map") != std::string_view::npos ||
                       name.find("Curves") != std::string_view::npos ||
                       name.find("ColorShift") != std::string_view::npos
                   ? solidPhoto(256, 1, 128, 128, 128)
                   : solidPhoto(4, 4, 255, 255, 255);
    });
    const auto photo = solidPhoto(6, 4, 200, 150, 120);
    for (int type = 0; type < 12; ++type) {
        // The list of names is emptied for each type, since the comparison covers the order as
        // well as the names.
        asked.clear();
        const auto filtered = KVFacefilter::photoFilterWithType(photo, 0, type);
        ASSERT_TRUE(filtered) << type;
        EXPECT_EQ(filtered->pixelWidth(), 6);
        EXPECT_EQ(asked, expected[static_cast<size_t>(type)]) << type;
        EXPECT_EQ(KVFacefilter::texturesForType(type), expected[static_cast<size_t>(type)]);
    }
    // Types run from 0 to 11, so -1 and 12 are the nearest values outside on either side.
    for (const int type : {-1, 12, 40}) {
        EXPECT_FALSE(KVFacefilter::photoFilterWithType(photo, 0, type)) << type;
    }
    // A missing texture leaves the photo unfiltered.
    KVFacefilter::setTextureLoader(
        [&](std::string_view name) { return name == "hefeMetal" ? nullptr : solidPhoto(256, 1, 128, 128, 128); });
    // Only the last of type 4's five textures is missing, and that is enough to refuse the photo.
    // Type 3 doesn't use it and still works.
    EXPECT_FALSE(KVFacefilter::photoFilterWithType(photo, 0, 4));
    EXPECT_TRUE(KVFacefilter::photoFilterWithType(photo, 0, 3));
    // A frame where a tone map belongs is refused rather than read past its end.
    KVFacefilter::setTextureLoader([&](std::string_view) { return solidPhoto(16, 16, 128, 128, 128); });
    EXPECT_FALSE(KVFacefilter::photoFilterWithType(photo, 0, 0));
}

TEST_F(KVFilterTest, TheBundledLooksChangeThePhotoAndInkwellTurnsItGrey) {
    const auto photo = solidPhoto(32, 24, 200, 120, 60);
    for (int type = 0; type < 12; ++type) {
        const auto filtered = KVFacefilter::photoFilterWithType(photo, 0, type);
        ASSERT_TRUE(filtered) << type;
        // No loader is set here, so the looks use the textures in the resources folder. Only a
        // difference is asked for, not particular colours.
        EXPECT_NE(rgbAt(*filtered, 16, 12), rgbAt(*photo, 16, 12)) << type;
    }
    const auto grey = rgbAt(*KVFacefilter::photoFilterWithType(photo, 0, 11), 5, 5);
    EXPECT_EQ(grey[0], grey[1]);
    EXPECT_EQ(grey[1], grey[2]);
    // The vignette darkens the corners more than the middle.
    const auto walden = KVFacefilter::photoFilterWithType(photo, 0, 3);
    // The photo has one colour throughout, so a darker corner can only come from the look itself.
    EXPECT_LT(rgbAt(*walden, 0, 0)[0], rgbAt(*walden, 16, 12)[0]);
}

TEST_F(KVFilterTest, RadialWeightsPassTheirPoints) {
    struct Case {
        std::array<double, 5> widths;
        std::array<double, 5> increments;
        std::vector<std::pair<double, double>> points;
    };
    // The widths split the distance from the centre into five bands, and a tenth of each increment
    // is the weight gained across its band. In the second case that is 0.05, 0.05, 0.55, 0.3 and
    // 0.1, which add up to 1.05, so the weight isn't held at 1.
    const Case cases[] = {
        {{0.25, 0.25, 0.20, 0.20, 0.10},
         {1.5, 1.5, 2.0, 2.0, 3.0},
         {{0, 0}, {0.25, 0.15}, {0.5, 0.3}, {0.7, 0.5}, {0.9, 0.7}, {1.0, 1.0}}},
        {{0.15, 0.15, 0.30, 0.20, 0.20},
         {0.5, 0.5, 5.5, 3.0, 1.0},
         {{0, 0}, {0.15, 0.05}, {0.3, 0.1}, {0.6, 0.65}, {0.8, 0.95}, {1.0, 1.05}}},
        {{0.15, 0.25, 0.20, 0.20, 0.20},
         {0.5, 2.0, 3.5, 2.0, 2.0},
         {{0.15, 0.05}, {0.4, 0.25}, {0.6, 0.6}, {0.8, 0.8}, {1.0, 1.0}}},
    };
    for (const Case& c : cases) {
        for (const auto& [d, weight] : c.points) {
            // The points are the ends of bands, where two neighbouring pieces must agree; the
            // tolerance leaves room for floating-point rounding only.
            EXPECT_NEAR(KVRadialWeight(d, c.widths, c.increments), weight, 1e-9) << d;
        }
    }
}

TEST_F(KVFilterTest, ToneLooksAtTheCentreAndInACorner) {
    struct Case {
        const KVToneFilter* filter;
        const char* name;
        std::array<int, 3> centre;
        std::array<int, 3> corner;
    };
    const KVProFilter pro;
    const KVAmaroFilter amaro;
    const KVRiseFilter rise;
    const KVFoodFilter food;
    const KVCangsangFilter cangsang;
    const Case cases[] = {
        {&pro, "pro", {214, 161, 99}, {57, 40, 46}},           {&amaro, "amaro", {220, 188, 146}, {131, 78, 71}},
        {&rise, "rise", {217, 183, 122}, {153, 94, 57}},       {&food, "food", {173, 112, 50}, {146, 69, 30}},
        {&cangsang, "cangsang", {127, 106, 86}, {68, 55, 47}},
    };
    // The colours are fractions, so they are clamped to 0 to 1 before being scaled, then rounded
    // to the nearest byte.
    const auto bytes = [](const KVColour& colour) {
        std::array<int, 3> out{};
        for (size_t i = 0; i < 3; ++i) {
            out[i] = static_cast<int>(std::lround(std::clamp(colour[i], 0.0, 1.0) * 255));
        }
        return out;
    };
    for (const Case& c : cases) {
        // The second argument is the distance from the centre, 0 in the middle and 1 in the
        // corner. The input colour is 153, 115, 77 in bytes, the same as the photo used below.
        EXPECT_EQ(bytes(c.filter->colourAt({0.6, 0.45, 0.3}, 0.0)), c.centre) << c.name;
        EXPECT_EQ(bytes(c.filter->colourAt({0.6, 0.45, 0.3}, 1.0)), c.corner) << c.name;
    }
    // Over a photo the corners darken and the size stays.
    const auto looked = KVFilter::photoProFilter(solidPhoto(40, 40, 153, 115, 77), 0);
    ASSERT_TRUE(looked);
    EXPECT_EQ(looked->pixelWidth(), 40);
    EXPECT_LT(rgbAt(*looked, 0, 0)[0], rgbAt(*looked, 20, 20)[0]);
    EXPECT_FALSE(KVFilter::photoFoodFilter(nullptr, 100));
}

TEST_F(KVFilterTest, TheEffectListNamesItsEntriesAndRunsOneEffectAtATime) {
    KNFilter list;
    ASSERT_EQ(list.effectArray().size(), 13u) << "the unfiltered photo and twelve effects";
    EXPECT_FALSE(list.filterNameForFilterIndex(0).empty());
    // With 13 entries the last index is 12, so 13 is one past the end. It gives an empty name, no
    // class and no processed photo.
    EXPECT_EQ(list.filterNameForFilterIndex(13), "");
    EXPECT_FALSE(list.classStringForFilterIndex(13));
    const auto photo = solidPhoto(8, 8, 90, 90, 90);
    // Null here means there is nothing to do, so a caller who picks entry 0 has to show the
    // original photo itself.
    EXPECT_FALSE(list.processImage(photo, 0)) << "the unfiltered entry is never processed";
    EXPECT_FALSE(list.processImage(photo, 13));
    EXPECT_TRUE(list.processImage(photo, 1));

    std::atomic<int> running = 0;
    std::atomic<bool> overlapped = false;
    // The loader runs inside processImage, so two loaders at work together would mean two effects
    // at once. The flag is only ever set, never cleared, so a single overlap is enough to fail the
    // test.
    KVFacefilter::setTextureLoader([&](std::string_view) {
        if (++running > 1) {
            overlapped = true;
        }
        // Yielding while the count is raised gives the other threads a chance to come in, which
        // makes an overlap likelier to be noticed.
        std::this_thread::yield();
        auto map = solidPhoto(256, 1, 10, 20, 30);
        --running;
        return map;
    });
    std::vector<std::thread> threads;
    // Four threads make twenty calls each on the same list, and all 80 must return a photo: a call
    // that finds the list busy has to wait, not give up.
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            for (int n = 0; n < 20; ++n) {
                EXPECT_TRUE(list.processImage(photo, 1));
            }
        });
    }
    // The threads use local variables by reference, so they must finish before the flag is read
    // and before the test ends.
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_FALSE(overlapped);

    // Without the resource the list is empty and every name is "".
    KLBundle::setResourcePath(testsupport::sourcePath("tests"));
    KNFilter empty;
    EXPECT_TRUE(empty.effectArray().empty());
    EXPECT_EQ(empty.filterNameForFilterIndex(0), "");
    // The resource path belongs to the whole program, so it is put back for whatever runs next.
    KLBundle::setResourcePath(testsupport::sourcePath("resources"));
}

} // namespace
