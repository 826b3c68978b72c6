/*
 * Feeds small pages to the HTML document and compares the simplified markup, links, pictures,
 * scripts and title it gives back. The layout's links are a list that the markup refers to by
 * index, and each picture carries the markup that follows it, so text and pictures can be put back
 * in page order. Other tests edit elements by id, or check that damaged or very deep input still
 * yields usable markup.
 */
#include "platform/web/HtmlDocument.h"

#include "platform/gfx/StyledText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Makes a view of the string without copying it. Several tests pass a temporary that dies at the
// end of the statement and go on using the document, so its constructor must be done with the
// bytes by then.
std::span<const uint8_t> bytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(HtmlDocumentTest, LaysOutVisibleTextBlocksAndLinks) {
    struct Case {
        std::string html;
        std::string markup;
    };
    const std::vector<Case> cases = {
        {"<p>  Hello \n  <b>big</b>   world </p>", "<div>Hello <b>big</b> world</div>"},
        // Bare text is a paragraph of the body, as the parser makes it.
        {"<head><title>T</title><style>p{}</style></head><script>x<1</script>text", "<div>text</div>"},
        {"a<br>b &amp; &lt;c&gt;", "<div>a<br/>b &amp; &lt;c&gt;</div>"},
        {"<ul><li>one</li><li>two</li></ul>", "<div><div>\u2022 one</div><div>\u2022 two</div></div>"},
        {"<h2>Head</h2>", "<div><b>Head</b></div>"},
        // A block inside a link stays inline; a link inside a link is text.
        {"<a href='x'><div>in</div><a href='y'>no</a></a>", "<a href=\"0\">in</a><a href=\"1\">no</a>"},
        {"<pre>a\n  b</pre>", "<div>a<br/>  b</div>"},
    };
    // Every case uses an empty character set name, which means UTF-8. An href in the expected
    // markup is the link's position in `links`, not its address.
    for (const auto& c : cases) {
        EXPECT_EQ(web::HtmlDocument(bytes(c.html), "").layout().markup, c.markup) << c.html;
    }
    const auto layout = web::HtmlDocument(bytes("<a href=' one '>1</a> <a href='two'>2</a>"), "").layout();
    ASSERT_EQ(layout.links.size(), 2u);
    // A link's address keeps its surrounding spaces, whereas a picture's source, in the next test,
    // is trimmed.
    EXPECT_EQ(layout.links[0].href, " one ");
    EXPECT_EQ(layout.links[1].href, "two");
}

TEST(HtmlDocumentTest, PicturesSplitTheTextAndItsOpenElements) {
    const auto layout =
        web::HtmlDocument(bytes("<p>before <a href='l'><b>x<img src=' a.jpg ' width='300' height='200'>y</b></a>"
                                "<img src=''><img width='-4' src='b.png'> end</p>"),
                          "")
            .layout();
    // The elements open at the picture are closed before it and opened again in its `markupAfter`,
    // so each piece is well formed by itself. The reopened link keeps index 0.
    EXPECT_EQ(layout.markup, "<div>before <a href=\"0\"><b>x</b></a></div>");
    ASSERT_EQ(layout.pictures.size(), 2u) << "a picture without a source is left out";
    EXPECT_EQ(layout.pictures[0].src, "a.jpg");
    EXPECT_EQ(layout.pictures[0].width, 300);
    EXPECT_EQ(layout.pictures[0].height, 200);
    EXPECT_EQ(layout.pictures[0].markupAfter, "<div><a href=\"0\"><b>y</b></a></div>");
    EXPECT_EQ(layout.pictures[1].src, "b.png");
    // A negative width is treated as not given, and the picture itself is kept.
    EXPECT_EQ(layout.pictures[1].width, std::nullopt);
    EXPECT_EQ(layout.pictures[1].markupAfter, "<div>end</div>");
    ASSERT_EQ(layout.links.size(), 1u) << "a link split by a picture stays one link";
    for (const std::string& markup : {layout.markup, layout.pictures[0].markupAfter, layout.pictures[1].markupAfter}) {
        EXPECT_TRUE(gfx::StyledText::fromXHTML(markup)) << markup;
    }
}

TEST(HtmlDocumentTest, ReadsTheCharacterSetTheServerNamesOrUtf8) {
    // "中文" in GBK.
    const std::string gbk = "<title>\xD6\xD0\xCE\xC4</title>";
    EXPECT_EQ(web::HtmlDocument(bytes(gbk), "GBK").title(), "中文");
    EXPECT_EQ(web::HtmlDocument(bytes("<title>中文</title>"), "").title(), "中文");
    // An unknown character set must still leave some title; which characters it holds is left
    // open.
    EXPECT_EQ(web::HtmlDocument(bytes(gbk), "no-such-charset").title().empty(), false);
}

TEST(HtmlDocumentTest, ScriptsChangeTitleAndElements) {
    web::HtmlDocument document(bytes("<body><div id='a'>x<span id='b'>y</span></div><div id='a'>second</div>"
                                     "<script>one()</script><script src='two.js'></script>"
                                     "<script type='text/template'>no</script></body>"),
                               "");
    // The text/template element is not a script to run, so two of the three are listed.
    ASSERT_EQ(document.scripts().size(), 2u);
    EXPECT_EQ(document.scripts()[0].text, "one()");
    EXPECT_EQ(document.scripts()[1].src, "two.js");

    EXPECT_EQ(document.title(), "");
    // The page has no title element, yet setting one works, and the angle brackets are kept as
    // text.
    document.setTitle("New <title>");
    EXPECT_EQ(document.title(), "New <title>");

    // Two elements share the id "a", and the first in the document is the one read and changed.
    EXPECT_EQ(document.innerHTML("a"), "x<span id=\"b\">y</span>");
    EXPECT_TRUE(document.setInnerHTML("a", "<i>new</i> <p>text"));
    // The unclosed paragraph comes back closed, because the new content is parsed and written out
    // again. The old content is gone, and the element "b" with it.
    EXPECT_EQ(document.innerHTML("a"), "<i>new</i> <p>text</p>");
    EXPECT_FALSE(document.hasElement("b"));
    EXPECT_TRUE(document.setTextContent("a", "<plain>"));
    EXPECT_EQ(document.textContent("a"), "<plain>");
    // Text set as plain is escaped when read as HTML, so it cannot turn into an element.
    EXPECT_EQ(document.innerHTML("a"), "&lt;plain&gt;");
    EXPECT_FALSE(document.setInnerHTML("missing", "x"));
    EXPECT_EQ(document.textContent("missing"), std::nullopt);
}

TEST(HtmlDocumentTest, DeepNestingIsCutNotFollowed) {
    std::string html;
    for (int i = 0; i < 5000; ++i) {
        html += "<div>";
    }
    // The text sits below 5000 open elements, past the depth the layout follows. It is left out,
    // and the call returns normally.
    html += "deep";
    const web::HtmlDocument document(bytes(html), "");
    const auto layout = document.layout();
    EXPECT_EQ(layout.markup.find("deep"), std::string::npos);
}

} // namespace

TEST(HtmlDocumentTest, HostileBytesStillGiveMarkupTheLayoutAccepts) {
    // These hold stray bytes that are not UTF-8, control characters, and the encoded forms of
    // U+FFFE and U+FFFF, which XML does not allow even when correctly encoded. The markup must
    // parse as XHTML, so none of them may be copied through as they are.
    const std::vector<std::string> pages = {
        std::string("<p>\xef\xbf\xfe<b>x</b>\x01</p>"),
        std::string("<p>\xef\xbf\xbe\xef\xbf\xbf</p>"),
        std::string("<title>\xff\xfe</title><p>\x80\x81 text\x0b</p>", 31),
    };
    for (const auto& page : pages) {
        const auto markup = web::HtmlDocument(bytes(page), "").layout().markup;
        EXPECT_TRUE(gfx::StyledText::fromXHTML(markup)) << markup;
    }
}
