#pragma once
// Finds web links and telephone numbers in plain text, for labels that make them tappable. A match carries
// its range in UTF-16 units (as the text layout counts) and the URL it stands for: the link as written, with
// "http://" put in front when it has no scheme, "mailto:" for an e-mail address, and "tel:" followed by the
// digits (and a leading "+") of a telephone number.
//
// The rules are deliberately narrow, so plain prose is never turned into links: a web link is a URL with a
// scheme, a "www." address or a host name under a common top-level domain, made of URL characters only (so
// it ends where Chinese text resumes) and without trailing punctuation; a telephone number is 7 to 15 digits
// in groups separated by single spaces or hyphens, optionally with a leading "+" and an area code in
// parentheses, and not a date such as 2012-12-12. Where a telephone number lies inside a link, the link wins.
//
// Not for: addresses, dates or other kinds of data.

#include "platform/gfx/AttributedString.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Kinds of matches, numbered as the client's text-checking types.
enum KVTextCheckingType : uint64_t {
    KVTextCheckingTypeLink = 1ull << 5,
    KVTextCheckingTypePhoneNumber = 1ull << 11,
};

// A link over a range of a text: found by the detector or added by a caller.
struct KVTextLink {
    uint64_t type = KVTextCheckingTypeLink;
    gfx::TextRange range;
    std::string url;

    bool operator==(const KVTextLink&) const = default;
};

class KVDataDetector {
public:
    // `types` is a mask of KVTextCheckingType bits; other bits are ignored.
    explicit KVDataDetector(uint64_t types) : types_(types) {}

    uint64_t types() const { return types_; }
    // Every match in text order; matches never overlap.
    std::vector<KVTextLink> matches(std::string_view text) const;

private:
    uint64_t types_;
};
