/*
 * Reads and combines URL texts without keeping any state. resolve() trims the reference and asks
 * scheme() whether it is already absolute; only a relative one goes on to libxml2. percentDecode()
 * stands apart and works byte by byte.
 */
#include "platform/web/WebUrl.h"

#include "platform/base/Text.h"

#include <libxml/uri.h>
#include <libxml/xmlmemory.h>

#include <cctype>
#include <memory>

namespace web {

namespace {

struct XmlTextFree {
    void operator()(xmlChar* text) const { xmlFree(text); }
};

} // namespace

std::string WebUrl::scheme(std::string_view url) {
    if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0]))) {
        return {};
    }
    for (size_t i = 1; i < url.size(); ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        if (c == ':') {
            return base::text::toLower(url.substr(0, i));
        }
        // Any other character before the first colon rules a scheme out: "img/a:b" stops at the
        // slash and counts as relative.
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') {
            return {};
        }
    }
    return {};
}

std::string WebUrl::resolve(std::string_view base, std::string_view reference) {
    const std::string ref = base::text::trim(reference);
    if (base.empty() || !scheme(ref).empty()) {
        return ref;
    }
    const std::string baseText(base);
    std::unique_ptr<xmlChar, XmlTextFree> built(
        xmlBuildURI(reinterpret_cast<const xmlChar*>(ref.c_str()), reinterpret_cast<const xmlChar*>(baseText.c_str())));
    // libxml2 gives null when it cannot build the address; the trimmed reference is returned
    // instead.
    if (!built) {
        return ref;
    }
    return reinterpret_cast<const char*>(built.get());
}

std::string WebUrl::percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Both hex digits must lie inside the text, so "%41" gives "A" while a final "%4" is
        // copied. Decoding is a single pass: "%2541" gives "%41".
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out.push_back(static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

} // namespace web
