/*
 * Builds small image files in memory, decodes them and compares the pixels, sizes, properties and
 * error codes with the known source pictures. A shared table of still pictures drives the plain
 * decode and the truncation tests. Later tests feed an ImageSource piece by piece, step through
 * composed GIF and WebP frames, and send pictures and metadata through the encoders and back. The
 * last tests hold the pixel budgets and the handling of damaged input. Files are read both through
 * the one-shot ImageDecoder and through ImageSource, and the two must agree on what is refused.
 */
#include "Samples.h"

#include "platform/gfx/Exif.h"
#include "platform/gfx/GifCodec.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/gfx/ImageProperties.h"
#include "platform/gfx/ImageSource.h"
#include "platform/gfx/JpegCodec.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>

using namespace gfx;
using namespace gfxtest;

namespace {

// One encoded file together with the bitmap it should decode to. A tolerance of 0 demands exact
// pixels, which the lossless formats can meet; lossy ones get a few levels of slack.
struct Sample {
    const char* name;
    ImageFormat format;
    Bytes bytes;
    std::shared_ptr<Bitmap> source;
    double tolerance; // mean difference allowed
    bool hasAlpha;
};

// Every picture is 128 x 96, and the tests below have that size written into them. The names carry
// meaning too: the truncation test compares against "gif" and searches for "top-down",
// "progressive" and "interlaced", so renaming an entry can change what is checked for it.
std::vector<Sample> sampleTable() {
    const auto opaque = testCard(128, 96, false);
    const auto alpha = testCard(128, 96, true);
    // A bitmap whose green channel is the grey of the 8-bit palette file.
    auto grey = Bitmap::create(128, 96, true);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 128; ++x) {
            // Green sits in bits 8 to 15 of a pixel. Equal red, green and blue let the 8-bit file
            // reproduce the bitmap exactly, hence its tolerance of 0.
            const uint8_t g = uint8_t((opaque->row(y)[x] >> 8) & 0xFF);
            grey->row(y)[x] = pixel::argb(255, g, g, g);
        }
    std::vector<uint32_t> palette;
    // Entries are 0xRRGGBB without alpha. For i = 1 this gives red 85, green 170 and blue 0x40,
    // that is 0x55AA40; the alpha byte is added where the expected pixels are set.
    for (int i = 0; i < 4; ++i)
        palette.push_back(uint32_t(i * 85) << 16 | uint32_t(255 - i * 85) << 8 | 0x40);
    // The final -1 stands in the delay's place and leaves out the control extension, so nothing in
    // this frame can be transparent.
    GifFrame still{0, 0, 128, 96, {}, -1};
    auto gifExpected = Bitmap::create(128, 96, true);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 128; ++x) {
            // Blocks of 32 x 24 pixels cycle through the four colours: at x = 40, y = 30 the index
            // is 1 + 1 = 2, and at the far corner (3 + 3) % 4 = 2.
            const uint8_t index = uint8_t((x / 32 + y / 24) % 4);
            still.indices.push_back(index);
            gifExpected->row(y)[x] = 0xff000000u | palette[index];
        }
    return {
        {"jpeg", ImageFormat::Jpeg, jpegBytes(*opaque, 95, false), opaque, 3.0, false},
        {"progressive jpeg", ImageFormat::Jpeg, jpegBytes(*opaque, 95, true), opaque, 3.0, false},
        {"png with alpha", ImageFormat::Png, pngBytes(*alpha), alpha, 0, true},
        {"png without alpha", ImageFormat::Png, pngBytes(*opaque), opaque, 0, false},
        {"interlaced png", ImageFormat::Png, pngBytes(*alpha, true), alpha, 0, true},
        {"gif", ImageFormat::Gif, gifBytes(128, 96, palette, {still}, -1), gifExpected, 0, false},
        {"bmp 24", ImageFormat::Bmp, bmpBytes(*opaque, 24), opaque, 0, false},
        {"bmp 24 top-down", ImageFormat::Bmp, bmpBytes(*opaque, 24, true), opaque, 0, false},
        {"bmp 8 palette", ImageFormat::Bmp, bmpBytes(*grey, 8), grey, 0, false},
        {"bmp 32 alpha", ImageFormat::Bmp, bmpBytes(*alpha, 32), alpha, 0, true},
        {"webp lossy", ImageFormat::WebP, webpLossy(*opaque), opaque, 4.0, false},
        {"webp lossless", ImageFormat::WebP, webpLossless(*alpha), alpha, 0.2, true}, // libwebp premultiplies
        {"webp extended", ImageFormat::WebP, webpExtended(*alpha), alpha, 4.0, true},
    };
}

} // namespace

TEST(CodecTest, SampleTableDecodes) {
    for (const Sample& s : sampleTable()) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(sniffImageFormat(s.bytes), s.format);
        const auto header = ImageDecoder::readHeader(s.bytes);
        // The assertions here and below end the test at the first failing sample, because the
        // lines after them read through the result.
        ASSERT_TRUE(header);
        EXPECT_EQ(header->width, 128);
        EXPECT_EQ(header->height, 96);
        const DecodedBitmap d = ImageDecoder::decodeBitmap(s.bytes);
        ASSERT_TRUE(d.complete());
        ASSERT_EQ(d.bitmap->width(), 128);
        ASSERT_EQ(d.bitmap->height(), 96);
        EXPECT_LE(meanDifference(*d.bitmap, *s.source), s.tolerance);
        // Checked in both directions: a file without alpha must also be reported as opaque, not
        // merely hold opaque pixels.
        EXPECT_EQ(!d.bitmap->isOpaque(), s.hasAlpha);
        // Transparent pixels stay transparent, opaque ones opaque.
        EXPECT_EQ(d.bitmap->pixel(0, 40) >> 24, s.source->pixel(0, 40) >> 24);
        EXPECT_EQ(d.bitmap->pixel(127, 0) >> 24, 255u);

        // A bounded decode keeps the proportions and never enlarges.
        const ImagePtr thumb = ImageDecoder::thumbnail(s.bytes, 16);
        // The limit of 16 applies to the longer side: 128 is reduced by 8 to 16, so 96 becomes 12.
        ASSERT_NE(thumb, nullptr);
        EXPECT_EQ(thumb->pixelWidth(), 16);
        EXPECT_EQ(thumb->pixelHeight(), 12);
        EXPECT_EQ(ImageDecoder::thumbnail(s.bytes, 1000)->pixelWidth(), 128);
    }
}

TEST(CodecTest, SniffsFilesWithoutExtension) {
    // The near misses matter most. RIFF alone is a container, so the four letters at offset 8
    // decide between WebP and something else, and text that merely starts with "BM" must not pass
    // as a bitmap.
    struct Case {
        Bytes bytes;
        ImageFormat format;
    } cases[] = {
        {{0xFF, 0xD8, 0xFF, 0xE0}, ImageFormat::Jpeg},
        {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}, ImageFormat::Png},
        {{'G', 'I', 'F', '8', '9', 'a'}, ImageFormat::Gif},
        {{'G', 'I', 'F', '8', '7', 'a'}, ImageFormat::Gif},
        {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'}, ImageFormat::WebP},
        {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, ImageFormat::Unknown},
        {{'B', 'M', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', 1, 2, 3, 4}, ImageFormat::Unknown},
        {{'G', 'I', 'F'}, ImageFormat::Unknown},
        {{}, ImageFormat::Unknown},
        {{'<', 'h', 't', 'm', 'l', '>'}, ImageFormat::Unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sniffImageFormat(c.bytes), c.format);
    // The same bytes show both ways of failing: decode gives a null image, while readHeader gives
    // an error that can be inspected.
    EXPECT_EQ(ImageDecoder::decode(Bytes{'<', 'h', 't', 'm', 'l', '>'}), nullptr);
    EXPECT_EQ(ImageDecoder::readHeader(Bytes{'<', 'h', 't', 'm', 'l', '>'}).error().codeIn<DecodeError>(),
              DecodeError::Unrecognized);
}

TEST(CodecTest, TruncatedFilesGivePartialImagesAndTheirSizeEarly) {
    for (const Sample& s : sampleTable()) {
        if (std::string(s.name) == "gif")
            continue; // covered with the animation below
        SCOPED_TRACE(s.name);
        // The size is known from the first few hundred bytes (the palette file needs its palette).
        const size_t headerBytes = s.format == ImageFormat::Bmp ? 54 : 200;
        // first() must not be asked for more bytes than the span holds, so the count is limited to
        // the file's size.
        const auto early = ImageDecoder::readHeader(std::span(s.bytes).first(std::min(headerBytes, s.bytes.size())));
        ASSERT_TRUE(early);
        EXPECT_EQ(early->width, 128);
        // Before its size the header does not read, and says so; a wrong signature is another format.
        const auto tooEarly = ImageDecoder::readHeader(std::span(s.bytes).first(20));
        ASSERT_FALSE(tooEarly);
        EXPECT_TRUE(tooEarly.error().is(DecodeError::Truncated) || tooEarly.error().is(DecodeError::Corrupt))
            << tooEarly.error();

        // Cut at 60 %: the top rows arrive intact (bottom rows for bottom-up bitmaps), the rest is transparent.
        const Bytes cut(s.bytes.begin(), s.bytes.begin() + long(s.bytes.size() * 6 / 10));
        const DecodedBitmap d = ImageDecoder::decodeBitmap(cut);
        // A cut file reports an error and still hands over a bitmap, so callers must look at both.
        // The bitmap has the full declared size, not the height that arrived.
        EXPECT_EQ(d.error, DecodeError::Truncated);
        ASSERT_NE(d.bitmap, nullptr);
        EXPECT_EQ(d.bitmap->width(), 128);
        // A bottom-up bitmap stores its last row first, so the cut loses the top of the picture.
        // Known and missing rows therefore trade places: 95 is known and 0 is missing.
        const bool bottomUp = s.format == ImageFormat::Bmp && std::string(s.name).find("top-down") == std::string::npos;
        const int knownRow = bottomUp ? 95 : 0;
        const int missingRow = bottomUp ? 0 : 95;
        // These files send a coarse pass over the whole picture before the details. After a cut no
        // row is reliably empty, and the rows present are only approximate, hence the wider limit
        // of 80 and no check of a missing row.
        const bool progressive = std::string(s.name).find("progressive") != std::string::npos ||
                                 std::string(s.name).find("interlaced") != std::string::npos;
        // Only the lowest byte, blue, is compared. The casts to int come before the subtraction,
        // since an unsigned difference would wrap when the decoded value is the smaller one.
        EXPECT_LE(std::abs(int(d.bitmap->pixel(5, knownRow) & 0xFF) - int(s.source->pixel(5, knownRow) & 0xFF)),
                  progressive ? 80 : 16);
        if (!progressive) {
            EXPECT_EQ(d.bitmap->pixel(5, missingRow), 0u);
            EXPECT_FALSE(d.bitmap->isOpaque()) << "its missing rows would draw black";
        }
    }
}

// Each update passes all the bytes from the start of the file up to now, not just the new ones,
// and only the last one says true for final. The status may move on only as far as those bytes
// allow.
TEST(CodecTest, IncrementalSourceReportsSizeThenPartialThenComplete) {
    const auto card = testCard(160, 120, false);
    const Bytes jpeg = jpegBytes(*card, 90, false);
    auto source = ImageSource::createIncremental();
    EXPECT_EQ(source->status(), ImageSource::Status::UnknownType);
    // Two bytes are fewer than the JPEG signature needs, so the type is still open; with 20 bytes
    // the type is known but the size is not.
    source->update(Bytes(jpeg.begin(), jpeg.begin() + 2), false);
    EXPECT_EQ(source->status(), ImageSource::Status::UnknownType);
    source->update(Bytes(jpeg.begin(), jpeg.begin() + 20), false);
    EXPECT_EQ(source->status(), ImageSource::Status::ReadingHeader);
    EXPECT_TRUE(source->propertiesAt(0).isNull());
    EXPECT_EQ(source->imageAt(0), nullptr);

    source->update(Bytes(jpeg.begin(), jpeg.begin() + long(jpeg.size() / 2)), false);
    // Half the file is past the frame header, so the size is available while pixels are still
    // arriving.
    EXPECT_EQ(source->status(), ImageSource::Status::Incomplete);
    EXPECT_EQ(source->propertiesAt(0)[prop::kPixelWidth].asInt64(), 160);
    EXPECT_EQ(source->propertiesAt(0)[prop::kPixelHeight].asInt64(), 120);
    const ImagePtr partial = source->imageAt(0);
    ASSERT_NE(partial, nullptr);
    // Row 119 is the last one and has not been decoded yet, so it is transparent, while row 0 is
    // already opaque.
    EXPECT_EQ(partial->bitmap()->pixel(1, 119), 0u);
    EXPECT_EQ(partial->bitmap()->pixel(1, 0) >> 24, 255u);

    source->update(jpeg, true);
    EXPECT_EQ(source->status(), ImageSource::Status::Complete);
    EXPECT_TRUE(source->imageAt(0)->isOpaque());
    EXPECT_EQ(source->count(), 1u);

    // Complete data that is damaged reads as invalid.
    Bytes broken = pngBytes(*card);
    // The last 20 bytes of a PNG are the 12-byte end chunk and 8 bytes of the chunk before it. The
    // signature is intact, so the status is Incomplete, unlike the three meaningless bytes below.
    broken.resize(broken.size() - 20);
    EXPECT_EQ(ImageSource::create(broken)->status(), ImageSource::Status::Incomplete);
    EXPECT_EQ(ImageSource::create(Bytes{1, 2, 3})->status(), ImageSource::Status::UnknownType);
}

TEST(CodecTest, AnimatedGifFramesDelaysAndLoopCount) {
    // Palette: 0 red, 1 green, 2 blue, 3 white (transparent in frame 2).
    const std::vector<uint32_t> palette = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    // Widening w first makes the product a size_t, and the frame's index count has to equal its
    // width times its height.
    auto fill = [](int w, int h, uint8_t index) { return std::vector<uint8_t>(size_t(w) * h, index); };
    // After the indices come the delay in hundredths of a second, the disposal method, the
    // transparent index (-1 for none) and the interlace flag. Disposal 1 keeps the frame, 2 clears
    // its area and 3 brings back what was there before it, so each frame's picture depends on the
    // ones before.
    std::vector<GifFrame> frames = {
        {0, 0, 8, 8, fill(8, 8, 0), 0, 1, -1},      // red screen, 0 cs
        {2, 2, 4, 4, fill(4, 4, 1), 1, 2, -1},      // green square, 1 cs, then cleared
        {0, 0, 8, 8, fill(8, 8, 3), 5, 3, 3, true}, // all transparent, interlaced, restore previous
        {4, 4, 4, 4, fill(4, 4, 2), 20, 1, -1},     // blue corner
        {0, 0, 2, 2, fill(2, 2, 1), -1},            // no control extension
    };
    const Bytes gif = gifBytes(8, 8, palette, frames, 2);
    const auto info = GifCodec::scan(gif);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->loopCount, 2);
    ASSERT_EQ(info->frames.size(), 5u);

    auto source = ImageSource::create(gif);
    EXPECT_EQ(source->format(), ImageFormat::Gif);
    ASSERT_EQ(source->count(), 5u);
    EXPECT_EQ(source->properties()[prop::kGIFDictionary][prop::kLoopCount].asInt64(), 2);
    // Very short delays are raised: 0 and 0.01 s are reported as 0.1 s, while 0.05 s is kept as it
    // is. The unclamped value is the stored count divided by 100.
    struct Delay {
        double unclamped, clamped;
    } delays[] = {{0, 0.1}, {0.01, 0.1}, {0.05, 0.05}, {0.2, 0.2}};
    // The fifth frame is left out of the loop, because without a control extension it has no delay
    // and no GIF dictionary at all.
    for (size_t i = 0; i < 4; ++i) {
        const base::Value gifProps = source->propertiesAt(i)[prop::kGIFDictionary];
        EXPECT_DOUBLE_EQ(*gifProps[prop::kUnclampedDelayTime].asDouble(), delays[i].unclamped) << i;
        EXPECT_DOUBLE_EQ(*gifProps[prop::kDelayTime].asDouble(), delays[i].clamped) << i;
    }
    EXPECT_FALSE(source->propertiesAt(4).contains(prop::kGIFDictionary));
    // The frame itself is 2 x 2, but frames are handed out composed on the whole 8 x 8 screen, so
    // that is the size reported.
    EXPECT_EQ(source->propertiesAt(4)[prop::kPixelWidth].asInt64(), 8);

    const uint32_t red = 0xffff0000, green = 0xff00ff00, blue = 0xff0000ff;
    // Follow pixel (3, 3): red in frame 0, green in frame 1, then 0 in frames 2 and 3, because the
    // green square was cleared and frame 2 drew nothing. Pixel (0, 0) stays red until frame 4
    // covers it with green.
    struct Expect {
        size_t frame;
        int x, y;
        uint32_t colour;
    } expect[] = {
        {0, 3, 3, red},   {1, 3, 3, green}, {1, 0, 0, red},  {2, 3, 3, 0},   // disposal 2 cleared the square
        {2, 0, 0, red},   {3, 3, 3, 0},     {3, 5, 5, blue}, {3, 0, 0, red}, // disposal 3 restored frame 1's result
        {4, 0, 0, green}, {4, 5, 5, blue},
    };
    for (const Expect& e : expect)
        EXPECT_EQ(source->imageAt(e.frame)->bitmap()->pixel(e.x, e.y), e.colour) << e.frame << " " << e.x;
    // Going back restarts the cursor.
    EXPECT_EQ(source->imageAt(1)->bitmap()->pixel(3, 3), green);

    // No looping extension: no LoopCount; a JPEG is no GIF.
    auto once = ImageSource::create(gifBytes(8, 8, palette, {frames[0]}, -1));
    EXPECT_FALSE(once->properties()[prop::kGIFDictionary].contains(prop::kLoopCount));
    EXPECT_NE(ImageSource::create(jpegBytes(*testCard(8, 8, false), 80, false))->format(), ImageFormat::Gif);

    // Cut inside frame 3: four frames are known, the fourth partial.
    const Bytes cut(gif.begin(), gif.end() - 20);
    auto partial = ImageSource::create(cut);
    EXPECT_EQ(partial->count(), 4u);
    EXPECT_NE(partial->imageAt(3), nullptr);
    // Index 4 lies past the count of 4 and gives null.
    EXPECT_EQ(partial->imageAt(4), nullptr);
}

TEST(CodecTest, AnimatedWebpFramesAndLoopCount) {
    std::vector<std::shared_ptr<Bitmap>> frames;
    for (uint32_t c : {0xffff0000u, 0xff00ff00u, 0xff0000ffu}) {
        auto b = Bitmap::create(16, 16, true);
        // 256 is 16 x 16: the fill treats the rows as one run of pixels with no padding between
        // them.
        std::fill_n(b->pixels(), 256, c);
        frames.push_back(b);
    }
    // The arguments are 70 milliseconds for each frame and 3 loops; the delay is read back in
    // seconds, as 0.07.
    auto source = ImageSource::create(webpAnimated(frames, 70, 3));
    ASSERT_EQ(source->count(), 3u);
    EXPECT_EQ(source->properties()[prop::kWebPDictionary][prop::kLoopCount].asInt64(), 3);
    EXPECT_DOUBLE_EQ(*source->propertiesAt(1)[prop::kWebPDictionary][prop::kUnclampedDelayTime].asDouble(), 0.07);
    // The last frame is asked for before the first, so this also covers stepping backwards.
    EXPECT_EQ(source->imageAt(2)->bitmap()->pixel(8, 8), 0xff0000ffu);
    EXPECT_EQ(source->imageAt(0)->bitmap()->pixel(8, 8), 0xffff0000u);
    // A one-shot decode of an animation gives its first frame, here red.
    EXPECT_EQ(ImageDecoder::decodeBitmap(webpAnimated(frames, 70, 0)).bitmap->pixel(0, 0), 0xffff0000u);
}

// Raising the JPEG quality must make the file strictly larger and the error no worse at each step.
// PNG must give back exact pixels whatever the effort.
TEST(CodecTest, JpegQualityAndPngRoundTrip) {
    const ImagePtr card = Image::create(testCard(96, 64, false));
    size_t previous = 0;
    // Starts far above any possible difference, so the first quality passes the comparison and
    // only sets the mark for the next.
    double previousError = 1e9;
    for (double q : {0.0, 0.3, 0.6, 0.9, 1.0}) {
        const auto bytes = ImageEncoder::jpeg(*card, q);
        ASSERT_TRUE(bytes);
        EXPECT_GT(bytes->size(), previous) << q;
        previous = bytes->size();
        const double error = meanDifference(*ImageDecoder::decodeBitmap(*bytes).bitmap, *card->bitmap());
        EXPECT_LE(error, previousError) << q;
        previousError = error;
    }
    // After the loop this holds the error at quality 1.0.
    EXPECT_LT(previousError, 2.0);

    const ImagePtr alpha = Image::create(testCard(40, 30, true));
    const auto png = ImageEncoder::png(*alpha);
    ASSERT_TRUE(png);
    const DecodedBitmap back = ImageDecoder::decodeBitmap(*png);
    EXPECT_EQ(maxDifference(*back.bitmap, *alpha->bitmap()), 0);
    // The same pixels give the same bytes, also after a round trip.
    EXPECT_EQ(*ImageEncoder::png(*alpha), *png);
    // The encoder's output depends on the pixels alone, not on whether the bitmap was drawn or
    // decoded.
    EXPECT_EQ(*ImageEncoder::png(*Image::create(back.bitmap)), *png);
    // A quick picture keeps every pixel too, in more bytes.
    const auto quick = ImageEncoder::png(*alpha, PngCodec::Effort::Quick);
    ASSERT_TRUE(quick);
    EXPECT_EQ(maxDifference(*ImageDecoder::decodeBitmap(*quick).bitmap, *alpha->bitmap()), 0);
    EXPECT_GT(quick->size(), png->size());
    // An opaque image is written without alpha and stays opaque.
    const auto opaquePng = ImageEncoder::png(*card);
    EXPECT_TRUE(ImageDecoder::decodeBitmap(*opaquePng).bitmap->isOpaque());
    // Both cards are 96 x 64, so the comparison shows what leaving out the alpha channel saves.
    EXPECT_LT(opaquePng->size(), ImageEncoder::png(*Image::create(testCard(96, 64, true)))->size());
}

namespace {
// Mixes text (some of it not ASCII), integers, fractions, a negative number and lists, so that
// each kind of value passes through the writer and the reader. The pixel dimensions match the 96 x
// 64 card used below.
base::Value sampleMetadata() {
    base::Dictionary tiff{{"Make", "凯沃"},
                          {"Model", "Phone 4"},
                          {"Orientation", 6},
                          {"XResolution", 72},
                          {"DateTime", "2013:05:01 10:20:30"}};
    base::Dictionary exif{{"UserComment", "xml_user_comment"},
                          {"DateTimeOriginal", "2013:05:01 10:20:30"},
                          {"ExifVersion", base::Array{2, 2, 1}},
                          {"ISOSpeedRatings", base::Array{100}},
                          {"FNumber", 2.4},
                          {"ExposureTime", 1.0 / 60},
                          {"ExposureBiasValue", -0.5},
                          {"Flash", 16},
                          {"PixelXDimension", 96},
                          {"PixelYDimension", 64}};
    base::Dictionary gps{
        {"LatitudeRef", "N"},      {"Latitude", 31.2304},       {"LongitudeRef", "E"},
        {"Longitude", 121.4737},   {"AltitudeRef", 0},          {"Altitude", 12.5},
        {"TimeStamp", "10:20:30"}, {"DateStamp", "2013:05:01"}, {"GPSVersion", base::Array{2, 2, 0, 0}}};
    return base::Value(base::Dictionary{{"{TIFF}", tiff}, {"{Exif}", exif}, {"{GPS}", gps}});
}

// Compares just the three metadata folders, since a read file also has properties such as its
// pixel size. Equal entry counts together with every written key being found mean that nothing was
// lost and nothing was added.
void expectSameMetadata(const base::Value& written, const base::Value& read) {
    for (const char* folder : {"{TIFF}", "{Exif}", "{GPS}"}) {
        const base::Dictionary& w = written[folder].asDictionary();
        const base::Dictionary& r = read[folder].asDictionary();
        EXPECT_EQ(w.size(), r.size()) << folder;
        for (const auto& [key, value] : w) {
            SCOPED_TRACE(std::string(folder) + " " + key);
            // EXIF stores fractions as a pair of integers, so a value such as 1/60 may come back
            // slightly changed and gets a small margin. Everything else must match exactly.
            if (value.isDouble())
                EXPECT_NEAR(*r.find(key).asDouble(), *value.asDouble(), 1e-7);
            else
                EXPECT_EQ(r.find(key), value);
        }
    }
}
} // namespace

TEST(CodecTest, ExifTiffAndGpsWrittenIntoJpegReadBackEqual) {
    const ImagePtr card = Image::create(testCard(96, 64, false));
    const base::Value metadata = sampleMetadata();
    const auto jpeg = ImageEncoder::jpeg(*card, 0.9, metadata);
    ASSERT_TRUE(jpeg);
    auto source = ImageSource::create(*jpeg);
    const base::Value read = source->propertiesAt(0);
    expectSameMetadata(metadata, read);
    // The value written inside the TIFF folder also appears at the top level of the properties.
    EXPECT_EQ(read[prop::kOrientation].asInt64(), 6);
    // The decoder hands the orientation to the image.
    EXPECT_EQ(ImageDecoder::decode(*jpeg)->orientation(), ImageOrientation::Right);
    EXPECT_EQ(ImageDecoder::readHeader(*jpeg)->exifOrientation, 6);

    // Writing into existing bytes leaves the pixels' bytes alone and replaces an older block.
    const auto plain = ImageEncoder::jpeg(*card, 0.9);
    const auto spliced = Exif::writeIntoJpeg(*plain, metadata);
    ASSERT_TRUE(spliced);
    EXPECT_EQ(Bytes(spliced->end() - 200, spliced->end()), Bytes(plain->end() - 200, plain->end()));
    base::Value changed = metadata;
    base::Value exif = changed["{Exif}"];
    // If the older block were kept, or read first, the former comment would come back and the
    // comparison below would fail.
    exif.set("UserComment", "中文说明");
    changed.set("{Exif}", exif);
    const auto again = Exif::writeIntoJpeg(*spliced, changed);
    expectSameMetadata(changed, ImageSource::create(*again)->propertiesAt(0));
    // The bytes are searched as a string with explicit lengths, because the marker contains zero
    // bytes at which a plain C string would end. First and last match at the same place means a
    // single occurrence.
    const std::string text(again->begin(), again->end());
    EXPECT_EQ(text.find(std::string("Exif\0\0", 6)), text.rfind(std::string("Exif\0\0", 6))); // one block

    // A GPS-only dictionary writes a GPS block alone; nothing known writes nothing.
    const base::Value gpsOnly(base::Dictionary{{"{GPS}", metadata["{GPS}"]}});
    // Starts from the plain file, so no EXIF folder from an earlier write can turn up in the
    // result.
    const base::Value readGps = ImageSource::create(*Exif::writeIntoJpeg(*plain, gpsOnly))->propertiesAt(0);
    EXPECT_FALSE(readGps.contains("{Exif}"));
    EXPECT_NEAR(*readGps["{GPS}"]["Latitude"].asDouble(), 31.2304, 1e-7);
    EXPECT_FALSE(Exif::build(base::Value(base::Dictionary{{"{Exif}", base::Dictionary{{"Unknown", 1}}}})));

    // EXIF in a WebP file is read too.
    const auto block = Exif::build(metadata);
    // Skips six bytes, the length of the "Exif\0\0" marker searched for above, and passes on the
    // rest. The picture is 16 x 16 while the metadata says 96 x 64, so the test also shows that
    // the stored dimensions come back as written.
    const Bytes webp = webpExtended(*testCard(16, 16, true), Bytes(block->begin() + 6, block->end()));
    expectSameMetadata(metadata, ImageSource::create(webp)->propertiesAt(0));
}

// An animation costs its screen area times its number of frames: three frames of 8 x 8 come to 192
// pixels, so a budget of 192 passes and 191 does not. The size of the single frames does not lower
// the cost.
TEST(CodecTest, AnimationsPastTheBudgetGiveNoFrame) {
    const std::vector<uint32_t> palette = {0xFF0000, 0x00FF00};
    // Each frame is a single pixel on a side x side screen, which keeps the file tiny while every
    // composed picture is full size.
    auto screen = [&](int side, int count) {
        return gifBytes(side, side, palette, std::vector<GifFrame>(size_t(count), {0, 0, 1, 1, {1}, 5}), 0);
    };
    std::vector<std::shared_ptr<Bitmap>> webpFrames;
    for (uint32_t colour : {0xffff0000u, 0xff00ff00u, 0xff0000ffu}) {
        webpFrames.push_back(Bitmap::create(8, 8, true));
        std::fill_n(webpFrames.back()->pixels(), 64, colour);
    }
    struct Case {
        const char* name;
        Bytes bytes;
        int64_t budget;
        bool refused;
    } cases[] = {
        {"five frames of 4096 x 4096", screen(4096, 5), kMaxAnimationPixels, true},
        {"one frame of 4096 x 4096", screen(4096, 1), kMaxAnimationPixels, false},
        {"three of 8 x 8 within", screen(8, 3), 192, false},
        {"three of 8 x 8 past", screen(8, 3), 191, true},
        {"webp within", webpAnimated(webpFrames, 50, 0), 192, false},
        {"webp past", webpAnimated(webpFrames, 50, 0), 191, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodeOptions options;
        options.maxAnimationPixels = c.budget;
        auto source = ImageSource::create(c.bytes, options);
        EXPECT_EQ(source->animationError(), c.refused ? DecodeError::TooLarge : DecodeError::None);
        // A refusal covers all the frames, the first one included, though the count is still
        // reported.
        for (size_t i = 0; i < source->count(); ++i)
            EXPECT_EQ(source->imageAt(i) == nullptr, c.refused) << i;
        // Run only for the small refused cases. Frame 0 still gives a thumbnail when the animation
        // is over budget, but later frames do not.
        if (c.refused && c.budget < 1000) {
            EXPECT_TRUE(source->thumbnailAt(0, 4)) << "a thumbnail is one picture";
            EXPECT_FALSE(source->thumbnailAt(1, 4));
        }
    }
    // Under 200 bytes of file ask for 5 x 4096 x 4096 = 83,886,080 pixels, so the file's size says
    // nothing about the cost of playing it.
    EXPECT_LT(screen(4096, 5).size(), 200u);
}

TEST(CodecTest, AFrameCursorStopsCopyingAHugeCanvasOverAndOver) {
    // Every frame handed out copies the whole 2048 x 2048 screen, however small the frame itself.
    const Bytes gif = gifBytes(2048, 2048, {0xFF0000, 0x00FF00}, std::vector<GifFrame>(40, {0, 0, 1, 1, {1}, 5}), 0);
    DecodeOptions options;
    // Exactly one screen, 4,194,304 pixels, so the canvas itself is allowed and only the repeated
    // copying can lead to a refusal.
    options.maxPixels = int64_t(2048) * 2048;
    GifCodec cursor(gif, options);
    size_t copied = 0;
    DecodedBitmap last;
    // Frames are taken in order until one comes back without a bitmap; the result of that last
    // call is kept for its error code.
    for (size_t i = 0; i < 40; ++i) {
        last = cursor.frame(i);
        if (!last.bitmap)
            break;
        ++copied;
    }
    // The exact stopping point is left open: at least one frame must be delivered, but not all 40,
    // which would copy 167,772,160 pixels.
    EXPECT_GT(copied, 0u);
    EXPECT_LT(copied, 40u);
    EXPECT_EQ(last.error, DecodeError::TooLarge);
}

TEST(CodecTest, HostileInputFailsCleanly) {
    const auto card = testCard(32, 32, true);
    // Takes the bytes by value and returns the changed copy, so calls can be nested and the
    // original file stays intact for the next case. PNG stores its numbers with the high byte
    // first.
    auto patch32be = [](Bytes b, size_t at, uint32_t v) {
        b[at] = uint8_t(v >> 24);
        b[at + 1] = uint8_t(v >> 16);
        b[at + 2] = uint8_t(v >> 8);
        b[at + 3] = uint8_t(v);
        return b;
    };
    // The byte order is a parameter because JPEG stores its sizes high byte first and GIF low byte
    // first.
    auto patch16 = [](Bytes b, size_t at, uint16_t v, bool bigEndian) {
        b[at] = uint8_t(bigEndian ? v >> 8 : v);
        b[at + 1] = uint8_t(bigEndian ? v : v >> 8);
        return b;
    };
    const Bytes png = pngBytes(*card);
    // The header's checksum must stay right, or the decoder stops at the checksum.
    auto withIhdrCrc = [](Bytes b) {
        // The checksum covers the chunk's type and data, 4 + 13 = 17 bytes from offset 12, and is
        // stored right after them at offset 29.
        const uint32_t crc = uint32_t(crc32(0, &b[12], 17));
        b[29] = uint8_t(crc >> 24);
        b[30] = uint8_t(crc >> 16);
        b[31] = uint8_t(crc >> 8);
        b[32] = uint8_t(crc);
        return b;
    };
    const Bytes jpeg = jpegBytes(*card, 80, false);
    // The 1024 indices are 32 x 32, one for each pixel.
    const Bytes gif = gifBytes(32, 32, {0, 0xFFFFFF}, {{0, 0, 32, 32, std::vector<uint8_t>(1024, 1), 5}}, 0);
    const Bytes bmp = bmpBytes(*card, 24);
    // Looks for the baseline frame header (FF C0), starting after the two-byte start marker. The
    // file must be written non-progressive, since the scan has no other end. Height lies 5 bytes
    // and width 7 bytes past the marker.
    size_t sof = 2;
    while (!(jpeg[sof] == 0xFF && jpeg[sof + 1] == 0xC0))
        ++sof;

    // Each case damages one aspect of a good file and names the exact error expected. In the PNG,
    // width and height are at offsets 16 and 20, and 33 is the length of the following chunk,
    // outside the header's checksum. 60000 x 60000 is 3,600,000,000, more than a signed 32-bit
    // product can hold.
    struct Case {
        const char* name;
        Bytes bytes;
        DecodeError error;
    } cases[] = {
        {"png huge", withIhdrCrc(patch32be(patch32be(png, 16, 60000), 20, 60000)), DecodeError::TooLarge},
        {"png zero width", withIhdrCrc(patch32be(png, 16, 0)), DecodeError::Corrupt},
        {"png chunk length", patch32be(png, 33, 0xFFFFFFF0u), DecodeError::Corrupt},
        {"jpeg huge", patch16(patch16(jpeg, sof + 5, 65000, true), sof + 7, 65000, true), DecodeError::TooLarge},
        {"jpeg zero height", patch16(jpeg, sof + 5, 0, true), DecodeError::Truncated},
        {"gif huge screen", patch16(patch16(gif, 6, 65535, false), 8, 65535, false), DecodeError::TooLarge},
        {"gif zero screen", patch16(gif, 6, 0, false), DecodeError::Corrupt},
        {"bmp huge",
         [&] {
             // The width is a little-endian number at offset 18, so its highest byte is b[21], and
             // 0x40 there gives 0x40000000.
             Bytes b = bmp;
             b[18] = b[19] = b[20] = 0;
             b[21] = 0x40; // 1 << 30 pixels wide
             return b;
         }(),
         DecodeError::TooLarge},
        {"bmp rle",
         [&] {
             // Offset 30 holds the compression method, where 1 stands for run-length encoding.
             Bytes b = bmp;
             b[30] = 1;
             return b;
         }(),
         DecodeError::Unsupported},
        {"riff webp garbage", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'L', 1, 2},
         DecodeError::Corrupt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedBitmap d = ImageDecoder::decodeBitmap(c.bytes);
        // Unlike the truncated files above, these must give no bitmap at all, not even a partial
        // one, and ImageSource must refuse them as well.
        EXPECT_EQ(d.bitmap, nullptr);
        EXPECT_EQ(d.error, c.error);
        EXPECT_EQ(ImageSource::create(c.bytes)->imageAt(0), nullptr);
    }

    // Flipped bytes anywhere never crash; whatever decodes has the declared size.
    const Bytes webp = webpLossless(*card);
    for (const Bytes* file : {&png, &jpeg, &gif, &bmp, &webp}) {
        for (size_t at = 0; at < file->size(); at += 7) {
            Bytes damaged = *file;
            // XOR with a non-zero value always changes the byte. Steps of 7 spread the damage over
            // headers, tables and pixel data without trying each position.
            damaged[at] ^= 0x5A;
            const DecodedBitmap d = ImageDecoder::decodeBitmap(damaged);
            if (d.bitmap) {
                // The width is widened before multiplying, so a large size cannot overflow and
                // slip under the limit.
                EXPECT_LE(int64_t(d.bitmap->width()) * d.bitmap->height(), kMaxImagePixels);
            }
            auto s = ImageSource::create(damaged);
            // The results are dropped, as only getting through the calls matters. Three frames are
            // enough, and the cap keeps a damaged file with many frames from slowing the test.
            for (size_t i = 0; i < std::min<size_t>(s->count(), 3); ++i)
                s->imageAt(i);
            s->propertiesAt(0);
        }
    }
}
