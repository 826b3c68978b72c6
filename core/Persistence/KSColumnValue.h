#pragma once
// A stored value seen where it lives, as a statement's placeholder takes it or a row's column holds it: text and
// bytes are not copied, so what they point into must stay unchanged while the value is used (until the statement
// has run, or until the next row). Null, an INTEGER, a REAL, TEXT or a BLOB.

#include "platform/base/Value.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

struct KSColumnValue {
    enum class Kind : uint8_t { Null, Integer, Real, Text, Blob };

    static KSColumnValue integer(int64_t number) {
        KSColumnValue value;
        value.kind = Kind::Integer;
        value.number = number;
        return value;
    }
    static KSColumnValue real(double number) {
        KSColumnValue value;
        value.kind = Kind::Real;
        value.realNumber = number;
        return value;
    }
    static KSColumnValue text(std::string_view text) {
        KSColumnValue value;
        value.kind = Kind::Text;
        value.data = text.data();
        value.size = text.size();
        return value;
    }
    static KSColumnValue blob(std::span<const uint8_t> bytes) {
        KSColumnValue value;
        value.kind = Kind::Blob;
        value.data = bytes.data();
        value.size = bytes.size();
        return value;
    }
    // A Value as it binds: a bool and an int64 as INTEGER, a double as REAL, a string as TEXT, bytes as a
    // BLOB, anything else as NULL. Text and bytes point into the Value.
    static KSColumnValue of(const base::Value& value) {
        switch (value.kind()) {
        case base::Value::Kind::Bool:
            return integer(*value.asBool() ? 1 : 0);
        case base::Value::Kind::Int64:
            return integer(*value.asInt64());
        case base::Value::Kind::Double:
            return real(*value.asDouble());
        case base::Value::Kind::String:
            return text(*value.asString());
        case base::Value::Kind::Bytes:
            return blob(value.asBytes());
        default:
            return {};
        }
    }

    std::string_view textView() const { return {static_cast<const char*>(data), size}; }
    std::span<const uint8_t> bytesView() const { return {static_cast<const uint8_t*>(data), size}; }

    Kind kind = Kind::Null;
    union {
        int64_t number = 0;  // Integer
        double realNumber;   // Real
        const void* data;    // Text and Blob, with their size
    };
    size_t size = 0;
};
