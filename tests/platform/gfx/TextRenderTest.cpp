// Text drawn with the installed fonts, compared with a reviewed reference picture. The fonts come from the
// same Debian packages everywhere, so the glyphs match to within antialiasing noise. To write the reference
// again run the test with GFX_WRITE_REFERENCES=1, then look at the picture before committing it.
#include "platform/gfx/Framesetter.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/gfx/StyledText.h"
#include "platform/gfx/TextDrawing.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace gfx {
namespace {

TextAttributes attributes(const Font& font, const Color& color) {
    TextAttributes a;
    a.font = font;
    a.foregroundColor = color;
    return a;
}

ImagePtr solidSquare(const Color& color) {
    auto bitmap = Bitmap::create(19, 19, true);
    std::fill(bitmap->pixels(), bitmap->pixels() + 19 * 19, color.premultipliedArgb());
    return Image::create(bitmap);
}

ImagePtr renderSample() {
    auto context = Context::createImage({260, 160}, true, 1);
    context->setFillColor(Color::whiteColor());
    context->fillRect({0, 0, 260, 160});

    // A paragraph of Chinese and Latin with an underlined link, in a frame of a flipped context as the
    // screens draw frames.
    const Font font = Font::systemFont(15);
    AttributedString paragraph = AttributedString::fromUtf8("凯沃网：和朋友分享生活。Mixed English text, ",
                                                            attributes(font, Color::darkGrayColor()));
    TextAttributes link = attributes(font, Color::rgb255(9, 108, 220));
    link.underline = UnderlineStyle::Single;
    link.link = "http://kaiwo.com/";
    paragraph.append(AttributedString::fromUtf8("http://kaiwo.com/", link));
    paragraph.append(AttributedString::fromUtf8(" 欢迎！", attributes(font, Color::darkGrayColor())));
    const TextFrame frame = Framesetter(paragraph).createFrame({0, 0}, {10, 70, 240, 85});
    {
        Context::StateGuard guard(*context);
        context->translate(0, 160);
        context->scaleBy(1, -1);
        frame.draw(*context);
    }

    // A bold line cut at its end, in the context's colour.
    context->setFillColor(Color::redColor());
    TextDrawing::drawAtPoint(*context, "一行很长的文字会被截断 cut at the end of the line", {10, 95}, 240,
                             Font::boldSystemFont(14), LineBreakMode::TruncateTail);

    // Styled text with bold, an emoticon picture and a link.
    auto styled = StyledText::fromXHTML(
        "<b>粗体</b> 表情<img src=\"bundle://dot.gif\" width=\"19\" height=\"19\"/> 见 www.kaiwo.cn 好", true, true);
    if (!styled)
        return nullptr;
    styled->setFont(Font::systemFont(14));
    styled->setWidth(240);
    StyledText::setImageLoader([](const std::string& src) {
        return src == "bundle://dot.gif" ? solidSquare(Color::rgb255(240, 160, 0)) : nullptr;
    });
    styled->draw(*context, {10, 122});
    StyledText::setImageLoader(nullptr);
    return context->image();
}

TEST(TextRender, ParagraphMatchesReference) {
    const ImagePtr image = renderSample();
    ASSERT_TRUE(image);
    const auto path = testsupport::sourcePath("tests/data/gfx/text_paragraph.png");
    if (std::getenv("GFX_WRITE_REFERENCES")) {
        const auto png = ImageEncoder::png(*image);
        ASSERT_TRUE(png);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
    }
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const ImagePtr reference = ImageDecoder::decode(bytes);
    ASSERT_TRUE(reference) << path;
    ASSERT_EQ(reference->pixelWidth(), image->pixelWidth());
    ASSERT_EQ(reference->pixelHeight(), image->pixelHeight());

    // Antialiasing may differ slightly; glyphs in other places may not.
    const auto& a = *image->bitmap();
    const auto& b = *reference->bitmap();
    size_t differing = 0;
    double total = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            int worst = 0;
            for (int shift : {0, 8, 16, 24}) {
                const int d = std::abs(int((a.pixel(x, y) >> shift) & 0xFF) - int((b.pixel(x, y) >> shift) & 0xFF));
                worst = std::max(worst, d);
                total += d;
            }
            if (worst > 40)
                ++differing;
        }
    }
    const double pixels = double(a.width()) * a.height();
    EXPECT_LT(double(differing) / pixels, 0.002) << differing << " pixels differ";
    EXPECT_LT(total / (pixels * 4), 1.0);

    // The picture shows something in each of the three parts.
    auto inked = [&](int top, int bottom) {
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != 0xFFFFFFFF)
                    return true;
        return false;
    };
    EXPECT_TRUE(inked(5, 90));
    EXPECT_TRUE(inked(95, 115));
    EXPECT_TRUE(inked(122, 160));
}

} // namespace
} // namespace gfx
