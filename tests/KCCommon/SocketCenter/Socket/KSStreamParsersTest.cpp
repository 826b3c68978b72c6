// The two parsers of the received stream: trees per stanza, and flat dictionaries per top-level element.

#include "KCCommon/SocketCenter/Socket/KSLibXMLParser.h"
#include "KCCommon/SocketCenter/Socket/KSXMLStreamParser.h"

#include <gtest/gtest.h>

namespace {

constexpr std::string_view kOpen = "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                                   "xmlns:stream='http://etherx.jabber.org/streams' id='1'>";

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
        parser.parseData(std::string_view(&c, 1));
    }
    EXPECT_EQ(recorder->events,
              (std::vector<std::string>{"open stream:stream",
                                        "<message to='1@x'><richbody localid='9'><font>a&amp;b</font></richbody>"
                                        "</message>",
                                        "<ack msgkey='5'></ack>", "close"}));
}

TEST(KSXMLStreamParserTest, BrokenStreamFailsOnceAndStops) {
    auto recorder = std::make_shared<Recorder>();
    KSXMLStreamParser parser(recorder);
    parser.parseData(std::string(kOpen) + "<message><x></message><ack/>");
    parser.parseData("<ack/>");
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"open stream:stream", "fail"}));
    EXPECT_TRUE(parser.failed());
}

class KSLibXMLParserTest : public ::testing::Test {
protected:
    KSLibXMLParserTest() {
        parser.setHandlers({[this](const base::Value& d) { dictionaries.push_back(d); }, [this] { ++closes; },
                            [this](const std::string&) { ++errors; }});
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
    for (const auto& c : cases) {
        dictionaries.clear();
        parser.parserData(c.xml);
        ASSERT_EQ(dictionaries.size(), 1u) << c.xml;
        EXPECT_EQ(dictionaries[0], c.expected) << c.xml;
    }
    EXPECT_EQ(errors, 0);
}

TEST_F(KSLibXMLParserTest, RichBodyChildrenAndMessagesAreCollected) {
    parser.parserData("<notice><message from='1'><richbody type='1'><font size='14'>a&amp;amp;b</font><img/>"
                      "<voice>x&amp;amp;y</voice></richbody></message></notice>");
    ASSERT_EQ(dictionaries.size(), 1u);
    const base::Value& d = dictionaries[0];
    EXPECT_EQ(d["type"].asString(), std::optional<std::string_view>("notice"));
    const base::Value& messages = d["message_array"];
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[size_t{0}]["message"], base::Value(base::Dictionary{{"from", "1"}}));
    EXPECT_EQ(messages[size_t{0}]["richbody"], base::Value(base::Dictionary{{"type", "1"}}));
    const base::Value& content = messages[size_t{0}]["richbody_content"];
    ASSERT_EQ(content.size(), 3u);
    // Font text is unescaped once more; other children keep what the XML parser gave.
    EXPECT_EQ(content[size_t{0}]["font"], base::Value(base::Dictionary{{"size", "14"}, {"__value", "a&b"}}));
    EXPECT_EQ(content[size_t{1}]["img"], base::Value(base::Dictionary{{"__attribute", ""}}));
    EXPECT_EQ(content[size_t{2}]["voice"]["__value"].asString(), std::optional<std::string_view>("x&amp;y"));
    EXPECT_FALSE(d.contains("richbody"));
}

TEST_F(KSLibXMLParserTest, ClosingTheStreamAndBrokenInputAreReported) {
    parser.parserData("</stream:stream>");
    EXPECT_EQ(closes, 1);
    parser.resetXmlParser();
    parser.parserData("<a><b></a>");
    EXPECT_GE(errors, 1);
}

} // namespace
