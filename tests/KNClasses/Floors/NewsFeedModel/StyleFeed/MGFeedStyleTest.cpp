// Feed styles: the value syntaxes of style attributes, a style file read into its component tree, the styles of
// a folder registered by name, and the styles that ship with the client chosen by feed type.

#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MGFeedStyleFactory.h"
#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MGFeedStyleManager.h"

#include "platform/base/AtomicFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Element = MGFeedStyleElement;
using Margin = MGFeedStyleElement::Rect;

// A style attribute is parsed on its own by the static functions of the element class, and a whole
// file is then parsed by the factory, which builds the component tree from those values. A bad
// value costs only its own attribute, while XML that is not well-formed costs the whole style. The
// manager reads a folder once when it is built, keeps the styles by their name attribute, and
// answers a feed type with the style of the name that belongs to it.
TEST(MGFeedStyleValuesTest, Colours) {
    struct Case {
        const char* value;
        // Left empty where the text is no colour at all, which differs from a transparent one:
        // "rgba(,,,)" does match and gives four zeros.
        std::optional<gfx::Color> colour;
    };
    const std::vector<Case> cases = {
        {"rgba(1,0,0,1)", gfx::Color::redColor()},
        {"RGBA(1,0,0,1)", gfx::Color::redColor()},                   // letter case ignored
        {"rgba(0.5,0.5,0.5,1)", std::nullopt},                       // no decimal points
        {"rgba(1, 0, 0, 1)", std::nullopt},                          // no blanks
        {"rgba(1,1,1,1)", gfx::Color::whiteColor()},                 // components are not scaled
        {"rgba(255,0,255,200)", gfx::Color(1, 0, 1, 1)},             // and clamp at 1
        {"rgba(,,,)", gfx::Color(0, 0, 0, 0)},                       // empty runs are 0
        {"x rgba(0,1,0,1) rgba(0,0,1,1)", gfx::Color::greenColor()}, // the first match anywhere
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        // The text is printed with a failure, as the row could not be told from the colours alone.
        EXPECT_EQ(base::optionalOf(Element::parseColorAttribute(c.value)), c.colour) << c.value;
    }
}

TEST(MGFeedStyleValuesTest, FontsMarginsFlagsAndKinds) {
    const auto font = Element::parseFontAttribute("Helvetica-14");
    ASSERT_TRUE(font);
    EXPECT_EQ(font->fontName(), "Helvetica");
    EXPECT_EQ(font->pointSize(), 14);
    // Only up to the first hyphen: the name before it, no size digits after it.
    const auto twoHyphens = Element::parseFontAttribute("Helvetica-Bold-14");
    ASSERT_TRUE(twoHyphens);
    EXPECT_EQ(twoHyphens->fontName(), "Helvetica");
    // The size is read right after the first hyphen, where "Bold-14" has no digits, so it is 0.
    // The result is still a font and not a failure.
    EXPECT_EQ(twoHyphens->pointSize(), 0);
    // Two ways to get no font: a face the system does not have, and a text without a hyphen.
    EXPECT_FALSE(Element::parseFontAttribute("NoSuchFace-12"));
    EXPECT_FALSE(Element::parseFontAttribute("Helvetica 14"));

    // The numbers run clockwise from the top: 1 is top, 2 right, 3 bottom, 4 left. The struct
    // lists its fields in another order, so they are named here.
    EXPECT_EQ(Element::parseMarginAttribute("1,2,3,4"), (Margin{.top = 1, .left = 4, .bottom = 3, .right = 2}));
    // A blank after a comma breaks the pattern, and the result is a margin of zeros, which a
    // caller cannot tell from a written "0,0,0,0".
    EXPECT_EQ(Element::parseMarginAttribute("1, 2, 3, 4"), Margin{});
    // 70000 - 65536 = 4464. The last number does not simply wrap, which would give -6145; it ends
    // as -1, all 16 bits set, like the low half of the largest 32-bit value. Words before the
    // numbers are skipped.
    EXPECT_EQ(Element::parseMarginAttribute("margin 70000,0,0,99999999999"),
              (Margin{.top = 4464, .left = -1, .bottom = 0, .right = 0})); // kept in 16 bits

    for (const char* yes : {"YES", "yes", "Yes"}) {
        EXPECT_TRUE(Element::parseFlagAttribute(yes)) << yes;
    }
    // Only the word yes counts, in any letter case. Even a trailing blank makes the flag false.
    for (const char* no : {"true", "1", "YES ", "", "NO"}) {
        EXPECT_FALSE(Element::parseFlagAttribute(no)) << no;
    }

    // Element names are case-sensitive, unlike flags and colours: "Header" is not "header".
    // Unknown names and the empty one give 12, and none of the names listed gives 8.
    const std::vector<std::pair<const char*, int>> kinds = {
        {"header", 0},     {"footer", 1},  {"textContent", 2},      {"location", 3}, {"comments", 4},
        {"author", 5},     {"photo", 6},   {"photoDescription", 7}, {"audio", 9},    {"video", 10},
        {"container", 11}, {"Header", 12}, {"textcontent", 12},     {"", 12}};
    for (const auto& [name, type] : kinds) {
        EXPECT_EQ(Element::parseTypeFromElementName(name), type) << name;
    }
}

TEST(MGFeedStyleTest, AFileBecomesAStyleWithItsComponentTree) {
    // The root element may have any name, as the style's own name comes from the name attribute.
    // Unknown attributes such as other and unknown are passed over.
    const auto style = MGFeedStyleFactory::sharedInstance()->loadFeedStyleFromData(R"xml(<?xml version="1.0"?>
<anyRoot name="PhotoFeed" foreground="rgba(0,0,1,1)" background="bad" font="Helvetica-15" other="x">
    text between
    <header foreground="rgba(1,0,0,1)" margin="1,2,3,4" likeButton="yes" shareButton="true" unknown="1">
        <footer/>
    </header>
    <!-- a comment is no component -->
    <container margin="5,5,5,5" commentButton="YES">
        <photo font="nope" background="rgba(0,1,0,1)"/>
        <container><Header/></container>
    </container>
    <textContent/>
</anyRoot>)xml");
    ASSERT_TRUE(style);
    EXPECT_EQ(style->name(), "PhotoFeed");
    EXPECT_EQ(style->foreground(), gfx::Color::blueColor());
    // "bad" is no colour, so the background stays unset while the rest of the style is read.
    EXPECT_FALSE(style->background());
    ASSERT_TRUE(style->baseFont());
    EXPECT_EQ(style->baseFont()->pointSize(), 15);

    const auto& top = style->styleElements();
    // Three, because the loose text and the XML comment add nothing; checked with ASSERT since the
    // lines below index into the list.
    ASSERT_EQ(top.size(), 3u);
    const auto& header = *top[0];
    EXPECT_EQ(header.type(), 0);
    EXPECT_EQ(header.foreground(), gfx::Color::redColor());
    EXPECT_EQ(header.margin(), (Margin{.top = 1, .left = 4, .bottom = 3, .right = 2}));
    EXPECT_TRUE(header.hasLikeButton());
    // The file says "true", which is not yes.
    EXPECT_FALSE(header.hasShareButton());
    EXPECT_FALSE(header.hasCommentButton());
    EXPECT_EQ(dynamic_cast<const MGFeedStyleContainer*>(&header), nullptr); // its <footer> is ignored
    // Components at the top have no parent element, although the style holds them; only a
    // container becomes a parent.
    EXPECT_EQ(header.parentElement(), nullptr);

    const auto container = std::dynamic_pointer_cast<MGFeedStyleContainer>(top[1]);
    ASSERT_TRUE(container);
    EXPECT_EQ(container->type(), 11);
    EXPECT_TRUE(container->hasCommentButton());
    ASSERT_EQ(container->styleElements().size(), 2u);
    const auto& photo = *container->styleElements()[0];
    EXPECT_EQ(photo.type(), 6);
    EXPECT_FALSE(photo.font());                              // a bad value leaves the font unset ...
    EXPECT_EQ(photo.background(), gfx::Color::greenColor()); // ... and the next attribute is still read
    // The child leads back to the very container object that lists it, not to a copy.
    EXPECT_EQ(photo.parentElement(), container);
    const auto inner = std::dynamic_pointer_cast<MGFeedStyleContainer>(container->styleElements()[1]);
    ASSERT_TRUE(inner);
    ASSERT_EQ(inner->styleElements().size(), 1u);
    // An unknown element is kept in the tree as type 12 and not dropped.
    EXPECT_EQ(inner->styleElements()[0]->type(), 12);
    EXPECT_EQ(inner->styleElements()[0]->parentElement(), inner);

    // Reading returns to the top level once the nested containers are closed, so textContent does
    // not end up inside one of them.
    EXPECT_EQ(top[2]->type(), 2);
}

TEST(MGFeedStyleTest, UnreadableFilesGiveNoStyle) {
    const auto& factory = MGFeedStyleFactory::sharedInstance();
    EXPECT_FALSE(factory->loadFeedStyleFromData(""));
    // The header is never closed. What was read before the error is thrown away, so no half-built
    // style comes back.
    EXPECT_FALSE(factory->loadFeedStyleFromData("<style name=\"TextFeed\"><header></style>"));
    EXPECT_FALSE(factory->loadFeedStyleFromData("not xml"));
    EXPECT_FALSE(factory->loadFeedStyleFromFile("no/such/file.xml"));
}

TEST(MGFeedStyleTest, OutsideEntitiesAreNotRead) {
    testsupport::TempDir dir;
    // A valid component on purpose: if the entity were expanded, the style below would hold one
    // element and the check for an empty list would fail.
    const std::string outside = "<header/>";
    ASSERT_TRUE(base::AtomicFile::write(dir / "outside.xml", base::Bytes(outside.begin(), outside.end())));
    const std::string entity = "<!DOCTYPE s [<!ENTITY e SYSTEM \"file://" + (dir / "outside.xml").string() + "\">]>";
    const auto& factory = MGFeedStyleFactory::sharedInstance();
    // Read, the outside file would add a component.
    const auto style = factory->loadFeedStyleFromData(entity + "<s name=\"n\">&e;</s>");
    ASSERT_TRUE(style);
    // A reference between elements is skipped and the rest of the file still counts.
    EXPECT_TRUE(style->styleElements().empty());
    // An attribute may not name an outside entity at all: the file is refused.
    EXPECT_FALSE(factory->loadFeedStyleFromData(entity + "<s name=\"&e;\"><header/></s>"));
}

// Each test gets its own temporary folder, so the styles a manager finds are just those put there
// by that test.
class MGFeedStyleManagerTest : public ::testing::Test {
protected:
    void put(const std::string& name, std::string_view contents) {
        // A failed write marks the test as failed but leaves only this helper; the calling test
        // runs on.
        ASSERT_TRUE(base::AtomicFile::write(dir / name, base::Bytes(contents.begin(), contents.end())));
    }
    testsupport::TempDir dir;
};

TEST_F(MGFeedStyleManagerTest, StylesOfAFolderAreRegisteredByNameAndChosenByFeedType) {
    put("a.xml", R"(<s name="PhotoFeed"><header/></s>)");
    put("b.xml", R"(<s name="PhotoFeed"><header/><footer/></s>)"); // listed later: wins
    put("c.xml", R"(<s><header/></s>)");                           // no name
    put("d.xml", R"(<s name="TextFeed">)");                        // not well-formed
    put("e.txt", R"(<s name="PhotoContainerFeed"/>)");             // not a style file
    // A folder whose name ends like a style file must be neither read as one nor searched.
    std::filesystem::create_directories(dir / "sub.xml");
    put("sub.xml/f.xml", R"(<s name="PhotoContainerFeed"/>)"); // not at the top

    // Built after all files are in place, because the folder is read in the constructor.
    const MGFeedStyleManager manager(dir.path());
    // Only the name PhotoFeed is left: a.xml and b.xml share it, and the others are ruled out by a
    // missing name, broken XML, the file ending or the subfolder.
    ASSERT_EQ(manager.feedStyles().size(), 1u);
    const auto photo = manager.getFeedStyleByFeedType(65529);
    ASSERT_TRUE(photo);
    // Two elements identify b.xml, as a.xml has only one.
    EXPECT_EQ(photo->styleElements().size(), 2u);
    // The different types get the same style object, not equal copies.
    for (int type : {701, 702, 709, 710}) {
        EXPECT_EQ(manager.getFeedStyleByFeedType(type), photo) << type;
    }
    // 501 and 103 do belong to style names, as the shared manager's test shows, but this folder
    // registered neither TextFeed nor PhotoContainerFeed. A type without a style gives null.
    for (int type : {501, 103, 502, 0, -1}) {
        EXPECT_FALSE(manager.getFeedStyleByFeedType(type)) << type;
    }
    // A folder that does not exist gives a manager without styles and no error.
    EXPECT_TRUE(MGFeedStyleManager(dir / "missing").feedStyles().empty());
}

TEST(MGFeedStyleSharedTest, TheClientsStylesServeTheirFeedTypes) {
    const auto& manager = MGFeedStyleManager::sharedInstance();
    EXPECT_EQ(manager, MGFeedStyleManager::sharedInstance());
    const std::vector<std::pair<int, std::string>> types = {
        {103, "PhotoContainerFeed"}, {111, "PhotoContainerFeed"}, {701, "PhotoFeed"},
        {65529, "PhotoFeed"},        {501, "TextFeed"},           {503, "TextFeed"},
        {504, "TextFeed"},           {580, "TextFeed"},           {601, "TextFeed"}};
    for (const auto& [type, name] : types) {
        const auto style = manager->getFeedStyleByFeedType(type);
        ASSERT_TRUE(style) << type;
        EXPECT_EQ(style->name(), name);
        EXPECT_TRUE(style->baseFont()) << name;
        // Stops before front() and back() are called on an empty list, which would be undefined.
        ASSERT_FALSE(style->styleElements().empty()) << name;
        EXPECT_EQ(style->styleElements().front()->type(), 0) << name; // the author header comes first
        // The last component must carry all three buttons, since a shipped style without them
        // would leave its feeds with no way to like, comment or share.
        const auto& footer = *style->styleElements().back();
        EXPECT_TRUE(footer.hasLikeButton() && footer.hasCommentButton() && footer.hasShareButton()) << name;
    }
}

} // namespace
