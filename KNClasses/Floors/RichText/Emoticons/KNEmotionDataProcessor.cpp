/*
 * Keeps the persisted emoticon entries beside the list the server sent, and moves an entry into
 * the persisted one once its code is reported. Entries match on `emotion`, compared exactly. Load
 * the persisted list before adding to it, since each add saves the whole list held in memory.
 */
#include "KNClasses/Floors/RichText/Emoticons/KNEmotionDataProcessor.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"

#include <string>

namespace {

// A missing or non-text value reads as empty, so two entries that both lack the key compare as
// equal.
std::string_view textOf(const base::Value& entry, std::string_view key) {
    return entry[key].asString().value_or(std::string_view());
}

} // namespace

int64_t KNEmotionDataProcessor::loadLocalEmotionList() {
    sequence_.check();
    const base::Value stored = KCDataPersistenceAssistant::getDefauleEmotionList();
    localEmotionList_ = stored.asArray().toArray();
    return static_cast<int64_t>(localEmotionList_.size());
}

int KNEmotionDataProcessor::checkAndAddEmotion(std::string_view code) {
    sequence_.check();
    for (const auto& entry : downloadEmotionList_) {
        if (!entry.isDictionary() || textOf(entry, "emotion") != code) {
            continue;
        }
        // Replacing in place keeps the entry's position and leaves one entry per code; a new code
        // goes to the end.
        const int64_t at = findEmotionByName(entry);
        if (at < 0) {
            localEmotionList_.push_back(entry);
        } else {
            localEmotionList_[static_cast<size_t>(at)] = entry;
        }
        KCDataPersistenceAssistant::saveDefauleEmotion(base::Value(localEmotionList_));
        break;
    }
    // The result is 0 whether or not the code was listed.
    return 0;
}

bool KNEmotionDataProcessor::hasExistInLocal(const base::Value& entry, std::string_view baseUrl) const {
    const std::string address = std::string(baseUrl) + std::string(textOf(entry, "icon"));
    for (const auto& local : localEmotionList_) {
        if (local.isDictionary() && textOf(local, "icon") == address) {
            return true;
        }
    }
    return false;
}

int64_t KNEmotionDataProcessor::findEmotionByName(const base::Value& entry) const {
    const std::string_view code = textOf(entry, "emotion");
    for (size_t i = 0; i < localEmotionList_.size(); ++i) {
        if (localEmotionList_[i].isDictionary() && textOf(localEmotionList_[i], "emotion") == code) {
            return static_cast<int64_t>(i);
        }
    }
    return -1;
}
