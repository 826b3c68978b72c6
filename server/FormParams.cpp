/*
 * Turns a form body into an ordered list of key and value pairs and back again. parse splits at
 * '&' and '=' before it decodes, so an escaped separator inside a value stays part of that value.
 * Lookups scan the list in order, so the first entry wins when a key is repeated.
 */
#include "server/FormParams.h"

#include <algorithm>

namespace server {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // No digit has this value, so percentDecode can tell a bad escape from a zero.
    return -1;
}

bool isUnreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

} // namespace

FormParams FormParams::parse(std::string_view body) {
    FormParams params;
    size_t start = 0;
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string_view::npos)
            end = body.size();
        std::string_view part = body.substr(start, end - start);
        if (!part.empty()) {
            size_t eq = part.find('=');
            // Without '=' eq is npos, so the whole part becomes the key and the value is empty. In
            // "a=b=c" only the first '=' splits, giving "b=c".
            std::string_view key = part.substr(0, eq);
            std::string_view value = eq == std::string_view::npos ? std::string_view() : part.substr(eq + 1);
            params.add(percentDecode(key, true), percentDecode(value, true));
        }
        // After the last part end is body.size(), so this steps one past it and ends the loop.
        start = end + 1;
    }
    return params;
}

std::string FormParams::encode() const {
    std::string body;
    for (const auto& [key, value] : entries_) {
        if (!body.empty())
            body += '&';
        body += key;
        body += '=';
        body += percentEncode(value);
    }
    return body;
}

std::string FormParams::percentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Both digits must lie inside the text. "%41" becomes 'A', while a cut or invalid escape
        // such as "%4" or "%zz" is kept as it stands.
        if (c == '%' && i + 2 < text.size()) {
            int hi = hexValue(text[i + 1]);
            int lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += (plusIsSpace && c == '+') ? ' ' : c;
    }
    return out;
}

std::string FormParams::percentEncode(std::string_view text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    // Unsigned, so bytes from 0x80 up index the digit table correctly: 0xE4 gives 14 and 4,
    // written "%E4". A space becomes "%20" and a plus "%2B", so decoding restores both in either
    // mode.
    for (unsigned char c : text) {
        if (isUnreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 0xF];
        }
    }
    return out;
}

void FormParams::set(std::string_view key, std::string value) {
    // Replaces the first match in place, keeping its position; later duplicates stay, whereas
    // remove drops them all.
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
    if (it != entries_.end())
        it->second = std::move(value);
    else
        entries_.emplace_back(std::string(key), std::move(value));
}

void FormParams::remove(std::string_view key) {
    std::erase_if(entries_, [&](const Entry& e) { return e.first == key; });
}

std::optional<std::string> FormParams::get(std::string_view key) const {
    for (const auto& [k, v] : entries_)
        if (k == key)
            return v;
    return std::nullopt;
}

} // namespace server
