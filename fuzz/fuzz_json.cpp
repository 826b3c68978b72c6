// JSON replies come from the network: the reader must turn any bytes into a value or an error, what it
// accepts must survive the writer and read back equal, and equal what a plain walk of simdjson's tree builds
// (the reader's shortcuts for repeated key lists must not change a value).
#include "platform/base/Json.h"

#include <simdjson.h>

#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

base::Value plain(simdjson::dom::element element) {
    using Type = simdjson::dom::element_type;
    switch (element.type()) {
    case Type::OBJECT: {
        std::vector<base::Dictionary::Entry> entries;
        const simdjson::dom::object object = element.get_object().value_unsafe();
        for (const simdjson::dom::key_value_pair field : object)
            entries.emplace_back(field.key, plain(field.value));
        return base::Value(base::Dictionary::fromEntries(std::move(entries)));
    }
    case Type::ARRAY: {
        base::Array items;
        const simdjson::dom::array array = element.get_array().value_unsafe();
        for (const simdjson::dom::element item : array)
            items.push_back(plain(item));
        return base::Value(std::move(items));
    }
    case Type::STRING:
        return base::Value(element.get_string().value_unsafe());
    case Type::INT64:
        return base::Value(element.get_int64().value_unsafe());
    case Type::UINT64:
        return base::Value(static_cast<double>(element.get_uint64().value_unsafe()));
    case Type::DOUBLE:
        return base::Value(element.get_double().value_unsafe());
    case Type::BOOL:
        return base::Value(element.get_bool().value_unsafe());
    case Type::NULL_VALUE:
        break;
    }
    return base::Value();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto result = base::Json::read(text);
    if (!result) {
        if (result.error().message().empty())
            std::abort();
        return 0;
    }
    const std::string written = base::Json::write(*result);
    const auto again = base::Json::read(written);
    if (!again || !(*again == *result))
        std::abort();
    // Integers beyond 64 bits, which the reader turns into doubles, are an error to simdjson: nothing to compare.
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (!parser.parse(text.data(), text.size()).get(root) && !(plain(root) == *result))
        std::abort();
    return 0;
}
