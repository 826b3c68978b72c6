// The markup parser of the markup-based text engine: processed text, records with UTF-16 ranges, and the
// records applied to a label.

#include "tests/KNClasses/Floors/RichText/Emoticons/EmoticonFixture.h"

#include "KNClasses/Floors/Components/Gif/KNGifImage.h"
#include "KNClasses/Floors/RichText/Emoticons/KNNMarkupAT.h"
#include "KNClasses/Floors/RichText/Emoticons/KNNMarkupEmotion.h"
#include "KNClasses/Floors/RichText/Emoticons/KNNMarkupHtmlLink.h"
#include "KNClasses/Floors/RichText/Emoticons/KNNMarkupLink.h"
#include "KNClasses/Floors/RichText/Emoticons/KNNMarkupParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks how marked-up text becomes display text plus records, and how those records then act on a
// label. The parser returns the original string, the shown string and the records in text order;
// each record knows its range in the shown string, counted in UTF-16 units. describe() flattens a
// record to one line so that whole lists can be compared. In the second test every record is
// handed a label that writes down its calls. Emoticon codes are resolved through the fixture's
// bundle, and links depend on the short-link host, so both must be in place before parsing.
class KNNMarkupParserTest : public ::testing::Test, protected emoticontest::EmoticonWorld {
protected:
    KNNMarkupParserTest() { KNNMarkupParser::setShortLinkHost("t.kelvor.cn"); }
    // The host is a static setting of the parser, so it is taken back after each test.
    ~KNNMarkupParserTest() override { KNNMarkupParser::setShortLinkHost(""); }
};

// A record as "<kind> <location>+<length> <currentStr>".
std::string describe(const KNNMarkupBase& record) {
    std::string kind = "base";
    if (dynamic_cast<const KNNMarkupAT*>(&record)) {
        kind = "at";
    } else if (dynamic_cast<const KNNMarkupEmotion*>(&record)) {
        // The anchor kind is tried before the plain link, so a record that fitted both casts would
        // be named by the narrower one.
        kind = "emotion";
    } else if (auto* html = dynamic_cast<const KNNMarkupHtmlLink*>(&record)) {
        kind = "html " + html->linkUrl();
    } else if (dynamic_cast<const KNNMarkupLink*>(&record)) {
        kind = "link";
    }
    // An emoticon has an empty currentStr, which is why its expected lines end in a space.
    return kind + " " + std::to_string(record.range().location) + "+" + std::to_string(record.range().length) + " " +
           record.currentStr();
}

TEST_F(KNNMarkupParserTest, TokensBecomeDisplayTextAndRecords) {
    struct Case {
        const char* text;
        const char* shown;
        std::vector<std::string> records;
    };
    // An emoticon code leaves the text, so its range is an empty place: "a(微笑)b" becomes "ab" with
    // 1+0. The smiley character takes two UTF-16 units, so both codes after it sit at 2. The link
    // after "see " starts at 4 and has 25 units: 18 up to the end of the host, 3 for "/ab", 2 for
    // the ideographs, 1 for the line break and 1 for the last character.
    const Case cases[] = {
        {"", "", {}},
        {"plain text 文字", "plain text 文字", {}},
        {"hi @小明(123) there", "hi @小明 there", {"at 3+3 123"}},
        // A name runs to the first parenthesized digits; an "@" without an id stays text.
        {"@a b(xy)\nc(42)!", "@a b(xy)\nc!", {"at 0+10 42"}},
        {"@x @y(7)", "@x @y", {"at 3+2 7"}},
        {"a(微笑)b", "ab", {"emotion 1+0 "}},
        {"😄(微笑)[jj07]", "😄", {"emotion 2+0 ", "emotion 2+0 "}},
        {"(没有)[al02]", "(没有)[al02]", {}},
        {"see http://t.kelvor.cn/ab中文\n下 end",
         "see http://t.kelvor.cn/ab中文\n下 end",
         {"link 4+25 http://t.kelvor.cn/ab中文\n下"}},
        {"http://tXkelvor.cn/a", "http://tXkelvor.cn/a", {"link 0+20 http://tXkelvor.cn/a"}},
        // A higher kind inside decides: a link with a bracketed part is looked up as a code and stays text.
        {"http://t.kelvor.cn/a(b) x", "http://t.kelvor.cn/a(b) x", {}},
        {"(http://t.kelvor.cn/x)", "(http://t.kelvor.cn/x)", {}},
        {"HTTP://t.kelvor.cn/x", "HTTP://t.kelvor.cn/x", {}},
        {"去<a class=\"k\" href=\"http://t.kelvor.cn/x1\">点这里</a>!",
         "去点这里!",
         {"html http://t.kelvor.cn/x1 1+3 点这里"}},
        // An anchor keeps its words, also over two lines.
        {"<a href='http://t.kelvor.cn/x'>a\nb</a>.", "a\nb.", {"html http://t.kelvor.cn/x 0+3 a\nb"}},
        {"<a href=\"http://other.cn/x\">o</a>", "<a href=\"http://other.cn/x\">o</a>", {}},
        {"a\r\nb\u2028c\rd", "a\nbcd", {}},
        // Broken bytes are read as U+FFFD, and ranges count them.
        {"\xff(微笑)\xfe@名(1)", "\uFFFD\uFFFD@名", {"emotion 1+0 ", "at 2+2 1"}},
    };
    for (const auto& c : cases) {
        const auto value = KNNMarkupParser::markupValueByProcessingMarkupInString(c.text);
        // The original is kept byte for byte, even where the shown text has other line breaks or
        // replaced bytes.
        EXPECT_EQ(value.originalStr, c.text);
        EXPECT_EQ(value.markupStr, c.shown) << c.text;
        std::vector<std::string> records;
        for (const auto& record : value.markupElements) {
            records.push_back(describe(*record));
        }
        // Compares number, order and content at once, so an extra record fails as well.
        EXPECT_EQ(records, c.records) << c.text;
    }
}

struct RecordingLabel : KNNMarkupLabelTarget {
    void addLink(const std::optional<std::string>& url, base::text::Range range) override {
        // A range may come without an address; it is written as "-" so that it still shows in the
        // list.
        calls.push_back("link " + url.value_or("-") + " " + std::to_string(range.location));
    }
    void insertImage(const KNNMarkupPicture& picture, size_t index) override {
        calls.push_back(std::string(picture.animated ? "animated" : "none") + " at " + std::to_string(index));
        if (picture.animated) {
            frames = picture.animated->images().size();
        }
    }
    // The label's own font, which sets the line height when a style brings no font.
    gfx::Font font() const override { return gfx::Font::fixedFont(10); }
    void setFont(const gfx::Font& font, base::text::Range) override {
        calls.push_back("font " + std::to_string(static_cast<int>(font.pointSize())));
    }
    void setTextColor(const gfx::Color&, base::text::Range) override { calls.push_back("color"); }
    // Kept apart from the calls, so the lists below name only font and colour while the height is
    // compared as a number.
    void setLineHeight(double height, base::text::Range) override { lineHeight = height; }

    std::vector<std::string> calls;
    size_t frames = 0;
    double lineHeight = 0;
};

TEST_F(KNNMarkupParserTest, RecordsApplyThemselvesToALabel) {
    // The file exists, so the code is recognized and taken out of the text, but it cannot be
    // decoded. The label therefore gets a picture without animation.
    writeFile(addBundlePicture("(微笑)"), "not a picture");
    // In the shown text the mention has 3 units, so the first link starts at 4. That link has 22
    // units, which puts the second at 27, and its 20 units plus a space put the emoticon at 48.
    const auto value = KNNMarkupParser::markupValueByProcessingMarkupInString(
        "@李娜(200000002) http://t.kelvor.cn/abc http://t.kelvor.cn/中 (微笑)");
    RecordingLabel label;
    for (const auto& record : value.markupElements) {
        record->prepareMarkupForLabel(label);
    }
    // The mention becomes an address made from its user id. The second link contains an ideograph,
    // so it keeps its range but has no address.
    EXPECT_EQ(label.calls, (std::vector<std::string>{"link zuzo://userid/200000002 0", "link http://t.kelvor.cn/abc 4",
                                                     "link - 27", "none at 48"}));

    // With the shipped pictures the emoticon is animated.
    KLBundle::setResourcePath(testsupport::sourcePath("resources"));
    label.calls.clear();
    // The records were parsed before the resource path changed, so the picture is looked up when a
    // record is applied and not while parsing.
    value.markupElements.back()->attributingWithText(label);
    EXPECT_EQ(label.calls, std::vector<std::string>{"animated at 48"});
    EXPECT_EQ(label.frames, 2u);

    // A style: font, colour, then the line height of the style's font (else the label's) plus the spacing.
    KNNMarkupBase styled;
    styled.setStyle(KNNMarkupStyle{gfx::Font::fixedFont(20), gfx::Color::white(1), 4});
    label.calls.clear();
    styled.prepareMarkupForLabel(label);
    EXPECT_EQ(label.calls, (std::vector<std::string>{"font 20", "color"}));
    EXPECT_DOUBLE_EQ(label.lineHeight, gfx::Font::fixedFont(20).lineHeight() + 4);
    // With neither font nor colour in the style, only the line height is set, so the two calls
    // recorded above remain the only ones.
    styled.setStyle(KNNMarkupStyle{std::nullopt, std::nullopt, 2});
    styled.prepareMarkupForLabel(label);
    EXPECT_DOUBLE_EQ(label.lineHeight, gfx::Font::fixedFont(10).lineHeight() + 2);
    styled.attributingWithText(label);
    EXPECT_EQ(label.calls.size(), 2u); // the base record adds nothing to a rich text
}

} // namespace
