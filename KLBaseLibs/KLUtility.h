#pragma once
// The request signature every API call carries as "sig", and the signed form body built around it.
//
// Signing text: one "key=value" part per parameter, each text value cut to `limit` UTF-16 units for signing
// only (never inside a character), the parts sorted by literal UTF-16 comparison of the whole part, joined
// without separators, the secret appended; the signature is its lower-case hex MD5. A value that is not a text
// takes part as its description (a number as its decimal text), the same text that is sent.

#include "platform/base/Value.h"

#include <optional>
#include <string>
#include <string_view>

class KLUtility {
public:
    // Nothing without a secret, or when a value has no UTF-8 form. A limit of 0 or less cuts nothing.
    static std::optional<std::string> signature(const base::Dictionary& params, std::optional<std::string_view> secret,
                                                int limit);
    // Every parameter URL-encoded in the dictionary's order, then "sig"; without a secret the unsigned body.
    static std::optional<std::string> queryStringWithSignature(const base::Dictionary& params,
                                                               std::optional<std::string_view> secret, int limit);

    // The form of a text value that is signed when it is longer than the limit.
    static std::string signingCut(std::string_view value, size_t limit);
};
