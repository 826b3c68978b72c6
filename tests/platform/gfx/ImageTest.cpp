#include "platform/gfx/Image.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Screen.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace gfx;

namespace {

// Six opaque colours, one per letter, so a grid of letters is a picture whose every pixel can be told apart.
uint32_t colourOf(char c) {
    switch (c) {
    case 'A':
        return 0xffff0000;
    case 'B':
        return 0xff00ff00;
    case 'C':
        return 0xff0000ff;
    case 'D':
        return 0xffffff00;
    case 'E':
        return 0xff00ffff;
    case 'F':
        return 0xffff00ff;
    default:
        return 0;
    }
}

ImagePtr gridImage(const std::vector<std::string>& rows, double scale = 1, ImageOrientation o = ImageOrientation::Up) {
    auto bitmap = Bitmap::create(int(rows[0].size()), int(rows.size()), true);
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            bitmap->row(int(y))[x] = colourOf(rows[y][x]);
    return Image::create(bitmap, scale, o);
}

std::vector<std::string> gridOf(const Bitmap& b) {
    std::vector<std::string> rows;
    for (int y = 0; y < b.height(); ++y) {
        std::string row;
        for (int x = 0; x < b.width(); ++x) {
            char found = '?';
            for (char c : std::string("ABCDEF"))
                if (colourOf(c) == b.pixel(x, y))
                    found = c;
            row += found;
        }
        rows.push_back(row);
    }
    return rows;
}

struct OrientationCase {
    ImageOrientation orientation;
    int exif;
    std::vector<std::string> upright;
};

const std::vector<OrientationCase> kOrientations = {
    {ImageOrientation::Up, 1, {"ABC", "DEF"}},
    {ImageOrientation::UpMirrored, 2, {"CBA", "FED"}},
    {ImageOrientation::Down, 3, {"FED", "CBA"}},
    {ImageOrientation::DownMirrored, 4, {"DEF", "ABC"}},
    {ImageOrientation::LeftMirrored, 5, {"AD", "BE", "CF"}},
    {ImageOrientation::Right, 6, {"DA", "EB", "FC"}},
    {ImageOrientation::RightMirrored, 7, {"FC", "EB", "DA"}},
    {ImageOrientation::Left, 8, {"CF", "BE", "AD"}},
};

} // namespace

TEST(ImageTest, EightOrientationsTurnUpright) {
    for (const OrientationCase& c : kOrientations) {
        SCOPED_TRACE(c.exif);
        EXPECT_EQ(orientationFromExif(c.exif), c.orientation);
        EXPECT_EQ(exifFromOrientation(c.orientation), c.exif);
        const ImagePtr image = gridImage({"ABC", "DEF"}, 1, c.orientation);
        EXPECT_EQ(image->size(), Size(double(c.upright[0].size()), double(c.upright.size())));
        EXPECT_EQ(gridOf(*uprightBitmap(*image)), c.upright);

        // Drawing the image follows the same rule.
        auto ctx = Context::createImage(image->size(), false, 1);
        ctx->setInterpolationQuality(InterpolationQuality::None);
        ctx->drawImage(*image, Rect{Point{}, image->size()});
        EXPECT_EQ(gridOf(*ctx->image()->bitmap()), c.upright);
    }
    EXPECT_EQ(orientationFromExif(0), ImageOrientation::Up);
    EXPECT_EQ(orientationFromExif(9), ImageOrientation::Up);
}

TEST(ImageTest, CropRoundsOutwardAndCutsToTheBitmap) {
    const ImagePtr image = gridImage({"ABC", "DEF"});
    struct Case {
        Rect rect;
        std::vector<std::string> grid; // empty: no image
    } cases[] = {
        {{1, 0, 2, 2}, {"BC", "EF"}}, {{0.5, 0.5, 1, 0.2}, {"AB"}}, // 0.5..1.5 x 0.5..0.7 rounds out to 0..2 x 0..1
        {{2, 1, 5, 5}, {"F"}},                                      // cut to the bitmap
        {{-1, -1, 1.5, 1.5}, {"A"}},                                // partly outside
        {{3, 0, 1, 1}, {}},                                         // outside
        {{0, 0, 0, 0}, {}},                                         // empty
        {{3, 2, -2, -1}, {"EF"}},                                   // negative size is standardized
    };
    for (const Case& c : cases) {
        const ImagePtr cut = image->cropped(c.rect, 2);
        if (c.grid.empty()) {
            EXPECT_EQ(cut, nullptr);
            continue;
        }
        ASSERT_NE(cut, nullptr);
        EXPECT_EQ(gridOf(*cut->bitmap()), c.grid);
        EXPECT_EQ(cut->scale(), 2);
    }
}

TEST(ImageTest, ScaleFromName) {
    struct Case {
        const char* name;
        double scale;
    } cases[] = {
        {"http://h/a@2x.png", 2}, {"http://h/a@2x.jpeg", 2}, {"b@2x.png", 2}, {"@2x.png", 1},
        {"a@2x.png.tmp", 1},      {"a@2x.pngxx", 1},         {"a.png", 1},    {"", 1},
        {"图@2x.jpeg", 2},        {"a@2x.图片图", 2},        {"a@2x.p", 1},   {"a@2x.jpegx", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Image::scaleForName(c.name), c.scale) << c.name;
}

TEST(ImageTest, SizeScaleCapsAndPixelLayouts) {
    const ImagePtr image = gridImage({"ABC", "DEF"}, 2, ImageOrientation::Right);
    EXPECT_EQ(image->size(), Size(1, 1.5));
    const ImagePtr s = image->stretchable(1, 0);
    EXPECT_EQ(s->capInsets(), EdgeInsets(0, 1, 0, 0)); // 1 point wide: right cap would be -1
    EXPECT_EQ(s->bitmap(), image->bitmap());           // shares the pixels
    const ImagePtr wide = gridImage({"ABCDEF"})->stretchable(2, 0);
    EXPECT_EQ(wide->capInsets(), EdgeInsets(0, 2, 0, 3));
    EXPECT_EQ(wide->leftCapWidth(), 2);

    // RGBA buffers round-trip, straight and premultiplied.
    const uint8_t rgba[] = {255, 0, 0, 255, 0, 0, 255, 128, 10, 20, 30, 0, 200, 100, 50, 51};
    const ImagePtr fromStraight = Image::fromPixels(rgba, 2, 2, 8, PixelLayout::RgbaStraight);
    ASSERT_NE(fromStraight, nullptr);
    EXPECT_FALSE(fromStraight->isOpaque());
    EXPECT_EQ(fromStraight->bitmap()->pixel(1, 0), 0x80000080u);
    EXPECT_EQ(fromStraight->bitmap()->pixel(0, 1), 0u);
    const std::vector<uint8_t> back = fromStraight->pixelBytes(PixelLayout::RgbaStraight);
    EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.begin() + 8), std::vector<uint8_t>(rgba, rgba + 8));
    const std::vector<uint8_t> pre = fromStraight->pixelBytes(PixelLayout::RgbaPremultiplied);
    EXPECT_EQ(pre[4 + 2], 128);                                                       // blue 255 at alpha 128
    EXPECT_EQ(Image::fromPixels(rgba, 3, 2, 12, PixelLayout::RgbaStraight), nullptr); // buffer too short
    // Premultiplied buffers in both byte orders: a colour above its alpha is clamped to it, a picture is opaque only
    // when every alpha is full, and rows may be longer than their pixels.
    const uint8_t rows[] = {10, 20, 30, 255, 200, 100, 50, 128, 40, 50, 60, 255, 1, 2, 3, 0};
    const struct {
        PixelLayout layout;
        uint32_t topLeft, bottomLeft, clamped;
    } layouts[] = {
        {PixelLayout::BgraPremultiplied, 0xff1e140au, 0xff3c3228u, 0x80326480u},
        {PixelLayout::RgbaPremultiplied, 0xff0a141eu, 0xff28323cu, 0x80806432u},
    };
    for (const auto& c : layouts) {
        const ImagePtr column = Image::fromPixels(rows, 1, 2, 8, c.layout);
        ASSERT_NE(column, nullptr);
        EXPECT_EQ(column->bitmap()->pixel(0, 0), c.topLeft) << int(c.layout);
        EXPECT_EQ(column->bitmap()->pixel(0, 1), c.bottomLeft) << int(c.layout);
        EXPECT_TRUE(column->isOpaque()) << int(c.layout);
        const ImagePtr both = Image::fromPixels(rows, 2, 2, 8, c.layout);
        ASSERT_NE(both, nullptr);
        EXPECT_EQ(both->bitmap()->pixel(1, 0), c.clamped) << int(c.layout);
        EXPECT_EQ(both->bitmap()->pixel(1, 1), 0u) << int(c.layout);
        EXPECT_FALSE(both->isOpaque()) << int(c.layout);
    }
    EXPECT_EQ(Bitmap::create(1 << 14, 1 << 14), nullptr); // above the pixel cap
}

TEST(ImageTest, ScreenIsSetPerRun) {
    EXPECT_EQ(Screen::size(), Size(320, 568));
    EXPECT_EQ(Screen::scale(), 2);
    EXPECT_TRUE(Screen::setMain(Size{320, 480}, 1));
    EXPECT_EQ(Screen::bounds(), Rect(0, 0, 320, 480));
    EXPECT_EQ(Context::createImage(Size{10, 10}, false, 0)->pixelWidth(), 10); // scale 0: the screen's
    EXPECT_FALSE(Screen::setMain(Size{320, 480}, 4));
    EXPECT_FALSE(Screen::setMain(Size{0, 480}, 2));
    EXPECT_EQ(Screen::scale(), 1);
    Screen::reset();
    EXPECT_EQ(Screen::scale(), 2);
}

// A screen-sized store comes back for the next bitmap of its size, cleared as a new one is; a memory warning's
// drop gives every spare back.
TEST(ImageTest, LargePixelStoresAreReusedClearedAndDropped) {
    Bitmap::dropSpareStores();
    const uint32_t* store = nullptr;
    {
        auto frame = Bitmap::create(640, 1136);
        store = frame->pixels();
        std::fill_n(frame->pixels(), 640 * 1136, 0xff123456u);
    }
    EXPECT_EQ(Bitmap::spareStoreBytes(), size_t(640) * 1136 * 4);
    for (const bool opaque : {false, true}) {
        auto again = Bitmap::create(640, 1136, opaque);
        EXPECT_EQ(again->pixels(), store) << "opaque " << opaque;
        EXPECT_EQ(Bitmap::spareStoreBytes(), 0u);
        const uint32_t cleared = opaque ? 0xff000000u : 0u;
        EXPECT_EQ(std::count(again->pixels(), again->pixels() + 640 * 1136, cleared), 640 * 1136);
        std::fill_n(again->pixels(), 640 * 1136, 0xff123456u);
    }
    // Another size or a small picture takes no spare.
    EXPECT_NE(Bitmap::create(320, 568)->pixels(), store);
    Bitmap::create(8, 8);
    EXPECT_EQ(Bitmap::spareStoreBytes(), size_t(640) * 1136 * 4 + size_t(320) * 568 * 4);
    Bitmap::dropSpareStores();
    EXPECT_EQ(Bitmap::spareStoreBytes(), 0u);
}

// Stores of a screen and more are mappings of their own, on huge-page boundaries; every size starts cleared,
// keeps its pixels through a copy, a reuse and a drop, and a store too big to keep as a spare goes back at once.
TEST(ImageTest, StoresOnBothSidesOfTheMappedSizeKeepTheirPixels) {
    Bitmap::dropSpareStores();
    const struct {
        int width;
        int height;
    } sizes[] = {{512, 1023}, {512, 1024}, {512, 1025}, {640, 1136}, {4000, 2200}};
    for (const auto& size : sizes) {
        const size_t count = size_t(size.width) * size_t(size.height);
        auto bitmap = Bitmap::create(size.width, size.height);
        ASSERT_TRUE(bitmap) << size.width << "x" << size.height;
        EXPECT_EQ(std::count(bitmap->pixels(), bitmap->pixels() + count, 0u), std::ptrdiff_t(count)) << "new";
        const auto black = Bitmap::create(size.width, size.height, true);
        ASSERT_TRUE(black);
        EXPECT_EQ(std::count(black->pixels(), black->pixels() + count, 0xff000000u), std::ptrdiff_t(count));
        if (count * 4 >= size_t(2) << 20) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(bitmap->pixels()) % (uintptr_t(2) << 20), 0u) << size.width;
        }
        for (size_t i = 0; i < count; ++i)
            bitmap->pixels()[i] = uint32_t(i * 2654435761u) | 0xff000000u;
        const auto copy = Bitmap::copyOf(*bitmap);
        ASSERT_TRUE(copy);
        EXPECT_TRUE(std::equal(bitmap->pixels(), bitmap->pixels() + count, copy->pixels())) << size.width;
        bitmap.reset();
        const auto reused = Bitmap::create(size.width, size.height);
        ASSERT_TRUE(reused);
        EXPECT_EQ(std::count(reused->pixels(), reused->pixels() + count, 0u), std::ptrdiff_t(count)) << size.width;
    }
    EXPECT_LE(Bitmap::spareStoreBytes(), size_t(32) << 20);
    Bitmap::dropSpareStores();
    EXPECT_EQ(Bitmap::spareStoreBytes(), 0u);
}

// takeImage hands the drawn pixels over without a copy; the context draws nothing more into them.
TEST(ImageTest, ATakenImageKeepsItsPixels) {
    for (const bool opaque : {false, true}) {
        auto context = Context::createImage(Size{20, 10}, opaque, 2);
        context->setFillColor(Color::redColor());
        context->fillRect({0, 0, 10, 10});
        const ImagePtr copied = context->image();
        const ImagePtr taken = context->takeImage();
        ASSERT_TRUE(taken);
        EXPECT_EQ(taken->scale(), 2);
        EXPECT_EQ(taken->isOpaque(), opaque);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(taken->bitmap()->pixel(x, y), copied->bitmap()->pixel(x, y)) << x << "," << y;
        EXPECT_EQ(taken->bitmap()->pixel(30, 5), opaque ? 0xff000000u : 0u);
        context->setFillColor(Color::blueColor());
        context->fillRect({0, 0, 20, 10});
        EXPECT_EQ(taken->bitmap()->pixel(30, 5), opaque ? 0xff000000u : 0u);
        EXPECT_EQ(taken->bitmap()->pixel(5, 5), Color::redColor().premultipliedArgb());
    }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// A bitmap the system will not give is a picture we cannot show, never an abort. The check runs in a child
// process of its own: under the address sanitizer its options cap single allocations at 64 MiB, elsewhere an
// address-space limit 64 MiB above what the child already uses refuses the 256 MiB.
TEST(BitmapDeathTest, MemoryTheSystemRefusesGivesNoBitmap) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* inherited = std::getenv("ASAN_OPTIONS");
    const std::string saved = inherited ? inherited : "";
    const std::string options =
        saved + (saved.empty() ? "" : ":") + "allocator_may_return_null=1:max_allocation_size_mb=64";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
    const auto child = [] {
        if (!kAddressSanitizer) {
            size_t pages = 0;
            std::ifstream("/proc/self/statm") >> pages;
            const rlim_t limit = rlim_t(pages) * 4096 + (rlim_t(64) << 20);
            const rlimit cap{limit, limit};
            setrlimit(RLIMIT_AS, &cap);
        }
        const bool refused = Bitmap::create(8192, 8192) == nullptr;
        const bool smallStillWorks = Bitmap::create(64, 64) != nullptr;
        std::_Exit(refused && smallStillWorks ? 0 : 1);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
    if (inherited)
        setenv("ASAN_OPTIONS", saved.c_str(), 1);
    else
        unsetenv("ASAN_OPTIONS");
}
