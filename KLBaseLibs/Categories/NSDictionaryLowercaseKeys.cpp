/*
 * Rebuilds a dictionary with lowered keys, collecting the entries in their existing order so that
 * the order decides between keys that have become equal.
 */
#include "KLBaseLibs/Categories/NSDictionaryLowercaseKeys.h"

#include "platform/base/Text.h"

base::Dictionary NSDictionaryLowercaseKeys::dictionaryWithLowercaseKeys(const base::Dictionary& dictionary) {
    std::vector<base::Dictionary::Entry> entries;
    entries.reserve(dictionary.size());
    for (const auto& [key, value] : dictionary) {
        entries.emplace_back(base::text::toLower(key), value);
    }
    return base::Dictionary::fromEntries(std::move(entries)); // a later duplicate key wins
}
