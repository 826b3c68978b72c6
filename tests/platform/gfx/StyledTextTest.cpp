// Styled text with the fixed face at 15: Latin 7.5 wide, Chinese 15, ascent 11.25, descent 3.75, leading 3.75,
// so a line of text is 18.75 high. The sheet gives emoticon images a margin of 2 above and -1 below, as the
// chat sheet does: a 19 x 19 emoticon stands 20 above the baseline.
#include "platform/gfx/StyledText.h"

#include <gtest/gtest.h>

namespace gfx {
namespace {

class TestSheet : public StyleSheet {
public:
    std::optional<Style> styleNamed(std::string_view name, unsigned state) const override {
        Style style;
        if (name == "emotionImage") {
            style.box = BoxStyle{{2, 0, -1, 0}, {}};
            return style;
        }
        if (name == "big") {
            style.text = TextStyle{};
            style.text->font = Font::fixedFont(30);
            style.text->color = Color::redColor();
            return style;
        }
        if (name == "linkText") {
            style.text = TextStyle{};
            style.text->color = state == kStyleHighlighted ? Color::whiteColor() : Color::rgb255(9, 108, 220);
            return style;
        }
        return StyleSheet::styleNamed(name, state);
    }
};

class StyledTextTest : public testing::Test {
protected:
    void SetUp() override { StyleSheet::setGlobalStyleSheet(std::make_shared<TestSheet>()); }
    void TearDown() override { StyleSheet::setGlobalStyleSheet(nullptr); }

    static StyledText laidOut(StyledText text, double width) {
        text.setFont(Font::fixedFont(15));
        text.setWidth(width);
        return text;
    }
};

using Kind = StyledTextNode::Kind;

TEST_F(StyledTextTest, ParsesTheMarkupSubset) {
    auto text = StyledText::fromXHTML("a<br>b<a href=\"http://kaiwo.com/u/1\">链接</a>"
                                      "<img width=\"19\" height=\"19\" class=\"emotionImage\" src=\"bundle://e.gif\"/>"
                                      "&amp;&nbsp;&#x4e2d;&hellip;<span class=\"big\">x</span><blink>y</blink>");
    ASSERT_TRUE(text);
    const auto& nodes = text->nodes();
    ASSERT_EQ(nodes.size(), 8u);
    EXPECT_EQ(nodes[0].text, "a");
    EXPECT_EQ(nodes[1].kind, Kind::LineBreak);
    EXPECT_EQ(nodes[2].text, "b");
    EXPECT_EQ(nodes[3].kind, Kind::Link);
    EXPECT_EQ(nodes[3].url, "http://kaiwo.com/u/1");
    ASSERT_EQ(nodes[3].children.size(), 1u);
    EXPECT_EQ(nodes[3].children[0].text, "链接");
    EXPECT_EQ(nodes[4].kind, Kind::Image);
    EXPECT_EQ(nodes[4].url, "bundle://e.gif");
    EXPECT_EQ(nodes[4].className, "emotionImage");
    EXPECT_EQ(nodes[4].width, 19);
    EXPECT_EQ(nodes[4].height, 19);
    EXPECT_EQ(nodes[5].text, "&\xc2\xa0中…");
    EXPECT_EQ(nodes[6].kind, Kind::Span);
    EXPECT_EQ(text->plainText(), "a\nb链接&\xc2\xa0中…xy");
    EXPECT_EQ(text->links().size(), 1u);
}

TEST_F(StyledTextTest, BareUrlsBecomeLinks) {
    auto text = StyledText::fromXHTML(
        "看 http://kaiwo.com/a?b=1. 和 www.kaiwo.cn<a href=\"http://x.cn/\">http://y.cn/</a>", false, true);
    ASSERT_TRUE(text);
    const auto& nodes = text->nodes();
    ASSERT_EQ(nodes.size(), 5u);
    EXPECT_EQ(nodes[1].kind, Kind::Link);
    EXPECT_EQ(nodes[1].url, "http://kaiwo.com/a?b=1");
    EXPECT_EQ(nodes[2].text, ". 和 ");
    EXPECT_EQ(nodes[3].url, "http://www.kaiwo.cn");
    EXPECT_EQ(nodes[3].children[0].text, "www.kaiwo.cn");
    EXPECT_EQ(nodes[4].url, "http://x.cn/"); // an anchor keeps its own address
    const StyledText plain = StyledText::fromText("see https://a.cn/x\nnext", true, true);
    ASSERT_EQ(plain.nodes().size(), 4u);
    EXPECT_EQ(plain.nodes()[1].url, "https://a.cn/x");
    EXPECT_EQ(plain.nodes()[2].kind, Kind::LineBreak);
}

TEST_F(StyledTextTest, BadMarkupIsRefusedNotFatal) {
    for (const char* bad :
         {"a < b", "<a href='x'>open", "</b>", "&bogus;", "<img src='a' width='1'>", "\xff<br/>", "<x><y></x></y>"})
        EXPECT_FALSE(StyledText::fromXHTML(bad)) << bad;
    EXPECT_TRUE(StyledText::fromText("\xff\xfe").nodes().empty());
    const StyledText empty = laidOut(*StyledText::fromXHTML(""), 100);
    EXPECT_EQ(empty.height(), 0);
    EXPECT_FALSE(empty.linkAt({1, 1}));
    // A size that is not a number leaves the image empty.
    auto odd = StyledText::fromXHTML("<img src='a' width='-5' height='nan'/>");
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->nodes()[0].width, 0);
    EXPECT_EQ(laidOut(*odd, 0).height(), 0);
}

TEST_F(StyledTextTest, HeightAtAWidth) {
    // "你好世界" is 60 wide and "linkok" 45; the line may break between them only.
    const StyledText text = laidOut(*StyledText::fromXHTML("你好世界<a href=\"http://a.b/\">link</a>ok"), 90);
    EXPECT_EQ(text.size(), Size(60, 37.5));

    // An emoticon raises its line to 20 above the baseline: 20 + 3.75 + 3.75.
    const StyledText emoticon =
        laidOut(*StyledText::fromXHTML(
                    "你好<img src=\"bundle://s.gif\" width=\"19\" height=\"19\" class=\"emotionImage\"/>世界"),
                200);
    EXPECT_EQ(emoticon.size(), Size(79, 27.5));

    // Line breaks, blocks and the named text style of a span (fixed 30: a line of 37.5).
    EXPECT_EQ(laidOut(StyledText::fromText("a\nb", true), 100).height(), 37.5);
    EXPECT_EQ(laidOut(StyledText::fromText("a\nb", false), 100).height(), 18.75);
    EXPECT_EQ(laidOut(*StyledText::fromXHTML("<div>a</div>b"), 100).height(), 37.5);
    EXPECT_EQ(laidOut(*StyledText::fromXHTML("a<span class=\"big\">b</span>"), 100).size(), Size(22.5, 37.5));
}

TEST_F(StyledTextTest, LinkHitTests) {
    // At a width of 60 (eight letters) the long link word goes to a line of its own and is cut there:
    // "ab " | "cdefghij" | "kl mn".
    const StyledText text = laidOut(*StyledText::fromXHTML("ab <a href=\"http://l.cn/\">cdefghijkl</a> mn"), 60);
    EXPECT_EQ(text.size(), Size(60, 56.25));
    ASSERT_EQ(text.links().size(), 1u);
    EXPECT_EQ(text.links()[0].url, "http://l.cn/");
    EXPECT_EQ(text.rectsForLink(0), (std::vector<Rect>{{0, 18.75, 60, 15}, {0, 37.5, 15, 15}}));
    struct {
        Point point;
        std::optional<size_t> link;
    } hits[] = {
        {{10, 5}, std::nullopt}, // "ab"
        {{30, 20}, 0},
        {{59, 33.7}, 0},
        {{5, 40}, 0},
        {{16, 40}, std::nullopt}, // the space after "kl"
        {{30, 40}, std::nullopt}, // "mn"
        {{5, 34}, std::nullopt},  // between the lines
        {{-1, 20}, std::nullopt},
    };
    for (const auto& h : hits)
        EXPECT_EQ(text.linkAt(h.point), h.link) << h.point.x << "," << h.point.y;
    EXPECT_TRUE(text.rectsForLink(3).empty());
}

TEST_F(StyledTextTest, CentredTextMovesItsLinks) {
    StyledText text = *StyledText::fromXHTML("<a href=\"u\">ab</a>");
    text.setAlignment(TextAlignment::Center);
    text = laidOut(text, 100);
    EXPECT_EQ(text.rectsForLink(0), (std::vector<Rect>{{42.5, 0, 15, 15}}));
    EXPECT_EQ(text.linkAt({50, 5}), 0u);
    EXPECT_FALSE(text.linkAt({10, 5}));
}

} // namespace
} // namespace gfx
