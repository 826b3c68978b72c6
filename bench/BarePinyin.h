/*
 * Parses a JSON dictionary on the first call and hands every later caller the same in-memory map,
 * keyed by single UTF-16 units.
 */
#pragma once
// The bare sides' pinyin: the client's own table, read once into a plain std::unordered_map.

#include "platform/base/AtomicFile.h"
#include "platform/base/Json.h"
#include "platform/base/Text.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <span>
#include <string>
#include <unordered_map>

namespace benchsupport {

inline std::filesystem::path pinyinTablePath() {
    return testsupport::sourcePath("resources") / "PinyinMap2.txt";
}

inline const std::unordered_map<char16_t, std::string>& barePinyinTable() {
    static const auto table = [] {
        std::unordered_map<char16_t, std::string> map;
        const auto bytes = base::AtomicFile::read(pinyinTablePath());
        // A failed read becomes empty bytes and a failed parse a default value; anything but a
        // dictionary leaves the table empty.
        const base::Value json =
            base::Json::read(std::span<const uint8_t>(bytes.value_or(base::Bytes{}))).value_or(base::Value());
        if (json.isDictionary()) {
            for (const auto& [key, value] : json.asDictionary()) {
                const std::u16string unit = base::text::toUtf16(key);
                // A character above U+FFFF takes two units (U+20000 becomes D840 DC00), so its
                // size is 2 and it is skipped, as are values that aren't strings.
                if (unit.size() == 1 && value.asString()) {
                    map.emplace(unit[0], std::string(*value.asString()));
                }
            }
        }
        return map;
    }();
    return table;
}

} // namespace benchsupport
