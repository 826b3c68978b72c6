#include "KLBaseLibs/Categories/PercentEscape.h"

#include "platform/base/Text.h"

namespace {

bool isAlphanumeric(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

std::optional<std::string> PercentEscape::encode(std::string_view text, std::string_view keep) {
    if (!base::text::isValidUtf8(text)) {
        return std::nullopt;
    }
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    for (const char c : text) {
        if (isAlphanumeric(c) || (static_cast<unsigned char>(c) < 0x80 && keep.find(c) != std::string_view::npos)) {
            out += c;
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        out += '%';
        out += digits[byte >> 4];
        out += digits[byte & 0xF];
    }
    return out;
}

base::Result<std::string> PercentEscape::decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) {
            return base::fail(base::kFormatDomain, 0, "percent escape: cut short");
        }
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) {
            return base::fail(base::kFormatDomain, 0, "percent escape: not hex");
        }
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    if (!base::text::isValidUtf8(out)) {
        return base::fail(base::kFormatDomain, 0, "percent escape: not UTF-8 once decoded");
    }
    return out;
}
