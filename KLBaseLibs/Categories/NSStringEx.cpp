/*
 * Holds the client's operations on texts: digests and ciphers, escaping, whitespace clean-up,
 * reading numbers and dates, and short count labels. The functions keep no state between calls,
 * and most stand alone. Those for requests build on each other: a dictionary becomes a query
 * string, and a query gets a signature made from its sorted parts. Texts are handled as UTF-8
 * bytes, and where the result depends on valid UTF-8 it is checked and refused with an empty
 * optional. The date readers that work on fields split the text and pass the numbers to one helper
 * that checks their ranges.
 */
#include "KLBaseLibs/Categories/NSStringEx.h"

#include "KLBaseLibs/Categories/NSDataBase64.h"
#include "KLBaseLibs/Categories/NSDataExtension.h"
#include "KLBaseLibs/Categories/NSObjectKNAdditions.h"
#include "KLBaseLibs/Categories/PercentEscape.h"

#include "platform/base/Text.h"

// MD5 is kept for names and signatures the network defines, not for security.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

namespace {

namespace text = base::text;

// Reference date of the platform's clock: 2001-01-01 00:00 UTC.
constexpr double kReferenceDate1970 = 978307200.0;

// The key of stringByDecodeAes, Base64 of 16 bytes.
constexpr std::string_view kBuiltInAesKey = "a2Fwmi3gJBAnzx8qNEacGa==";

// Hashes first: the result is the MD5 of the bytes as 32 lower-case hex characters, not the bytes
// themselves in hex.
std::string hexDigest(std::span<const uint8_t> bytes) {
    std::array<unsigned char, MD5_DIGEST_LENGTH> digest{};
    // The one-call digest: the generic interface sets up and frees a context per call, which costs more than
    // hashing a short text such as a cache file's address.
    MD5(bytes.data(), bytes.size(), digest.data());
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(digest.size() * 2, '0');
    for (size_t i = 0; i < digest.size(); ++i) {
        out[2 * i] = digits[digest[i] >> 4];
        out[2 * i + 1] = digits[digest[i] & 0xF];
    }
    return out;
}

// A view without a copy, so the text must outlive the span.
std::span<const uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Splits at any of the separator characters, keeping empty pieces.
std::vector<std::string_view> splitAtAny(std::string_view text, std::string_view separators) {
    // The pieces are views into the text and live only as long as it does. Each separator ends a
    // piece, so "a--b" split at "-" gives "a", an empty piece and "b"; callers rely on this when
    // they count the pieces.
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find_first_of(separators, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// A date from calendar fields in the device's zone; nothing when a field is out of range.
std::optional<base::Date> dateFromFields(int year, int month, int day, int hour, int minute, int second) {
    // Checks each field by itself, which also keeps it within the digits of the pattern below. Day
    // 31 passes for each month here; whether the month has such a day is left to Date::parse.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59) {
        return std::nullopt;
    }
    return base::optionalOf(base::Date::parse(
        text::format("%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second), "yyyy-MM-dd HH:mm:ss"));
}

std::string escapeEntities(std::string_view input, bool apostrophe) {
    std::string out;
    out.reserve(input.size() + input.size() / 8);
    // Going byte by byte is sound in UTF-8, because the bytes of a multi-byte character are all
    // above 0x7F and cannot be mistaken for one of these marks.
    for (const char c : input) {
        switch (c) {
        case '"':
            out += "&quot;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '\'':
            out += apostrophe ? "&apos;" : "'";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

std::optional<std::string> NSStringEx::md5(std::string_view input) {
    if (!text::isValidUtf8(input)) {
        return std::nullopt;
    }
    return hexDigest(bytesOf(input));
}

std::optional<std::string> NSStringEx::urlEncode2(std::string_view input) {
    return PercentEscape::encode(input, ".");
}

// Signs the parts in sorted order, joined without "&" and followed by the secret, but returns the
// query in its own order. "b=2&a=1" with the secret "s" hashes "a=1b=2s" and comes back as
// "b=2&a=1&sig=" plus the digest. The parts are signed as they stand, so any escaping must be done
// before the call.
std::optional<std::string> NSStringEx::queryAppendSignature(std::string_view query, std::string_view secret) {
    std::vector<std::string_view> parts = splitAtAny(query, "&");
    std::sort(parts.begin(), parts.end(),
              [](std::string_view a, std::string_view b) { return text::compareLiteral(a, b) < 0; });
    std::string signing;
    signing.reserve(query.size() + secret.size());
    for (const std::string_view part : parts) {
        signing += part;
    }
    signing += secret;
    const auto sig = md5(signing);
    if (!sig) {
        return std::nullopt;
    }
    return std::string(query) + "&sig=" + *sig;
}

std::optional<std::string> NSStringEx::queryStringFromQueryDictionary(const base::Dictionary& query, bool urlEncode) {
    std::string out;
    for (const auto& [key, value] : query) {
        std::string valueText = NSObjectKNAdditions::description(value);
        if (urlEncode) {
            auto encoded = urlEncode2(valueText);
            // One value that cannot be escaped drops the whole query, so that no request goes out
            // with a parameter missing.
            if (!encoded) {
                return std::nullopt;
            }
            valueText = std::move(*encoded);
        }
        // Empty only before the first entry, since each entry adds at least its "=". An empty
        // dictionary gives an empty text.
        if (!out.empty()) {
            out += '&';
        }
        out += key;
        out += '=';
        out += valueText;
    }
    return out;
}

std::optional<std::string> NSStringEx::urlEncode(std::string_view input) {
    return PercentEscape::encode(input, "!$&'()*,.;=?@_~");
}

base::Result<std::string> NSStringEx::urlDecode(std::string_view input) {
    static constexpr std::pair<std::string_view, std::string_view> codes[] = {
        {"%3B", ";"}, {"%2F", "/"}, {"%3F", "?"}, {"%3A", ":"}, {"%40", "@"}, {"%26", "&"},
        {"%3D", "="}, {"%2B", "+"}, {"%24", "$"}, {"%2C", ","}, {"%21", "!"}, {"%27", "'"},
        {"%28", "("}, {"%29", ")"}, {"%2A", "*"}, {"%2D", "-"}, {"%7E", "~"}, {"%5F", "_"}};
    std::string decoded(input);
    // Only codes with upper-case hex digits match here; others are left for the decoder at the
    // end. None of the replacements is a percent sign or a hex digit, so they cannot form a new
    // code, and "%252F" leaves the loop unchanged.
    for (const auto& [code, character] : codes) {
        if (decoded.find(code) != std::string::npos) {
            decoded = text::replaceAll(decoded, code, character);
        }
    }
    return PercentEscape::decode(decoded);
}

std::string NSStringEx::preParseER(std::string_view input) {
    return escapeEntities(input, true);
}

std::string NSStringEx::preParseERNotAt(std::string_view input) {
    return escapeEntities(input, false);
}

std::string NSStringEx::afterParseER(std::string_view input) {
    // One pass, so that "&amp;apos;" stays "&apos;": a character the text escaped is not decoded twice.
    static constexpr std::pair<std::string_view, char> entities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&amp;", '&'}, {"&apos;", '\''}};
    std::string out;
    out.reserve(input.size());
    for (size_t i = 0; i < input.size();) {
        bool decoded = false;
        if (input[i] == '&') {
            for (const auto& [entity, character] : entities) {
                // Near the end substr gives a shorter piece, so an entity that is cut off simply
                // does not match. An "&" that starts none of the entities is copied as it is.
                if (input.substr(i, entity.size()) == entity) {
                    out += character;
                    i += entity.size();
                    decoded = true;
                    break;
                }
            }
        }
        if (!decoded) {
            out += input[i++];
        }
    }
    return out;
}

std::string NSStringEx::trim(std::string_view input) {
    // Control characters count as blank along with the space. The cast matters: where char is
    // signed, the bytes of a Chinese character are negative and would be stripped as blanks
    // without it.
    const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!input.empty() && isBlank(input.front())) {
        input.remove_prefix(1);
    }
    while (!input.empty() && isBlank(input.back())) {
        input.remove_suffix(1);
    }
    return std::string(input);
}

std::string NSStringEx::stringTrimAsNewsfeed(std::string_view input) {
    // The pair is replaced before the single line feed; the other way round a carriage return
    // would stay behind at each line end. "a\r\n  b" becomes "a   b" here and "a b" after the
    // loop.
    const std::string oneLine = text::replaceAll(text::replaceAll(input, "\r\n", " "), "\n", " ");
    std::string collapsed;
    collapsed.reserve(oneLine.size());
    for (const char c : oneLine) {
        if (c == ' ' && !collapsed.empty() && collapsed.back() == ' ') {
            continue;
        }
        collapsed += c;
    }
    return text::trim(collapsed);
}

std::string NSStringEx::stringByTrimmingWhitespace(std::string_view input) {
    std::string out;
    out.reserve(input.size());
    for (const char c : input) {
        // A line feed vanishes without leaving a space, so "a\nb" becomes "ab", while "a \n b"
        // keeps one space. The ends are not trimmed, only reduced to a single space.
        if (c == '\n' || (c == ' ' && !out.empty() && out.back() == ' ')) {
            continue;
        }
        out += c;
    }
    return out;
}

std::string NSStringEx::stringByFilterForStatusFromRest(std::string_view input) {
    static constexpr std::string_view kSoftHyphen = "\xC2\xAD";
    std::string_view rest;
    // The entity goes wherever it stands, the soft hyphen character itself only at the two ends.
    // `rest` is a view into this string, which therefore has to live until the return copies it.
    const std::string filtered = text::replaceAll(input, "&shy;", "");
    rest = filtered;
    while (rest.starts_with(kSoftHyphen)) {
        rest.remove_prefix(kSoftHyphen.size());
    }
    while (rest.ends_with(kSoftHyphen)) {
        rest.remove_suffix(kSoftHyphen.size());
    }
    return std::string(rest);
}

std::optional<base::Value> NSStringEx::stringToNumber(std::string_view input) {
    std::string_view digits = input;
    const bool negative = digits.starts_with('-');
    if (negative || digits.starts_with('+')) {
        digits.remove_prefix(1);
    }
    const size_t point = digits.find('.');
    const std::string_view whole = digits.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view{} : digits.substr(point + 1);
    const auto allDigits = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // ".5" and "5." pass, a lone "." or sign does not. A second point ends up in the fraction and
    // is refused there, as are exponents and blanks.
    if ((whole.empty() && fraction.empty()) || !allDigits(whole) || !allDigits(fraction)) {
        return std::nullopt;
    }
    // 18 digits stay below 10^18 and so fit 64 bits with either sign, which makes the negation
    // safe from overflow.
    if (point == std::string_view::npos && whole.size() <= 18) {
        const int64_t magnitude = text::longLongValue(whole);
        return base::Value(negative ? -magnitude : magnitude);
    }
    if (point == std::string_view::npos) {
        const int64_t saturated = text::longLongValue(input); // saturates outside the int64 range
        // A result on the limit cannot be told from a saturated one, so it falls through to the
        // double; even 9223372036854775807 itself is returned that way.
        if (saturated != INT64_MAX && saturated != INT64_MIN) {
            return base::Value(saturated);
        }
    }
    return base::Value(text::doubleValue(input));
}

size_t NSStringEx::CountWord(std::string_view input) {
    // Counts UTF-16 units, not words: a Chinese character is normally one, an emoji outside the
    // basic plane two.
    return text::utf16Length(input);
}

std::optional<std::string> NSStringEx::getParameter(std::string_view input, std::string_view name) {
    if (name.empty()) {
        return std::nullopt;
    }
    const size_t at = input.find(name);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    // In "id=7&x=1" the name "id" is found at 0, so the value starts at 3 and runs to the "&" at
    // 4, giving "7". For "id=" the start equals the size, and the answer is an empty text instead
    // of nullopt. The value is not unescaped.
    const size_t start = at + name.size() + 1; // past the "="
    if (start >= input.size()) {
        return std::string();
    }
    const size_t end = input.find('&', start);
    return std::string(input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

std::optional<std::string> NSStringEx::queryIdentifier(std::string_view input) {
    // The two marks are dropped before escaping, so "a=1&b=2" is reduced to "a1b2".
    std::string stripped;
    stripped.reserve(input.size());
    std::copy_if(input.begin(), input.end(), std::back_inserter(stripped), [](char c) { return c != '&' && c != '='; });
    return urlEncode(stripped);
}

std::string NSStringEx::stringByReplaceString(std::string_view input, std::string_view target, char character) {
    return text::replaceAll(input, target, std::string_view(&character, 1));
}

std::optional<std::string> NSStringEx::componentsJoinedByDictionary(const base::Dictionary& dictionary,
                                                                    std::string_view separator) {
    if (dictionary.empty()) {
        return std::nullopt;
    }
    std::string out;
    for (const auto& [key, value] : dictionary) {
        // Each entry gets the separator in front, the first one too: with "&" the text is
        // "&a=1&b=2" until the first character is cut off below.
        out += separator;
        out += key;
        out += '=';
        out += NSObjectKNAdditions::description(value);
    }
    // The first character goes, whole: a separator may start with a multi-byte character.
    size_t first = 1;
    // Bytes of the form 10xxxxxx continue a character. A separator such as "，" has three bytes, so
    // the cut moves from 1 to 3 and no broken character is left at the front.
    while (first < out.size() && (static_cast<unsigned char>(out[first]) & 0xC0) == 0x80) {
        ++first;
    }
    return out.substr(first);
}

std::optional<std::string> NSStringEx::formatStringWithCountNum(int64_t count) {
    if (count < 0) {
        return std::nullopt;
    }
    if (count <= 9999) {
        return text::format("%lld", static_cast<long long>(count));
    }
    // The division is done in float, and the format then rounds to the digits shown.
    const auto scaled = [count](float unit) { return static_cast<double>(static_cast<float>(count) / unit); };
    if (count <= 99999) {
        // Full ten-thousands drop the decimal: 20000 gives "2万", 12345 gives "1.2万".
        return text::format(count % 10000 == 0 ? "%1.0f万" : "%2.1f万", scaled(10000.0f));
    }
    if (count <= 999999) {
        // From here on no decimals are shown: 123456 gives "12万".
        return text::format("%2.0f万", scaled(10000.0f));
    }
    if (count <= 9999999) {
        return text::format("%1.0f百万", scaled(1000000.0f));
    }
    if (count <= 99999999) {
        return text::format("%1.0f千万", scaled(10000000.0f));
    }
    // The last count with a figure of its own: 9900000000 gives "99亿", and one more gives the
    // fixed label.
    if (count <= 9900000000LL) {
        return text::format("%2.0f亿", scaled(100000000.0f));
    }
    return std::string("99亿＋");
}

std::optional<base::Date> NSStringEx::dateFromFeedFormat(std::string_view input) {
    return dateFromFeedFormat(input, base::Date::now());
}

std::optional<base::Date> NSStringEx::dateFromFeedFormat(std::string_view input, base::Date now) {
    const auto parts = splitAtAny(input, "- :");
    // "12-31 23:50" splits into exactly month, day, hour and minute; any extra separator adds a
    // piece and the text is refused.
    if (parts.size() != 4) {
        return std::nullopt;
    }
    const int month = text::intValue(parts[0]);
    const int day = text::intValue(parts[1]);
    const base::Date::Components today = now.components();
    // A feed time never lies after today: a later month or day belongs to last year.
    const bool lastYear = month > today.month || (month == today.month && day > today.day);
    // Read on 5 January, "12-31 23:50" falls in the year before. Only month and day are compared,
    // so a time later today stays in this year. The seconds are not in the text and become 0.
    return dateFromFields(today.year - (lastYear ? 1 : 0), month, day, text::intValue(parts[2]),
                          text::intValue(parts[3]), 0);
}

std::optional<base::Date> NSStringEx::dateFromStatusFormat(std::string_view input) {
    const auto parts = splitAtAny(input, "- :");
    // A second blank between date and time adds an empty seventh piece, so such a text is refused
    // too.
    if (parts.size() != 6) {
        return std::nullopt;
    }
    return dateFromFields(text::intValue(parts[0]), text::intValue(parts[1]), text::intValue(parts[2]),
                          text::intValue(parts[3]), text::intValue(parts[4]), text::intValue(parts[5]));
}

std::optional<base::Date> NSStringEx::dateFromAlbumFormat(std::string_view input) {
    const auto parts = splitAtAny(input, "-");
    if (parts.size() != 3) {
        return std::nullopt;
    }
    // An album date has no time of day and stands for midnight in the device's zone.
    return dateFromFields(text::intValue(parts[0]), text::intValue(parts[1]), text::intValue(parts[2]), 0, 0, 0);
}

std::optional<base::Date> NSStringEx::dateFromStringyyyyMMddHHmmss(std::string_view input) {
    return base::optionalOf(base::Date::parse(input, "yyyyMMddHHmmss"));
}

std::optional<std::string> NSStringEx::AES128EncryptWithKey(std::string_view input, std::string_view key) {
    // The cipher works on bytes and would take anything; the check makes sure that what is
    // decrypted later is text again.
    if (!text::isValidUtf8(input)) {
        return std::nullopt;
    }
    const auto encrypted = NSDataExtension::AES128EncryptWithKey(bytesOf(input), key);
    if (!encrypted) {
        return std::nullopt;
    }
    return NSDataBase64::base64EncodedString(*encrypted);
}

std::optional<std::string> NSStringEx::AES128DecryptWithKey(std::string_view input, std::string_view key) {
    // As NSDataExtension declares it, encryption uses the bytes of the key text and decryption its
    // Base64 decoding, so the same key text does not undo AES128EncryptWithKey.
    const auto decrypted = NSDataExtension::AES128DecryptWithKey(NSDataBase64::dataFromBase64String(input), key);
    if (!decrypted) {
        return std::nullopt;
    }
    std::string plain(decrypted->begin(), decrypted->end());
    // A wrong key can still leave well-formed padding by chance; this check can catch the garbage
    // that results.
    if (!text::isValidUtf8(plain)) {
        return std::nullopt;
    }
    return plain;
}

base::Result<std::string> NSStringEx::stringByDecodeAes(std::string_view input) {
    const auto decrypted =
        NSDataExtension::AES128DecryptWithKey(NSDataBase64::dataFromBase64String(input), kBuiltInAesKey);
    if (!decrypted) {
        return base::fail(base::kFormatDomain, 0, "AES text: does not decrypt with the built-in key");
    }
    // Stricter than AES128DecryptWithKey, which lets any valid UTF-8 through: a single byte above
    // 0x7F fails the whole text.
    if (std::any_of(decrypted->begin(), decrypted->end(), [](uint8_t b) { return b > 0x7F; })) {
        return base::fail(base::kFormatDomain, 0, "AES text: not ASCII once decrypted");
    }
    return std::string(decrypted->begin(), decrypted->end());
}

std::string NSStringEx::base64EncodingWithLineLength(std::string_view input, size_t lineLength) {
    const std::string plain = NSDataBase64::base64Encode(bytesOf(input));
    if (lineLength == 0) {
        return plain;
    }
    std::string out;
    out.reserve(plain.size() + plain.size() / lineLength + 1);
    size_t onLine = 0;
    // Base64 comes in groups of four, which are kept whole, so a length that is no multiple of
    // four is rounded up: 10 breaks after 12 characters. A last line that is exactly full gets its
    // line feed as well.
    for (size_t i = 0; i < plain.size(); i += 4) {
        out.append(plain, i, 4);
        onLine += 4;
        if (onLine >= lineLength) {
            out += '\n';
            onLine = 0;
        }
    }
    return out;
}

std::optional<std::string> NSStringEx::AzDGCrypt(std::string_view input, std::string_view key) {
    return AzDGCrypt(input, key, base::Date::now());
}

std::optional<std::string> NSStringEx::AzDGCrypt(std::string_view input, std::string_view key, base::Date now) {
    if (!text::isValidUtf8(input) || !text::isValidUtf8(key)) {
        return std::nullopt;
    }
    // Whole seconds since the reference date, reduced below to a remainder by 3200, choose the
    // mask: 3201 is hashed as the text "1". Passing the same `now` therefore gives the same
    // output.
    const auto sinceReference = static_cast<long long>(std::floor(now.timeIntervalSince1970() - kReferenceDate1970));
    const std::string random = hexDigest(bytesOf(text::format("%lld", sinceReference % 3200)));
    const std::string keyDigest = hexDigest(bytesOf(key));
    std::vector<uint8_t> buffer;
    buffer.reserve(input.size() * 2);
    // Each input byte becomes two: the mask byte and the input byte XORed with it. Since the mask
    // travels along, a reader does not need to know the time. "A" (0x41) under "c" (0x63) gives
    // 0x63, 0x22.
    for (size_t i = 0; i < input.size(); ++i) {
        const auto r = static_cast<uint8_t>(random[i % 32]);
        buffer.push_back(r);
        buffer.push_back(static_cast<uint8_t>(input[i]) ^ r);
    }
    // The second layer covers mask and data alike with the 32 hex characters of the key's digest,
    // not its 16 raw bytes. If these start with "01" (0x30, 0x31), the pair 0x63, 0x22 becomes
    // 0x53, 0x13. Undoing it takes the steps in reverse: first the key layer, then each pair
    // against its mask byte.
    for (size_t j = 0; j < buffer.size(); ++j) {
        buffer[j] ^= static_cast<uint8_t>(keyDigest[j % 32]);
    }
    return NSDataBase64::base64Encode(buffer);
}
