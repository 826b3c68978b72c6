/*
 * Gives a value the one text form that queries, signatures and typed getters share, chosen by its
 * kind, and tests for empty containers. Scalars and bytes are written here; arrays and
 * dictionaries go to the JSON writer.
 */
#include "KLBaseLibs/Categories/NSObjectKNAdditions.h"

#include "platform/base/Json.h"

#include <charconv>

std::string NSObjectKNAdditions::description(const base::Value& value) {
    switch (value.kind()) {
    case base::Value::Kind::Null:
        return "<null>";
    case base::Value::Kind::Bool:
        return *value.asBool() ? "1" : "0";
    case base::Value::Kind::Int64: {
        // Room enough for the longest value: the 64-bit minimum takes 20 characters with its sign.
        char buffer[24];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, *value.asInt64()).ptr;
        return std::string(buffer, end);
    }
    case base::Value::Kind::Double: {
        char buffer[32]; // as "%.16g" writes it
        const auto end =
            std::to_chars(buffer, buffer + sizeof buffer, *value.asDouble(), std::chars_format::general, 16).ptr;
        return std::string(buffer, end);
    }
    case base::Value::Kind::String:
        return std::string(*value.asString());
    case base::Value::Kind::Bytes: {
        static constexpr char digits[] = "0123456789abcdef";
        const base::Bytes& bytes = value.asBytes();
        std::string out = "<";
        for (size_t i = 0; i < bytes.size(); ++i) {
            // The space goes before the fifth, ninth and later groups' first byte, so none is left
            // before the closing bracket.
            if (i > 0 && i % 4 == 0) {
                out += ' ';
            }
            out += digits[bytes[i] >> 4];
            out += digits[bytes[i] & 0xF];
        }
        out += '>';
        return out;
    }
    case base::Value::Kind::Array:
    case base::Value::Kind::Dictionary:
        return base::Json::write(value);
    }
    return {};
}

bool NSObjectKNAdditions::isEmptyContainer(const base::Value& value) {
    return value.isNull() || ((value.isArray() || value.isDictionary()) && value.size() == 0);
}
