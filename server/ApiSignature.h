#pragma once
// The stand-in's own check of the API call signature: the lowercase hexadecimal MD5 of the call's "key=value"
// parts, sorted in UTF-16 code-unit order and joined without separators, followed by the secret. Values longer
// than 50 UTF-16 units are cut for signing only. Written apart from the client's signer on purpose, so that a
// mistake in one shows up as a rejected call instead of hiding in both.
//
// Not for: choosing the secret of a call (ApiFrame does, from the session and the application).

#include "server/FormParams.h"

#include <optional>
#include <string>
#include <string_view>

namespace server {

class ApiSignature {
public:
    static constexpr size_t kValueLimit = 50;

    // The signature of every entry but "sig"; nothing when a key or value is not UTF-8 (no client can sign
    // such a call).
    static std::optional<std::string> sign(const FormParams& params, std::string_view secret,
                                           size_t limit = kValueLimit);
    static bool verify(const FormParams& params, std::string_view secret);

    // A ready query text ("a=1&b=2") signed over its parts as they stand (values still encoded), nothing cut:
    // the form of the inner calls of a batch. Returns the signature only.
    static std::string signQuery(std::string_view query, std::string_view secret);
    // "…&sig=<signature>" checked with signQuery over the text before the last "&sig=".
    static bool verifyQuery(std::string_view signedQuery, std::string_view secret);

    // The text a value is signed with: the value itself within the limit, else its cut form.
    static std::optional<std::string> signingValue(std::string_view value, size_t limit);
    // Literal comparison in UTF-16 code-unit order; nothing when either side is not UTF-8.
    static std::optional<bool> lessInUtf16(std::string_view a, std::string_view b);

    static std::string md5Hex(std::string_view bytes);
};

} // namespace server
