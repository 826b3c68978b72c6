#pragma once
// The parameters of one API call in the order the caller wrote them. A form body is kept as written so that
// the log shows exactly what arrived and a signature can be checked over the values as decoded.
//
// Not for: deciding which secret signs a call (ApiSignature), nor multipart bodies (httplib parses those).

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

class FormParams {
public:
    using Entry = std::pair<std::string, std::string>;

    FormParams() = default;
    FormParams(std::initializer_list<Entry> entries) : entries_(entries) {}

    // Splits "k=v&k=v" and percent-decodes keys and values ("+" is a space, as in any form body). A part
    // without "=" is a key with an empty value; empty parts are skipped.
    static FormParams parse(std::string_view body);

    // The form body of the entries: every byte but letters, digits and "-._~" percent-escaped. Keys are
    // written as they stand.
    std::string encode() const;

    static std::string percentDecode(std::string_view text, bool plusIsSpace);
    static std::string percentEncode(std::string_view text);

    void add(std::string key, std::string value) { entries_.emplace_back(std::move(key), std::move(value)); }
    // Replaces the first entry of the key (keeping its place) or adds one.
    void set(std::string_view key, std::string value);
    void remove(std::string_view key);

    // The first value of the key.
    std::optional<std::string> get(std::string_view key) const;
    std::string value(std::string_view key) const { return get(key).value_or(std::string()); }
    bool has(std::string_view key) const { return get(key).has_value(); }

    const std::vector<Entry>& entries() const { return entries_; }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    bool operator==(const FormParams&) const = default;

private:
    std::vector<Entry> entries_;
};

} // namespace server
