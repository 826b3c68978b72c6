/*
 * Writes the five markup characters of a text as entities; both public functions share one loop
 * and differ only in the apostrophe's entity.
 */
#include "server/MarkupText.h"

namespace server {

namespace {

std::string escapedWith(std::string_view text, std::string_view apostrophe) {
    std::string out;
    // Room for the text itself; each entity is longer than its character, so the string may still
    // grow.
    out.reserve(text.size());
    // Each input character is read once, so an ampersand just written is not escaped again, while
    // one already in the input is.
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += apostrophe;
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

std::string escapedForHtml(std::string_view text) {
    return escapedWith(text, "&#39;");
}

std::string escapedForXml(std::string_view text) {
    return escapedWith(text, "&apos;");
}

} // namespace server
