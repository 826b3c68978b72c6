/*
 * Finds links and telephone numbers with regular expressions and then narrows the candidates in
 * code. matches first collects the links, then the telephone numbers, which are checked against
 * those links, and finally sorts both kinds into text order. The patterns decide where a candidate
 * may start and end; trimming, digit counts and the date check come afterwards. A detector holds
 * only its type mask, and the compiled patterns are shared by all detectors.
 */
#include "KLBaseLibs/KVDataDetector.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/Regex.h"
#include "platform/base/Text.h"

#include <algorithm>

namespace {

// Characters a URL may hold; anything else (spaces, Chinese text, quotes, angle brackets) ends it.
constexpr std::string_view kUrlChars = "[A-Za-z0-9\\-._~:/?#\\[\\]@!$&'()*+,;=%]";
// One part of a host name.
constexpr std::string_view kLabel = "[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?";

// Three alternatives, tried in order at each position. Only the e-mail one has a capturing group,
// which is how addLinks tells it apart, so any group added elsewhere must be non-capturing. The
// lookbehinds stop a match from starting inside a word, and the final lookahead stops
// "a.community" from being taken as "a.com".
std::string linkPatternText() {
    const std::string url(kUrlChars);
    const std::string label(kLabel);
    // e-mail address (first, so that its host is not taken for a bare host name)
    return "(?<![A-Za-z0-9@._%+-])([A-Za-z0-9._%+-]+@" + label + "(?:\\." + label + ")*\\.[A-Za-z]{2,})" +
           // URL with a scheme, or starting with www.
           "|(?<![A-Za-z0-9@._-])(?:(?:https?|ftp)://|www\\.)" + url + "+" +
           // bare host name under a common top-level domain
           "|(?<![A-Za-z0-9@._-])" + label + "(?:\\." + label +
           ")*\\.(?:com|net|org|cn|edu|gov|info|biz|me|cc|tv|io|hk|tw)" + "(?::[0-9]{1,5})?(?:/" + url +
           "*)?(?![A-Za-z0-9-])";
}

// Compiled at the first use and kept from then on, as are the two patterns below.
const base::Regex& linkPattern() {
    static base::NoDestructor<base::Regex> pattern(linkPatternText(), base::Regex::CaseInsensitive);
    return *pattern;
}

// Takes digit groups of any length; addPhoneNumbers applies the limits on the count. The
// lookarounds refuse digits that are part of a word, as in "A1234567".
const base::Regex& phonePattern() {
    static base::NoDestructor<base::Regex> pattern(
        "(?<![A-Za-z0-9+])(?:\\+[0-9]{1,3}[ -]?)?(?:\\([0-9]{1,4}\\)[ -]?)?[0-9]+(?:[ -][0-9]+)*(?![A-Za-z0-9])");
    return *pattern;
}

const base::Regex& datePattern() {
    // Needed because "2012-12-12" has 8 digits and would pass as a number. The lookahead keeps
    // "2012-12-123" from counting as a date.
    static base::NoDestructor<base::Regex> pattern("^[0-9]{4}-[0-9]{1,2}-[0-9]{1,2}(?![0-9])");
    return *pattern;
}

// Punctuation that ends a sentence rather than a link: "see www.a.com." or "(www.a.com)".
size_t trimmedLinkLength(std::string_view link) {
    size_t end = link.size();
    while (end > 0) {
        const char c = link[end - 1];
        if (c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?' || c == '\'') {
            --end;
        } else if (c == ')' || c == ']') {
            const char open = c == ')' ? '(' : '[';
            const auto body = link.substr(0, end);
            if (std::count(body.begin(), body.end(), open) >= std::count(body.begin(), body.end(), c)) {
                break;
            }
            --end;
        } else {
            break;
        }
    }
    return end;
}

void addLinks(std::string_view text, std::vector<KVTextLink>& out) {
    for (const auto& match : linkPattern().findAll(text)) {
        const bool email = match.groups.size() > 1 && match.groups[1].matched;
        std::string written = match.text();
        // An e-mail match ends in the letters of its top-level domain, so it has nothing to trim.
        written.resize(email ? written.size() : trimmedLinkLength(written));
        if (written.empty()) {
            continue;
        }
        std::string url;
        if (email) {
            url = "mailto:" + written;
        } else if (base::text::contains(written, "://")) {
            url = written;
        } else {
            url = "http://" + written;
        }
        // Link characters are ASCII: bytes and UTF-16 units count alike.
        out.push_back({KVTextCheckingTypeLink, {match.range().location, written.size()}, std::move(url)});
    }
}

void addPhoneNumbers(std::string_view text, const std::vector<KVTextLink>& links, std::vector<KVTextLink>& out) {
    for (const auto& match : phonePattern().findAll(text)) {
        const std::string& written = match.text();
        std::string digits;
        for (char c : written) {
            if (c >= '0' && c <= '9') {
                digits += c;
            }
        }
        // Counts digits alone, so separators and brackets do not matter: "(010) 555-0100" has 10
        // and becomes "tel:0105550100".
        if (digits.size() < 7 || digits.size() > 15 || datePattern().findFirst(written)) {
            continue;
        }
        const gfx::TextRange range = match.range();
        const bool insideLink = std::any_of(links.begin(), links.end(), [&](const KVTextLink& link) {
            return gfx::intersectRanges(link.range, range).length > 0;
        });
        if (insideLink) {
            continue;
        }
        out.push_back({KVTextCheckingTypePhoneNumber, range, (written[0] == '+' ? "tel:+" : "tel:") + digits});
    }
}

} // namespace

std::vector<KVTextLink> KVDataDetector::matches(std::string_view text) const {
    return base::text::withValidUtf8(text, [this](std::string_view valid) {
        std::vector<KVTextLink> links;
        if (types_ & KVTextCheckingTypeLink) {
            addLinks(valid, links);
        }
        // Without the link type the list is empty, so digits inside a web address can then be
        // reported as a telephone number.
        std::vector<KVTextLink> result = links;
        if (types_ & KVTextCheckingTypePhoneNumber) {
            addPhoneNumbers(valid, links, result);
        }
        // Links were added before telephone numbers, whatever their places in the text.
        std::stable_sort(result.begin(), result.end(),
                         [](const KVTextLink& a, const KVTextLink& b) { return a.range.location < b.range.location; });
        return result;
    });
}
