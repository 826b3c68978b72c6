/*
 * Computes MD5 signatures over "key=value" texts and checks given ones against them. sign() and
 * signQuery() both build two parallel lists, the UTF-16 forms that decide the order and the bytes
 * that are hashed, and hand them to digestOfParts(). sign() first shortens long values through
 * signingValue(), while signQuery() takes its texts as they stand. The verify methods compute the
 * signature again and compare it as exact text. No state is kept between calls.
 */
#include "server/ApiSignature.h"

#include <openssl/evp.h>
#include <unicode/ubrk.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace server {

namespace {

// Strict UTF-8 to UTF-16: no overlong forms, no encoded surrogates, nothing above U+10FFFF.
std::optional<std::u16string> toUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
        unsigned char lead = byte(i);
        char32_t cp;
        size_t extra;
        if (lead < 0x80) {
            cp = lead;
            extra = 0;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            // 0xC0 and 0xC1 are left out because they could only encode values below 0x80, which
            // have a one-byte form.
            cp = lead & 0x1F;
            extra = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            cp = lead & 0x0F;
            extra = 2;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            cp = lead & 0x07;
            extra = 3;
        } else {
            return std::nullopt;
        }
        // i + extra is the index of the sequence's last byte, so this check also keeps byte(i + k)
        // below inside the text.
        if (i + extra >= text.size())
            return std::nullopt;
        for (size_t k = 1; k <= extra; ++k) {
            unsigned char next = byte(i + k);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            cp = (cp << 6) | (next & 0x3F);
        }
        // The lead byte alone does not rule these out: E0 80 80 would decode to 0, and F4 90 80 80
        // to 0x110000.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return std::nullopt;
        // U+1F600 leaves 0xF600 after the subtraction; its top bits 0x3D give 0xD83D and its low
        // ten bits 0x200 give 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += extra + 1;
    }
    return out;
}

// Only called on UTF-16 made from valid UTF-8, cut at whole code points.
std::string toUtf8(std::u16string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size()) {
            // Puts a pair back together: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 =
            // 0x1F600. The extra step of i skips the low half.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

struct BreakIteratorCloser {
    void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};

// Units of text up to the end of the composed character that holds unit count-1.
size_t widenedEnd(UBreakIterator* characters, size_t count, size_t length) {
    // The boundary found lies strictly after count - 1, so the result is never less than count.
    // For "e" plus a combining accent, count 1 gives 2.
    int32_t end = ubrk_following(characters, static_cast<int32_t>(count - 1));
    return end == UBRK_DONE ? length : static_cast<size_t>(end);
}

// Needs a limit of at least 1 and below the text's length, which signingValue() ensures before
// calling.
std::string cutForSigning(const std::u16string& text, size_t limit) {
    std::u16string_view units(text);
    if (!isHighSurrogate(units[limit - 1]))
        return toUtf8(units.substr(0, limit));

    // The limit falls inside a surrogate pair: whole composed characters instead, and if those grow past
    // the limit in UTF-8 bytes, fewer of them.
    UErrorCode status = U_ZERO_ERROR;
    // The iterator reads the text in place, so the text must outlive it.
    std::unique_ptr<UBreakIterator, BreakIteratorCloser> characters(
        ubrk_open(UBRK_CHARACTER, nullptr, text.data(), static_cast<int32_t>(text.size()), &status));
    // Without an iterator the split character is left out: limit - 1 units end just before its
    // high surrogate.
    if (U_FAILURE(status))
        return toUtf8(units.substr(0, limit - 1));
    std::string cut = toUtf8(units.substr(0, widenedEnd(characters.get(), limit, text.size())));
    // The limit counted UTF-16 units so far but is now held against UTF-8 bytes. With limit 50, 49
    // ASCII letters and then U+1F600, the first cut has 53 bytes, so count 49 is tried and leaves
    // the 49 letters. If not even the first character fits, it is kept all the same.
    if (limit > 1 && cut.size() > limit) {
        for (size_t count = limit - 1; count >= 1; --count) {
            cut = toUtf8(units.substr(0, widenedEnd(characters.get(), count, text.size())));
            if (cut.size() <= limit)
                break;
        }
    }
    return cut;
}

std::string digestOfParts(std::vector<std::u16string>& parts, std::vector<std::string>& texts,
                          std::string_view secret) {
    std::vector<size_t> order(parts.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Indices are sorted so that both lists stay aligned. The order can differ from that of the
    // UTF-8 bytes: U+1F600 starts with unit 0xD83D and sorts before U+FF01, though its first byte
    // F0 is above EF.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return parts[a] < parts[b]; });
    std::string joined;
    for (size_t i : order)
        joined += texts[i];
    joined += secret;
    return ApiSignature::md5Hex(joined);
}

} // namespace

std::optional<std::string> ApiSignature::signingValue(std::string_view value, size_t limit) {
    auto units = toUtf16(value);
    if (!units)
        return std::nullopt;
    // A limit of 0 means that nothing is cut.
    if (limit < 1 || units->size() <= limit)
        return std::string(value);
    return cutForSigning(*units, limit);
}

std::optional<bool> ApiSignature::lessInUtf16(std::string_view a, std::string_view b) {
    auto ua = toUtf16(a);
    auto ub = toUtf16(b);
    if (!ua || !ub)
        return std::nullopt;
    return *ua < *ub;
}

std::optional<std::string> ApiSignature::sign(const FormParams& params, std::string_view secret, size_t limit) {
    std::vector<std::u16string> parts;
    std::vector<std::string> texts;
    for (const auto& [key, value] : params.entries()) {
        if (key == "sig")
            continue;
        auto signedValue = signingValue(value, limit);
        if (!signedValue)
            return std::nullopt;
        std::string text = key + "=" + *signedValue;
        // The value has passed signingValue() by now, so this conversion is what catches a key
        // that is not UTF-8.
        auto units = toUtf16(text);
        if (!units)
            return std::nullopt;
        parts.push_back(std::move(*units));
        texts.push_back(std::move(text));
    }
    return digestOfParts(parts, texts, secret);
}

bool ApiSignature::verify(const FormParams& params, std::string_view secret) {
    auto given = params.get("sig");
    if (!given)
        return false;
    auto expected = sign(params, secret);
    return expected && *expected == *given;
}

std::string ApiSignature::signQuery(std::string_view query, std::string_view secret) {
    std::vector<std::u16string> parts;
    std::vector<std::string> texts;
    size_t start = 0;
    while (true) {
        size_t end = query.find('&', start);
        // Empty parts are kept, as in "a=1&", but add nothing to the hashed text.
        std::string text(query.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        // Encoded query texts are ASCII; anything else is compared by its bytes widened one to one.
        auto units = toUtf16(text);
        parts.push_back(units ? std::move(*units) : std::u16string(text.begin(), text.end()));
        texts.push_back(std::move(text));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return digestOfParts(parts, texts, secret);
}

bool ApiSignature::verifyQuery(std::string_view signedQuery, std::string_view secret) {
    size_t at = signedQuery.rfind("&sig=");
    if (at == std::string_view::npos)
        return false;
    // The 5 is the length of "&sig=". An earlier sig parameter stays part of the signed text,
    // whereas sign() leaves out every entry of that name.
    return signQuery(signedQuery.substr(0, at), secret) == signedQuery.substr(at + 5);
}

std::string ApiSignature::md5Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    // An MD5 digest has 16 bytes, so the result has 32 digits, high half first: 0x3F becomes "3f".
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 0xF];
    }
    return out;
}

} // namespace server
