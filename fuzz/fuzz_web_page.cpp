// A web page comes from the network: any bytes must parse into a document whose laid-out markup the text
// layout accepts, and any script must run (or be stopped) without harming the process. The input is the
// page, then a zero byte, then a script evaluated in it.
#include "platform/gfx/StyledText.h"
#include "platform/web/HtmlDocument.h"
#include "platform/web/ScriptContext.h"

#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

namespace {

class FuzzHost : public web::ScriptContext::Host {
public:
    explicit FuzzHost(web::HtmlDocument& document) : document_(document) {}
    web::HtmlDocument& document() override { return document_; }
    void documentChanged() override {}
    std::string locationHref() override { return "http://127.0.0.1/page"; }
    void scriptNavigation(std::string) override {}
    void scriptReload() override {}
    std::string pageUserAgent() override { return "fuzz"; }

private:
    web::HtmlDocument& document_;
};

void checkLayout(const web::HtmlDocument& document) {
    const auto layout = document.layout();
    if (!gfx::StyledText::fromXHTML(layout.markup)) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string_view page = input.substr(0, split);
    const std::string_view script = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

    web::HtmlDocument document(std::span<const uint8_t>(data, page.size()), "");
    (void)document.title();
    checkLayout(document);

    FuzzHost host(document);
    // A few milliseconds are enough to reach a script's stop; inputs that loop would otherwise take most of
    // the run.
    auto context = web::ScriptContext::create(host, 0.005);
    if (!context) {
        return 0;
    }
    for (const auto& pageScript : document.scripts()) {
        (void)context->evaluate(pageScript.text);
    }
    (void)context->evaluate(script);
    context->dispatchEvent("load", true);
    checkLayout(document);
    return 0;
}
