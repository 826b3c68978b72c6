/*
 * Holds the emoticon records by set and answers code lookups from an index of positions into those
 * sets. Each change to a set rebuilds the index before the write lock is released, so a reader
 * never meets a position that no longer fits. Records leave as copies, which stay valid after
 * later changes.
 */
#include "KNClasses/Floors/RichText/Emoticons/KNEmotionMap.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <mutex>

namespace {

bool isSet(int32_t emotionType) {
    return emotionType >= 0 && emotionType < KNEmotion::kTypeCount;
}

} // namespace

KNEmotionMap& KNEmotionMap::sharedInstance() {
    // Parsing threads may still look codes up while the process exits.
    static base::NoDestructor<KNEmotionMap> map;
    // A reset empties the map but keeps the object, so references to it stay good.
    static const base::ResetRegistry::Registration reset("KNEmotionMap", [] { map->clear(); });
    return *map;
}

std::vector<KNEmotion> KNEmotionMap::emotions(int32_t emotionType) const {
    if (!isSet(emotionType)) {
        return {};
    }
    std::shared_lock lock(mutex_);
    return sets_[emotionType];
}

void KNEmotionMap::setEmotions(int32_t emotionType, std::vector<KNEmotion> records) {
    if (!isSet(emotionType)) {
        return;
    }
    std::unique_lock lock(mutex_);
    sets_[emotionType] = std::move(records);
    rebuildIndex();
}

void KNEmotionMap::appendDefaultEmotion(KNEmotion record) {
    std::unique_lock lock(mutex_);
    sets_[KNEmotion::kTypeDefault].push_back(std::move(record));
    rebuildIndex();
}

// Scans the default set alone, because the index may also answer with a record of another set.
bool KNEmotionMap::defaultEmotionsContain(std::string_view code) const {
    std::shared_lock lock(mutex_);
    for (const auto& record : sets_[KNEmotion::kTypeDefault]) {
        if (record.escapeCode() == code) {
            return true;
        }
    }
    return false;
}

std::optional<KNEmotion> KNEmotionMap::find(std::string_view code) const {
    std::shared_lock lock(mutex_);
    const auto found = index_.find(code);
    if (found == index_.end()) {
        return std::nullopt;
    }
    return sets_[found->second.set][found->second.index];
}

void KNEmotionMap::clear() {
    std::unique_lock lock(mutex_);
    for (auto& set : sets_) {
        set.clear();
    }
    index_.clear();
}

// Built anew in full, since replacing one set can change which set owns a code. With a code in
// sets 0 and 2, set 0 owns it; once set 0 loses it, set 2 does.
void KNEmotionMap::rebuildIndex() {
    index_.clear();
    for (int32_t set = 0; set < KNEmotion::kTypeCount; ++set) {
        for (size_t i = 0; i < sets_[set].size(); ++i) {
            // The first record of a code wins.
            index_.try_emplace(sets_[set][i].escapeCode(), Where{set, i});
        }
    }
}
