// The two parsers of the received stream: trees per stanza, and flat dictionaries per top-level element.

#include "KCCommon/SocketCenter/Socket/KSLibXMLParser.h"
#include "KCCommon/SocketCenter/Socket/KSXMLStreamParser.h"

#include <gtest/gtest.h>

namespace {

// The root is left open, so whatever follows is a top-level element of the stream. It also
// declares the `stream` prefix that later elements such as `<stream:features>` use.
constexpr std::string_view kOpen = "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                                   "xmlns:stream='http://etherx.jabber.org/streams' id='1'>";

// All callbacks go into one list, so a single comparison checks their order, their number and the
// text of each stanza.
struct Recorder : KSXMLStreamParserDelegate {
    std::vector<std::string> events;
    void xmlStreamDidOpen(const KSXMLNodePtr& root) override { events.push_back("open " + root->name()); }
    void xmlStreamDidReadElement(const KSXMLNodePtr& element) override { events.push_back(element->KVXMLString()); }
    void xmlStreamDidClose() override { events.push_back("close"); }
    void xmlStreamDidFail(const std::string&) override { events.push_back("fail"); }
};

TEST(KSXMLStreamParserTest, StanzasSplitAcrossChunksArriveWhole) {
    auto recorder = std::make_shared<Recorder>();
    KSXMLStreamParser parser(recorder);
    const std::string stream = std::string(kOpen) +
                               " <message to='1@x'><richbody localid='9'><font>a&amp;b</font></richbody></message> "
                               "<ack msgkey='5'/></stream:stream>";
    // One byte at a time: every cut of the stream.
    for (char c : stream) {
        // The view points at the loop variable and is valid only during the call, so the parser
        // has to copy whatever it needs for later.
        parser.parseData(std::string_view(&c, 1));
    }
    // The space before the first stanza causes no event. The text is escaped again on writing, and
    // the empty `<ack/>` comes out as a pair of tags.
    EXPECT_EQ(recorder->events,
              (std::vector<std::string>{"open stream:stream",
                                        "<message to='1@x'><richbody localid='9'><font>a&amp;b</font></richbody>"
                                        "</message>",
                                        "<ack msgkey='5'></ack>", "close"}));
}

TEST(KSXMLStreamParserTest, BrokenStreamFailsOnceAndStops) {
    auto recorder = std::make_shared<Recorder>();
    KSXMLStreamParser parser(recorder);
    // `</message>` arrives while `<x>` is still open, which breaks the document. Neither the
    // `<ack/>` behind it in the same chunk nor the one in the next call may be reported.
    parser.parseData(std::string(kOpen) + "<message><x></message><ack/>");
    parser.parseData("<ack/>");
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"open stream:stream", "fail"}));
    EXPECT_TRUE(parser.failed());
}

TEST(KSXMLStreamParserTest, AStanzaGrowingPastTheCapFailsTheStream) {
    // Serves both as the size of a chunk and as the margin around the cap.
    const std::string filler(64 * 1024, 'x');
    struct Case {
        const char* name;
        std::string head;  // what opens the stanza
        std::string piece; // repeated after it
        uint64_t size;     // filler bytes that follow
        bool fails;
    };
    const std::string item = "<item id='1'>" + std::string(200, 'i') + "</item>";
    // The failing cases send 64 KiB more than the cap. The passing one aims 128 KiB below it,
    // because the loop sends whole chunks and may go over its target by up to one of them.
    const Case cases[] = {
        {"endless text", "<message><body>", "x", KSXMLStreamParser::kMaxStanzaBytes + filler.size(), true},
        {"endless children", "<iq>", item, KSXMLStreamParser::kMaxStanzaBytes + filler.size(), true},
        // Before the stanza has begun for the parser: its start tag never ends.
        {"endless start tag", "<message", " ", KSXMLStreamParser::kMaxStanzaBytes + filler.size(), true},
        {"just under", "<message><body>", "x", KSXMLStreamParser::kMaxStanzaBytes - 2 * filler.size(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto recorder = std::make_shared<Recorder>();
        KSXMLStreamParser parser(recorder);
        parser.parseData(std::string(kOpen) + c.head);
        std::string chunk;
        // The chunk is built from whole pieces, so an item is never cut; it may be longer than the
        // filler by less than one piece.
        while (chunk.size() < filler.size()) {
            chunk += c.piece;
        }
        // The loop goes on after the stream has failed. The single "fail" expected below shows
        // that the extra chunks are ignored.
        for (uint64_t sent = 0; sent < c.size; sent += chunk.size()) {
            parser.parseData(chunk);
        }
        EXPECT_EQ(parser.failed(), c.fails);
        if (c.fails) {
            EXPECT_EQ(recorder->events, (std::vector<std::string>{"open stream:stream", "fail"}));
        } else {
            // Closing the stanza makes the parser deliver it. Its text must be longer than the
            // filler sent, which shows that nothing was dropped on the way.
            parser.parseData("</body></message>");
            ASSERT_EQ(recorder->events.size(), 2u);
            EXPECT_GT(recorder->events[1].size(), c.size);
        }
    }

    // The cap is per stanza: many small ones together pass it.
    struct Counter : KSXMLStreamParserDelegate {
        // Only a number is kept, as recording the text of every stanza would hold the whole
        // traffic in memory.
        size_t stanzas = 0;
        void xmlStreamDidOpen(const KSXMLNodePtr&) override {}
        void xmlStreamDidReadElement(const KSXMLNodePtr&) override { ++stanzas; }
        void xmlStreamDidClose() override {}
        void xmlStreamDidFail(const std::string&) override {}
    };
    auto counter = std::make_shared<Counter>();
    KSXMLStreamParser parser(counter);
    parser.parseData(kOpen);
    const std::string text(4000, 't');
    const std::string message = "<message><body>" + text + "</body></message>";
    std::string messages;
    while (messages.size() < filler.size()) {
        messages += message;
    }
    // Declared outside the loop because the expected count needs it. Each chunk holds whole
    // messages, so `sent / message.size()` divides without a remainder.
    uint64_t sent = 0;
    for (; sent < KSXMLStreamParser::kMaxStanzaBytes + filler.size(); sent += messages.size()) {
        parser.parseData(messages);
    }
    EXPECT_FALSE(parser.failed());
    EXPECT_EQ(counter->stanzas, sent / message.size());
}

TEST(KSXMLStreamParserTest, NestingDeeperThanTheLimitFailsTheStream) {
    // Gives that many elements inside one another: a depth of 2 is `<a><a></a></a>`.
    const auto nested = [](size_t depth) {
        std::string open;
        std::string close;
        for (size_t i = 0; i < depth; ++i) {
            open += "<a>";
            close += "</a>";
        }
        return open + close;
    };
    // The root is one level: a stanza may use the rest.
    struct Case {
        size_t depth;
        bool fails;
    };
    // With the root counted, `kMaxDepth - 1` nested elements reach the limit exactly and pass, and
    // one more exceeds it. The 40000 checks a depth far beyond the limit.
    for (const Case& c :
         {Case{KSXMLStreamParser::kMaxDepth - 1, false}, Case{KSXMLStreamParser::kMaxDepth, true}, Case{40000, true}}) {
        SCOPED_TRACE(c.depth);
        auto recorder = std::make_shared<Recorder>();
        KSXMLStreamParser parser(recorder);
        parser.parseData(std::string(kOpen) + nested(c.depth) + "<ack/>");
        EXPECT_EQ(parser.failed(), c.fails);
        if (c.fails) {
            EXPECT_EQ(recorder->events, (std::vector<std::string>{"open stream:stream", "fail"}));
        } else {
            // The opening, the nested stanza and the `<ack/>` behind it, which shows that the
            // parser is back at the top level.
            ASSERT_EQ(recorder->events.size(), 3u);
            EXPECT_EQ(recorder->events[1], nested(c.depth));
        }
    }
}

TEST(KSXMLNodeTest, ADeepTreeIsWrittenReadAndLetGoWithoutRecursion) {
    // Far deeper than any stack would hold one call per level.
    constexpr size_t kDepth = 200000;
    auto root = std::make_shared<KSXMLNode>(KSXMLNode::Kind::Element, "a");
    auto node = root;
    for (size_t i = 1; i < kDepth; ++i) {
        auto child = std::make_shared<KSXMLNode>(KSXMLNode::Kind::Element, "a");
        node->addChild(child);
        node = child;
    }
    node->addChild(std::make_shared<KSXMLNode>(KSXMLNode::Kind::Text, "x<"));
    // Drops the extra hold on the deepest element, so the reset of `root` further down releases
    // the entire chain at once.
    node.reset();
    const std::string written = root->XMLString();
    // Each level takes 7 bytes, `<a></a>`, and the text `x<` becomes the 5 bytes `x&lt;`: 200000 *
    // 7 + 5 = 1400005.
    EXPECT_EQ(written.size(), kDepth * 7 + 5);
    EXPECT_TRUE(written.starts_with("<a><a>"));
    EXPECT_TRUE(written.find("<a>x&lt;</a></a>") != std::string::npos);
    // The two forms agree here only because the tree has no attributes, declarations or empty
    // elements.
    EXPECT_EQ(root->KVXMLString(), written);
    EXPECT_EQ(root->stringValue(), "x<");
    // Plain member destruction would go one call deeper per level, 200000 in all, so the tree has
    // to be taken apart in a loop.
    root.reset();

    // Both forms of a small tree: declarations, quoting and empty elements.
    const auto stanza = KSXMLNode::parseDocument(
        "<message xmlns='jabber:client' to='1@x'><body a='q\"'>t</body><empty/><!--c--></message>");
    ASSERT_NE(stanza, nullptr);
    // `XMLString` keeps the namespace declaration, uses double quotes and shortens empty elements.
    // `KVXMLString` drops the declaration, uses single quotes and writes empty elements as a pair.
    // Both escape the double quote in the value.
    EXPECT_EQ(stanza->XMLString(),
              "<message xmlns=\"jabber:client\" to=\"1@x\"><body a=\"q&quot;\">t</body><empty/><!--c--></message>");
    EXPECT_EQ(stanza->KVXMLString(), "<message to='1@x'><body a='q&quot;'>t</body><empty></empty><!--c--></message>");
}

TEST(KSXMLStreamParserTest, EverNewNamesFailTheStreamEarly) {
    // Names of their own in every stanza, in its attributes, or in one start tag that never ends: each would
    // cost the parser time with the square of the bytes. The stream fails once the names pass their bound.
    const auto stanza = [](std::string_view kind, int i) {
        // The number makes the names unique: 7 gives `<n7/>`, or `<m a7='1' b7='2'/>`, or a prefix
        // `p7` with a URI of its own.
        const std::string n = std::to_string(i);
        if (kind == "elements") {
            return "<n" + n + "/>";
        }
        if (kind == "attributes") {
            return "<m a" + n + "='1' b" + n + "='2'/>";
        }
        if (kind == "prefixes") {
            return "<p" + n + ":m xmlns:p" + n + "='urn:" + n + "'/>";
        }
        return " a" + n + "='1'"; // inside one start tag
    };
    for (std::string_view kind : {"elements", "attributes", "prefixes", "start tag"}) {
        SCOPED_TRACE(kind);
        auto recorder = std::make_shared<Recorder>();
        KSXMLStreamParser parser(recorder);
        // For the last kind a tag is opened and never closed, so all attributes that follow pile
        // up inside it.
        parser.parseData(std::string(kOpen) + (kind == "start tag" ? "<message" : ""));
        uint64_t fed = 0;
        // The 8 MiB bound only ends the loop if the stream never fails; the check after it then
        // reports that.
        for (int i = 0; !parser.failed() && fed < (uint64_t(8) << 20); ++i) {
            std::string chunk;
            for (int j = 0; j < 100; ++j) {
                // Numbers do not repeat across chunks: the third chunk starts at 2 * 100 = 200,
                // right after the 199 that ended the second.
                chunk += stanza(kind, i * 100 + j);
            }
            parser.parseData(chunk);
            fed += chunk.size();
        }
        EXPECT_TRUE(parser.failed());
        // Parsed names pass their bound soon; an unfinished start tag is not parsed, only held, up to the cap.
        EXPECT_LT(fed, kind == "start tag" ? KSXMLStreamParser::kMaxStanzaBytes + 4096
                                           : 4 * KSXMLStreamParser::kMaxNameBytes);
        // Only the last event is checked, since finished stanzas may have been reported before the
        // bound was reached.
        EXPECT_EQ(recorder->events.back(), "fail");
    }

    // The same names over and over are no threat: a long session of them parses.
    auto counter = std::make_shared<Recorder>();
    KSXMLStreamParser parser(counter);
    parser.parseData(kOpen);
    std::string chunk;
    for (int i = 0; i < 200; ++i) {
        // The attribute values differ while the names stay the same, so this also shows that
        // values do not count towards the bound on names.
        chunk += "<presence from='" + std::to_string(i) + "@x'/>";
    }
    for (int i = 0; i < 100; ++i) {
        parser.parseData(chunk);
    }
    EXPECT_FALSE(parser.failed());
    // One event for the opening and 200 * 100 = 20000 stanzas, so none was lost.
    EXPECT_EQ(counter->events.size(), 1u + 200 * 100);
}

class KSLibXMLParserTest : public ::testing::Test {
protected:
    KSLibXMLParserTest() {
        // The handlers come in a fixed order: finished dictionary, end of stream, error. They
        // write to members of the fixture, which also owns the parser.
        parser.setHandlers({[this](const base::Value& d) { dictionaries.push_back(d); }, [this] { ++closes; },
                            [this](const std::string&) { ++errors; }});
        // Every test starts inside an open stream. The root alone yields no dictionary; its
        // attributes wait for the first top-level element.
        parser.parserData(kOpen);
    }
    KSLibXMLParser parser;
    std::vector<base::Value> dictionaries;
    int closes = 0;
    int errors = 0;
};

TEST_F(KSLibXMLParserTest, TopLevelElementsBecomeFlatDictionaries) {
    struct Case {
        std::string xml;
        // The element's name without its prefix goes under "type", attributes go under the name of
        // their element, and text goes under that name with "_value" added. Repeated elements with
        // attributes become an array, but repeated text keeps only the last value, as with the two
        // mechanisms.
        base::Value expected;
    };
    const std::vector<Case> cases = {
        // The stream root's own attributes ride on the first dictionary of the stream.
        {"<ready/>", base::Dictionary{{"type", "ready"},
                                      {"stream", base::Dictionary{{"xmlns", "jabber:client"},
                                                                  {"xmlns:stream", "http://etherx.jabber.org/streams"},
                                                                  {"id", "1"}}}}},
        {"<presence/>", base::Dictionary{{"type", "presence"}}},
        {"<stream:features><mechanisms xmlns='urn:sasl'><mechanism>MAS_SECRET_KEY</mechanism><mechanism>SECRET_KEY"
         "</mechanism></mechanisms></stream:features>",
         base::Dictionary{{"type", "features"},
                          {"mechanisms", base::Dictionary{{"xmlns", "urn:sasl"}}},
                          {"mechanism_value", "SECRET_KEY"}}},
        {"<success xmlns='urn:sasl' sid='S1'/>",
         base::Dictionary{{"type", "success"}, {"success", base::Dictionary{{"xmlns", "urn:sasl"}, {"sid", "S1"}}}}},
        {"<iq><query><item id='1'/><item id='2'/></query></iq>",
         base::Dictionary{{"type", "iq"},
                          {"item", base::Array{base::Dictionary{{"id", "1"}}, base::Dictionary{{"id", "2"}}}}}},
        {"<failure><text>auth failure</text></failure>",
         base::Dictionary{{"type", "failure"}, {"text_value", "auth failure"}}},
    };
    // All cases share one parser and one stream, so their order matters: `<ready/>` has to be
    // first, as it is the one that receives the root's attributes.
    for (const auto& c : cases) {
        // Emptied each time, so the size check proves that this case alone produced exactly one
        // dictionary.
        dictionaries.clear();
        parser.parserData(c.xml);
        ASSERT_EQ(dictionaries.size(), 1u) << c.xml;
        EXPECT_EQ(dictionaries[0], c.expected) << c.xml;
    }
    EXPECT_EQ(errors, 0);
}

TEST_F(KSLibXMLParserTest, RichBodyChildrenAndMessagesAreCollected) {
    // The text is escaped twice. The XML parser turns `a&amp;amp;b` into `a&amp;b`, and the second
    // step for fonts makes it `a&b`; the voice text stops after the first step, at `x&amp;y`.
    parser.parserData("<notice><message from='1'><richbody type='1'><font size='14'>a&amp;amp;b</font><img/>"
                      "<voice>x&amp;amp;y</voice></richbody></message></notice>");
    ASSERT_EQ(dictionaries.size(), 1u);
    const base::Value& d = dictionaries[0];
    EXPECT_EQ(d["type"].asString(), std::optional<std::string_view>("notice"));
    // A message nested in another element is gathered into this array, while "type" still names
    // the outer element.
    const base::Value& messages = d["message_array"];
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[size_t{0}]["message"], base::Value(base::Dictionary{{"from", "1"}}));
    EXPECT_EQ(messages[size_t{0}]["richbody"], base::Value(base::Dictionary{{"type", "1"}}));
    const base::Value& content = messages[size_t{0}]["richbody_content"];
    // Children are listed in document order, each as a dictionary with its element name as the
    // single key, so mixed content keeps its sequence.
    ASSERT_EQ(content.size(), 3u);
    // Font text is unescaped once more; other children keep what the XML parser gave.
    EXPECT_EQ(content[size_t{0}]["font"], base::Value(base::Dictionary{{"size", "14"}, {"__value", "a&b"}}));
    // An element with neither attributes nor text still gets an entry, marked by an empty
    // "__attribute".
    EXPECT_EQ(content[size_t{1}]["img"], base::Value(base::Dictionary{{"__attribute", ""}}));
    EXPECT_EQ(content[size_t{2}]["voice"]["__value"].asString(), std::optional<std::string_view>("x&amp;y"));
    // The rich body belongs to its message, so it must not appear a second time at the top level.
    EXPECT_FALSE(d.contains("richbody"));
}

TEST_F(KSLibXMLParserTest, ClosingTheStreamAndBrokenInputAreReported) {
    parser.parserData("</stream:stream>");
    EXPECT_EQ(closes, 1);
    // Each undeclared prefix is an error of its own, yet a document reports once; a new document again.
    for (int document = 1; document <= 2; ++document) {
        // The stream before this has ended, by its closing tag or by errors, so the parser is
        // reset before it is given a new root. The handlers stay in place, since the count goes on
        // rising.
        parser.resetXmlParser();
        parser.parserData("<s><a:b/><c:d/><e:f/>");
        parser.parserData("<g:h/>");
        // Four undeclared prefixes over two chunks add just one error per document: 1 after the
        // first, 2 after the second.
        EXPECT_EQ(errors, document);
    }
}

} // namespace
