#pragma once
// Text helpers shared by every screen and request: MD5, URL and entity escaping, the signed query forms, the
// feed's count texts, trimming, number and server-date parsing, and the text side of the cipher helpers.
//
// Texts are UTF-8. A text that is not well-formed UTF-8 has "no UTF-8 form": the operations that need one
// give nothing for it instead of guessing. Lengths and positions count UTF-16 units, as the servers do.

#include "platform/base/Date.h"
#include "platform/base/Status.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct NSStringEx {
    // --- Signing and query forms ---

    // 32 lower-case hex digits of the MD5 of the text's bytes.
    static std::optional<std::string> md5(std::string_view text);
    // Everything but ASCII letters, digits and "." percent-escaped.
    static std::optional<std::string> urlEncode2(std::string_view text);
    // The query followed by "&sig=" and the MD5 of its "&"-separated parts sorted literally, then the secret.
    static std::optional<std::string> queryAppendSignature(std::string_view query, std::string_view secret);
    // key=value parts joined by "&" in the dictionary's order; values through urlEncode2 when asked.
    static std::optional<std::string> queryStringFromQueryDictionary(const base::Dictionary& query, bool urlEncode);

    // --- URL values and entities ---

    // Percent-escapes all but letters, digits and ! $ & ' ( ) * , . ; = ? @ _ ~.
    static std::optional<std::string> urlEncode(std::string_view text);
    // The codes that urlEncode2 writes turned back, then every other escape; a broken escape or a text that is
    // not UTF-8 once decoded fails (kFormatDomain).
    static base::Result<std::string> urlDecode(std::string_view text);
    static std::string preParseER(std::string_view text);
    static std::string preParseERNotAt(std::string_view text);
    static std::string afterParseER(std::string_view text);

    // --- Trimming and small text tools ---

    // Without leading and trailing bytes of code 32 or less.
    static std::string trim(std::string_view text);
    static std::string stringTrimAsNewsfeed(std::string_view text);
    static std::string stringByTrimmingWhitespace(std::string_view text);
    static std::string stringByFilterForStatusFromRest(std::string_view text);
    // An int64 or double value; nothing when the whole text is not a plain decimal number.
    static std::optional<base::Value> stringToNumber(std::string_view text);
    static size_t CountWord(std::string_view text);
    // The text after the first occurrence of the name and one further character, up to the next "&".
    static std::optional<std::string> getParameter(std::string_view text, std::string_view name);
    static std::optional<std::string> queryIdentifier(std::string_view text);
    static std::string stringByReplaceString(std::string_view text, std::string_view target, char character);
    // Entries as separator, key, "=", value, without the first character of the result; nothing when empty.
    static std::optional<std::string> componentsJoinedByDictionary(const base::Dictionary& dictionary,
                                                                   std::string_view separator);

    // --- Counts and server dates (device time zone) ---

    // "9999", "1.5万", " 3亿", "99亿＋"; nothing below 0.
    static std::optional<std::string> formatStringWithCountNum(int64_t count);
    // "month-day hour:minute" in the current year, or the last one when that would lie after today.
    static std::optional<base::Date> dateFromFeedFormat(std::string_view text);
    static std::optional<base::Date> dateFromFeedFormat(std::string_view text, base::Date now);
    static std::optional<base::Date> dateFromStatusFormat(std::string_view text);
    static std::optional<base::Date> dateFromAlbumFormat(std::string_view text);
    static std::optional<base::Date> dateFromStringyyyyMMddHHmmss(std::string_view text);

    // --- Cipher and Base64 on texts ---

    static std::optional<std::string> AES128EncryptWithKey(std::string_view text, std::string_view key);
    static std::optional<std::string> AES128DecryptWithKey(std::string_view text, std::string_view key);
    // The built-in key's Base64 cipher text as ASCII text, or why not (kFormatDomain).
    static base::Result<std::string> stringByDecodeAes(std::string_view text);
    // A "\n" after every group of four characters that brings the line to at least lineLength (0: none).
    static std::string base64EncodingWithLineLength(std::string_view text, size_t lineLength);
    static std::string base64Encoding(std::string_view text) { return base64EncodingWithLineLength(text, 0); }
    // Scrambled with a key derived from the clock and the key text, as Base64.
    static std::optional<std::string> AzDGCrypt(std::string_view text, std::string_view key);
    static std::optional<std::string> AzDGCrypt(std::string_view text, std::string_view key, base::Date now);
};
