// The chat stream comes from the network: both parsers must take any bytes, in any cut into chunks, without
// crashing, and every stanza the tree path delivers must survive the compact form and the typed readers. A
// stanza's compact form, read back as a document, must give the same compact form again.
#include "KCCommon/SocketCenter/Socket/KSLibXMLParser.h"
#include "KCCommon/SocketCenter/Socket/KSXMLStreamParser.h"
#include "KCCommon/SocketCenter/Socket/KSXMPPElement.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace {

struct Sink : KSXMLStreamParserDelegate {
    void xmlStreamDidOpen(const KSXMLNodePtr& root) override {
        if (!root || !root->isElement())
            std::abort();
    }
    void xmlStreamDidReadElement(const KSXMLNodePtr& element) override {
        const std::string compact = element->KVXMLString();
        if (auto again = KSXMLNode::parseDocument(compact)) {
            if (again->KVXMLString() != compact)
                std::abort();
        }
        const auto m = KSXMPPElement::messageFromElement(element);
        (void)m.toUidString();
        (void)m.fromDomainString();
        (void)m.typeIsChat();
        (void)m.isLocalMock();
        (void)m.childNodeXmlString();
        (void)m.childNodeLocalIdString();
    }
    void xmlStreamDidClose() override {}
    void xmlStreamDidFail(const std::string&) override { failed = true; }
    bool failed = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte chooses how the rest is cut into chunks, as reads of a socket would cut it.
    const size_t chunk = 1 + data[0] % 64;
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

    auto sink = std::make_shared<Sink>();
    KSXMLStreamParser tree(sink);
    KSLibXMLParser dictionaries;
    int found = 0;
    dictionaries.setHandlers({[&found](const base::Value& d) {
                                  if (!d.isDictionary())
                                      std::abort();
                                  ++found;
                              },
                              [] {}, [](const std::string&) {}});
    for (size_t at = 0; at < input.size(); at += chunk) {
        const std::string_view piece = input.substr(at, chunk);
        tree.parseData(piece);
        dictionaries.parserData(piece);
    }
    if (sink->failed != tree.failed())
        std::abort();
    return 0;
}
