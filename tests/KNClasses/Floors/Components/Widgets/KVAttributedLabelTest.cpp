// The attributed label: link styling, where a touch finds a link (following the laid-out lines, centred or
// extended), what a tap opens, the delegate's say, touches passing to the views behind, the highlight, and
// the text setters. The fixed-metrics face at 20 points makes every ASCII character 10 points wide and a line
// 25 high (ascent 15, descent 5, leading 5), so the points below are computed by hand.
#include "KNClasses/Floors/Components/Widgets/KVAttributedLabel.h"

#include "platform/device/UrlOpener.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Snapshot.h"
#include "tests/platform/ui/UiFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using gfx::Point;
using gfx::Rect;
using testing::ElementsAre;
using testing::IsEmpty;

const gfx::Font kFont = gfx::Font::fixedFont(20);
// Where the label sits in the window; a point of the label is this plus its own coordinates.
constexpr Point kOrigin{10, 100};

// The left half of character i on the first line, at the line's middle.
Point onChar(size_t i, double y = 10) {
    return {kOrigin.x + 10.0 * i + 2, kOrigin.y + y};
}

class RecordingDelegate : public KVAttributedLabelDelegate {
public:
    bool follow = true;
    std::vector<std::string> asked;

    bool attributedLabelShouldFollowLink(KVAttributedLabel&, const KVTextLink& link) override {
        asked.push_back(link.url);
        return follow;
    }
};

class KVAttributedLabelTest : public testsupport::UiTest {
protected:
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::Button> behind;
    int behindTaps = 0;

    void SetUp() override {
        window = showKeyWindow();
        behind = ui::Button::create(window->bounds());
        behind->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { ++behindTaps; });
        window->addSubview(behind);
    }

    KVAttributedLabelPtr makeLabel(const std::string& text, double height = 40) {
        auto label = KVAttributedLabel::create({kOrigin, {300, height}});
        label->setFont(kFont);
        label->setText(text);
        window->addSubview(label);
        return label;
    }
};

TEST_F(KVAttributedLabelTest, TapOnDetectedLinkOpensItsUrl) {
    makeLabel("go http://a.cn now"); // the link covers characters 3 to 13
    input().tap(onChar(3));
    input().tap(onChar(13));
    EXPECT_THAT(device::UrlOpener::opened(), ElementsAre("http://a.cn", "http://a.cn"));
    EXPECT_EQ(behindTaps, 0);
}

TEST_F(KVAttributedLabelTest, TouchOnPlainTextReachesTheViewBehindUnlessTheLabelCatchesAll) {
    auto label = makeLabel("go http://a.cn now");
    input().tap(onChar(16));
    EXPECT_EQ(behindTaps, 1);

    label->setOnlyCatchTouchesOnLinks(false);
    input().tap(onChar(16));
    EXPECT_EQ(behindTaps, 1);
    EXPECT_THAT(device::UrlOpener::opened(), IsEmpty());
}

TEST_F(KVAttributedLabelTest, TouchThatMovesOpensOnlyWhenItEndsCloseToItsStartOrOnTheSameLink) {
    auto label = makeLabel("aaaa bbbb cccc dddd");
    label->addCustomLink("http://x/a", {0, 4});
    label->addCustomLink("http://x/c", {10, 4});
    struct Move {
        Point from, to;
        bool opens;
    };
    const std::vector<Move> moves = {
        {onChar(3), onChar(3) + Point{12, 0}, false}, // off the link, 12 points away
        {onChar(3), onChar(3) + Point{8, 0}, true},   // off the link, 8 points away
        {onChar(3), onChar(3) + Point{0, 20}, false}, // below the line, 20 points away
        {onChar(0), onChar(10), false},               // onto the other link, 100 points away
        {onChar(0), onChar(3), true},                 // along the same link, 30 points away
    };
    for (const auto& move : moves) {
        device::UrlOpener::reset();
        input().down(move.from);
        input().move(move.to);
        input().up(move.to);
        EXPECT_EQ(device::UrlOpener::opened().size(), move.opens ? 1u : 0u) << move.to.x << "," << move.to.y;
        EXPECT_FALSE(label->activeLink());
    }
}

TEST_F(KVAttributedLabelTest, DelegateMayRefuseToFollowALink) {
    auto label = makeLabel("go http://a.cn now");
    auto delegate = std::make_shared<RecordingDelegate>();
    label->setDelegate(delegate);

    delegate->follow = false;
    input().tap(onChar(4));
    EXPECT_THAT(device::UrlOpener::opened(), IsEmpty());

    delegate->follow = true;
    input().tap(onChar(4));
    EXPECT_THAT(device::UrlOpener::opened(), ElementsAre("http://a.cn"));
    EXPECT_THAT(delegate->asked, ElementsAre("http://a.cn", "http://a.cn"));
}

TEST_F(KVAttributedLabelTest, CancelledTouchOpensNothing) {
    auto label = makeLabel("go http://a.cn now");
    input().down(onChar(4));
    ASSERT_TRUE(label->activeLink());
    input().cancel();
    EXPECT_FALSE(label->activeLink());
    EXPECT_THAT(device::UrlOpener::opened(), IsEmpty());
}

TEST_F(KVAttributedLabelTest, LinksAreFoundOnEveryLineWithinTheTouchSlop) {
    // 30 characters fit a line: the link does not, and starts the second line (box 25 to 45 below the top).
    auto label = makeLabel(std::string(28, 'a') + " http://b.cn", 60);
    label->setLineBreakMode(gfx::LineBreakMode::WordWrap);
    ASSERT_TRUE(label->linkAtPoint({22, 35}));
    EXPECT_EQ(label->linkAtPoint({22, 35})->url, "http://b.cn");
    EXPECT_TRUE(label->linkAtPoint({22, 49}));   // 4 points under the second line's box
    EXPECT_FALSE(label->linkAtPoint({22, 51}));  // 6 points under it
    EXPECT_FALSE(label->linkAtPoint({22, 10}));  // first line, plain text
    EXPECT_FALSE(label->linkAtPoint({128, 35})); // past the end of the line
}

TEST_F(KVAttributedLabelTest, CentredTextIsTouchedWhereItIsDrawn) {
    auto label = makeLabel("go http://a.cn now", 100);
    label->setCenterVertically(true);
    ASSERT_TRUE(ui::Snapshot::view(*label, 1));
    // One line of 25 in 100: the line's box runs from 37.5 to 57.5 below the top.
    EXPECT_EQ(label->drawingRect(), Rect(0, -37.5, 300, 100));
    input().tap(onChar(4, 10));
    EXPECT_EQ(behindTaps, 1);
    input().tap(onChar(4, 47));
    EXPECT_THAT(device::UrlOpener::opened(), ElementsAre("http://a.cn"));
}

TEST_F(KVAttributedLabelTest, ExtendBottomToFitGrowsTheDrawingRectangleDownwards) {
    // 28.16 points give a line of 35.2 in a label 20 high: 16 more, plus a margin of 10.
    auto label = makeLabel("abc", 20);
    label->setFont(gfx::Font::fixedFont(28.16));
    label->setExtendBottomToFit(true);
    ASSERT_TRUE(ui::Snapshot::view(*label, 1));
    EXPECT_EQ(label->drawingRect(), Rect(0, -26, 300, 46));
}

TEST_F(KVAttributedLabelTest, TouchedLinkIsHighlightedUntilTheFingerLifts) {
    auto label = makeLabel("go http://a.cn now");
    label->setHighlightedLinkColor(gfx::Color::redColor());
    const uint32_t red = gfx::pixel::argb(255, 255, 0, 0);
    const uint32_t white = gfx::pixel::argb(255, 255, 255, 255);
    // The highlight reaches one point before the link's first character; the space before is not lit.
    auto pixelAt = [&](int x, int y) { return ui::Snapshot::view(*label, 1)->bitmap()->pixel(x, y); };
    EXPECT_EQ(pixelAt(29, 10), white);

    input().down(onChar(4));
    EXPECT_EQ(pixelAt(29, 10), red);
    EXPECT_EQ(pixelAt(25, 10), white);
    input().up();
    EXPECT_EQ(pixelAt(29, 10), white);
}

TEST_F(KVAttributedLabelTest, LinksAreColouredAndUnderlinedOnACopy) {
    device::UrlOpener::registerScheme("tel");
    auto label = makeLabel("see a.com or 13812345678"); // link 4..8, number 13..23
    ASSERT_EQ(label->automaticallyAddLinksForType(), KVTextCheckingTypeLink | KVTextCheckingTypePhoneNumber);
    label->addCustomLink("http://x", {0, 3});
    label->addCustomLink("http://far", {40, 2}); // beyond the text: skipped, kept

    const auto styled = label->attributedTextWithLinks();
    ASSERT_TRUE(styled);
    for (size_t index : {0u, 4u, 13u}) {
        EXPECT_EQ(styled->attributesAt(index).foregroundColor, gfx::Color::blueColor()) << index;
        EXPECT_EQ(styled->attributesAt(index).underline, gfx::UnderlineStyle::Single) << index;
    }
    EXPECT_EQ(styled->attributesAt(10).foregroundColor, gfx::Color::blackColor());
    EXPECT_EQ(styled->attributesAt(10).underline, gfx::UnderlineStyle::None);
    EXPECT_EQ(label->customLinks().size(), 2u);
    // The stored text keeps its own attributes.
    EXPECT_EQ(label->attributedText()->attributesAt(4).underline, gfx::UnderlineStyle::None);
}

TEST_F(KVAttributedLabelTest, TelephoneNumbersAreNotLinksWhereTheDeviceCannotDial) {
    auto label = makeLabel("call 13812345678");
    EXPECT_EQ(label->automaticallyAddLinksForType(), KVTextCheckingTypeLink);
    EXPECT_FALSE(label->linkAtCharacterIndex(6));
    EXPECT_EQ(label->attributedTextWithLinks()->attributesAt(6).underline, gfx::UnderlineStyle::None);
}

TEST_F(KVAttributedLabelTest, DelegateChoosesColourAndUnderlinePerLink) {
    class Styling : public KVAttributedLabelDelegate {
    public:
        std::optional<LinkColor> colorForLink(const KVTextLink& link, gfx::UnderlineStyle& style) override {
            if (link.url == "http://a.com") {
                style = gfx::UnderlineStyle::None;
                return LinkColor{}; // no colour change
            }
            if (link.url == "http://b.com") {
                return gfx::Color::redColor(); // keeps the underline
            }
            return std::nullopt; // not chosen: the label's colour
        }
    };
    auto label = makeLabel("a.com b.com c.com");
    auto delegate = std::make_shared<Styling>();
    label->setDelegate(delegate);
    label->setLinkColor(gfx::Color::whiteColor());
    const auto styled = label->attributedTextWithLinks();
    EXPECT_EQ(styled->attributesAt(0).foregroundColor, gfx::Color::blackColor());
    EXPECT_EQ(styled->attributesAt(0).underline, gfx::UnderlineStyle::None);
    EXPECT_EQ(styled->attributesAt(6).foregroundColor, gfx::Color::redColor());
    EXPECT_EQ(styled->attributesAt(6).underline, gfx::UnderlineStyle::Single);
    EXPECT_EQ(styled->attributesAt(12).foregroundColor, gfx::Color::whiteColor());
}

TEST_F(KVAttributedLabelTest, DetectedLinkWinsTheLookupAndCustomLinkWinsTheStyle) {
    auto label = makeLabel("see a.com");
    label->addCustomLink("http://custom", {4, 5});
    label->setLinkColor(gfx::Color::redColor());
    EXPECT_EQ(label->linkAtCharacterIndex(5)->url, "http://a.com");
    label->setAutomaticallyAddLinksForType(0);
    EXPECT_EQ(label->linkAtCharacterIndex(5)->url, "http://custom");
    EXPECT_FALSE(label->linkAtCharacterIndex(9)); // the end is outside
}

TEST_F(KVAttributedLabelTest, TextSettersRebuildTheAttributedTextAndDropCustomLinks) {
    auto label = makeLabel("  one\r\ntwo \n");
    EXPECT_EQ(label->text(), "one\ntwo");
    EXPECT_EQ(label->attributedText()->utf8(), "one\ntwo");
    EXPECT_EQ(label->attributedText()->attributesAt(0).font, kFont);

    label->addCustomLink("http://x", {0, 3});
    label->setAttributedText(gfx::AttributedString::fromUtf8("other"));
    EXPECT_TRUE(label->customLinks().empty());

    label->setText("");
    EXPECT_FALSE(label->attributedText());
    EXPECT_EQ(label->sizeThatFits({300, 100}), gfx::Size(0, 0));

    label->setText("abcd");
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setTextColor(gfx::Color::redColor());
    const auto attributes = label->attributedText()->attributesAt(2);
    EXPECT_EQ(attributes.paragraphStyle->alignment, gfx::TextAlignment::Center);
    EXPECT_EQ(attributes.foregroundColor, gfx::Color::redColor());
    // Measured size rounded as floor(value + 1): 40 x 25.
    EXPECT_EQ(label->sizeThatFits({300, 100}), gfx::Size(41, 26));
}

} // namespace
