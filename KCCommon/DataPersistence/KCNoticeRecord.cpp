#include "KCCommon/DataPersistence/KCNoticeRecord.h"

#include "platform/base/Text.h"

#include <algorithm>

std::optional<int64_t> KCNoticeRecord::numberValue(const base::Value& value) {
    return value.isNumber() ? value.asInt64() : std::nullopt;
}

std::optional<int64_t> KCNoticeRecord::idValue(const base::Value& value) {
    if (value.isNumber() || value.isBool()) {
        return value.asInt64();
    }
    if (auto text = value.asString()) {
        return base::text::longLongValue(*text);
    }
    return std::nullopt;
}

bool KCNoticeRecord::sameId(const base::Value& a, const base::Value& b) {
    const auto left = idValue(a);
    const auto right = idValue(b);
    return left && right && *left == *right;
}

bool KCNoticeRecord::flag(const base::Value& value) {
    if (auto text = value.asString()) {
        return base::text::boolValue(*text);
    }
    return value.asBool().value_or(false);
}

int64_t KCNoticeRecord::integer(const base::Value& value) {
    return idValue(value).value_or(0);
}

namespace {

bool sameNumber(const base::Value& a, const base::Value& b) {
    const auto left = KCNoticeRecord::numberValue(a);
    const auto right = KCNoticeRecord::numberValue(b);
    return left && right && *left == *right;
}

} // namespace

bool KCNoticeRecord::matchesRuleA(const base::Value& a, const base::Value& b) {
    if (a.isNumber() && b.isNumber()) {
        return sameNumber(a, b);
    }
    if (a.isArray() && b.isArray()) {
        const auto& left = a.asArray();
        const auto& right = b.asArray();
        return !left.empty() && left.size() == right.size() &&
               std::equal(left.begin(), left.end(), right.begin(), sameNumber);
    }
    return false;
}

bool KCNoticeRecord::matchesRuleB(const base::Value& a, const base::Value& b) {
    if (matchesRuleA(a, b)) {
        return true;
    }
    if (a.isArray() && a.size() == 1 && b.isNumber()) {
        return sameNumber(a[0], b);
    }
    if (b.isArray() && b.size() == 1 && a.isNumber()) {
        return sameNumber(b[0], a);
    }
    return false;
}

bool KCNoticeRecord::isMember(const base::Value& id, const std::vector<int64_t>& ids) {
    const auto inSet = [&ids](const base::Value& value) {
        const auto number = numberValue(value);
        return number && std::find(ids.begin(), ids.end(), *number) != ids.end();
    };
    if (id.isNumber()) {
        return inSet(id);
    }
    const auto& items = id.asArray();
    return std::any_of(items.begin(), items.end(), inSet);
}

std::optional<base::Array> KCNoticeRecord::idArray(const base::Value& value) {
    if (value.isNumber()) {
        return base::Array{value};
    }
    if (value.isArray()) {
        return value.asArray().toArray();
    }
    return std::nullopt;
}

std::optional<base::Array> KCNoticeRecord::fieldArray(const base::Value& value) {
    if (value.isString()) {
        return base::Array{value};
    }
    return idArray(value);
}
